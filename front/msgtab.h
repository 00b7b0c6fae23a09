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
