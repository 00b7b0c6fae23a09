// oprmsg and drwmsg in process: where each text goes for each output mode,
// the numbers outside the tables, the Japanese code page 932 bytes.
#include <gtest/gtest.h>

#include <string>

#include "front/oprmsg.h"
#include "front/report.h"
#include "store/dosfile.h"
#include "store/records.h"
#include "tests/support/support.h"

namespace {

// Calls oprmsg and drwmsg directly and compares exact bytes in two places: the screen, caught by a
// CaptureHost, and the message file C:\MSG.TXT. The file is opened before each test and closed
// after it, and its handle goes into every call. Screen text gathers in one capture until a new
// one is made, while the file gathers text for the whole test. The language comes from the global
// ENG.msgflg, 1 for English and 0 for Japanese.
class Oprmsg : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.useInProcess();
    char path[] = "C:\\MSG.TXT";
    // The length leaves out the closing zero: the array has 11 bytes, the name 10.
    int16_t len = static_cast<int16_t>(sizeof path - 1);
    int16_t st = 0;
    dmufig(path, len, st);
    ASSERT_EQ(st, 0);
    // dmufig gives the handle back in the argument that brought the length in, so len is no longer
    // a length here.
    handle_ = len;
  }
  void TearDown() override {
    int16_t st = 0;
    dmufic(handle_, st);
  }
  std::string file() { return dgt::readFile(drives_.path('C', "MSG.TXT")); }

  dgt::Drives drives_{"C"};
  int16_t handle_ = 0;
};

TEST_F(Oprmsg, PromptGoesToTheConsoleOnly) {
  struct Case {
    int16_t no;
    std::string text;
  };
  for (const Case& c :
       {Case{9, "TO CONTINUE TO COPY,KEY IN DRIVE\nKEY IN 9 TO TERMINATE----------->"},
        Case{10, "\n INPUT ERROR. RE-KEY IN AND [ENTER]\n"},
        Case{11, "\n INVALID DRIVE SPECIFIED,RE-KEY IN AND [ENTER]\n"}}) {
    // Even kOutFile must put a prompt on the screen, since an operator has to answer it. The new
    // capture in each round keeps one mode's text apart from the next.
    for (int16_t mode : {kOutScreen, kOutBoth, kOutFile}) {
      dgt::CaptureHost cap;
      oprmsg(handle_, mode, c.no);
      EXPECT_EQ(cap.screenBytes, c.text) << c.no << " mode " << mode;
    }
  }
  // Checked after all nine calls, three prompts in three modes.
  EXPECT_EQ(file(), "");
}

TEST_F(Oprmsg, OtherTextsFollowTheMode) {
  // One capture for all five calls, so the screen must hold just the two texts sent with kOutBoth
  // and kOutScreen, in order.
  dgt::CaptureHost cap;
  oprmsg(handle_, kOutFile, OprMsg::kNoSpace);
  EXPECT_EQ(cap.screenBytes, "");
  oprmsg(handle_, kOutBoth, OprMsg::kSourceNotFound);
  drwmsg(handle_, kOutScreen, DrwMsg::kCannotCreate);
  drwmsg(handle_, kOutFile, DrwMsg::kSourceNotFound);
  oprmsg(handle_, kOutFile, OprMsg::kProtected);
  EXPECT_EQ(cap.screenBytes, "\r\nSOURCE DRAWING NOT FOUND\r\n\r\nDRAWING CAN NOT BE CREATED\r\n");
  // The source text stands twice because oprmsg 13 and drwmsg 1 have the same wording; the
  // kOutScreen text is absent.
  EXPECT_EQ(file(),
            "\r\nNO ENOUGH SPACE IN DESTINATION DISK\r\n\r\nSOURCE DRAWING NOT FOUND\r\n"
            "\r\nSOURCE DRAWING NOT FOUND\r\n"
            " CAN NOT BE RESTORE DUE TO READ-ONLY / PASSWORD WITH DRAWING\r\n");
}

