// Store layout: the blank-padded field copies with which every path is
// assembled. The paths themselves, the root prefix and the drawing index
// path of the user at hand among them, are built in store/storepath.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "store/storepath.h"

// Copies min(dlen, slen) characters of src into dst and fills the rest of
// dst with blanks; dst is never terminated. Nothing happens for dlen <= 0.
void txtcpy(char* dst, int16_t dlen, const char* src, int16_t slen);
// Blank-padded copy of source columns sf..sl into destination columns
// df..dl (counted from 1, both ends included); nothing happens when either
// range is empty.
void zmovec(char* dst, int16_t df, int16_t dl, const char* src, int16_t sf, int16_t sl);
// The n characters of a blank-padded field without its trailing blanks and
// zero bytes.
std::string unpadded(const char* s, size_t n);
