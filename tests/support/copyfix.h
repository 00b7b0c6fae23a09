// Store fixtures of the copy tests: a group with users, each user's index
// and the drawings' data files, laid out byte by byte on a drive of a
// dgt::Drives, and the images the copy must leave behind.
//
//   dgt::Drives d("CD");
//   dgt::putUser(d, 'C', "AB", "JOE", 1, {{"P1", "1"}, {"P2", "", "F3"}});
//   dgt::putGroup(d, 'C', "AB", {{1, "JOE"}});
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/support.h"

namespace dgt {

// One drawing of a fixture user.
struct FixDwg {
  std::string pn;           // part number (up to 16)
  std::string fn;           // file name (up to 4)
  std::string flag = "  ";  // the two flag characters of its index entry
  int a = 1;                // header count at offset 190
  int b = 2;                // header count at offset 192
  std::string body = "";    // bytes after the 256-byte header
};

// The 20-character drawing name.
std::string fixName(const std::string& pn, const std::string& fn);
// The DOS name of record rec of user number usno: two digits, four digits.
std::string fixDos(int usno, int rec);

// A data file: 256-byte header whose bytes are a pattern of seed except the
// owner (offset 2, user + "00" blank-padded to 8), the DOS name (44), the
// flag (50) and the two counts (190, 192); then the body.
std::string fixData(const std::string& owner, const std::string& dos, const FixDwg& d, int seed);

// The same bytes with owner and DOS name rewritten as the copy does.
std::string fixPatch(std::string data, const std::string& owner, const std::string& dos);

// Group control file of the given used slots (number, user name); every
// other slot of the first 96 is free with its own number.
std::string fixGroupCtl(const std::vector<std::pair<int, std::string>>& used);

// Writes x:\ZORVEN\<group>\GROUPCTL.XXX.
void putGroup(const Drives& d, char drive, const std::string& group,
              const std::vector<std::pair<int, std::string>>& used);

// Writes user's index (records 1..n live in this order, ixusno usno) and one
// data file per drawing (QX + fixDos(usno, record) + .XXX, seed = record +
// 10 * usno). Returns the data files' bytes in the same order.
std::vector<std::string> putUser(const Drives& d, char drive, const std::string& group,
                                 const std::string& user, int usno,
                                 const std::vector<FixDwg>& dwgs);

// Host path of a store file: x:\ZORVEN\<rel>.
std::string storePath(const Drives& d, char drive, const std::string& rel);

// Writes the privilege file x:\ZORVEN\PRPRPRPR.PRP from dgpriv's text form.
void putPriv(const Drives& d, char drive, const std::string& text);

// An index entry as dgt::ixEntry lays it out, read back from a file image.
struct FixEnt {
  int idxfor, idxbak;
  std::string name, dos, flag;
};
// Record n of an index image.
FixEnt fixEntry(const std::string& index, int n);

}  // namespace dgt