TEST_F(Oprmsg, NumbersOutsideTheTablesWriteNothing) {
  dgt::CaptureHost cap;
  // The numbers sit at the edges of the tables: 0 and 23 around 1 to 22, 100 and 103 around 101
  // and 102. kOutBoth would show a stray text in either place.
  for (int16_t no : {-1, 0, 23, 100, 103}) oprmsg(handle_, kOutBoth, no);
  for (int16_t no : {0, 6, 9}) drwmsg(handle_, kOutBoth, no);
  EXPECT_EQ(cap.screenBytes, "");
  EXPECT_EQ(file(), "");
}

TEST_F(Oprmsg, JapaneseTexts) {
  ENG.msgflg = 0;
  dgt::CaptureHost cap;
  // A prompt, so it reaches the screen despite kOutFile. In the bytes below, "\x83" "C" is split
  // because C is a hex digit and would be read as part of the escape.
  oprmsg(handle_, kOutFile, OprMsg::kNewDrivePrompt);
  // 継続して複写を行うなら複写先のドライブ名を入力\n 終了するなら 9 を入力して[改行]---------->
  EXPECT_EQ(cap.screenBytes,
            "\x8cp\x91\xb1\x82\xb5\x82\xc4\x95\xa1\x8e\xca\x82\xf0\x8ds\x82\xa4\x82\xc8\x82\xe7"
            "\x95\xa1\x8e\xca\x90\xe6\x82\xcc\x83h\x83\x89\x83" "C\x83u\x96\xbc\x82\xf0\x93\xfc"
            "\x97\xcd\n"
            "\x8fI\x97\xb9\x82\xb7\x82\xe9\x82\xc8\x82\xe7 9 \x82\xf0\x93\xfc\x97\xcd\x82\xb5\x82"
            "\xc4[\x89\xfc\x8ds]---------->");
  for (bool sjis : cap.sjisFlags) EXPECT_TRUE(sjis);
  // These two aren't prompts and do follow kOutFile; the prompt before them must leave nothing in
  // the file.
  oprmsg(handle_, kOutFile, OprMsg::kMsgFileError);
  drwmsg(handle_, kOutFile, DrwMsg::kReadError);
  // メッセージ･ファイルがオープンできません (with the half-width dot 0xA5), 図面が読めません
  EXPECT_EQ(file(),
            "\r\n\x83\x81\x83" "b\x83Z\x81[\x83W\xa5\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x83I"
            "\x81[\x83v\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\r\n"
            "\r\n\x90}\x96\xca\x82\xaa\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1\r\n");
}

