// A DOS path as the store routines take it: its characters in a
// blank-padded buffer with room for the NUL that the routines store at
// its length, and the length.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace dgt {

struct DosPath {
  char b[80];
  int16_t n;
  explicit DosPath(const std::string& s) : n(static_cast<int16_t>(s.size())) {
    std::memset(b, ' ', sizeof b);
    std::memcpy(b, s.data(), s.size());
  }
};

}  // namespace dgt
