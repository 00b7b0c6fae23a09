// What every fuzz target shares: a fresh in-memory store and the program's
// records reset before each input, and a reader that takes the input apart
// front to back (past its end it delivers zero bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/memhost.h"

namespace dgfuzz {

// A property the fuzzer checks: when it does not hold, the input is a
// finding; what failed is printed and the run ends as a crash.
inline void expect(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
  }
}

// The in-memory host installed, emptied, and the store records as a program
// starts with them (English messages, no trace, no index open).
MemHost& fresh();

// The group at hand in DRMCM as a command sets it: group AB of drive C,
// extension XXX.
void atGroupAB();

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : p_(data), n_(size) {}
  uint8_t u8() { return n_ ? (--n_, *p_++) : 0; }
  int16_t i16() {
    uint16_t lo = u8();
    uint16_t hi = u8();
    return static_cast<int16_t>(lo | (hi << 8));
  }
  // The next k bytes (fewer at the end).
  std::string take(size_t k) {
    if (k > n_) k = n_;
    std::string s(reinterpret_cast<const char*>(p_), k);
    p_ += k;
    n_ -= k;
    return s;
  }
  // Up to the next byte sep (not included, but consumed) or the end.
  std::string until(char sep) {
    size_t k = 0;
    while (k < n_ && p_[k] != static_cast<uint8_t>(sep)) ++k;
    std::string s = take(k);
    if (n_) u8();
    return s;
  }
  std::string rest() { return take(n_); }
  bool empty() const { return n_ == 0; }

 private:
  const uint8_t* p_;
  size_t n_;
};

// A name of upper-case letters and digits made from the bytes of raw (1 to
// max characters), as the commands accept a group or user name: a letter or
// digit stays (upper-cased), any other byte stands for one of them.
std::string storeName(const std::string& raw, size_t max);

}  // namespace dgfuzz