// Every text of both tables in both languages; the Japanese ones as code
// page 932 bytes.
TEST_F(Oprmsg, EveryText) {
  struct Text {
    int16_t no;
    const char* en;
    const char* ja;
  };
  // Wording is compared byte for byte, so "NO ENOUGH SPACE" must stay as it is unless the program
  // changes too. The languages needn't agree: 101 gives its reason in English only.
  const Text opr[] = {
      {1, "\r\n\r\nNOT FOUND IN PRIVILEGE FILE DUE TO",
       "\r\n\r\nプリビリッジ･ファイルに登録されていないため"},
      {2, "\r\n\r\nDRIVE INPUT ERROR DUE TO\r\n", "\r\n\r\nドライブ名入力エラーのため,"},
      {3, "\r\nUSER NOT FOUND\r\n", "\r\nユーザーがありません\r\n"},
      {4, "\r\nDRAWING NOT FOUND\r\n", "\r\n図面がありません\r\n"},
      {5, "\r\nDRAWING READ ERROR\r\n", "\r\n図面が読めません\r\n"},
      {6, "\r\nDOS FILE NOT FOUND\r\n", "\r\nDOS ファイルがありません\r\n"},
      {7, "CAN NOT BE CONVERT\r\n", "に変換出来ません\r\n"},
      {8, "\r\nNO ENOUGH SPACE IN DESTINATION DISK\r\n", "\r\n複写先のディスク空間が足りません\r\n"},
      {9, "TO CONTINUE TO COPY,KEY IN DRIVE\nKEY IN 9 TO TERMINATE----------->",
       "継続して複写を行うなら複写先のドライブ名を入力\n終了するなら 9 を入力して[改行]---------->"},
      {10, "\n INPUT ERROR. RE-KEY IN AND [ENTER]\n", "\n 入力エラー. 再度入力して[改行]\n"},
      {11, "\n INVALID DRIVE SPECIFIED,RE-KEY IN AND [ENTER]\n",
       "\n ドライブの指定が無効です,再度入力して[改行]\n"},
      {12, "\r\nDRAWING CREATION ERROR\r\n", "\r\n図面が作成できません\r\n"},
      {13, "\r\nSOURCE DRAWING NOT FOUND\r\n", "\r\n複写元の図面がありません\r\n"},
      {14, "\r\nMSG FILE OPEN ERROR\r\n", "\r\nメッセージ･ファイルがオープンできません\r\n"},
      {15, "\r\nOPTION INPUT ERROR\r\n", "\r\nオプション入力エラー\r\n"},
      {16, "\r\nFILE CONVERT ERROR\r\n", "\r\nファイルに変換出来ません,強制終了しました\r\n"},
      {17, "\r\n\r\n FILE CONVERT\r\n", "\r\n\r\nのファイルに変換しました\r\n"},
      {18, "\r\n\r\n CAN NOT BE FILE CONVERT\r\n", "\r\n\r\nファイルに変換出来ません\r\n"},
      {19, "\r\nPARAMETER INPUT ERROR\r\n", "\r\nパラメーター入力エラー\r\n"},
      {20, "\r\ne.g. [ ]-DEFAULT,( )-ABBREVIATION\r\n", "\r\n入力例 [ ]-省略可,( )-短縮形\r\n"},
      {21, "\r\nDRAWING READ ERROR\r\n", "\r\n図面が読めません\r\n"},
      {22, "\r\nDRAWING CREATION ERROR\r\n", "\r\n図面が作成できません\r\n"},
      {101, " CAN NOT BE RESTORE DUE TO DRAWING EXISTS\r\n", " に変換出来ません\r\n"},
      {102, " CAN NOT BE RESTORE DUE TO READ-ONLY / PASSWORD WITH DRAWING\r\n",
       " R/O,P/W付きのため,複写できません\r\n"},
  };
  const Text drw[] = {
      {1, "\r\nSOURCE DRAWING NOT FOUND\r\n", "\r\n複写元の図面がありません\r\n"},
      {2, "\r\nDRAWING NOT FOUND\r\n", "\r\n図面がありません\r\n"},
      {3, "\r\nDRAWING CAN NOT BE CREATED\r\n", "\r\n新規に図面を作成できません\r\n"},
      {4, "\r\nDRAWING CREATION ERROR\r\n", "\r\n図面が作成できません\r\n"},
      {5, "\r\nDRAWING READ ERROR\r\n", "\r\n図面が読めません\r\n"},
  };
  for (int16_t lang : {1, 0}) {
    ENG.msgflg = lang;
    // The Japanese texts stay readable in the table and become code page 932 bytes only here, to
    // match what the capture holds.
    auto want = [&](const Text& t) { return lang == 1 ? std::string(t.en) : dgt::toSjis(t.ja); };
    for (const Text& t : opr) {
      dgt::CaptureHost cap;
      // kOutScreen brings prompts and other texts alike to the screen, so one check serves every
      // number.
      oprmsg(handle_, kOutScreen, t.no);
      EXPECT_EQ(cap.screenBytes, want(t)) << "oprmsg " << t.no << " msgflg " << lang;
    }
    for (const Text& t : drw) {
      dgt::CaptureHost cap;
      drwmsg(handle_, kOutScreen, t.no);
      EXPECT_EQ(cap.screenBytes, want(t)) << "drwmsg " << t.no << " msgflg " << lang;
    }
  }
}

}  // namespace
