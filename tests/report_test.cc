// Output modes, the delete command's messages in both languages, the
// drawing line start, reserved device names, the privilege-file message and
// the country code.
#include "front/report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "delete/delmsg.h"
#include "store/dosfile.h"
#include "store/records.h"
#include "support/support.h"

namespace {

using dgt::toSjis;

// Fixture with a temporary drive C. ENG.msgflg is global and picks the language, 1 for English and
// 0 for Japanese; TearDown resets it even when an ASSERT ends a test early.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives.useInProcess();
    ENG.msgflg = 1;
  }
  void TearDown() override { ENG.msgflg = 1; }

  // Creates the message file C:\LOG.TXT and returns its handle.
  int16_t openLog() {
    char name[] = "C:\\LOG.TXT";
    // h goes in as the length of the path, 10 characters here, and comes back as the file handle.
    int16_t h = 10, st = 0;
    dmufig(name, h, st);
    EXPECT_EQ(st, 0);
    return h;
  }
  std::string closeLog(int16_t h) {
    int16_t st = 0;
    // The file is closed before it is read back through its host path.
    dmufic(h, st);
    return dgt::readFile(drives.path('C', "LOG.TXT"));
  }
  dgt::Drives drives{"C"};
};

TEST_F(ReportTest, OutputModes) {
  struct Case {
    int16_t mode;
    bool screen, file;
  };
  for (const Case& c : {Case{0, true, false}, Case{-1, true, true}, Case{-10, false, true}}) {
    SCOPED_TRACE(c.mode);
    dgt::CaptureHost cap;
    // Each pass creates the log anew, so text from the previous mode must not show up in the
    // comparison.
    const int16_t h = openLog();
    EXPECT_EQ(chrprt("\r\nONE\r\n", h, c.mode), 0);
    chrprt("TWO\n", h, c.mode);
    const std::string file = closeLog(h);
    EXPECT_EQ(cap.screenBytes, c.screen ? "\r\nONE\r\nTWO\n" : "");
    EXPECT_EQ(file, c.file ? "\r\nONE\r\nTWO\n" : "");
  }
}

TEST_F(ReportTest, WriteErrorIsIgnored) {
  dgt::CaptureHost cap;
  EXPECT_EQ(chrprt("SHOWN\r\n", 999, kOutBoth), 0);  // no such handle
  EXPECT_EQ(cap.screenBytes, "SHOWN\r\n");
}

TEST_F(ReportTest, DeleteMessagesInBothLanguages) {
  struct Msg {
    const char* en;
    const char* ja;  // UTF-8
  };
  const Msg msgs[12] = {
      {"\r\nNOT FOUND IN PRIVILEGE FILE\n\n", "\r\nプリビリッジ･ファイルに登録されていません\n\n"},
      {"\r\nDRIVE INPUT ERROR\r\n", "\r\nドライブ名入力エラー\r\n"},
      {"\r\nGROUP NOT FOUND\r\n", "\r\nグループがありません\r\n"},
      {"\r\nUSER NOT FOUND\r\n", "\r\nユーザーがありません\r\n"},
      {" CAN NOT BE DELETE DUE TO READ-ONLY\r\n", " 読取り専用ファイルのため,消去できません\r\n"},
      {" CAN NOT BE DELETED DUE TO SET PASSWORD\r\n",
       " パスワードがセットされているため,消去できません\r\n"},
      {" FILE DELETED\r\n", " のファイルを消去しました\r\n"},
      {"\r\nPN,FN INPUT ERROR\r\n", "\r\nPN,FN 入力エラー\r\n"},
      {"\r\nMSG FILE OPEN ERROR\r\n", "\r\nメッセージ･ファイルがオープンできません\r\n"},
      {"\r\nOPTION INPUT ERROR\r\n", "\r\nオプション入力エラー\r\n"},
      {"\r\nPARAMETER INPUT ERROR\r\n", "\r\nパラメーター入力エラー\r\n"},
      {"\r\ne.g. [ ]-DEFAULT,( )-ABBREVIATION\r\n", "\r\n入力例 [ ]-省略可,( )-短縮形\r\n"},
  };
  for (int16_t no = 1; no <= 12; ++no) {
    SCOPED_TRACE(no);
    for (int16_t flag : {1, 0}) {
      dgt::CaptureHost cap;
      ENG.msgflg = flag;
      const int16_t h = openLog();
      delmsg(h, kOutBoth, no);
      const std::string want = flag == 1 ? msgs[no - 1].en : toSjis(msgs[no - 1].ja);
      EXPECT_EQ(closeLog(h), want);
      EXPECT_EQ(cap.screenBytes, want);
      ASSERT_EQ(cap.sjisFlags.size(), 1u);
      EXPECT_EQ(cap.sjisFlags[0], flag == 0);  // Japanese is shown as code page 932
    }
  }
  // The half-width middle dot of messages 1 and 9 is the single byte 0xA5.
  EXPECT_NE(toSjis("･").find('\xa5'), std::string::npos);

  dgt::CaptureHost cap;
  delmsg(0, kOutScreen, 0);
  delmsg(0, kOutScreen, 13);
  EXPECT_EQ(cap.screenBytes, "");
}

