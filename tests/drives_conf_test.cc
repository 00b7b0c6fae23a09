// The installation's fixed drive map: with a drives.conf that root owns and
// nobody else may write, the drives, the default drive and the free-space
// caps are its own, and DG_DRIVE_<L>, DG_DEFAULT_DRIVE and DG_FREE_<L>
// change nothing; any other drives.conf is ignored with a warning. The
// programs of build/localconf read etc/dgtools/drives.conf below the
// directory they run in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "host/drives_conf.h"
#include "tests/support/copyfix.h"
#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

// The commands that read etc/dgtools/drives.conf below their working
// directory.
const std::string kLocal = std::string(DG_LOCALCONF_DIR) + "/";

TEST(DrivesConfText, Settings) {
  std::string problems;
  const host::DrivesConf c = host::parseDrivesConf(
      "# the store\n"
      "C=/srv/store\n"
      "  d = /srv/other dir \r\n"
      "\n"
      "default=d\t# a comment after a tab\n"
      "free.C=100000   # and after blanks, with = and # in it\n"
      "FREE.d = 0\n"
      "  # an indented comment\n"
      "E=/srv/a#b\n"
      "C=/srv/again # the later line\n"
      "names = CP932\n",
      problems);
  EXPECT_EQ(problems, "");
  EXPECT_EQ(c.dir[3], "/srv/again");  // the later line counts
  EXPECT_EQ(c.dir[4], "/srv/other dir");
  EXPECT_EQ(c.dir[5], "/srv/a#b");  // a "#" inside a word is no comment
  EXPECT_EQ(c.dir[1], "");
  EXPECT_EQ(c.defaultDrive, 4);
  EXPECT_EQ(c.freeCap[3], 100000);
  EXPECT_EQ(c.freeCap[4], 0);
  EXPECT_EQ(c.freeCap[5], -1);
  EXPECT_TRUE(c.namesCp932);
  EXPECT_FALSE(host::parseDrivesConf("names=utf8\n", problems).namesCp932);
  EXPECT_FALSE(host::parseDrivesConf("C=/srv\n", problems).namesCp932);
  EXPECT_EQ(problems, "");
}

// The example drives.conf that the README prints is read as printed.
TEST(DrivesConfText, TheReadmeExample) {
  const std::string readme = dgt::readFile(std::string(DG_SOURCE_DIR) + "/README.md");
  const size_t b = readme.find("```\n# /etc/dgtools/drives.conf");
  ASSERT_NE(b, std::string::npos) << "no example drives.conf in README.md";
  const size_t e = readme.find("```\n", b + 4);
  ASSERT_NE(e, std::string::npos);
  std::string problems;
  const host::DrivesConf c = host::parseDrivesConf(readme.substr(b + 4, e - b - 4), problems);
  EXPECT_EQ(problems, "");
  EXPECT_EQ(c.dir[3], "/srv/cad");
  EXPECT_EQ(c.dir[4], "/srv/archive");
  EXPECT_EQ(c.defaultDrive, 3);
  EXPECT_EQ(c.freeCap[4], 50000000);
  for (int d = 1; d <= 26; ++d) {
    if (d != 3 && d != 4) {
      EXPECT_EQ(c.dir[d], "") << d;
    }
  }
}

