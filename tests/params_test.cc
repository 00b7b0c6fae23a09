// The keyword scan, the parameter file and the argument slots, through the
// delete command's parser delsub and a small table of the copy command's
// kind.
#include "front/params.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "delete/delcmd.h"
#include "store/records.h"
#include "support/support.h"

namespace {

struct Scan {
  int result = 0;
  int16_t count = 0;
  int16_t nslot = 0;
};

char slots[kPrmSlots][kPrmSlotLen];

// Fills the slots with the program path and args, resets DEL with the
// entry's defaults and runs delsub.
Scan parse(const std::vector<std::string>& args) {
  std::memset(slots, 0, sizeof slots);
  std::strcpy(slots[0], "/usr/bin/dgpurge");
  for (size_t i = 0; i < args.size(); ++i) std::strcpy(slots[i + 1], args[i].c_str());
  std::memset(&DEL, 0, sizeof DEL);
  DEL.option[0] = 'D';
  DEL.msopt[0] = 'N';
  Scan s;
  s.nslot = static_cast<int16_t>(args.size() + 1);
  s.result = delsub(s.count, s.nslot, slots);
  return s;
}

bool complete(const Scan& s) { return s.result == 0 && s.count == s.nslot - 1; }

class ParamsTest : public ::testing::Test {
 protected:
  void SetUp() override { drives.useInProcess(); }
  // Writes a parameter file on drive C and returns its DOS path.
  std::string prm(const std::string& name, const std::string& bytes) {
    dgt::writeFile(drives.path('C', name), bytes);
    return "C:\\" + name;
  }
  dgt::Drives drives{"C"};
};

TEST_F(ParamsTest, FromIsUpperCasedAndSplit) {
  Scan s = parse({"from=c:grp,usr", "dwg=a*"});
  EXPECT_TRUE(complete(s));
  EXPECT_STREQ(DEL.drivn, "C");
  EXPECT_STREQ(DEL.grpnm, "GRP");
  EXPECT_STREQ(DEL.usrnm, "USR");
  EXPECT_STREQ(DEL.pnfnm, "A*");
  EXPECT_EQ(s.count, 2);
}

TEST_F(ParamsTest, ValueRules) {
  struct Case {
    std::string arg;
    int result;
    std::string drivn, grpnm, usrnm, usrid, paswad;
  };
  const Case cases[] = {
      {"FROM=C", 1, "", "", "", "", ""},
      {"FROM=C:", 1, "", "", "", "", ""},
      {"FROM=", 1, "", "", "", "", ""},
      {"FROM=C:GRP", 0, "C", "GRP", "", "", ""},
      {"FROM=C:,USR", 0, "C", "", "USR", "", ""},
      {"F=d:abcd,user567", 0, "D", "ABCD", "USER567", "", ""},
      {"FROM=C:ABCDE,U", 2, "", "", "", "", ""},      // group over 4 characters
      {"FROM=C:AB,USER5678", 2, "", "", "", "", ""},  // user over 7 characters
      {"ID=ABC", 1, "", "", "", "", ""},
      {"ID=ABC,", 1, "", "", "", "", ""},
      {"ID=,PW", 0, "", "", "", "", "PW"},
      {"i=admin,secret", 0, "", "", "", "ADMIN", "SECRET"},
      {"ID=ABCDEFG,PW", 2, "", "", "", "", ""},       // user id over 6
      {"ID=ABC,PASSWORD9", 2, "", "", "", "", ""},    // password over 8
      {"ID=ABC,PW,X", 0, "", "", "", "ABC", "PW,X"},  // the password is all after the first ","
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    Scan s = parse({c.arg});
    EXPECT_EQ(s.result, c.result);
    EXPECT_STREQ(DEL.drivn, c.drivn.c_str());
    EXPECT_STREQ(DEL.grpnm, c.grpnm.c_str());
    EXPECT_STREQ(DEL.usrnm, c.usrnm.c_str());
    EXPECT_STREQ(DEL.usrid, c.usrid.c_str());
    EXPECT_STREQ(DEL.paswad, c.paswad.c_str());
  }
}

TEST_F(ParamsTest, TextValuesAndLongFormsFirst) {
  Scan s = parse({"DW=AB*", "BY="});
  EXPECT_TRUE(complete(s));
  EXPECT_STREQ(DEL.pnfnm, "AB*");
  EXPECT_STREQ(DEL.option, "D");  // an empty value keeps the default

  s = parse({"DWG=A*,12", "b=g", "DM=_"});
  EXPECT_TRUE(complete(s));
  EXPECT_STREQ(DEL.pnfnm, "A*,12");  // not "G=A*,12" from the short form
  EXPECT_STREQ(DEL.option, "G");
  EXPECT_STREQ(DEL.option2, "_");

  s = parse({"DWG=" + std::string(24, 'A')});
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(std::string(DEL.pnfnm), std::string(24, 'A'));
  EXPECT_EQ(parse({"DWG=" + std::string(25, 'A')}).result, 2);
  EXPECT_EQ(parse({"BY=UU"}).result, 2);
  EXPECT_EQ(parse({"DM=__"}).result, 2);
}

// A keyword given twice: the later value replaces the earlier one whole,
// leaving nothing of a longer earlier value behind (a pattern merged from
// two values would select drawings nobody named).
TEST_F(ParamsTest, RepeatedKeywordReplacesTheWholeValue) {
  Scan s = parse({"DWG=ABCDEF*", "FROM=C:ABCD,JOE123", "MSG=LONGNAME.TXT/F", "DWG=X",
                  "FROM=D:G", "MSG=A.B"});
  EXPECT_TRUE(complete(s));
  EXPECT_STREQ(DEL.pnfnm, "X");
  EXPECT_STREQ(DEL.drivn, "D");
  EXPECT_STREQ(DEL.grpnm, "G");
  EXPECT_STREQ(DEL.usrnm, "");
  EXPECT_STREQ(DEL.flnm, "A.B");
  EXPECT_STREQ(DEL.msopt, "F");  // no option letter: the earlier one stands
}

TEST_F(ParamsTest, MessageFileValue) {
  Scan s = parse({"MSG=log.txt/nf"});
  EXPECT_EQ(s.result, 0);
  EXPECT_STREQ(DEL.flnm, "LOG.TXT");
  EXPECT_STREQ(DEL.msopt, "F");
  EXPECT_EQ(DEL.flag, 1);

  s = parse({"M=/F"});
  EXPECT_EQ(s.result, 0);
  EXPECT_STREQ(DEL.flnm, "");
  EXPECT_EQ(DEL.flag, 1);

  s = parse({"MSG=LOG/"});  // nothing after the "/": the option stays
  EXPECT_STREQ(DEL.msopt, "N");

  // A reserved device ends the scan at once: the DWG= after it is not seen.
  for (const char* dev : {"MSG=con", "MSG=Lpt2/F", "M=NUL"}) {
    SCOPED_TRACE(dev);
    s = parse({dev, "DWG=A*"});
    EXPECT_EQ(s.result, -1);
    EXPECT_STREQ(DEL.pnfnm, "");
  }
  EXPECT_EQ(parse({"MSG=CON.TXT"}).result, 0);

  // A file name may be as long as the slot allows.
  const std::string longName(76, 'N');
  s = parse({"MSG=" + longName});
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(std::string(DEL.flnm), longName);
}

TEST_F(ParamsTest, UnknownArgumentsAreNotCounted) {
  Scan s = parse({"FROM=C:A,B", "XYZ", "DWG=A*"});
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.count, 2);
  EXPECT_FALSE(complete(s));
  EXPECT_STREQ(DEL.pnfnm, "A*");  // the scan went on past it
}

