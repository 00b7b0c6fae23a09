// dgxfer's entry and space check end to end: the keyword forms and the
// echo, the message file options, the space check's estimate and the free
// space taken as unsigned numbers, the check's failures on the source data
// file, and the operator's answers at the new-drive prompt. Also the copy
// command's message table in both languages, in process.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "copy/copy.h"
#include "front/report.h"
#include "store/dosfile.h"
#include "store/records.h"
#include "tests/support/copyfix.h"
#include "tests/support/support.h"

namespace {

using namespace dgt::xfer;

class DgxferEntry : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }

  // A new store: drives C, D and E, the privilege file on C, user C:AB,JOE
  // with the drawings given.
  void fresh(const std::vector<dgt::FixDwg>& dwgs = {{"P1"}, {"P2"}}) {
    dp_ = std::make_unique<dgt::Drives>("CDE");
    dgt::makeDirs(d().path('C', "ZORVEN"));
    dgt::putPriv(d(), 'C', kPriv);
    dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}});
    src_ = dgt::putUser(d(), 'C', "AB", "JOE", 1, dwgs);
  }
  dgt::RunResult run(const std::vector<std::string>& args, dgt::RunOptions o = {}) {
    o.drives = &d();
    return dgt::run("dgxfer", args, o);
  }
  std::string zpath(char drive, const std::string& rel) {
    return d().path(drive, "ZORVEN\\" + rel);
  }
  std::string log() { return dgt::readFile(d().root() + "/LOG"); }

  static constexpr const char* kPriv = "class 1\ngroup AB: JOE\ngroup XY: ANN JOE\n";
  dgt::Drives& d() { return *dp_; }
  std::unique_ptr<dgt::Drives> dp_;
  std::vector<std::string> src_;
};

