// dgpurge from the outside: usage text, the failure table of the entry, the
// echo of the parameters in the message file and the output modes, in
// English and in Japanese (code page 932 bytes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/purgefix.h"
#include "tests/support/storefix.h"
#include "support/support.h"

namespace {

using namespace dgt::purge;
using dgt::toSjis;

// Every test gets a new fixture and so its own drives, but the runs inside one test share them. A
// later run therefore meets the files, including LOG.TXT, that an earlier one left.
class DgpurgeEntry : public ::testing::Test {
 protected:
  // An empty country gives the English texts and "81" the Japanese ones. With the default locale
  // "C" the screen shows the program's bytes unconverted, which is why Japanese output is compared
  // through cp932.
  dgt::RunResult run(const std::vector<std::string>& args, const std::string& country = "",
                     const std::string& lang = "C") {
    dgt::RunOptions o;
    o.drives = &drives;
    o.country = country;
    o.lang = lang;
    return dgt::run("dgpurge", args, o);
  }
  // A file name given without a drive ends up under drives.root(), so parameter files are written
  // there too.
  std::string log() const { return dgt::readFile(drives.root() + "/LOG.TXT"); }
  bool hasLog() const { return dgt::exists(drives.root() + "/LOG.TXT"); }
  dgt::Drives drives{"C"};
};

TEST_F(DgpurgeEntry, NoArgumentsGivesUsage) {
  dgt::RunResult r = run({});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, kUsage);

  r = run({}, "81");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out,
            toSjis("\r\nパラメーター入力エラー\r\n\r\n入力例 [ ]-省略可,( )-短縮形\r\n") + kUsageLines);
}

TEST_F(DgpurgeEntry, JapaneseScreenOnAUtf8Locale) {
  // The screen shows the Japanese texts as UTF-8; the message file keeps
  // the code page 932 bytes.
  dgt::RunResult r = run({"FROM=C:AB,JOE", "MSG=LOG.TXT", "BY=X"}, "81", "ja_JP.UTF-8");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\r\nオプション入力エラー\r\n");
  EXPECT_NE(log().find(toSjis("\r\nオプション入力エラー\r\n")), std::string::npos);

  r = run({"PARM=NONE.PRM"}, "", "C.UTF-8");
  EXPECT_EQ(r.out, "\nPARAMETER FILE NOT FOUND｡\n");
}

TEST_F(DgpurgeEntry, FailureTable) {
  dgt::writeFile(drives.root() + "/SELF.PRM", "PARM=SELF.PRM\n");
  std::vector<std::string> many(20, "DWG=A*");  // 20 arguments
  many[0] = "FROM=C:A,B";
  struct Case {
    std::vector<std::string> args;
    std::string out;
    int status;
  };
  const Case cases[] = {
      {{"FROM=C:A,B", "DWG=A*", "MSG=nul"}, "\r\nNUL CAN NOT USED AS MSG FILE\r\n", 2},
      {{"MSG=Lpt1/F"}, "\r\nLPT1 CAN NOT USED AS MSG FILE\r\n", 2},
      {{"PARM=NONE.PRM"}, "\nPARAMETER FILE NOT FOUND\xa1\n", 1},
      {{"FROM=C", "DWG=A*"}, kUsage, 3},
      {{"FROM=C:", "DWG=A*"}, kUsage, 3},
      {{"FROM=C:A,B", "DWG=A*", "ID=ABC"}, kUsage, 3},
      {{"FROM=C:A,B", "DWG=A*", "ID=ABC,"}, kUsage, 3},
      {{"FROM=C:A,B", "DWG=A*", "XYZ"}, kUsage, 3},
      {{"FROM=C:A,B", "DWG=A*", "MSG=/F"}, kUsage, 3},
      {{"FROM=C:A,B", "DWG=A*", "MSG=LOG.TXT/X"}, kUsage, 3},
      {{"FROM=C:A,B", "DWG=A*", "MSG=NODIR\\LOG.TXT"}, kMsgFile + kUsage, 3},
      {{"DWG=A*"}, kUsage, 3},
      {{"FROM=C:A,B"}, kUsage, 3},
      {{"BY=U"}, kUsage, 3},
      {{"BY=G"}, kUsage, 3},
      {{"FROM=C:A,B", "BY=X"}, kOption, 1},
      // values and arguments the slots and fields cannot hold
      {many, kUsage, 3},
      {{"FROM=C:A,B", "DWG=" + std::string(77, 'A')}, kUsage, 3},
      {{"FROM=C:A,B", "DWG=" + std::string(25, 'A')}, kUsage, 3},
      {{"FROM=C:ABCDE,B", "DWG=A*"}, kUsage, 3},
      {{"FROM=C:A,B", "BY=UU"}, kUsage, 3},
      {{"PARM=SELF.PRM"}, kUsage, 3},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += a.substr(0, 20) + " ";
    SCOPED_TRACE(label);
    dgt::RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_FALSE(hasLog());
  }
}

