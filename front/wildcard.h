// Drawing selection by pattern. A pattern "PN[,FN]" is compiled once by wilse
// into a 20-character image (part number in positions 0..15, file name in
// 16..19) and two compare lengths; wilchk then tests drawing names against it.
// "*" ends a part and makes it a prefix, "?" matches any single character (a
// blank included); parts are compared blank-padded. Neither routine touches a
// file.
#pragma once

#include <cstdint>

// Compiles the NUL-terminated pattern text into image (20 characters, out)
// with the number of leading PN positions (0..16) and FN positions (0..4) to
// compare. A "*" is put where a prefix ends. Always returns 0.
int16_t wilse(const char* text, char* image, int16_t& pnlen, int16_t& fnlen);

// Results of wilchk.
inline constexpr int16_t kWilMatch = 1;
inline constexpr int16_t kWilNoMatch = -1;

// Tests the 20-character drawing name against a compiled pattern: kWilMatch
// or kWilNoMatch. Upper-cases name and image in place first, so the test
// ignores case and the caller prints the name upper-cased afterwards.
int16_t wilchk(char* name, char* image, int16_t pnlen, int16_t fnlen);