// Every keyword in its short form, in lower case: the same run as the long
// forms, and the echo shows every value but the password.
TEST_F(DgxferEntry, ShortFormsAndTheirEcho) {
  fresh({{"A B", "1"}, {"AXB", "1"}, {"P2"}});
  dgt::RunResult r =
      run({"f=c:ab,joe", "t=c:xy,ann", "dw=a_b,1", "dm=_", "op=3", "i=admin,secret", "m=log/f"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(log(),
            "COMMAND-->DGXFER\r\n\r\n     FROM = C:AB,JOE\r\n     TO   = C:XY,ANN\r\n"
            "     BY   = D\r\n     OPT  = 3\r\n     DM   = _\r\n     DWG  = A_B,1\r\n"
            "     MSG  = LOG/F\r\n     ID   = ADMIN\r\n" +
                hdr("C:AB,JOE", "C:XY,ANN") + line("A B", "1", kDone) + count(1));
  EXPECT_EQ(dgt::readFile(zpath('C', "XY\\QX010001.XXX")), dgt::fixPatch(src_[0], "ANN", "010001"));

  // b= and a parameter file named by p=: the echo names it, every line is
  // there, the source given as a drive alone takes the destination's group
  // and user.
  dgt::writeFile(d().root() + "/RUN.PRM", "f=c\nT=D:AB,JOE\nb=u\nI=,PASS\nM=LOG/N\n");
  r = run({"p=run.prm"});
  EXPECT_EQ(r.status, 0);
  const std::string report = hdr("C:AB,JOE", "D:AB,JOE") + line("A B", "1", kDone) +
                             line("AXB", "1", kDone) + line("P2", "", kDone) + count(3);
  EXPECT_EQ(r.out, report);
  EXPECT_EQ(log(),
            "COMMAND-->DGXFER\r\n\r\nPARM = RUN.PRM\r\n     FROM = C:AB,JOE\r\n"
            "     TO   = D:AB,JOE\r\n     BY   = U\r\n     OPT  = 1\r\n     DM   = \r\n"
            "     DWG  = \r\n     MSG  = LOG/N\r\n     ID   = \r\n" +
                report);
  EXPECT_EQ(log().find("PASS"), std::string::npos);
}

// The option letters after MSG=: the last letter counts, a further "/" is
// passed over, no letter keeps N.
TEST_F(DgxferEntry, MessageFileOptions) {
  struct Case {
    std::string msg;
    std::string echo;  // the MSG line of the echo
    bool screen;       // the reports on the screen too
  };
  for (const Case& c : {Case{"MSG=LOG/NF", "LOG/F", false}, Case{"MSG=LOG/FN", "LOG/N", true},
                        Case{"MSG=LOG/", "LOG/N", true}, Case{"MSG=LOG/N/F", "LOG/F", false},
                        Case{"M=LOG//N", "LOG/N", true}}) {
    SCOPED_TRACE(c.msg);
    fresh();
    dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=C:XY,ANN", "BY=U", c.msg});
    EXPECT_EQ(r.status, 0);
    const std::string report =
        hdr("C:AB,JOE", "C:XY,ANN") + line("P1", "", kDone) + line("P2", "", kDone) + count(2);
    EXPECT_EQ(log(),
              "COMMAND-->DGXFER\r\n\r\n     FROM = C:AB,JOE\r\n     TO   = C:XY,ANN\r\n"
              "     BY   = U\r\n     OPT  = 1\r\n     DM   = \r\n     DWG  = \r\n     MSG  = " +
                  c.echo + "\r\n     ID   = \r\n" + report);
    EXPECT_EQ(r.out, c.screen ? report : "");
  }
}

// "BY=", "OPT=" and "DWG=" store their value, an empty one too: an empty
// copy mode or rule is refused with message 12 like any other, an empty
// pattern leaves BY=D without one. The echo shows the empty values.
TEST_F(DgxferEntry, EmptyValuesAreStored) {
  struct Case {
    std::vector<std::string> args;
    std::string by, opt, dwg;  // as echoed
    std::string report;
    int status;
  };
  const std::string opt12 = "\r\nOPTION INPUT ERROR\r\n";
  const std::string usage =
      "\r\nPARAMETER INPUT ERROR\r\n\r\ne.g. [ ]-DEFAULT,( )-ABBREVIATION\r\n" + kUsageLines;
  for (const Case& c :
       {Case{{"BY="}, "", "1", "", opt12, 2}, Case{{"B="}, "", "1", "", opt12, 2},
        Case{{"BY=U", "OPT="}, "U", "", "", opt12, 1},
        Case{{"BY=U", "OP=3", "OP="}, "U", "", "", opt12, 1},
        Case{{"DWG=P*", "DWG="}, "D", "1", "", usage, 5},
        Case{{"BY=U", "DM=_", "DM="},
             "U",
             "1",
             "",
             hdr("C:AB,JOE", "C:XY,ANN") + line("P1", "", kDone) + line("P2", "", kDone) + count(2),
             0}}) {
    std::string all;
    for (const auto& a : c.args) all += a + " ";
    SCOPED_TRACE(all);
    fresh();
    std::vector<std::string> args = {"FROM=C:AB,JOE", "TO=C:XY,ANN", "MSG=LOG/F"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    dgt::RunResult r = run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(log(),
              "COMMAND-->DGXFER\r\n\r\n     FROM = C:AB,JOE\r\n     TO   = C:XY,ANN\r\n"
              "     BY   = " +
                  c.by + "\r\n     OPT  = " + c.opt + "\r\n     DM   = \r\n     DWG  = " + c.dwg +
                  "\r\n     MSG  = LOG/F\r\n     ID   = \r\n" + c.report);
  }
}

// Need: 256 + 4 * (A + B) bytes with 8,000 left over. The counts and the
// three free-space values are unsigned 16-bit numbers: a count or a
// free-cluster count above 32767 is no negative number.
TEST_F(DgxferEntry, SpaceCheckTakesUnsignedValues) {
  struct Case {
    int a, b;
    long free;
    bool fits;
  };
  // 7936 counts need 32,000 bytes: 40,000 free is 40,000 clusters of one
  // byte. 40,048 counts need 160,448 bytes: 168,448 free is 329 clusters of
  // 512 bytes, one byte less is 328.
  for (const Case& c :
       {Case{7000, 936, 40000, true}, Case{7000, 936, 39999, false}, Case{40000, 48, 168448, true},
        Case{40000, 48, 168447, false}, Case{48, 40000, 168447, false}}) {
    SCOPED_TRACE(std::to_string(c.a) + "+" + std::to_string(c.b) + " free " +
                 std::to_string(c.free));
    fresh({{"P1", "", "  ", c.a, c.b}});
    dgt::RunOptions o;
    o.freeBytes['D'] = std::to_string(c.free);
    o.input = "9\n";
    dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=D", "BY=U"}, o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, hdr("C:AB,JOE", "D:AB,JOE") +
                         (c.fits ? line("P1", "", kDone) + count(1) : kNoSpace + kPrompt + kFail));
    EXPECT_EQ(dgt::exists(zpath('D', "AB\\QX010001.XXX")), c.fits);
  }
}

// The space check reads the two counts from the source data file: a missing
// file is reported, a header too short for the counts fails the copy
// without a message; either way nothing is created at the destination and
// the drawings before stay copied.
TEST_F(DgxferEntry, SpaceCheckOnABrokenSourceFile) {
  struct Case {
    std::string what;
    bool missing;      // the data file is removed
    std::string data;  // else its bytes
    std::string msg;
  };
  for (const Case& c :
       {Case{"missing", true, "", "\r\nSOURCE DRAWING NOT FOUND\r\n"},
        Case{"191 bytes", false, std::string(191, 'x'), ""},
        Case{"193 bytes", false, std::string(193, 'x'), ""}, Case{"empty", false, "", ""}}) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(c.what + (existing ? ", destination user exists" : ", new destination"));
      fresh({{"P1"}, {"P2"}});
      const std::string p2 = zpath('C', "AB\\QX010002.XXX");
      if (c.missing) {
        std::remove(p2.c_str());
      } else {
        dgt::writeFile(p2, c.data);
      }
      if (existing) {
        dgt::putCtl(d(), 'D', "AB", {{1, "JOE"}});
        dgt::putUser(d(), 'D', "AB", "JOE", 1, {});
      }
      // P1 first: the broken P2 stops the walk after it.
      dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=D", "BY=U", "MSG=LOG"});
      EXPECT_EQ(r.status, 0);
      const std::string report =
          hdr("C:AB,JOE", "D:AB,JOE") + line("P1", "", kDone) + c.msg + kFail;
      EXPECT_EQ(r.out, report);
      EXPECT_EQ(log().substr(log().size() - report.size()), report);
      EXPECT_EQ(dgt::readFile(zpath('D', "AB\\QX010001.XXX")),
                dgt::fixPatch(src_[0], "JOE", "010001"));
      EXPECT_FALSE(dgt::exists(zpath('D', "AB\\QX010002.XXX")));
      EXPECT_FALSE(dgt::exists(zpath('D', "AB\\QXTMPDRW.XXX")));
      EXPECT_EQ(dgt::ixChain(dgt::readFile(zpath('D', "AB\\JOE00.XXX"))), std::vector<int>{1});
    }
  }
}

