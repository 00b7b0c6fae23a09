#include "store/layout.h"

#include <cstring>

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

std::string unpadded(const char* s, size_t n) {
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s, n);
}
