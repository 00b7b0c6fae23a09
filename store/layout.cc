#include "store/layout.h"

#include <cstring>

#include "store/records.h"

namespace {

// The group and index file name lengths, kept within their fields so that no
// path builder reads past grpnm or sgppat or writes past drmwka.
int16_t grplng() {
  int16_t g = DRMCM.igrpln;
  return g < 0 ? 0 : g > 4 ? 4 : g;
}
int16_t patlng() {
  int16_t p = DRMCM.ipathl;
  return p < 0 ? 0 : p > 12 ? 12 : p;
}

}  // namespace

void txtcpy(char* dst, int16_t dlen, const char* src, int16_t slen) {
  if (dlen <= 0) return;
  int16_t n = slen < dlen ? slen : dlen;
  if (n < 0) n = 0;
  std::memmove(dst, src, static_cast<size_t>(n));
  if (dlen > n) std::memset(dst + n, ' ', static_cast<size_t>(dlen - n));
}

void zmovec(char* dst, int16_t df, int16_t dl, const char* src, int16_t sf, int16_t sl) {
  int dlen = dl - df + 1;
  int slen = sl - sf + 1;
  if (dlen <= 0 || slen <= 0) return;
  txtcpy(dst + (df - 1), static_cast<int16_t>(dlen), src + (sf - 1), static_cast<int16_t>(slen));
}

void drmsdr() {
  static const char kRoot[] = "x:\\ZORVEN\\";
  zmovec(DRMCM.drmwka, 1, 1, DRMCM.drivno, 1, 1);
  zmovec(DRMCM.drmwka, 2, 10, kRoot, 2, 10);
}

void lenidx(int16_t& len) { len = static_cast<int16_t>(grplng() + patlng() + 11); }

void crtidx(int16_t& len) {
  int16_t g = grplng();
  int16_t p = patlng();
  drmsdr();
  zmovec(DRMCM.drmwka, 11, static_cast<int16_t>(10 + g), DRMCM.grpnm, 1, g);
  zmovec(DRMCM.drmwka, static_cast<int16_t>(11 + g), static_cast<int16_t>(11 + g), "\\", 1, 1);
  // The blank behind the file name is where the file services put the NUL.
  zmovec(DRMCM.drmwka, static_cast<int16_t>(12 + g), static_cast<int16_t>(12 + g + p),
         DRMCM.sgppat, 1, p);
  lenidx(len);
}
