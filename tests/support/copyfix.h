// Store fixtures of the copy tests, on top of storefix.h: users whose
// drawings have data files with a real 256-byte drawing header (owner, DOS
// name, flag and the two counts the space check reads), and the bytes the
// copy must leave behind.
//
//   dgt::Drives d("CD");
//   dgt::putCtl(d, 'C', "AB", {{1, "JOE"}});
//   auto data = dgt::putUser(d, 'C', "AB", "JOE", 1, {{"P1", "1"}, {"P2", "", "F3"}});
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace dgt {

// One drawing of a fixture user.
struct FixDwg {
  std::string pn = "";      // part number (up to 16)
  std::string fn = "";      // file name (up to 4)
  std::string flag = "  ";  // the two flag characters of its index entry
  int a = 1;                // header count at offset 190
  int b = 2;                // header count at offset 192
  std::string body = "";    // bytes after the 256-byte header; "" = a body of 8
                            // bytes whose counts (2, 0) give its length
};

// A data file: 256-byte header whose bytes are a pattern of seed except the
// owner (offset 2: user + "00", blank-padded to 8), the name (24: pfn), the DOS name (44), the
// flag (50) and the two counts (190, 192); then the body.
std::string fixData(const std::string& owner, const std::string& dos, const FixDwg& d, int seed);

// The same bytes with owner and DOS name rewritten as the copy does.
std::string fixPatch(std::string data, const std::string& owner, const std::string& dos);

// Writes x:\ZORVEN\<group>\GROUPCTL.XXX with the used slots given (number ->
// user name), every other slot free (gcBuild).
void putCtl(const Drives& d, char drive, const std::string& group,
            const std::map<int, std::string>& used);

// Writes user's index (records 1..n live in this order, ixusno usno) and one
// data file per drawing (QX + dosName(usno, record) + .XXX, seed record +
// 10 * usno). Returns the data files' bytes in the same order.
std::vector<std::string> putUser(const Drives& d, char drive, const std::string& group,
                                 const std::string& user, int usno,
                                 const std::vector<FixDwg>& dwgs);

// The DOS hidden attribute of a host file (the extended attribute
// user.DOSATTRIB "0x2"): 1 hidden, 0 not, -1 when the file system keeps no
// extended attributes (the check is then skipped).
int hiddenAttr(const std::string& path);

// Writes the privilege file x:\ZORVEN\PRPRPRPR.PRP from dgpriv's text form.
void putPriv(const Drives& d, char drive, const std::string& text);

// The small store of the tests of runs that meet faults from outside (closed
// streams, a second run) and of the copy's steps: C:AB,JOE (user 1) with the
// drawings dwgs (P1, P2,X and Q1 unless given), and a class 1 privilege
// file granting AB to JOE and XY to ANN. Returns the data files' bytes, as
// putUser.
std::vector<std::string> putJoeStore(const Drives& d,
                                     const std::vector<FixDwg>& dwgs = {{"P1"}, {"P2", "X"}, {"Q1"}});

// The copy command's texts as its report writes them, and its report
// lines, for the tests that compare dgxfer's output.
namespace xfer {
inline const std::string kDone = " COPY COMPLETED\r\n";
inline const std::string kSame = " CAN NOT BE COPIED DUE TO SAME PN,FN\n";
inline const std::string kProt = " CAN NOT BE COPIED DUE TO READ-ONLY OR WITH PASSWORD DRAWING\r\n";
inline const std::string kFail = "\r\nCAN NOT BE COPIED\r\n";
inline const std::string kSameLoc = "\r\nCAN NOT BE COPIED DUE TO SAME DRIVE,GROUP,USER\r\n";
inline const std::string kNoSpace = "\r\nNO ENOUGH SPACE IN DESTINATION DISK\r\n";
inline const std::string kPrompt =
    "TO CONTINUE TO COPY,KEY IN DRIVE\nKEY IN 9 TO TERMINATE----------->";
inline const std::string kInputError = "\n INPUT ERROR. RE-KEY IN AND [ENTER]\n";
inline const std::string kBadDrive = "\n INVALID DRIVE SPECIFIED,RE-KEY IN AND [ENTER]\n";
// The keyword lines of the usage text.
inline const std::string kUsageLines =
    "FROM(f)=drive:group,user\r\nTO(t)=drive:group,user\r\nDWG(dw)=pn,fn or wildcard\r\n"
    "[BY(b)=g/u/d]\r\n[OPT(op)=1/2/3]\r\n[ID(i)=userid,password]\r\n"
    "[MSG(m)=msg file name/d/f]\r\n[DM=change charcter to space]\r\n"
    "[PARM(p)=parameter file name]\r\n";

// The location header of one user.
inline std::string hdr(const std::string& from, const std::string& to) {
  return "\r\nSOURCE      /DRIVE/GROUP/USER/ " + from + "\r\nDESTINATION /DRIVE/GROUP/USER/ " + to +
         "\r\n\r\n";
}
// A drawing's report line.
inline std::string line(const std::string& pn, const std::string& fn, const std::string& result) {
  const std::string n = pfn(pn, fn);
  return "   " + n.substr(0, 16) + "," + n.substr(16) + result;
}
// The count line that ends a run.
inline std::string count(int n) {
  return "\r\nNumber of drawing files copied: " + std::to_string(n) + "\r\n";
}
}  // namespace xfer

}  // namespace dgt