// Answers at the new-drive prompt beyond those of the copy's own tests.
// Drive D is short, E has room.
TEST_F(DgxferEntry, PromptAnswers) {
  struct Case {
    std::string input;
    std::string after;  // the screen after the prompt
    bool onE;
  };
  const std::string cont = "\nNEW DESTINATION DRIVE --> 'E'\n" + hdr("C:AB,JOE", "E:XY,ANN") +
                           line("P1", "", kDone) + line("P2", "", kDone) + count(2);
  const std::string nine69 = "9" + std::string(68, 'A');
  const std::string nine70 = "9" + std::string(69, 'A');
  for (const Case& c : {
           // A word that fills the 70-character buffer with its end is the
           // longest answer; one character more is an input error.
           Case{nine69 + " e", kFail, false},
           Case{nine70 + " 9", kInputError + kFail, false},
           Case{nine70 + "\ne\n", kInputError + cont, true},
           // A letter of no drive in lower case; characters that are no
           // letter name no drive (in DOS's arithmetic "@" and "`" would be
           // the default drive).
           Case{"q 9", kBadDrive + kFail, false},
           Case{"@ ` 1 9", kBadDrive + kBadDrive + kBadDrive + kFail, false},
           // The short drive named again: the check runs again and asks again.
           Case{"d\n9\n",
                "\nNEW DESTINATION DRIVE --> 'D'\n" + hdr("C:AB,JOE", "D:XY,ANN") + kNoSpace +
                    kPrompt + kFail,
                false},
           // Blanks, tabs and line ends around the answer.
           Case{"  \t\r\n  e  ", cont, true},
           // Input ends after an input error: the operator ends the run.
           Case{"AB", kInputError + kFail, false},
       }) {
    SCOPED_TRACE("input " + c.input);
    fresh();
    dgt::RunOptions o;
    o.freeBytes['D'] = "8000";
    o.input = c.input;
    dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=D:XY,ANN", "BY=U"}, o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, hdr("C:AB,JOE", "D:XY,ANN") + kNoSpace + kPrompt + c.after);
    EXPECT_EQ(dgt::exists(zpath('E', "XY\\QX010002.XXX")), c.onE);
    EXPECT_FALSE(dgt::exists(d().path('D', "ZORVEN")));
  }
}