// A table of the copy command's kind: a location that may be a drive alone,
// and "/" letters passed over in the message file option.
TEST_F(ParamsTest, DriveAloneAndSlashSkipping) {
  char drv[2] = {}, grp[5] = {}, usr[8] = {}, flnm[81] = {}, msopt[2] = {'N', 0};
  int16_t alone = 0, flag = 0;
  const PrmKey keys[] = {
      {"TO=", "T=", PrmRule::kLoc, {{drv, 2}, {grp, 5}, {usr, 8}}, &alone, false},
      {"MSG=", "M=", PrmRule::kMsg, {{flnm, 81}, {msopt, 2}, {}}, &flag, true},
  };
  std::memset(slots, 0, sizeof slots);
  std::strcpy(slots[0], "DGXFER");
  std::strcpy(slots[1], "t=b");
  std::strcpy(slots[2], "MSG=LOG/N/");
  int16_t count = 0, nslot = 3;
  EXPECT_EQ(scanKeywords(keys, 2, count, nslot, slots), 0);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(drv, "B");
  EXPECT_EQ(alone, 1);
  EXPECT_STREQ(flnm, "LOG");
  EXPECT_STREQ(msopt, "N");

  std::strcpy(slots[1], "TO=B:G,U");
  nslot = 2;
  EXPECT_EQ(scanKeywords(keys, 2, count, nslot, slots), 0);
  EXPECT_EQ(alone, 0);
  EXPECT_STREQ(grp, "G");
}

