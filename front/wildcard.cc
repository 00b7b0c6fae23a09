#include "front/wildcard.h"

#include <cstring>

#include "store/dosfile.h"

namespace {

constexpr int kPnLen = 16;
constexpr int kFnLen = 4;

// Upper-cases the PN and the FN of a 20-character name or image, each on its
// own (a double-byte character never spans the two fields).
void upcase(char* s) {
  upcaseText(s, kPnLen);
  upcaseText(s + kPnLen, kFnLen);
}

// Compiles the FN part that starts at text (just behind the ",").
int16_t compileFnPart(const char* text, char* image) {
  for (int a = 0;; ++a) {
    const char c = text[a];
    if (c == '\0') return kFnLen;
    if (c == '*') return static_cast<int16_t>(a);
    image[kPnLen + a] = c;
    if (a == kFnLen - 1) return kFnLen;  // the rest of the text is ignored
  }
}

}  // namespace

int16_t wilse(const char* text, char* image, int16_t& pnlen, int16_t& fnlen) {
  std::memset(image, ' ', kPnLen + kFnLen);
  pnlen = 0;
  fnlen = 0;
  for (int i = 0;; ++i) {
    const char c = text[i];
    if (c == '\0') {
      pnlen = kPnLen;
      fnlen = kFnLen;
      break;
    }
    if (c == ',') {
      pnlen = kPnLen;
      fnlen = compileFnPart(text + i + 1, image);
      break;
    }
    if (c == '*' || i >= kPnLen) {
      // A "*" makes the PN a prefix; characters beyond the 16th are ignored.
      // Without a "," further on, a prefix PN leaves the FN uncompared and a
      // full PN asks for a blank FN.
      pnlen = static_cast<int16_t>(c == '*' ? i : kPnLen);
      const char* comma = std::strchr(text + i, ',');
      if (comma != nullptr) {
        fnlen = compileFnPart(comma + 1, image);
      } else {
        fnlen = static_cast<int16_t>(c == '*' ? 0 : kFnLen);
      }
      break;
    }
    image[i] = c;
  }
  if (pnlen < kPnLen) image[pnlen] = '*';
  if (fnlen < kFnLen) image[kPnLen + fnlen] = '*';
  return 0;
}

int16_t wilchk(char* name, char* image, int16_t pnlen, int16_t fnlen) {
  upcase(name);
  upcase(image);
  // Lengths from anywhere but wilse are held to the fields.
  const int pn = pnlen < 0 ? 0 : (pnlen > kPnLen ? kPnLen : pnlen);
  const int fn = fnlen < 0 ? 0 : (fnlen > kFnLen ? kFnLen : fnlen);
  for (int i = 0; i < pn; ++i) {
    if (image[i] != '?' && image[i] != name[i]) return kWilNoMatch;
  }
  if (fn == 0) return kWilMatch;
  for (int i = 0; i < fn; ++i) {
    const int p = kPnLen + i;
    if (image[p] != '?' && image[p] != name[p]) return kWilNoMatch;
  }
  return kWilMatch;
}
