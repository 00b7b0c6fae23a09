/*
 * Looks up a numbered message in one of two fixed tables, picks its English or Japanese text and
 * sends it out. The two public functions share the lookup and the language choice but number their
 * texts independently. Ordinary messages pass through a small buffer to chrprt, which gets the
 * caller's handle and destination; the operator prompt and its input errors bypass both and go
 * straight to the console. The only outside state read here is ENG.msgflg, consulted at each
 * message, so it must be set before the first one.
 */
#include "front/oprmsg.h"

#include <cstdio>
#include <string>

#include "front/report.h"
#include "store/dosfile.h"
#include "store/records.h"

namespace {

// One numbered message in both languages. The Japanese texts are code page
// 932 bytes; the text each spells is in the comment beside it.
struct OprText {
  // The search key, not an index: find compares it entry by entry, so the numbers may have gaps,
  // as between 22 and 101.
  int16_t no;
  const char* en;
  // A literal is split where a text character that is also a hex digit follows a \x escape, as in
  // "\x83" "b"; joined, the escape would swallow the "b". Keep such splits when editing a text.
  const char* ja;
};

// oprmsg's table. Numbers 5 and 21, 12 and 22 share a text and stay distinct.
constexpr OprText kOprTexts[] = {
    {1, "\r\n\r\nNOT FOUND IN PRIVILEGE FILE DUE TO",
     // "\r\n\r\nプリビリッジ･ファイルに登録されていないため"
     "\r\n\r\n\x83v\x83\x8a\x83r\x83\x8a\x83" "b\x83W\xa5\x83t\x83@\x83" "C\x83\x8b\x82\xc9"
     "\x93o\x98^\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xc8\x82\xa2\x82\xbd\x82\xdf"},
    {2, "\r\n\r\nDRIVE INPUT ERROR DUE TO\r\n",
     // "\r\n\r\nドライブ名入力エラーのため,"
     "\r\n\r\n\x83h\x83\x89\x83" "C\x83u\x96\xbc\x93\xfc\x97\xcd\x83G\x83\x89\x81[\x82\xcc"
     "\x82\xbd\x82\xdf,"},
    {3, "\r\nUSER NOT FOUND\r\n",
     // "\r\nユーザーがありません\r\n"
     "\r\n\x83\x86\x81[\x83U\x81[\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {4, "\r\nDRAWING NOT FOUND\r\n",
     // "\r\n図面がありません\r\n"
     "\r\n\x90}\x96\xca\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {5, "\r\nDRAWING READ ERROR\r\n",
     // "\r\n図面が読めません\r\n"
     "\r\n\x90}\x96\xca\x82\xaa\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {6, "\r\nDOS FILE NOT FOUND\r\n",
     // "\r\nDOS ファイルがありません\r\n"
     "\r\nDOS \x83t\x83@\x83" "C\x83\x8b\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {7, "CAN NOT BE CONVERT\r\n",
     // "に変換出来ません\r\n"
     "\x82\xc9\x95\xcf\x8a\xb7\x8fo\x97\x88\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {8, "\r\nNO ENOUGH SPACE IN DESTINATION DISK\r\n",
     // "\r\n複写先のディスク空間が足りません\r\n"
     "\r\n\x95\xa1\x8e\xca\x90\xe6\x82\xcc\x83" "f\x83" "B\x83X\x83N\x8b\xf3\x8a\xd4\x82\xaa"
     "\x91\xab\x82\xe8\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {9, "TO CONTINUE TO COPY,KEY IN DRIVE\n",
     // "継続して複写を行うなら複写先のドライブ名を入力\n"
     "\x8cp\x91\xb1\x82\xb5\x82\xc4\x95\xa1\x8e\xca\x82\xf0\x8ds\x82\xa4\x82\xc8\x82\xe7\x95"
     "\xa1\x8e\xca\x90\xe6\x82\xcc\x83h\x83\x89\x83" "C\x83u\x96\xbc\x82\xf0\x93\xfc\x97\xcd"
     "\n"},
    {10, "\n INPUT ERROR. RE-KEY IN AND [ENTER]\n",
     // "\n 入力エラー. 再度入力して[改行]\n"
     "\n \x93\xfc\x97\xcd\x83G\x83\x89\x81[. \x8d\xc4\x93x\x93\xfc\x97\xcd\x82\xb5\x82\xc4["
     "\x89\xfc\x8ds]\n"},
    {11, "\n INVALID DRIVE SPECIFIED,RE-KEY IN AND [ENTER]\n",
     // "\n ドライブの指定が無効です,再度入力して[改行]\n"
     "\n \x83h\x83\x89\x83" "C\x83u\x82\xcc\x8ew\x92\xe8\x82\xaa\x96\xb3\x8c\xf8\x82\xc5\x82"
     "\xb7,\x8d\xc4\x93x\x93\xfc\x97\xcd\x82\xb5\x82\xc4[\x89\xfc\x8ds]\n"},
    {12, "\r\nDRAWING CREATION ERROR\r\n",
     // "\r\n図面が作成できません\r\n"
     "\r\n\x90}\x96\xca\x82\xaa\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {13, "\r\nSOURCE DRAWING NOT FOUND\r\n",
     // "\r\n複写元の図面がありません\r\n"
     "\r\n\x95\xa1\x8e\xca\x8c\xb3\x82\xcc\x90}\x96\xca\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82"
     "\xb9\x82\xf1\r\n"},
    {14, "\r\nMSG FILE OPEN ERROR\r\n",
     // "\r\nメッセージ･ファイルがオープンできません\r\n"
     "\r\n\x83\x81\x83" "b\x83Z\x81[\x83W\xa5\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x83I\x81["
     "\x83v\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {15, "\r\nOPTION INPUT ERROR\r\n",
     // "\r\nオプション入力エラー\r\n"
     "\r\n\x83I\x83v\x83V\x83\x87\x83\x93\x93\xfc\x97\xcd\x83G\x83\x89\x81[\r\n"},
    {16, "\r\nFILE CONVERT ERROR\r\n",
     // "\r\nファイルに変換出来ません,強制終了しました\r\n"
     "\r\n\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x95\xcf\x8a\xb7\x8fo\x97\x88\x82\xdc\x82\xb9"
     "\x82\xf1,\x8b\xad\x90\xa7\x8fI\x97\xb9\x82\xb5\x82\xdc\x82\xb5\x82\xbd\r\n"},
    {17, "\r\n\r\n FILE CONVERT\r\n",
     // "\r\n\r\nのファイルに変換しました\r\n"
     "\r\n\r\n\x82\xcc\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x95\xcf\x8a\xb7\x82\xb5\x82\xdc\x82"
     "\xb5\x82\xbd\r\n"},
    {18, "\r\n\r\n CAN NOT BE FILE CONVERT\r\n",
     // "\r\n\r\nファイルに変換出来ません\r\n"
     "\r\n\r\n\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x95\xcf\x8a\xb7\x8fo\x97\x88\x82\xdc\x82"
     "\xb9\x82\xf1\r\n"},
    {19, "\r\nPARAMETER INPUT ERROR\r\n",
     // "\r\nパラメーター入力エラー\r\n"
     "\r\n\x83p\x83\x89\x83\x81\x81[\x83^\x81[\x93\xfc\x97\xcd\x83G\x83\x89\x81[\r\n"},
    {20, "\r\ne.g. [ ]-DEFAULT,( )-ABBREVIATION\r\n",
     // "\r\n入力例 [ ]-省略可,( )-短縮形\r\n"
     "\r\n\x93\xfc\x97\xcd\x97\xe1 [ ]-\x8f\xc8\x97\xaa\x89\xc2,( )-\x92Z\x8fk\x8c`\r\n"},
    {21, "\r\nDRAWING READ ERROR\r\n",
     // "\r\n図面が読めません\r\n"
     "\r\n\x90}\x96\xca\x82\xaa\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {22, "\r\nDRAWING CREATION ERROR\r\n",
     // "\r\n図面が作成できません\r\n"
     "\r\n\x90}\x96\xca\x82\xaa\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {101, " CAN NOT BE RESTORE DUE TO DRAWING EXISTS\r\n",
     // " に変換出来ません\r\n"
     " \x82\xc9\x95\xcf\x8a\xb7\x8fo\x97\x88\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {102, " CAN NOT BE RESTORE DUE TO READ-ONLY / PASSWORD WITH DRAWING\r\n",
     // " R/O,P/W付きのため,複写できません\r\n"
     " R/O,P/W\x95t\x82\xab\x82\xcc\x82\xbd\x82\xdf,\x95\xa1\x8e\xca\x82\xc5\x82\xab\x82\xdc"
     "\x82\xb9\x82\xf1\r\n"},
};

// The second half of the new-drive prompt (oprmsg 9).
constexpr OprText kOprPrompt2 = {
    9, "KEY IN 9 TO TERMINATE----------->",
    // "終了するなら 9 を入力して[改行]---------->"
    "\x8fI\x97\xb9\x82\xb7\x82\xe9\x82\xc8\x82\xe7 9 \x82\xf0\x93\xfc\x97\xcd\x82\xb5\x82"
    "\xc4[\x89\xfc\x8ds]---------->"};

// drwmsg's table.
constexpr OprText kDrwTexts[] = {
    {1, "\r\nSOURCE DRAWING NOT FOUND\r\n",
     // "\r\n複写元の図面がありません\r\n"
     "\r\n\x95\xa1\x8e\xca\x8c\xb3\x82\xcc\x90}\x96\xca\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82"
     "\xb9\x82\xf1\r\n"},
    {2, "\r\nDRAWING NOT FOUND\r\n",
     // "\r\n図面がありません\r\n"
     "\r\n\x90}\x96\xca\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {3, "\r\nDRAWING CAN NOT BE CREATED\r\n",
     // "\r\n新規に図面を作成できません\r\n"
     "\r\n\x90V\x8bK\x82\xc9\x90}\x96\xca\x82\xf0\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc"
     "\x82\xb9\x82\xf1\r\n"},
    {4, "\r\nDRAWING CREATION ERROR\r\n",
     // "\r\n図面が作成できません\r\n"
     "\r\n\x90}\x96\xca\x82\xaa\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {5, "\r\nDRAWING READ ERROR\r\n",
     // "\r\n図面が読めません\r\n"
     "\r\n\x90}\x96\xca\x82\xaa\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1\r\n"},
};

// Every text fits the 82-character buffer it is formatted into.
template <size_t N>
constexpr bool fits82(const OprText (&tab)[N]) {
  // Lengths are counted in bytes without the NUL, so 81 is the longest text accepted: 81 and the
  // NUL fill the 82 bytes. Most Japanese characters take two bytes and use up the room twice as
  // fast.
  for (const OprText& t : tab) {
    if (std::char_traits<char>::length(t.en) >= 82 || std::char_traits<char>::length(t.ja) >= 82) {
      return false;
    }
  }
  return true;
}
// A text that is too long stops the build here instead of being cut by snprintf at run time.
// kOprPrompt2 is not covered and need not be, since it goes to the console without passing through
// the buffer.
static_assert(fits82(kOprTexts) && fits82(kDrwTexts));

// Linear search that returns the first entry with the number, or nullptr when there is none. A
// second entry with the same number in one table would never be reached. The pointer leads into a
// constant table and stays valid.
template <size_t N>
const OprText* find(const OprText (&tab)[N], int16_t no) {
  for (const OprText& t : tab) {
    if (t.no == no) return &t;
  }
  return nullptr;
}

// Exactly 1 selects English; any other value of the flag gives Japanese.
const char* pick(const OprText& t) { return ENG.msgflg == 1 ? t.en : t.ja; }

// Formats the text into the 82-byte buffer and hands it to chrprt.
void put(const OprText& t, int16_t handle, int16_t dest) {
  char buf[82];
  // The text is passed as an argument to "%s", not as the format itself, so a percent sign in a
  // message would be printed as it stands.
  std::snprintf(buf, sizeof buf, "%s", pick(t));
  chrprt(buf, handle, dest);
}

// The operator prompt and its input errors: on the console only.
void console(const char* text) {
  // The length leaves out the NUL. The last argument is true just when pick has chosen the
  // Japanese text, so both must go on testing the flag in the same way.
  dmuscr(text, static_cast<int>(std::char_traits<char>::length(text)), ENG.msgflg != 1);
}

}  // namespace

void oprmsg(int16_t handle, int16_t dest, int16_t no) {
  const OprText* t = find(kOprTexts, no);
  // Has to come before the number is used further, since t is dereferenced on both paths below; an
  // unknown number ends here without output.
  if (t == nullptr) return;
  // These three belong to the dialogue with the operator, so they return before put and ignore
  // handle and dest, even when dest asks for the message file only.
  if (no >= 9 && no <= 11) {
    console(pick(*t));
    // The prompt of number 9 is written in two pieces. The first ends with a line feed, the second
    // has none, so the cursor stays behind the arrow for the answer.
    if (no == 9) console(pick(kOprPrompt2));
    return;
  }
  put(*t, handle, dest);
}

// The numbers are not interchangeable with those of oprmsg: 4 is a creation error here but
// "DRAWING NOT FOUND" there. No number is kept for the console, so each text found goes through
// chrprt, and an unknown one writes nothing.
void drwmsg(int16_t handle, int16_t dest, int16_t no) {
  if (const OprText* t = find(kDrwTexts, no)) put(*t, handle, dest);
}