TEST_F(ParamsTest, ParameterFileReplacesTheArguments) {
  const std::string f = prm("RUN.PRM", "FROM=C:GRP,USR\nDWG=A\\*\nMSG=OUT.TXT\n");
  Scan s = parse({"PARM=" + f});
  EXPECT_TRUE(complete(s));
  EXPECT_EQ(s.nslot, 3);
  EXPECT_EQ(s.count, 2);
  EXPECT_STREQ(DEL.parnm, f.c_str());
  EXPECT_STREQ(DEL.usrnm, "USR");
  EXPECT_STREQ(DEL.pnfnm, "A\\*");
  EXPECT_STREQ(DEL.flnm, "OUT.TXT");

  // CR LF line ends read as LF; lower case is upper-cased.
  const std::string crlf = prm("CRLF.PRM", "from=c:grp,usr\r\ndwg=a*\r\n");
  s = parse({"P=" + crlf});
  EXPECT_TRUE(complete(s));
  EXPECT_STREQ(DEL.usrnm, "USR");
  EXPECT_STREQ(DEL.pnfnm, "A*");

  // A DOS end-of-file mark ends the file: what follows it is not read.
  for (const char* tail : {"\x1a", "\x1a\r\n", "\x1a" "BY=G\r\n"}) {
    const std::string eof = prm("EOF.PRM", std::string("FROM=C:GRP,USR\r\nDWG=A*\r\n") + tail);
    s = parse({"PARM=" + eof});
    EXPECT_TRUE(complete(s)) << tail;
    EXPECT_STREQ(DEL.option, "D");
  }
  s = parse({"PARM=" + prm("EOF.PRM", "FROM=C:GRP,USR\x1a\r\nDWG=A*\r\n")});
  EXPECT_TRUE(complete(s));
  EXPECT_STREQ(DEL.pnfnm, "");

  // One blank line more and the parameters are incomplete.
  const std::string blank = prm("BLANK.PRM", "FROM=C:GRP,USR\nDWG=A\\*\n\nMSG=OUT.TXT\n");
  s = parse({"PARM=" + blank});
  EXPECT_EQ(s.result, 0);
  EXPECT_FALSE(complete(s));

  // A line keeps its blanks: a leading blank hides the keyword.
  const std::string lead = prm("LEAD.PRM", " FROM=C:GRP,USR\nDWG=A*\n");
  s = parse({"PARM=" + lead});
  EXPECT_FALSE(complete(s));
  EXPECT_STREQ(DEL.drivn, "");

  // Keywords before PARM= stay counted (incomplete); arguments after it are
  // never examined.
  s = parse({"BY=U", "PARM=" + f});
  EXPECT_FALSE(complete(s));
  EXPECT_STREQ(DEL.option, "U");
  s = parse({"PARM=" + f, "BY=G"});
  EXPECT_TRUE(complete(s));
  EXPECT_STREQ(DEL.option, "D");
}

