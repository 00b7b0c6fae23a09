// Pattern compile and match on arbitrary text: the input is a 20-character
// drawing name, two compare lengths as a caller might pass them, and the
// pattern text (up to a zero byte).
#include <cstring>
#include <string>

#include "front/wildcard.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dgfuzz::Bytes in(data, size);
  std::string name = in.take(20);
  name.resize(20, ' ');
  const int16_t pnAny = in.i16();
  const int16_t fnAny = in.i16();
  const std::string text = in.until('\0');

  char image[20];
  int16_t pnlen = -7, fnlen = -7;
  wilse(text.c_str(), image, pnlen, fnlen);
  dgfuzz::expect(pnlen >= 0 && pnlen <= 16 && fnlen >= 0 && fnlen <= 4,
                 "the compare lengths lie within the fields");
  char n1[20], i1[20];
  std::memcpy(n1, name.data(), 20);
  std::memcpy(i1, image, 20);
  const int16_t r = wilchk(n1, i1, pnlen, fnlen);
  dgfuzz::expect(r == 1 || r == -1, "a match is 1 or -1");
  std::memcpy(i1, image, 20);
  wilchk(n1, i1, pnAny, fnAny);

  // A pattern without "*", "?" and "," that fits the part number selects
  // exactly the drawing it spells (blank-padded, blank file name).
  if (text.size() <= 16 && text.find_first_of("*?,") == std::string::npos) {
    char spelled[20];
    std::memset(spelled, ' ', 20);
    std::memcpy(spelled, text.data(), text.size());
    std::memcpy(i1, image, 20);
    dgfuzz::expect(wilchk(spelled, i1, pnlen, fnlen) == kWilMatch,
                   "a plain pattern selects the drawing it spells");
  }
  return 0;
}
