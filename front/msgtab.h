// The numbered message tables of the commands (delmsg, cpymsg, oprmsg,
// drwmsg) share one form: a table of rows, each a message number with its
// English and its Japanese (code page 932) text. A routine looks a number up
// in its table, picks the text of ENG.msgflg, formats it into the 82-byte
// message buffer and hands it to chrprt; a number that has no row writes
// nothing. Adding a message is one row in its table (and the number's name
// in the routine's header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A text in both languages: en is ASCII, ja code page 932 bytes.
struct MsgText {
  const char* en;
  const char* ja;
};

// The texts that more than one command's table holds, byte for byte; the
// Japanese text each spells is in the comment beside it.
namespace msgtext {
inline constexpr MsgText kUserNotFound = {
    "\r\nUSER NOT FOUND\r\n",
    // "\r\nユーザーがありません\r\n"
    "\r\n\x83\x86\x81[\x83U\x81[\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\r\n"};
inline constexpr MsgText kMsgFileError = {
    "\r\nMSG FILE OPEN ERROR\r\n",
    // "\r\nメッセージ･ファイルがオープンできません\r\n"
    "\r\n\x83\x81\x83" "b\x83Z\x81[\x83W\xa5\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x83I\x81["
    "\x83v\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\r\n"};
inline constexpr MsgText kOptionError = {
    "\r\nOPTION INPUT ERROR\r\n",
    // "\r\nオプション入力エラー\r\n"
    "\r\n\x83I\x83v\x83V\x83\x87\x83\x93\x93\xfc\x97\xcd\x83G\x83\x89\x81[\r\n"};
// The first two lines of the usage text.
inline constexpr MsgText kParamError = {
    "\r\nPARAMETER INPUT ERROR\r\n",
    // "\r\nパラメーター入力エラー\r\n"
    "\r\n\x83p\x83\x89\x83\x81\x81[\x83^\x81[\x93\xfc\x97\xcd\x83G\x83\x89\x81[\r\n"};
inline constexpr MsgText kUsageKey = {
    "\r\ne.g. [ ]-DEFAULT,( )-ABBREVIATION\r\n",
    // "\r\n入力例 [ ]-省略可,( )-短縮形\r\n"
    "\r\n\x93\xfc\x97\xcd\x97\xe1 [ ]-\x8f\xc8\x97\xaa\x89\xc2,( )-\x92Z\x8fk\x8c`\r\n"};
// The Japanese line that refuses a reserved device name as the message
// file (%s: the name); each command has its own English line.
// "\r\n%s はMSG FILE名として使用できません.\r\n"
inline constexpr char kDeviceLineJa[] =
    "\r\n%s \x82\xcdMSG FILE\x96\xbc\x82\xc6\x82\xb5\x82\xc4\x8eg\x97p\x82\xc5\x82\xab\x82\xdc"
    "\x82\xb9\x82\xf1.\r\n";
}  // namespace msgtext

// One numbered message of a table.
struct MsgRow {
  int16_t no;
  MsgText text;
};

// Size of the buffer each numbered message is formatted into.
inline constexpr std::size_t kMsgBuf = 82;

// The text of ENG.msgflg: English when it is 1, else Japanese.
const char* msgpick(const MsgText& text);

// Called only while a message table is being checked at compile time: a
// table that reaches it does not build.
void messageTableHasATextTooLongOrANumberTwice();

// A message table: its rows and their count, both taken from the array it is
// made of. Made at compile time only, and only from rows whose numbers are
// distinct and whose texts, in both languages, fit kMsgBuf with the NUL.
class MsgTable {
 public:
  template <std::size_t N>
  consteval MsgTable(const MsgRow (&rows)[N]) : rows_(rows), count_(N) {
    for (std::size_t i = 0; i < N; ++i) {
      if (std::char_traits<char>::length(rows[i].text.en) >= kMsgBuf ||
          std::char_traits<char>::length(rows[i].text.ja) >= kMsgBuf) {
        messageTableHasATextTooLongOrANumberTwice();
      }
      for (std::size_t j = 0; j < i; ++j) {
        if (rows[j].no == rows[i].no) messageTableHasATextTooLongOrANumberTwice();
      }
    }
  }

  // The row of number no, or nullptr when the table has none.
  const MsgRow* find(int16_t no) const;

  // Writes the text of number no in the language of ENG.msgflg through
  // chrprt (handle, mode), formatted into the kMsgBuf-byte buffer. False,
  // writing nothing, when the table has no such number.
  bool write(int16_t no, int16_t handle, int16_t mode) const;

  const MsgRow* begin() const { return rows_; }
  const MsgRow* end() const { return rows_ + count_; }

 private:
  const MsgRow* rows_;
  std::size_t count_;
};