TEST_F(ParamsTest, NestedParameterFiles) {
  // A parameter file that names itself is refused, not read without end.
  EXPECT_EQ(parse({"PARM=" + prm("SELF.PRM", "PARM=C:\\SELF.PRM\n")}).result, 2);

  // The file of the command line may lead to parameter files 8 times: a
  // chain of 9 files is read to its end (each PARM= line lowers the count,
  // so the completeness rule then fails); a ninth lead is refused.
  auto chain = [&](int files) {
    for (int i = 1; i < files; ++i) {
      prm(dgt::numbered("P", i) + ".PRM", dgt::numbered("PARM=C:\\P", i + 1) + ".PRM\n");
    }
    prm(dgt::numbered("P", files) + ".PRM", "FROM=C:G,U\nDWG=A*\n");
    return parse({"PARM=C:\\P1.PRM"});
  };
  Scan s = chain(9);
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.nslot, 2);
  EXPECT_EQ(s.count, 2 - 9);
  EXPECT_STREQ(DEL.parnm, "C:\\P9.PRM");
  EXPECT_STREQ(DEL.pnfnm, "A*");
  EXPECT_EQ(chain(10).result, 2);
}

TEST_F(ParamsTest, MissingParameterFile) {
  dgt::CaptureHost cap;
  ENG.msgflg = 1;
  EXPECT_EQ(parse({"PARM=C:\\NONE.PRM", "FROM=C:A,B"}).result, 3);
  EXPECT_EQ(cap.screenBytes, "\nPARAMETER FILE NOT FOUND\xa1\n");
  cap.screenBytes.clear();
  ENG.msgflg = 0;
  EXPECT_EQ(parse({"PARM=C:\\NONE.PRM"}).result, 3);
  // "\nパラメータ ファイルがありません｡\n" in code page 932
  EXPECT_EQ(cap.screenBytes,
            "\n\x83p\x83\x89\x83\x81\x81[\x83^ \x83t\x83@\x83"
            "C\x83\x8b\x82\xaa\x82\xa0\x82\xe8\x82"
            "\xdc\x82\xb9\x82\xf1\xa1\n");
  ENG.msgflg = 1;
}

TEST_F(ParamsTest, ParameterFileLines) {
  char table[kPrmSlots][kPrmSlotLen];
  std::memset(table, 'x', sizeof table);
  int16_t n = 0;

  // 100 characters become two lines of 79 and 21; a line of exactly 79
  // characters keeps its line end; a last line without one is read.
  const std::string l100(100, 'A'), l79(79, 'B');
  const std::string f = drives.path('C', "LINES.PRM");
  dgt::writeFile(f, l100 + "\n" + l79 + "\n" + "  keep  \r\n" + "last");
  ASSERT_EQ(dmparm("C:\\LINES.PRM", table, n), 0);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(std::string(table[0]), l100.substr(0, 79));
  EXPECT_EQ(std::string(table[1]), l100.substr(79));
  EXPECT_EQ(std::string(table[2]), l79);
  EXPECT_EQ(std::string(table[3]), "  keep  ");
  EXPECT_EQ(std::string(table[4]), "last");
  for (int r = 0; r < kPrmSlots; ++r) EXPECT_EQ(table[r][80], '\0');

  // At most 20 lines are read.
  std::string many;
  for (int i = 1; i <= 21; ++i) many += dgt::numbered("L", i) + "\n";
  dgt::writeFile(f, many);
  ASSERT_EQ(dmparm("C:\\LINES.PRM", table, n), 0);
  EXPECT_EQ(n, 20);
  EXPECT_STREQ(table[19], "L20");

  // An empty file has no lines.
  dgt::writeFile(f, "");
  ASSERT_EQ(dmparm("C:\\LINES.PRM", table, n), 0);
  EXPECT_EQ(n, 0);

  // A file of far more lines gives its first 20, and no more is read.
  std::string huge;
  while (huge.size() < 200000) huge += "X\n";
  dgt::writeFile(f, huge);
  ASSERT_EQ(dmparm("C:\\LINES.PRM", table, n), 0);
  EXPECT_EQ(n, 20);

  // A device is no parameter file: it is one that cannot be opened.
  dgt::CaptureHost cap;
  EXPECT_EQ(dmparm("/DEV/ZERO", table, n), 1);
  EXPECT_EQ(n, 0);
}

