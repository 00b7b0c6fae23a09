// Japanese typed on a UTF-8 or EUC-JP terminal: the programs read their
// arguments, the privilege file's source and the container descriptions as
// code page 932, so a name typed there selects what the code page 932 name
// selects, and a character that code page 932 lacks is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/codepage.h"
#include "tests/support/copyfix.h"
#include "tests/support/purgefix.h"
#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

const std::string kUtf8 = "\xe9\x83\xa8\xe5\x93\x81";  // 部品
const std::string kSjis = "\x95\x94\x95\x69";
const std::string kNoForm = "\xf0\x9f\x98\x80";  // an emoji

class TypedInput : public ::testing::Test {
 protected:
  void SetUp() override {
    dgt::makeDirs(d.path('C', "ZORVEN"));
    dgt::putPriv(d, 'C', "class 1\ngroup AB: JOE\n");
    dgt::putCtl(d, 'C', "AB", {{1, "JOE"}});
    dgt::putUser(d, 'C', "AB", "JOE", 1, {{kSjis + "-9", "A"}, {kSjis + "-1", "A"}, {"P9", "A"}});
  }
  dgt::RunResult run(const std::string& prog, const std::vector<std::string>& args, const std::string& lang) {
    dgt::RunOptions o;
    o.drives = &d;
    o.defaultDrive = 'C';
    o.country = "1";
    o.lang = lang;
    return dgt::run(prog, args, o);
  }
  bool has(int rec) { return dgt::exists(dgt::storePath(d, 'C', "AB", "QX" + dgt::dosName(1, rec) + ".XXX")); }
  dgt::Drives d{"C"};
};

// dgdir lists for the pattern typed in the terminal's set what it lists for
// the code page 932 pattern, which every locale still takes as it stands.
TEST_F(TypedInput, APatternTypedInTheTerminalSelectsWhatCodePage932Selects) {
  const dgt::RunResult want = run("dgdir", {"FROM=C:AB,JOE", "DWG=" + kSjis + "-9,*"}, "C");
  ASSERT_EQ(want.status, 0) << want.err;
  ASSERT_NE(want.out.find(kSjis + "-9"), std::string::npos) << want.out;
  ASSERT_EQ(want.out.find(kSjis + "-1"), std::string::npos) << want.out;
  using host::codepage::Charset;
  struct Case {
    const char* lang;
    std::string pattern;
    Charset screen;
  } cases[] = {
      {"C.UTF-8", kUtf8 + "-9,*", Charset::kUtf8},
      {"ja_JP.eucJP", dgt::fromUtf8(kUtf8, "EUC-JP") + "-9,*", Charset::kEucJp},
      {"C.UTF-8", kSjis + "-9,*", Charset::kUtf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    const dgt::RunResult r = run("dgdir", {"FROM=C:AB,JOE", "DWG=" + c.pattern}, c.lang);
    EXPECT_EQ(r.status, 0) << r.err;
    // The screen shows the selection in the terminal's set.
    EXPECT_EQ(r.out, host::codepage::shown(want.out, c.screen));
  }
  // dgpurge deletes what dgdir listed.
  const dgt::RunResult r = run("dgpurge", {"FROM=C:AB,JOE", "DWG=" + kUtf8 + "-9,*"}, "C.UTF-8");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(has(1));
  EXPECT_TRUE(has(2));
  EXPECT_TRUE(has(3));
}

// A Linux path typed in UTF-8 reaches its file although the command holds
// it in code page 932 (and upper case): the operator's own files are found
// as typed.
TEST_F(TypedInput, AnOwnFileTypedInUtf8IsFound) {
  const std::string box = d.root() + "/" + kUtf8 + ".dat";
  ASSERT_EQ(run("dgmkbox", {box, "R1,A"}, "C.UTF-8").status, 0);
  const dgt::RunResult r = run("dgload", {"TO=C:AB,JOE", "DOS=" + box, "MSG=C:" + kUtf8 + ".LOG"}, "C.UTF-8");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("R1"), std::string::npos) << r.out;
  EXPECT_NE(dgt::readFile(d.path('C', kUtf8 + ".LOG")).find("R1"), std::string::npos);
}

// An argument with a character that code page 932 lacks is refused with
// its number, before anything of the store is touched.
TEST_F(TypedInput, ACharacterWithoutCodePage932FormIsRefused) {
  const auto before = dgt::snapshot(d.root());
  const std::vector<std::string> args = {"FROM=C:AB,JOE", "DWG=" + kNoForm + "*,*"};
  dgt::RunResult r = run("dgpurge", args, "C.UTF-8");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "\r\nARGUMENT 2 HAS A CHARACTER THAT IS NOT IN CODE PAGE 932\r\n" + dgt::purge::kUsage);
  r = run("dgdir", args, "C.UTF-8");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("code page 932"), std::string::npos) << r.err;
  r = run("dgcheck", {"C:AB," + kNoForm}, "C.UTF-8");
  EXPECT_EQ(r.status, 16);
  EXPECT_NE(r.err.find("argument 1 has a character that code page 932 lacks"), std::string::npos) << r.err;
  EXPECT_EQ(dgt::snapshot(d.root()), before);
}

// dgmkbox stores a description typed in UTF-8 (argument or file line) in
// code page 932; dgpriv does the same with its source.
TEST_F(TypedInput, DescriptionsAndPrivilegeSourcesAreStoredInCodePage932) {
  const std::string box = d.root() + "/BOX.DAT", descr = d.root() + "/BOX.TXT";
  dgt::writeFile(descr, kUtf8 + "-2,B owner=" + kUtf8 + "\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{box, kUtf8 + "-2,B owner=" + kUtf8}, std::vector<std::string>{box, "-f", descr}}) {
    dgt::RunResult r = run("dgmkbox", args, "C.UTF-8");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string c = dgt::readFile(box);
    ASSERT_GE(c.size(), 256u);
    EXPECT_EQ(c.substr(24, 20), dgt::pfn(kSjis + "-2", "B"));
    EXPECT_EQ(c.substr(2, 8), kSjis + "00  ");
  }
  // --show names the drawing in the terminal's character set.
  dgt::RunResult r = run("dgmkbox", {"--show", box}, "C.UTF-8");
  EXPECT_NE(r.out.find(kUtf8 + "-2"), std::string::npos) << r.out;
  r = run("dgmkbox", {box, kNoForm + ",B"}, "C.UTF-8");
  EXPECT_EQ(r.status, 2);

  const std::string src = d.root() + "/PRIV.TXT";
  dgt::writeFile(src, "class 1\ngroup " + kUtf8 + ": JOE\n");
  r = run("dgpriv", {"write", src, "C:\\ZORVEN\\PRPRPRPR.PRP"}, "C.UTF-8");
  ASSERT_EQ(r.status, 0) << r.err;
  r = run("dgpriv", {"show", "C:\\ZORVEN\\PRPRPRPR.PRP"}, "C");
  EXPECT_NE(r.out.find("group " + kSjis + ": JOE"), std::string::npos) << r.out;
  // On the UTF-8 terminal show prints what write reads back.
  r = run("dgpriv", {"show", "C:\\ZORVEN\\PRPRPRPR.PRP"}, "C.UTF-8");
  EXPECT_NE(r.out.find("group " + kUtf8 + ": JOE"), std::string::npos) << r.out;
  dgt::writeFile(src, "class 1\ngroup " + kNoForm + ": JOE\n");
  r = run("dgpriv", {"write", src, "C:\\ZORVEN\\PRPRPRPR.PRP"}, "C.UTF-8");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find(":2: a character that code page 932 lacks"), std::string::npos) << r.err;
}

}  // namespace
