// Fixtures of the delete tests, on top of storefix.h: the delete command's
// texts and report lines, the users JOE, ANN and BOB, and a store on drive
// C with the identity ADM,PW on which dgpurge runs.
//
//   dgt::purge::Store s;
//   s.group("AB", {{1, "JOE", dgt::purge::kJoe}});
//   EXPECT_EQ(s.purge({"FROM=C:AB,JOE", "DWG=A1"}), hdr("AB", "JOE") + line(pfn("A1"), kDel));
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace dgt::purge {

// --- texts ---
inline const std::string kRead = " CAN NOT BE DELETE DUE TO READ-ONLY\r\n";
inline const std::string kPass = " CAN NOT BE DELETED DUE TO SET PASSWORD\r\n";
inline const std::string kDel = " FILE DELETED\r\n";
inline const std::string kNoPrv = "\r\nNOT FOUND IN PRIVILEGE FILE\n\n";
inline const std::string kNoFile = "\nPRIVILEGE FILE NOT FOUND\n";
inline const std::string kNoDrv = "\r\nDRIVE INPUT ERROR\r\n";
inline const std::string kNoGrp = "\r\nGROUP NOT FOUND\r\n";
inline const std::string kNoUsr = "\r\nUSER NOT FOUND\r\n";
inline const std::string kNoMatch = "\r\nPN,FN INPUT ERROR\r\n";
inline const std::string kGone = "FILE NOT FOUND...error:2\n";
inline const std::string kMsgFile = "\r\nMSG FILE OPEN ERROR\r\n";
inline const std::string kOption = "\r\nOPTION INPUT ERROR\r\n";
// The keyword lines of the usage text, and the whole usage text.
inline const std::string kUsageLines =
    "FROM(f)=drive:group,user\r\n"
    "DWG(dw)=pn,fn or wildcard\r\n"
    "[BY(b)=g/u/d]\r\n"
    "[ID(i)=userid,password]\r\n"
    "[MSG(m)=msg file name]\r\n"
    "[DM=change charcter to space]\r\n"
    "[PARM(p)=parameter file name]\r\n";
inline const std::string kUsage =
    "\r\nPARAMETER INPUT ERROR\r\n\r\ne.g. [ ]-DEFAULT,( )-ABBREVIATION\r\n" + kUsageLines;

// The echo of a run's parameters in the message file.
inline std::string echo(const std::string& from, const std::string& by, const std::string& dwg,
                        const std::string& msg, const std::string& id) {
  return "COMMAND-->DGPURGE\r\n\r\n   FROM = " + from + "\r\n   BY   = " + by + "\r\n   DWG  = " + dwg +
         "\r\n   MSG  = " + msg + "\r\n   ID   = " + id + "\r\n";
}

// The location header of one user.
inline std::string hdr(const std::string& grp, const std::string& usr, char drv = 'C') {
  return "\r\nDRIVE-" + std::string(1, drv) + " GROUP-" + grp + " USER-" + usr + "\r\n\r\n";
}
// The report line of a drawing: three blanks, PN, ",", FN, the message.
inline std::string line(const std::string& name, const std::string& msg) {
  return "   " + name.substr(0, 16) + "," + name.substr(16, 4) + msg;
}

// --- users ---
// JOE (user 1) of group AB: chain 3, 1, 2, 4, 5 - record 4 read-only,
// record 5 with a password.
inline const std::vector<IxLive> kJoe = {
    {3, pfn("A1")}, {1, pfn("B1")}, {2, pfn("A2", "X")}, {4, pfn("A3"), "N3"}, {5, pfn("A4"), "N2"}};
// Deletable drawings of ANN (user 2) and BOB (user 3).
inline const std::vector<IxLive> kAnn = {{1, pfn("N1")}, {2, pfn("N2")}};
inline const std::vector<IxLive> kBob = {{1, pfn("A1")}};

// A store on drive C with the privilege file of identity ADM,PW (groups AB
// and CD with users JOE, ANN, BOB), and dgpurge run on it.
class Store {
 public:
  using Users = std::map<int, std::string>;

  Store();
  void privilege(char cls, const std::vector<PrvIdent>& ids);
  void group(const std::string& grp, const std::vector<UserFix>& users);
  std::string at(const std::string& grp, const std::string& file = "") const;
  // The bytes of user's index.
  std::string ix(const std::string& grp, const std::string& usr) const;
  // The data file of record rec of user usno is there.
  bool data(const std::string& grp, int usno, int rec) const;
  Users users(const std::string& grp) const;
  // Every file and directory of drive C (but the message file) with the
  // size and a hash of its bytes.
  std::map<std::string, std::string> tree() const;

  // Runs dgpurge with a message file (and ID=ADM,PW unless args name an
  // ID); the exit status must be 0 and the message file must hold the echo
  // followed by exactly what the screen showed, apart from screenOnly.
  std::string purge(std::vector<std::string> args, const std::string& screenOnly = "");
  // dgpurge run as purge() runs it: it must report out and leave every
  // file of drive C as it was.
  void purgeChangesNothing(const std::vector<std::string>& args, const std::string& out,
                           const std::string& screenOnly = "");

  Drives d{"C"};
  std::string country;  // DG_COUNTRY of the runs ("" = unset)
};

}  // namespace dgt::purge
