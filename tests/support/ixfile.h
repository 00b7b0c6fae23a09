// Byte builders for drawing index fixtures: a 32-byte header and 32-byte
// entries, written field by field so that the tests do not depend on the
// library's own record declarations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace dgt {

// A 20-character drawing name: the part number blank-padded to 16, the file
// name blank-padded to 4.
inline std::string dwg(const std::string& pn, const std::string& fn = "") { return pfn(pn, fn); }

// Index header: chain ends, ixnext, ixcont, ixusno, "CT", 16 zero bytes.
// The one builder of an index header; ixBuild (storefix.h) uses it too.
inline std::string ixHeader(int ixhead, int ixtail, int idhead, int idtail, int ixnext, int ixcont,
                            int usno) {
  std::string b;
  for (int v : {ixhead, ixtail, idhead, idtail, ixnext, ixcont, usno}) put16(b, v);
  b += "CT";
  putZeros(b, 16);
  return b;
}

// Index entry: links, name (20), DOS name (6), flag (2).
inline std::string ixEntry(int idxfor, int idxbak, const std::string& name, const std::string& dos,
                           const std::string& flag = "  ") {
  std::string b;
  put16(b, idxfor);
  put16(b, idxbak);
  putField(b, name, 20);
  putField(b, dos, 6);
  putField(b, flag, 2);
  return b;
}

// A freed entry: links as given, 20 blanks, its DOS name, "N1".
inline std::string ixFree(int idxfor, int idxbak, const std::string& dos) {
  return ixEntry(idxfor, idxbak, "", dos, "N1");
}

// Replaces record n (32 bytes) of an index image, or the records from n on
// where rec holds more than one (as one write of records side by side).
inline void ixPut(std::string& file, int n, const std::string& rec) {
  file.replace(static_cast<size_t>(n) * 32, rec.size(), rec);
}

// A test on one index file, JOE00.XXX of group AB on drive C (a temporary
// directory, used in process): path and len name it as the store routines
// take it, put() writes its bytes and file() reads them back.
class IndexFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.useInProcess();
    makeDirs(drives_.path('C', "ZORVEN\\AB"));
  }
  std::string file() const { return readFile(host_); }
  void put(const std::string& bytes) const { writeFile(host_, bytes); }

  const char* path = "C:\\ZORVEN\\AB\\JOE00.XXX";
  const int16_t len = 22;
  Drives drives_{"C"};
  std::string host_ = drives_.path('C', "ZORVEN\\AB\\JOE00.XXX");
};

}  // namespace dgt