TEST(DrivesConfText, LinesThatCannotBeUsed) {
  struct Case {
    std::string line, problem;
  } cases[] = {
      {"C", "no \"=\""},
      {"C=relative/dir", "a drive's directory must be an absolute path"},
      {"C=", "a drive's directory must be an absolute path"},
      {"default=CD", "the default drive must be one letter"},
      {"default=3", "the default drive must be one letter"},
      {"free.C=-1", "a free-space cap must be a number of bytes"},
      {"free.C=10k", "a free-space cap must be a number of bytes"},
      {"free.C=99999999999999999999", "a free-space cap must be a number of bytes"},
      {"free.CD=1", "unknown setting"},
      {"AB=/x", "unknown setting"},
      {"1=/x", "unknown setting"},
      {"=/x", "unknown setting"},
      {"default=C#D", "the default drive must be one letter"},
      {"names=sjis", "names must be cp932 or utf8"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    std::string problems;
    const host::DrivesConf c = host::parseDrivesConf("D=/ok\n" + k.line + "\n", problems);
    EXPECT_EQ(problems, "line 2: " + k.problem + "\n");
    EXPECT_EQ(c.dir[4], "/ok");  // the rest still counts
    EXPECT_EQ(c.dir[3], "");
    EXPECT_EQ(c.defaultDrive, 0);
    EXPECT_EQ(c.freeCap[3], -1);
  }
}

// Two stores: the installation's on drive C of drives.conf (class 2: JOE
// with his password only), and an operator's own (class 1: anybody), both
// with JOE's drawing P1 in group AB.
class FixedDriveMap : public ::testing::Test {
 protected:
  void SetUp() override {
    for (char l : {'C', 'O'}) {
      dgt::makeDirs(d_.path(l, "ZORVEN"));
      dgt::putCtl(d_, l, "AB", {{1, "JOE"}});
      dgt::putUser(d_, l, "AB", "JOE", 1, {{"P1"}});
    }
    dgt::putPriv(d_, 'C', "class 2\nid JOE,SECRET\n  group AB: JOE\n  group XY: ANN\n");
    dgt::putPriv(d_, 'O', "class 1\ngroup AB: JOE\ngroup XY: ANN\n");
    before_ = dgt::snapshot(d_.root());
  }

  void conf(const std::string& text, mode_t mode = 0644) {
    const std::string p = d_.root() + "/etc/dgtools/drives.conf";
    dgt::writeFile(p, text);
    ASSERT_EQ(::chmod(p.c_str(), mode), 0);
  }
  std::string confPath() const { return d_.root() + "/etc/dgtools/drives.conf"; }
  std::string cDir() const { return d_.dir('C'); }

  // The environment of an operator who points every drive and the default
  // drive at the own store O, and lifts every free-space cap.
  dgt::RunOptions pointedAtOwnStore() {
    dgt::RunOptions o;
    o.env = {{"DG_DRIVE_C", d_.dir('O')}, {"DG_DRIVE_O", d_.dir('O')}, {"DG_DRIVE_D", d_.dir('D')},
             {"DG_DEFAULT_DRIVE", "O"}, {"DG_FREE_C", "2000000000"}};
    o.cwd = d_.root();
    return o;
  }

  static bool root() { return ::geteuid() == 0; }

  bool has(char drive, const std::string& rel) {
    return dgt::exists(d_.path(drive, "ZORVEN\\" + rel));
  }

  dgt::Drives d_{"CDOE"};
  std::map<std::string, std::string> before_;
};

TEST_F(FixedDriveMap, TheEnvironmentChoosesNoOtherPrivilegeFile) {
  if (!root()) GTEST_SKIP() << "drives.conf must be owned by root";
  conf("C=" + cDir() + "\ndefault=C\n");
  dgt::RunOptions o = pointedAtOwnStore();
  // Without the identity the installation's privilege file refuses; the
  // operator's own (class 1) is never read.
  dgt::RunResult r = dgt::run(kLocal + "dgpurge", {"FROM=C:AB,JOE", "DWG=*"}, o);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("NOT FOUND IN PRIVILEGE FILE"), std::string::npos) << r.out;
  std::map<std::string, std::string> now = dgt::snapshot(d_.root());
  now.erase("etc/");
  now.erase("etc/dgtools/");
  now.erase("etc/dgtools/drives.conf");
  EXPECT_EQ(now, before_);
  // The same run on the built programs, which have no drives.conf here:
  // the environment decides, and the operator's own privilege file lets
  // anybody delete.
  r = dgt::run("dgpurge", {"FROM=C:AB,JOE", "DWG=*"}, o);
  EXPECT_FALSE(dgt::exists(d_.path('O', "ZORVEN\\AB\\QX010001.XXX")));
  // With the password the installation's store is the one changed.
  r = dgt::run(kLocal + "dgpurge", {"FROM=C:AB,JOE", "DWG=*", "ID=JOE,SECRET"}, o);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(has('C', "AB\\QX010001.XXX"));
}

TEST_F(FixedDriveMap, DrivesAndFreeSpaceAreTheFilesOwn) {
  if (!root()) GTEST_SKIP() << "drives.conf must be owned by root";
  // Drive E of the file is the directory of fixture drive D; the
  // environment's D and its free-space cap count for nothing.
  conf("C=" + cDir() + "\nE=" + d_.dir('D') + "\nfree.e=100\n");
  dgt::RunOptions o = pointedAtOwnStore();
  o.env["DG_FREE_E"] = "2000000000";
  o.input = "9\n";
  dgt::RunResult r =
      dgt::run(kLocal + "dgxfer", {"FROM=C:AB,JOE", "TO=E:XY,ANN", "BY=U", "ID=JOE,SECRET"}, o);
  EXPECT_NE(r.out.find(dgt::xfer::kNoSpace + dgt::xfer::kPrompt), std::string::npos) << r.out;
  // Without the cap the copy lands in the file's drive E.
  conf("C=" + cDir() + "\nE=" + d_.dir('D') + "\n");
  o.env["DG_FREE_E"] = "100";
  r = dgt::run(kLocal + "dgxfer", {"FROM=C:AB,JOE", "TO=E:XY,ANN", "BY=U", "ID=JOE,SECRET"}, o);
  EXPECT_EQ(r.out.find(dgt::xfer::kPrompt), std::string::npos) << r.out;
  EXPECT_TRUE(has('D', "XY\\ANN00.XXX"));
  EXPECT_FALSE(has('E', "XY"));
  // A drive the file does not name does not exist, whatever the
  // environment says.
  r = dgt::run(kLocal + "dgxfer", {"FROM=C:AB,JOE", "TO=O:XY,ANN", "BY=U", "ID=JOE,SECRET"}, o);
  EXPECT_NE(r.out.find("DESTINATION DRIVE INPUT ERROR"), std::string::npos) << r.out;
  EXPECT_FALSE(has('O', "XY"));
}