// In Japanese the new drive is taken without the new-drive line; the header
// is printed again, in Japanese, with the new drive.
TEST_F(DgxferEntry, JapaneseNewDrive) {
  dgt::RunOptions o;
  o.country = "81";
  o.freeBytes['D'] = "100";
  o.input = "e\n";
  dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=D:XY,ANN", "BY=U", "MSG=LOG"}, o);
  EXPECT_EQ(r.status, 0);
  auto jhdr = [](const std::string& to) {
    return dgt::toSjis("\r\n複写元/DRIVE/GROUP/USER/ C:AB,JOE\r\n複写先/DRIVE/GROUP/USER/ ") + to +
           "\r\n\r\n";
  };
  const std::string done = dgt::toSjis(" 複写しました\r\n");
  const std::string tail =
      jhdr("D:XY,ANN") + dgt::toSjis("\r\n複写先のディスク空間が足りません\r\n");
  const std::string rest = jhdr("E:XY,ANN") + line("P1", "", done) + line("P2", "", done) +
                           dgt::toSjis("\r\n複写した図面ファイルの数: 2\r\n");
  EXPECT_EQ(r.out, tail +
                       dgt::toSjis("継続して複写を行うなら複写先のドライブ名を入力\n"
                                   "終了するなら 9 を入力して[改行]---------->") +
                       rest);
  EXPECT_EQ(log().substr(log().find("\r\n     ID   = \r\n") + 16), tail + rest);
  EXPECT_TRUE(dgt::exists(zpath('E', "XY\\QX010002.XXX")));

  // The input errors in Japanese, on the console only.
  fresh();
  o.input = "AB q 9";
  r = run({"FROM=C:AB,JOE", "TO=D:XY,ANN", "BY=U", "MSG=LOG/F"}, o);
  EXPECT_EQ(r.out, dgt::toSjis("継続して複写を行うなら複写先のドライブ名を入力\n"
                               "終了するなら 9 を入力して[改行]---------->"
                               "\n 入力エラー. 再度入力して[改行]\n"
                               "\n ドライブの指定が無効です,再度入力して[改行]\n"));
  EXPECT_EQ(log().substr(log().find("\r\n     ID   = \r\n") + 16),
            tail + dgt::toSjis("\r\n複写ができません\r\n"));

  // On a UTF-8 locale the screen shows the same texts in UTF-8; the
  // message file keeps its code page 932 bytes.
  fresh();
  o.input = "9";
  o.lang = "ja_JP.UTF-8";
  r = run({"FROM=C:AB,JOE", "TO=D:XY,ANN", "BY=U", "MSG=LOG"}, o);
  EXPECT_EQ(
      r.out,
      "\r\n複写元/DRIVE/GROUP/USER/ C:AB,JOE\r\n複写先/DRIVE/GROUP/USER/ D:XY,ANN\r\n\r\n"
      "\r\n複写先のディスク空間が足りません\r\n"
      "継続して複写を行うなら複写先のドライブ名を入力\n終了するなら 9 を入力して[改行]---------->"
      "\r\n複写ができません\r\n");
  EXPECT_EQ(log().substr(log().find("\r\n     ID   = \r\n") + 16),
            tail + dgt::toSjis("\r\n複写ができません\r\n"));
}

