// The five-digit numbers from which the DOS names of new drawings are made.
// The group paths of the path work area (grppth, ctlpth, grplen, ctllen)
// are built with every other store path in store/storepath.h.
#pragma once

#include <cstdint>

#include "store/storepath.h"

// Writes num as five decimal digits with leading zeros into out[0..5);
// a negative number gives "?????".
void numdg5(int16_t num, char* out);
