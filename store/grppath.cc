/*
 * Builds the paths of a group's directory and of its control file in the shared buffer
 * DRMCM.drmwka, where drmsdr must run before the group name is laid in from position 11.
 */
#include "store/grppath.h"

#include "store/layout.h"
#include "store/records.h"

namespace {

// The group name length, kept within grpnm (see crtidx).
int16_t grplng() {
  int16_t g = DRMCM.igrpln;
  return g < 0 ? 0 : g > 4 ? 4 : g;
}

}  // namespace

void grplen(int16_t& len) { len = static_cast<int16_t>(grplng() + 10); }

void ctllen(int16_t& len) { len = static_cast<int16_t>(grplng() + 23); }

void grppth(int16_t& len) {
  int16_t g = grplng();
  drmsdr();
  zmovec(DRMCM.drmwka, 11, static_cast<int16_t>(10 + g), DRMCM.grpnm, 1, g);
  grplen(len);
}

void ctlpth(int16_t& len) {
  int16_t g = grplng();
  drmsdr();
  zmovec(DRMCM.drmwka, 11, static_cast<int16_t>(10 + g), DRMCM.grpnm, 1, g);
  // With a 4-character group name this text fills positions 15 to 24 and the extension 25 to 27,
  // which matches the 27 from ctllen.
  zmovec(DRMCM.drmwka, static_cast<int16_t>(11 + g), static_cast<int16_t>(20 + g), "\\GROUPCTL.", 1, 10);
  zmovec(DRMCM.drmwka, static_cast<int16_t>(21 + g), static_cast<int16_t>(23 + g), DRMCM.expnm, 1, 3);
  ctllen(len);
}

void numdg5(int16_t num, char* out) {
  if (num < 0) {
    for (int i = 0; i < 5; ++i) out[i] = '?';
    return;
  }
  // 42 becomes "00042". Five digits hold any int16_t, and no NUL is added.
  int v = num;
  for (int i = 4; i >= 0; --i) {
    out[i] = static_cast<char>(0x30 + v % 10);
    v /= 10;
  }
}