// A message file that cannot be created, in Japanese: message 11 and the
// usage text with its Japanese head, on the console; status 5.
TEST_F(DgxferEntry, JapaneseMessageFileOpenError) {
  dgt::RunOptions o;
  o.country = "81";
  dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=D:XY,ANN", "MSG=NODIR\\LOG/F"}, o);
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out,
            dgt::toSjis("\r\nメッセージ･ファイルがオープンできません\r\n"
                        "\r\nパラメーター入力エラー\r\n\r\n入力例 [ ]-省略可,( )-短縮形\r\n") +
                kUsageLines);
}

// cpymsg in process: every text in both languages, the numbers outside the
// table write nothing.
TEST(Cpymsg, Texts) {
  dgt::Drives drives("C");
  drives.useInProcess();
  const char* kTexts[18][2] = {
      {"\r\nSOURCE      /DRIVE/GROUP/USER/ ", "\r\n複写元/DRIVE/GROUP/USER/ "},
      {"DESTINATION /DRIVE/GROUP/USER/ ", "複写先/DRIVE/GROUP/USER/ "},
      {"\r\nDESTINATION DRIVE INPUT ERROR\n", "\r\n複写先ドライブ 入力エラー\r\n"},
      {"\r\nSOURCE DRIVE INPUT ERROR\n", "\r\n複写元ドライブ 入力エラー\r\n"},
      {"\r\nSOURCE GROUP NOT FOUND\r\n", "\r\n複写元のグループがありません\r\n"},
      {"\r\nSOURCE NOT FOUND IN PRIVILEGE FILE\r\n",
       "\r\n複写元のプリビリッジ･ファイルに登録されていません\r\n"},
      {"\r\nDESTINATION NOT FOUND IN PRIVILEGE FILE\r\n",
       "\r\n複写先のプリビリッジ･ファイルに登録されていません\r\n"},
      {"\r\nSOURCE USER NOT FOUND\r\n", "\r\n複写元のユーザーがありません\r\n"},
      {" COPY COMPLETED\r\n", " 複写しました\r\n"},
      {"\r\nPN,FN INPUT ERROR\r\n", "\r\nPN,FN 入力エラーです\r\n"},
      {"\r\nMSG FILE OPEN ERROR\r\n", "\r\nメッセージ･ファイルがオープンできません\r\n"},
      {"\r\nOPTION INPUT ERROR\r\n", "\r\nオプション入力エラー\r\n"},
      {"\r\nCAN NOT BE COPIED DUE TO SAME DRIVE,GROUP,USER\r\n",
       "\r\n 同じドライブ,グループ,ユーザーのため,複写ができません\r\n"},
      {"\r\nCAN NOT BE COPIED\r\n", "\r\n複写ができません\r\n"},
      {"\r\nPARAMETER INPUT ERROR\r\n", "\r\nパラメーター入力エラー\r\n"},
      {"\r\ne.g. [ ]-DEFAULT,( )-ABBREVIATION\r\n", "\r\n入力例 [ ]-省略可,( )-短縮形\r\n"},
      {" CAN NOT BE COPIED DUE TO SAME PN,FN\n", " 同じPN,FNのため,複写できません\r\n"},
      {" CAN NOT BE COPIED DUE TO READ-ONLY OR WITH PASSWORD DRAWING\r\n",
       " R/O,P/W付きのため,複写できません\r\n"},
  };
  for (int16_t lang : {1, 0}) {
    ENG.msgflg = lang;
    for (int16_t no = 1; no <= 18; ++no) {
      dgt::CaptureHost cap;
      cpymsg(0, kOutScreen, no);
      const char* want = kTexts[no - 1][lang == 1 ? 0 : 1];
      EXPECT_EQ(cap.screenBytes, lang == 1 ? std::string(want) : dgt::toSjis(want))
          << no << " msgflg " << lang;
    }
    dgt::CaptureHost cap;
    for (int16_t no : {-1, 0, 19, 100}) cpymsg(0, kOutScreen, no);
    EXPECT_EQ(cap.screenBytes, "");
  }
}

}  // namespace
