// The access check on arbitrary privilege files: the input is the level
// (one byte), the user id (6 bytes), the password (8), the group (4) and
// the user (6), each ending at its first zero byte, then the privilege file
// of drive C.
#include <cstring>
#include <string>

#include "front/privchk.h"
#include "fuzz/fuzz.h"

namespace {

// A NUL-terminated copy of the next n input bytes, cut at a zero byte, in a
// buffer with room for the terminator.
struct Field {
  char b[16];
  Field(dgfuzz::Bytes& in, size_t n) {
    std::memset(b, 0, sizeof b);
    const std::string s = in.take(n);
    std::memcpy(b, s.data(), s.size());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dgfuzz::MemHost& h = dgfuzz::fresh();
  dgfuzz::Bytes in(data, size);
  const int16_t level = static_cast<int16_t>(in.u8() % 3);
  Field usrid(in, 6), paswad(in, 8), grpnm(in, 4), usrnm(in, 6);
  h.put(std::string("C") + kPrvPath, in.rest());
  const int16_t r = prpchk(level, usrid.b, paswad.b, grpnm.b, usrnm.b);
  dgfuzz::expect(r >= kPrvOk && r <= kPrvDenied, "the check gives one of its results");
  return 0;
}
