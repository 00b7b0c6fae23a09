// Steps on a new or replaced drawing that the copy and the restore commands
// share: the owner field of its header, the rename of the finished
// temporary file onto a data file name that is still free, and taking back
// the fresh index entry of a drawing that could not be given its data file.
#pragma once

#include <cstddef>
#include <cstdint>

// The owner field of a drawing header (8 characters, not terminated): the
// first n characters of user (at most 6), "00", blanks.
void ownerField(const char* user, size_t n, char* out);

// Finishes the temporary file h of a drawing that replaces another: its
// written data is pushed to the disk, then the file is closed (also after
// a failing push). True when both succeeded, so that the replacing rename
// may follow.
bool flushAndClose(int16_t h);

// Renames the file tmp to newp (both NUL-terminated) only when no file of
// the name newp exists: a DOS rename never replaces a file, so a name that
// is taken already (another drawing's data file) makes it fail and that
// file stays as it is. True when tmp now has the name newp.
bool renameWithoutReplacing(char* tmp, char* newp);

// Takes the entry that drmfih has just appended to the index path[0..len)
// (the live chain's tail) back onto the free chain, so that the index names
// no drawing without its data file. With name (20 characters) the tail is
// taken back only when it carries that name; with nullptr whatever the tail
// is. Nothing is reported; a failing step leaves the index as it is.
void returnFreshEntry(char* path, int16_t len, const char* name);

// The length of a drawing record (a data file, or a record of a container)
// whose body counts are a and b: the 256-byte header, then a body of
// 4 * (a + b) bytes whose first 8 bytes hold the counts - the length the
// restore reads and the space a new drawing needs.
int64_t drawingLength(uint32_t a, uint32_t b);
// The length of the drawing record whose first n bytes are head, from the
// counts A and B (unsigned 16-bit) that open its body; -1 when head ends
// before them.
long long drawingRecordLength(const char* head, size_t n);
