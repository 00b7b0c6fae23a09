#include "store/names.h"

#include <cstring>

bool isDosName(const char* s, int n) {
  if (n <= 0) return false;
  // Characters that DOS refuses in a file name, plus the ones that would
  // change what a path means (".", blank, both separators).
  static const char kBad[] = "\"*+,/:;<=>?[\\]|. ";
  for (int i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c != 0 && std::memchr(kBad, c, sizeof kBad - 1) != nullptr) return false;
  }
  return true;
}

bool isGroupName(const char* s, int n) { return n >= 1 && n <= 4 && isDosName(s, n); }
bool isUserName(const char* s, int n) { return n >= 1 && n <= 6 && isDosName(s, n); }