TEST_F(ReportTest, DrawingLine) {
  const int16_t h = openLog();
  char work[80];
  const char name[] = "ABC             12  ";  // 16 + 4 characters
  pnfnset(work, h, kOutFile, name);
  delmsg(h, kOutFile, DelMsg::kDeleted);
  ENG.msgflg = 0;
  pnfnset(work, h, kOutFile, name);
  delmsg(h, kOutFile, DelMsg::kDeleted);
  EXPECT_EQ(closeLog(h),
            "   ABC             ,12   FILE DELETED\r\n"
            "   ABC             ,12  " +
                toSjis(" のファイルを消去しました\r\n"));
}

// A ReportLine: the same bytes to the screen and the message file, in one
// screen write for the pieces of one kind; a piece of the other kind, or
// one ending in a carriage return, starts a new write.
TEST_F(ReportTest, ReportLineWritesPiecesOfOneKindAtOnce) {
  const char name[] = "ABC             12  ";
  struct Case {
    const char* what;
    int16_t msgflg;
    std::vector<bool> writes;  // the screen writes, true: shown as code page 932
  } cases[] = {
      {"English line", 1, {false}},
      {"Japanese verdict after an ASCII name", 0, {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ENG.msgflg = c.msgflg;
    std::string alone;
    {
      dgt::CaptureHost cap;
      const int16_t h = openLog();
      char work[80];
      pnfnset(work, h, kOutBoth, name);
      delmsg(h, kOutBoth, DelMsg::kDeleted);
      alone = closeLog(h);
      EXPECT_EQ(cap.screenBytes, alone);
    }
    dgt::CaptureHost cap;
    const int16_t h = openLog();
    {
      ReportLine line;
      char work[80];
      pnfnset(work, h, kOutBoth, name);
      delmsg(h, kOutBoth, DelMsg::kDeleted);
    }
    EXPECT_EQ(closeLog(h), alone);
    EXPECT_EQ(cap.screenBytes, alone);
    EXPECT_EQ(cap.sjisFlags, c.writes);
  }
  dgt::CaptureHost cap;
  {
    ReportLine line;
    chrprt("ONE\r", 0, kOutScreen);
    chrprt("\nTWO", 0, kOutScreen);
  }
  EXPECT_EQ(cap.screenBytes, "ONE\r\nTWO");
  EXPECT_EQ(cap.sjisFlags.size(), 2u);
}

TEST_F(ReportTest, ReservedDevices) {
  for (const char* n : {"con", "Lpt2", "NUL", "aux", "PRN", "COM1", "com2", "LPT1", "lpt3"}) {
    EXPECT_EQ(msgchk(n), 1) << n;
  }
  // Only a whole name matches: an extension, a drive prefix, an extra letter or a missing one
  // makes it an ordinary name.
  for (const char* n : {"CON.TXT", "COM3", "LPT4", "C:NUL", "", "CONX", "NU"}) {
    EXPECT_EQ(msgchk(n), 0) << n;
  }
}

// What MSG= asks for: the option letter in either case, the usage text for
// MSG= without a name or with another letter.
TEST_F(ReportTest, MessageFileMode) {
  struct Case {
    const char* flnm;
    int16_t flag;
    const char* msopt;
    int16_t mode;
  };
  for (const Case& c : {Case{"", 0, "N", kOutScreen}, Case{"", 1, "N", kMsgAskUsage},
                        Case{"LOG", 1, "N", kOutBoth}, Case{"LOG", 1, "n", kOutBoth},
                        Case{"LOG", 1, "F", kOutFile}, Case{"LOG", 1, "f", kOutFile},
                        Case{"LOG", 1, "X", kMsgAskUsage}, Case{"LOG", 1, "", kMsgAskUsage}}) {
    EXPECT_EQ(messageFileMode(c.flnm, c.flag, c.msopt), c.mode) << c.flnm << "/" << c.msopt;
  }
}

TEST_F(ReportTest, PrivilegeFileMessage) {
  dgt::CaptureHost cap;
  msgerr();
  EXPECT_EQ(cap.screenBytes, "\nPRIVILEGE FILE NOT FOUND\n");
  cap.screenBytes.clear();
  ENG.msgflg = 0;
  msgerr();
  EXPECT_EQ(cap.screenBytes, toSjis("\nプリビリッジファイル がありません.\n"));
  EXPECT_TRUE(cap.sjisFlags.back());
}

TEST_F(ReportTest, CountryCode) {
  setenv("DG_COUNTRY", "81", 1);
  EXPECT_EQ(gtcinf(), 81);
  setenv("DG_COUNTRY", "1", 1);
  EXPECT_EQ(gtcinf(), 1);
  // 337 is 256 + 81, which leaves 81.
  setenv("DG_COUNTRY", "337", 1);  // only the low 8 bits count
  EXPECT_EQ(gtcinf(), 81);
  unsetenv("DG_COUNTRY");
}

}  // namespace