TEST_F(DgpurgeEntry, DeviceNameInJapanese) {
  dgt::RunResult r = run({"MSG=con"}, "81");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, toSjis("\r\nCON はMSG FILE名として使用できません.\r\n"));
  r = run({"PARM=NONE.PRM"}, "81");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, toSjis("\nパラメータ ファイルがありません｡\n"));
}

TEST_F(DgpurgeEntry, EchoAndReportsInTheMessageFile) {
  const std::string nEcho = echo("C:AB,JOE", "X", "A*", "LOG.TXT/N", "ADMIN");
  dgt::RunResult r = run({"from=c:ab,joe", "dwg=a*", "id=admin,secret", "msg=log.txt", "BY=X"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kOption);
  EXPECT_EQ(log(), nEcho + kOption);

  // /F: every report goes to the file only.
  r = run({"F=C:AB,JOE", "DW=A*", "I=ADMIN,SECRET", "M=LOG.TXT/f", "B=X"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(log(), echo("C:AB,JOE", "X", "A*", "LOG.TXT/F", "ADMIN") + kOption);

  // Japanese: the echo stays as it is, the messages are code page 932.
  r = run({"FROM=C:AB,JOE", "DWG=A*", "ID=ADMIN,SECRET", "MSG=LOG.TXT", "BY=X"}, "81");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(log(), nEcho + toSjis("\r\nオプション入力エラー\r\n"));
  EXPECT_EQ(r.out, toSjis("\r\nオプション入力エラー\r\n"));
}

TEST_F(DgpurgeEntry, UsageFollowsTheOutputMode) {
  dgt::RunResult r = run({"DWG=A*", "MSG=LOG.TXT"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, kUsage);
  EXPECT_EQ(log(), echo("", "D", "A*", "LOG.TXT/N", "") + kUsage);

  r = run({"DWG=A*", "MSG=LOG.TXT/F"}, "81");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(log(), echo("", "D", "A*", "LOG.TXT/F", "") +
                       toSjis("\r\nパラメーター入力エラー\r\n\r\n入力例 [ ]-省略可,( )-短縮形\r\n") + kUsageLines);
}

TEST_F(DgpurgeEntry, EchoOfParameterFileAndPattern) {
  // The echo names the parameter file, leaves out a user without a group,
  // and shows the pattern before the "DM=" replacement.
  // A DOS editor's end-of-file mark ends the file as the last line end does.
  const std::string lines = "FROM=C:,JOE\r\nDWG=AB_XY,*\r\nDM=_\r\nMSG=LOG.TXT\r\nBY=X\r\n";
  for (const std::string& text : {lines, lines + "\x1a"}) {
    dgt::writeFile(drives.root() + "/RUN.PRM", text);
    dgt::RunResult r = run({"parm=run.prm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(log(),
              "COMMAND-->DGPURGE\r\n\r\n"
              "PARM = RUN.PRM\r\n"
              "   FROM = C\r\n"
              "   BY   = X\r\n"
              "   DWG  = AB_XY,*\r\n"
              "   MSG  = LOG.TXT/N\r\n"
              "   ID   = \r\n" +
                  kOption);
  }
}

TEST_F(DgpurgeEntry, DispatchEndsWithStatusZero) {
  // Whatever the deletion routine reports (here: no such drive), the run
  // ends with 0; the echo comes first and never holds the password.
  for (const char* by : {"BY=U", "BY=G", "BY=D"}) {
    SCOPED_TRACE(by);
    std::vector<std::string> args = {"FROM=Q:AB,JOE", "ID=ADMIN,SECRET", "MSG=LOG.TXT", by};
    if (std::string(by) == "BY=D") args.push_back("DWG=A*");
    dgt::RunResult r = run(args);
    EXPECT_EQ(r.status, 0);
    const std::string file = log();
    const std::string want =
        echo("Q:AB,JOE", std::string(1, by[3]), by[3] == 'D' ? "A*" : "", "LOG.TXT/N", "ADMIN");
    EXPECT_EQ(file.substr(0, want.size()), want);
    EXPECT_EQ(file.find("SECRET"), std::string::npos);
    EXPECT_EQ(r.out.find("SECRET"), std::string::npos);
  }
}

TEST_F(DgpurgeEntry, BlankCharacterOfDmSelectsBlanks) {
  // DM=_ turns AB_XY,* into AB XY,*: the part number AB XY (blank-padded)
  // with any file name is deleted; AB_XY itself, the longer AB XYZ and
  // ABXY are kept. The echo shows the pattern as typed.
  dgt::writeFile(drives.path('C', "ZORVEN\\PRPRPRPR.PRP"),
                 dgt::prvFile('2', {{"ADM", "PW", {{"AB", {"JOE"}}}}}));
  dgt::putGroup(drives, 'C', "AB",
                {{1, "JOE",
                  {{1, dgt::pfn("AB_XY")},
                   {2, dgt::pfn("AB XY")},
                   {3, dgt::pfn("AB XYZ")},
                   {4, dgt::pfn("AB XY", "1")},
                   {5, dgt::pfn("ABXY")}}}});
  dgt::RunResult r = run({"FROM=C:AB,JOE", "DWG=ab_xy,*", "DM=_", "ID=ADM,PW", "MSG=LOG.TXT"});
  EXPECT_EQ(r.status, 0);
  const std::string reports =
      "\r\nDRIVE-C GROUP-AB USER-JOE\r\n\r\n"
      "   AB XY           ,     FILE DELETED\r\n"
      "   AB XY           ,1    FILE DELETED\r\n";
  EXPECT_EQ(r.out, reports);
  EXPECT_EQ(log(), echo("C:AB,JOE", "D", "AB_XY,*", "LOG.TXT/N", "ADM") + reports);
  auto data = [&](int rec) {
    return dgt::exists(dgt::storePath(drives, 'C', "AB", "QX" + dgt::dosName(1, rec) + ".XXX"));
  };
  for (int rec : {1, 3, 5}) EXPECT_TRUE(data(rec)) << rec;
  for (int rec : {2, 4}) EXPECT_FALSE(data(rec)) << rec;
  const std::string ix = dgt::readFile(dgt::storePath(drives, 'C', "AB", "JOE00.XXX"));
  EXPECT_EQ(dgt::ixChain(ix), (std::vector<int>{1, 3, 5}));

  // Without DM= the "_" is an ordinary character: only AB_XY goes.
  r = run({"FROM=C:AB,JOE", "DWG=AB_XY,*", "ID=ADM,PW"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "\r\nDRIVE-C GROUP-AB USER-JOE\r\n\r\n"
            "   AB_XY           ,     FILE DELETED\r\n");
  EXPECT_FALSE(data(1));
  EXPECT_TRUE(data(3));
}

}  // namespace
