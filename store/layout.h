// Store layout: the root prefix and the drawing index path of the user at
// hand, built in the path work area DRMCM.drmwka (positions counted from 1),
// and the blank-padded field copies with which every path is assembled.
// The store of drive x lies below x:\ZORVEN: a directory per group, in it
// the group control file GROUPCTL.XXX, per user the index U00.XXX and per
// drawing the data file QXnnnnnn.XXX.
#pragma once

#include <cstdint>

// Writes the root prefix "x:\ZORVEN\" (x = DRMCM.drivno[0]) into positions
// 1..10 of drmwka; nothing else changes.
void drmsdr();
// Builds the index path x:\ZORVEN\G\U00.XXX of the user at hand in drmwka
// from drivno, grpnm/igrpln and sgppat/ipathl, followed by one blank (where
// the file services put their NUL), and sets len to its length.
void crtidx(int16_t& len);
// Sets len to the length of the index path: igrpln + ipathl + 11.
void lenidx(int16_t& len);
// Copies min(dlen, slen) characters of src into dst and fills the rest of
// dst with blanks; dst is never terminated. Nothing happens for dlen <= 0.
void txtcpy(char* dst, int16_t dlen, const char* src, int16_t slen);
// Blank-padded copy of source columns sf..sl into destination columns
// df..dl (counted from 1, both ends included); nothing happens when either
// range is empty.
void zmovec(char* dst, int16_t df, int16_t dl, const char* src, int16_t sf, int16_t sl);
