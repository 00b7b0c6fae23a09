// What every fuzz target shares: a fresh in-memory store and the program's
// records reset before each input, and a reader that takes the input apart
// front to back (past its end it delivers zero bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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
  // An OPT= rule, '1', '2' or '3', from the next byte.
  char rule() { return static_cast<char>('1' + u8() % 3); }
  bool empty() const { return n_ == 0; }

 private:
  const uint8_t* p_;
  size_t n_;
};

// Little-endian 16-bit value, as the store's files hold numbers.
std::string le16(int v);
// s cut or blank-padded to n characters.
std::string field(const std::string& s, size_t n);
// A class 1 privilege file that lets anybody work on the users given, each
// a group and a user name ({"AB", "JOE"}); one group entry per user.
std::string privilegeFile(const std::vector<std::pair<std::string, std::string>>& users);

// A drawing of a store fixture: its name (20 characters), DOS name (6) and
// data file bytes.
struct Drawing {
  std::string name, dos, data;
};
// Drawings D1..Dn of user number usno, each with data of its own.
std::vector<Drawing> drawings(int n, int usno);
// Group group on drive C: with user user at number usno (the only user)
// and its live drawings d, in order: group control file, index, data files.
// Returns the index path.
std::string putUser(MemHost& h, const std::string& group, const std::string& user, int usno,
                    const std::vector<Drawing>& d);
// Checks after a run that every drawing of d is listed in the index at
// path, and that its data file holds its old data or, when replaced may be
// true, at least a whole drawing header.
void expectKept(MemHost& h, const std::string& path, const std::vector<Drawing>& d, bool replaced);

// A name of upper-case letters and digits made from the bytes of raw (1 to
// max characters), as the commands accept a group or user name: a letter or
// digit stays (upper-cased), any other byte stands for one of them.
std::string storeName(const std::string& raw, size_t max);

}  // namespace dgfuzz