TEST_F(ParamsTest, ArgumentSlots) {
  std::vector<std::string> a(20, "DWG=A*");
  std::vector<std::string> kept;
  std::vector<char*> argv;
  auto fill = [&](const std::vector<std::string>& v) {
    kept = v;
    argv.clear();
    for (std::string& s : kept) argv.push_back(s.data());
    argv.push_back(nullptr);
  };
  int16_t n = 0;
  fill(a);  // program path and 19 arguments
  EXPECT_EQ(takeArguments(20, argv.data(), slots, n), 0);
  EXPECT_EQ(n, 20);
  a.push_back("BY=D");  // 20 arguments
  fill(a);
  EXPECT_EQ(takeArguments(21, argv.data(), slots, n), 1);

  std::vector<std::string> b = {std::string(100, 'p'), "DWG=" + std::string(76, 'A')};
  fill(b);
  EXPECT_EQ(takeArguments(2, argv.data(), slots, n), 0);
  EXPECT_EQ(std::string(slots[0]), std::string(80, 'p'));  // the path is cut
  EXPECT_EQ(std::string(slots[1]).size(), 80u);
  b[1] += "A";  // 81 characters
  fill(b);
  EXPECT_EQ(takeArguments(2, argv.data(), slots, n), 1);

  fill({"dgpurge"});
  EXPECT_EQ(takeArguments(1, argv.data(), slots, n), 0);
  EXPECT_EQ(n, 1);
}

}  // namespace

namespace {

// The password of an identity argument leaves the process's own argument
// strings once the slots hold it; every other argument stays as it is.
TEST_F(ParamsTest, ArgumentSlotsHideThePassword) {
  struct Case {
    std::string arg, after;  // the argument before and after (every byte)
  } cases[] = {
      {"ID=JOE,SECRET", std::string("ID=JOE,") + std::string(6, '\0')},
      {"I=JOE,SECRET", std::string("I=JOE,") + std::string(6, '\0')},
      {"id=joe,secret", std::string("id=joe,") + std::string(6, '\0')},
      {"iD=,A,B", std::string("iD=,") + std::string(3, '\0')},  // from the first ","
      {"ID=JOE", "ID=JOE"},                                         // no password
      {"ID=JOE,", "ID=JOE,"},
      {"IDX=JOE,SECRET", "IDX=JOE,SECRET"},  // another word
      {"DWG=ID=A,B", "DWG=ID=A,B"},
      {"FROM=C:AB,JOE", "FROM=C:AB,JOE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    std::string prog = "dgpurge", arg = c.arg;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    int16_t n = 0;
    ASSERT_EQ(takeArguments(2, argv, slots, n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(std::string(slots[1]), c.arg);
    EXPECT_EQ(arg, c.after);
  }
  // Also when the arguments are refused: too many, or one too long.
  std::vector<std::string> many(21, "ID=JOE,SECRET");
  std::vector<char*> argv;
  for (std::string& s : many) argv.push_back(s.data());
  argv.push_back(nullptr);
  int16_t n = 0;
  EXPECT_EQ(takeArguments(21, argv.data(), slots, n), 1);
  EXPECT_EQ(many[20], std::string("ID=JOE,") + std::string(6, '\0'));
  std::string prog = "dgload", id = "ID=JOE,PW", big(81, 'A');
  char* two[] = {prog.data(), big.data(), id.data(), nullptr};
  EXPECT_EQ(takeArguments(3, two, slots, n), 1);
  EXPECT_EQ(id, std::string("ID=JOE,") + std::string(2, '\0'));
}

}  // namespace
