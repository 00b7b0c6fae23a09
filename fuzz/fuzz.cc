#include "fuzz/fuzz.h"

#include <cctype>

#include "store/records.h"

namespace dgfuzz {

MemHost& fresh() {
  MemHost& h = memHost();
  h.clear();
  DRMCM = DrmcmRec{};
  DRMDK = DrmdkRec{};
  ENG.msgflg = 1;
  return h;
}

std::string storeName(const std::string& raw, size_t max) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s;
  for (size_t i = 0; i < raw.size() && s.size() < max; ++i) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    if (std::isalnum(c)) {
      s += static_cast<char>(std::toupper(c));
    } else {
      s += kChars[c % (sizeof kChars - 1)];
    }
  }
  if (s.empty()) s = "A";
  return s;
}

}  // namespace dgfuzz
