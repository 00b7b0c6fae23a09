#include "fuzz/fuzz.h"

#include <cctype>
#include <cstring>

#include "store/records.h"

namespace dgfuzz {

MemHost& fresh() {
  MemHost& h = memHost();
  h.clear();
  DRMCM = DrmcmRec{};
  DRMDK = DrmdkRec{};
  ENG.msgflg = kMsgEnglish;
  return h;
}

void atGroupAB() {
  DRMCM.drivno[0] = 'C';
  std::memcpy(DRMCM.grpnm, "AB  ", 4);
  DRMCM.igrpln = 2;
  std::memcpy(DRMCM.expnm, "XXX ", 4);
}

std::string storeName(const std::string& raw, size_t max) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const size_t n = raw.empty() ? 1 : raw.size() < max ? raw.size() : max;
  std::string s(n, 'A');
  for (size_t i = 0; i < raw.size() && i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    s[i] = std::isalnum(c) ? static_cast<char>(std::toupper(c)) : kChars[c % (sizeof kChars - 1)];
  }
  return s;
}

}  // namespace dgfuzz
