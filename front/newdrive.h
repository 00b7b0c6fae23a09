// Room on a destination drive for one drawing, and the operator prompt for
// another drive when there is none: the steps that the copy and the restore
// commands share before each drawing. What each command does with the new
// drive (its own reports, its own records) stays with the command.
#pragma once

#include <cstdint>

#include "store/storepath.h"

// Bytes always left free on the destination drive.
inline constexpr int64_t kDriveReserve = 8000;

// True when a drawing data file whose header holds the counts a and b (256
// + 4 x (a + b) bytes) fits into the group dest with kDriveReserve bytes to
// spare. The free space is the product of the first three values of the
// free-space service, each taken as an unsigned 16-bit number, for the file
// system that will hold the file (the group directory's, else the store's,
// else the drive's); a drive that does not exist has none.
bool drawingFits(const StoreGroup& dest, uint16_t a, uint16_t b);

// The new-drive prompt: operator messages 8 and 9 in mode dest, then one
// word of the operator's per try. Returns the upper-case letter of an
// existing drive once one is named, or 0 when the operator ends the run
// (an answer beginning with 9, or the end of the input). An answer that is
// not one character gets message 10, a character that names no existing
// drive message 11, and the prompt waits for the next word.
char askNewDrive(int16_t handle, int16_t dest);
