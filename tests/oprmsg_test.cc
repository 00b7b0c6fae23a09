// oprmsg and drwmsg in process: where each text goes for each output mode,
// the numbers outside the tables, the Japanese code page 932 bytes.
#include <gtest/gtest.h>

#include <string>

#include "front/oprmsg.h"
#include "store/dosfile.h"
#include "store/records.h"
#include "tests/support/support.h"

namespace {

class Oprmsg : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.useInProcess();
    char path[] = "C:\\MSG.TXT";
    int16_t len = static_cast<int16_t>(sizeof path - 1);
    int16_t st = 0;
    dmufig(path, len, st);
    ASSERT_EQ(st, 0);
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
    for (int16_t mode : {0, -1, -10}) {
      dgt::CaptureHost cap;
      oprmsg(handle_, mode, c.no);
      EXPECT_EQ(cap.screenBytes, c.text) << c.no << " mode " << mode;
    }
  }
  EXPECT_EQ(file(), "");
}

TEST_F(Oprmsg, OtherTextsFollowTheMode) {
  dgt::CaptureHost cap;
  oprmsg(handle_, -10, 8);
  EXPECT_EQ(cap.screenBytes, "");
  oprmsg(handle_, -1, 13);
  drwmsg(handle_, 0, 3);
  drwmsg(handle_, -10, 1);
  oprmsg(handle_, -10, 102);
  EXPECT_EQ(cap.screenBytes, "\r\nSOURCE DRAWING NOT FOUND\r\n\r\nDRAWING CAN NOT BE CREATED\r\n");
  EXPECT_EQ(file(),
            "\r\nNO ENOUGH SPACE IN DESTINATION DISK\r\n\r\nSOURCE DRAWING NOT FOUND\r\n"
            "\r\nSOURCE DRAWING NOT FOUND\r\n"
            " CAN NOT BE RESTORE DUE TO READ-ONLY / PASSWORD WITH DRAWING\r\n");
}

TEST_F(Oprmsg, NumbersOutsideTheTablesWriteNothing) {
  dgt::CaptureHost cap;
  for (int16_t no : {-1, 0, 23, 100, 103}) oprmsg(handle_, -1, no);
  for (int16_t no : {0, 6, 9}) drwmsg(handle_, -1, no);
  EXPECT_EQ(cap.screenBytes, "");
  EXPECT_EQ(file(), "");
}

TEST_F(Oprmsg, JapaneseTexts) {
  ENG.msgflg = 0;
  dgt::CaptureHost cap;
  oprmsg(handle_, -10, 9);
  // 継続して複写を行うなら複写先のドライブ名を入力\n 終了するなら 9 を入力して[改行]---------->
  EXPECT_EQ(cap.screenBytes,
            "\x8cp\x91\xb1\x82\xb5\x82\xc4\x95\xa1\x8e\xca\x82\xf0\x8ds\x82\xa4\x82\xc8\x82\xe7"
            "\x95\xa1\x8e\xca\x90\xe6\x82\xcc\x83h\x83\x89\x83" "C\x83u\x96\xbc\x82\xf0\x93\xfc"
            "\x97\xcd\n"
            "\x8fI\x97\xb9\x82\xb7\x82\xe9\x82\xc8\x82\xe7 9 \x82\xf0\x93\xfc\x97\xcd\x82\xb5\x82"
            "\xc4[\x89\xfc\x8ds]---------->");
  for (bool sjis : cap.sjisFlags) EXPECT_TRUE(sjis);
  oprmsg(handle_, -10, 14);
  drwmsg(handle_, -10, 5);
  // メッセージ･ファイルがオープンできません (with the half-width dot 0xA5), 図面が読めません
  EXPECT_EQ(file(),
            "\r\n\x83\x81\x83" "b\x83Z\x81[\x83W\xa5\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x83I"
            "\x81[\x83v\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\r\n"
            "\r\n\x90}\x96\xca\x82\xaa\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1\r\n");
}

}  // namespace
