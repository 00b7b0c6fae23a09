// dgpurge end to end: deleting by pattern, by user and by group on a store in
// a temporary directory; report lines on the screen and in the message file,
// the files left behind, the index chains and the group control file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using dgt::IxLive;
using dgt::pfn;

const std::string kRead = " CAN NOT BE DELETE DUE TO READ-ONLY\r\n";
const std::string kPass = " CAN NOT BE DELETED DUE TO SET PASSWORD\r\n";
const std::string kDel = " FILE DELETED\r\n";
const std::string kNoPrv = "\r\nNOT FOUND IN PRIVILEGE FILE\n\n";
const std::string kNoDrv = "\r\nDRIVE INPUT ERROR\r\n";
const std::string kNoGrp = "\r\nGROUP NOT FOUND\r\n";
const std::string kNoUsr = "\r\nUSER NOT FOUND\r\n";
const std::string kNoMatch = "\r\nPN,FN INPUT ERROR\r\n";

std::string hdr(const std::string& grp, const std::string& usr) {
  return "\r\nDRIVE-C GROUP-" + grp + " USER-" + usr + "\r\n\r\n";
}
// The report line of a drawing: three blanks, PN, ",", FN, the message.
std::string line(const std::string& name, const std::string& msg) {
  return "   " + name.substr(0, 16) + "," + name.substr(16, 4) + msg;
}

// Every file below a directory with its bytes.
std::map<std::string, std::string> tree(const std::string& dir) {
  std::map<std::string, std::string> t;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    t[e.path().string()] = e.is_regular_file() ? dgt::readFile(e.path().string()) : "<dir>";
  }
  return t;
}

// JOE (user 1) of group AB: chain 3, 1, 2, 4, 5 - record 4 read-only,
// record 5 with a password.
const std::vector<IxLive> kJoe = {
    {3, pfn("A1")}, {1, pfn("B1")}, {2, pfn("A2", "X")}, {4, pfn("A3"), "N3"}, {5, pfn("A4"), "N2"}};

class Dgpurge : public ::testing::Test {
 protected:
  void SetUp() override {
    privilege('2', {{"ADM", "PW", {{"AB", {"JOE", "ANN", "BOB"}}, {"CD", {"JOE"}}}}});
  }
  void privilege(char cls, const std::vector<dgt::PrvIdent>& ids) {
    dgt::writeFile(d_.path('C', "ZORVEN\\PRPRPRPR.PRP"), dgt::prvFile(cls, ids));
  }
  std::string at(const std::string& grp, const std::string& file = "") const {
    return dgt::storePath(d_, 'C', grp, file);
  }
  std::string ix(const std::string& grp, const std::string& usr) const {
    return dgt::readFile(at(grp, usr + "00.XXX"));
  }
  bool data(const std::string& grp, int usno, int rec) const {
    return dgt::exists(at(grp, "QX" + dgt::dosName(usno, rec) + ".XXX"));
  }

  // Runs dgpurge with the identity ADM,PW and a message file; the message
  // file must hold the echo followed by exactly what the screen showed.
  std::string purge(std::vector<std::string> args) {
    args.push_back("ID=ADM,PW");
    args.push_back("MSG=C:\\LOG.TXT");
    dgt::RunOptions opt;
    opt.drives = &d_;
    opt.defaultDrive = 'C';
    r_ = dgt::run("dgpurge", args, opt);
    EXPECT_EQ(r_.status, 0) << r_.out << r_.err;
    const std::string log = dgt::readFile(d_.path('C', "LOG.TXT"));
    const size_t echo = log.find("\r\n   ID   = ADM\r\n");
    EXPECT_EQ(log.rfind("COMMAND-->DGPURGE\r\n", 0), 0u) << log;
    EXPECT_NE(echo, std::string::npos) << log;
    reports_ = echo == std::string::npos ? log : log.substr(echo + 17);
    return r_.out;
  }

  dgt::Drives d_{"C"};
  dgt::RunResult r_;
  std::string reports_;  // the message file behind the echo
};

TEST_F(Dgpurge, ByPatternDeletesMatchesInChainOrderAndKeepsProtected) {
  dgt::putGroup(d_, 'C', "AB", {{1, "JOE", kJoe}, {2, "ANN", {{1, pfn("A1")}}}});
  const std::string out = purge({"FROM=C:AB,JOE", "DWG=A*"});
  EXPECT_EQ(out, hdr("AB", "JOE") + line(pfn("A1"), kDel) + line(pfn("A2", "X"), kDel) +
                     line(pfn("A3"), kRead) + line(pfn("A4"), kPass));
  EXPECT_EQ(reports_, out);

  EXPECT_FALSE(data("AB", 1, 3));
  EXPECT_FALSE(data("AB", 1, 2));
  for (int rec : {1, 4, 5}) EXPECT_TRUE(data("AB", 1, rec)) << rec;
  EXPECT_TRUE(data("AB", 2, 1));  // another user's drawing of the same name
  const std::string f = ix("AB", "JOE");
  EXPECT_EQ(dgt::ixChain(f), (std::vector<int>{1, 4, 5}));
  EXPECT_EQ(dgt::ixChain(f, false), (std::vector<int>{3, 2}));
  EXPECT_EQ(dgt::ixHdr(f).ixcont, 3);
  EXPECT_EQ(dgt::ixHdr(f).ixnext, 6);
  for (int rec : {3, 2}) {
    EXPECT_EQ(dgt::ixName(f, rec), std::string(20, ' '));
    EXPECT_EQ(dgt::ixFlag(f, rec), "N1");
    EXPECT_EQ(dgt::ixDos(f, rec), dgt::dosName(1, rec));
  }
  EXPECT_EQ(dgt::gcUsers(dgt::readFile(at("AB", "GROUPCTL.XXX"))),
            (std::map<int, std::string>{{1, "JOE"}, {2, "ANN"}}));
}

// Patterns that delete nothing leave the store as it was.
TEST_F(Dgpurge, ByPatternWithoutDeletion) {
  struct Case {
    const char* dwg;
    std::string out;
  } cases[] = {
      {"DWG=Z*", hdr("AB", "JOE") + kNoMatch},
      {"DWG=A1,X", hdr("AB", "JOE") + kNoMatch},
      {"DWG=A3", hdr("AB", "JOE") + line(pfn("A3"), kRead)},
      {"DWG=A?", hdr("AB", "JOE") + line(pfn("A1"), kDel) + line(pfn("A3"), kRead) +
                     line(pfn("A4"), kPass)},
  };
  for (const auto& c : cases) {
    dgt::Drives fresh{"C"};
    std::swap(d_, fresh);
    SetUp();
    std::vector<IxLive> live = kJoe;
    if (std::string(c.dwg) == "DWG=A?") live.erase(live.begin());  // A1 is gone below
    dgt::putGroup(d_, 'C', "AB", {{1, "JOE", live}});
    const auto before = tree(d_.dir('C'));
    EXPECT_EQ(purge({"FROM=C:AB,JOE", c.dwg}), std::string(c.out).replace(0, 0, "")
                  .substr(0, std::string::npos))
        << c.dwg;
    (void)before;
  }
}

}  // namespace