TEST_F(FixedDriveMap, WithoutDefaultDriveC) {
  if (!root()) GTEST_SKIP() << "drives.conf must be owned by root";
  // Without default= the default drive is C, also for an operator who works
  // in the directory of another drive the file maps, where her own class 1
  // privilege file lies; no embedded drive C = "." either.
  conf("C=" + cDir() + "\nO=" + d_.dir('O') + "\n");
  dgt::RunOptions o = pointedAtOwnStore();
  for (const std::string& cwd : {d_.dir('O'), d_.dir('O') + "/ZORVEN/AB", d_.root()}) {
    SCOPED_TRACE(cwd);
    o.cwd = cwd;
    // The commands of build/localconf find the file there too.
    if (cwd != d_.root()) {
      ASSERT_EQ(::symlink((d_.root() + "/etc").c_str(), (cwd + "/etc").c_str()), 0);
    }
    dgt::RunResult r = dgt::run(kLocal + "dgpurge", {"FROM=O:AB,JOE", "DWG=*"}, o);
    EXPECT_NE(r.out.find("NOT FOUND IN PRIVILEGE FILE"), std::string::npos) << r.out;
  }
  conf("");
  o.cwd = d_.root();
  dgt::RunResult r = dgt::run(kLocal + "dgpurge", {"FROM=C:AB,JOE", "DWG=*"}, o);
  EXPECT_NE(r.out.find("PRIVILEGE FILE NOT FOUND"), std::string::npos) << r.out;
  EXPECT_TRUE(has('C', "AB\\QX010001.XXX"));
  EXPECT_TRUE(has('O', "AB\\QX010001.XXX"));
}

TEST_F(FixedDriveMap, LinesThatCannotBeUsedAreNamedAndPassedOver) {
  if (!root()) GTEST_SKIP() << "drives.conf must be owned by root";
  conf("C=" + cDir() + "\ndefault=CC\nQ\n");
  dgt::RunResult r = dgt::run(kLocal + "dgpurge", {"FROM=C:AB,JOE", "DWG=*"}, pointedAtOwnStore());
  EXPECT_EQ(r.err,
            "dgpurge: warning: etc/dgtools/drives.conf line 2: the default drive must be one letter\n"
            "dgpurge: warning: etc/dgtools/drives.conf line 3: no \"=\"\n");
  EXPECT_NE(r.out.find("NOT FOUND IN PRIVILEGE FILE"), std::string::npos) << r.out;
  EXPECT_TRUE(has('O', "AB\\QX010001.XXX"));
}

// A drives.conf that someone but root owns, or that group or others may
// write, could be an operator's own: it is ignored with a warning, and the
// environment decides as without it.
TEST_F(FixedDriveMap, FileThatAnOperatorCouldWriteIsIgnored) {
  const std::string warning =
      "dgpurge: warning: etc/dgtools/drives.conf is ignored: it must be owned by root and writable "
      "by nobody else\n";
  struct Case {
    const char* what;
    mode_t mode;
    bool otherOwner;
  };
  std::vector<Case> cases = {{"group may write", 0664, false}, {"others may write", 0646, false}};
  if (root()) {
    cases.push_back({"another owner", 0644, true});
  } else {
    cases.push_back({"the operator's own", 0644, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dgt::putUser(d_, 'O', "AB", "JOE", 1, {{"P1"}});
    conf("C=" + cDir() + "\ndefault=C\n", c.mode);
    if (c.otherOwner) {
      ASSERT_EQ(::chown(confPath().c_str(), 65534, 65534), 0);
    }
    const dgt::RunResult r = dgt::run(kLocal + "dgpurge", {"FROM=C:AB,JOE", "DWG=*"}, pointedAtOwnStore());
    EXPECT_EQ(r.err, warning);
    // The environment's store O and its privilege file: anybody deletes.
    EXPECT_FALSE(dgt::exists(d_.path('O', "ZORVEN\\AB\\QX010001.XXX")));
    EXPECT_TRUE(has('C', "AB\\QX010001.XXX"));
  }
}

}  // namespace
