/*
 * Picks message texts in English or Japanese and sends them to the screen, the message file or
 * both. delmsg and pnfnset format into a buffer and pass it to chrprt, which alone interprets the
 * output mode. msgerr bypasses chrprt and goes straight to dmuscr, so it needs neither mode nor
 * handle. The language comes from the shared ENG.msgflg at each call, so that flag must be set
 * before the first message. msgchk and gtcinf print nothing.
 */
#include "front/report.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"
#include "store/dosfile.h"
#include "store/records.h"

namespace {

// The delete command's messages 1 to 12. The Japanese texts are code page
// 932 bytes; the text each spells is in the comment beside it.
struct DelText {
  const char* en;
  const char* ja;
};

// Message no sits at index no - 1, so the order is fixed. The Japanese literals are split after
// some \x escapes because a hex escape takes in every hex digit that follows: "\x83" "b" must not
// be joined into \x83b.
constexpr DelText kDelTexts[12] = {
    {"\r\nNOT FOUND IN PRIVILEGE FILE\n\n",
     // "\r\nプリビリッジ･ファイルに登録されていません\n\n"
     "\r\n\x83v\x83\x8a\x83r\x83\x8a\x83"
     "b\x83W\xa5\x83t\x83@\x83"
     "C\x83\x8b\x82\xc9\x93o"
     "\x98^\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1\n\n"},
    {"\r\nDRIVE INPUT ERROR\r\n",
     // "\r\nドライブ名入力エラー\r\n"
     "\r\n\x83h\x83\x89\x83"
     "C\x83u\x96\xbc\x93\xfc\x97\xcd\x83G\x83\x89\x81[\r\n"},
    {"\r\nGROUP NOT FOUND\r\n",
     // "\r\nグループがありません\r\n"
     "\r\n\x83O\x83\x8b\x81[\x83v\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {"\r\nUSER NOT FOUND\r\n",
     // "\r\nユーザーがありません\r\n"
     "\r\n\x83\x86\x81[\x83U\x81[\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {" CAN NOT BE DELETE DUE TO READ-ONLY\r\n",
     // " 読取り専用ファイルのため,消去できません\r\n"
     " \x93\xc7\x8e\xe6\x82\xe8\x90\xea\x97p\x83t\x83@\x83"
     "C\x83\x8b\x82\xcc\x82\xbd\x82\xdf,"
     "\x8f\xc1\x8b\x8e\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {" CAN NOT BE DELETED DUE TO SET PASSWORD\r\n",
     // " パスワードがセットされているため,消去できません\r\n"
     " \x83p\x83X\x83\x8f\x81[\x83h\x82\xaa\x83Z\x83"
     "b\x83g\x82\xb3\x82\xea\x82\xc4\x82\xa2"
     "\x82\xe9\x82\xbd\x82\xdf,\x8f\xc1\x8b\x8e\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {" FILE DELETED\r\n",
     // " のファイルを消去しました\r\n"
     " \x82\xcc\x83t\x83@\x83"
     "C\x83\x8b\x82\xf0\x8f\xc1\x8b\x8e\x82\xb5\x82\xdc\x82\xb5\x82\xbd\r\n"},
    {"\r\nPN,FN INPUT ERROR\r\n",
     // "\r\nPN,FN 入力エラー\r\n"
     "\r\nPN,FN \x93\xfc\x97\xcd\x83G\x83\x89\x81[\r\n"},
    {"\r\nMSG FILE OPEN ERROR\r\n",
     // "\r\nメッセージ･ファイルがオープンできません\r\n"
     "\r\n\x83\x81\x83"
     "b\x83Z\x81[\x83W\xa5\x83t\x83@\x83"
     "C\x83\x8b\x82\xaa\x83I\x81[\x83v"
     "\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {"\r\nOPTION INPUT ERROR\r\n",
     // "\r\nオプション入力エラー\r\n"
     "\r\n\x83I\x83v\x83V\x83\x87\x83\x93\x93\xfc\x97\xcd\x83G\x83\x89\x81[\r\n"},
    {"\r\nPARAMETER INPUT ERROR\r\n",
     // "\r\nパラメーター入力エラー\r\n"
     "\r\n\x83p\x83\x89\x83\x81\x81[\x83^\x81[\x93\xfc\x97\xcd\x83G\x83\x89\x81[\r\n"},
    {"\r\ne.g. [ ]-DEFAULT,( )-ABBREVIATION\r\n",
     // "\r\n入力例 [ ]-省略可,( )-短縮形\r\n"
     "\r\n\x93\xfc\x97\xcd\x97\xe1 [ ]-\x8f\xc8\x97\xaa\x89\xc2,( )-\x92Z\x8fk\x8c`\r\n"},
};

// Kept as arrays, not pointers, so that msgerr can take the text length from sizeof.
constexpr const char kPrvEn[] = "\nPRIVILEGE FILE NOT FOUND\n";
// "\nプリビリッジファイル がありません.\n"
constexpr const char kPrvJa[] =
    "\n\x83v\x83\x8a\x83r\x83\x8a\x83"
    "b\x83W\x83t\x83@\x83"
    "C\x83\x8b \x82\xaa\x82\xa0\x82\xe8"
    "\x82\xdc\x82\xb9\x82\xf1.\n";

// Every message fits the 82-character buffer it is formatted into.
constexpr bool fits82() {
  for (const DelText& t : kDelTexts) {
    // A length of 81 is the limit, since the terminating NUL needs the 82nd character.
    if (std::char_traits<char>::length(t.en) >= 82 || std::char_traits<char>::length(t.ja) >= 82) {
      return false;
    }
  }
  return true;
}
static_assert(fits82());

// Entries must be upper case, because msgchk folds only the caller's characters.
constexpr const char* kDevices[] = {"CON",  "AUX",  "PRN",  "NUL", "COM1",
                                    "COM2", "LPT1", "LPT2", "LPT3"};

bool hasHigh(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Where char is signed, a byte such as 0x83 is negative and would fail this test without the
    // cast.
    if (static_cast<unsigned char>(s[i]) > 0x7F) return true;
  }
  return false;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

int chrprt(const char* text, int16_t handle, int16_t mode) {
  const size_t len = std::strlen(text);
  // Any mode other than the three defined ones ends up as screen only.
  if (mode != kOutFile) dmuscr(text, static_cast<int>(len), hasHigh(text, len));
  if (mode == kOutBoth || mode == kOutFile) {
    int16_t st = 0;
    dmufiw(handle, text, static_cast<int16_t>(len), st);  // a failing write is ignored
  }
  return 0;
}

void delmsg(int16_t handle, int16_t mode, int16_t no) {
  if (no < 1 || no > 12) return;
  const DelText& t = kDelTexts[no - 1];
  char buf[82];
  std::snprintf(buf, sizeof buf, "%s", ENG.msgflg == 1 ? t.en : t.ja);
  chrprt(buf, handle, mode);
}

void pnfnset(char* work, int16_t handle, int16_t mode, const char* name) {
  // 16 PN characters, the comma, 4 FN characters and the NUL make 22. The name is copied by
  // length, so it needs no terminator of its own.
  char pnfn[22];
  std::memcpy(pnfn, name, 16);
  pnfn[16] = ',';
  std::memcpy(pnfn + 17, name + 16, 4);
  pnfn[21] = '\0';
  std::snprintf(work, 80, "   %s", pnfn);
  chrprt(work, handle, mode);
}

int16_t msgchk(const char* name) {
  for (const char* dev : kDevices) {
    size_t i = 0;
    while (dev[i] != '\0' && upper(name[i]) == dev[i]) ++i;
    // Both strings must end together: "com1" matches COM1, but "COM10" still has its "0" left and
    // does not. A shorter name stops the loop at its own NUL, so nothing behind it is read.
    if (dev[i] == '\0' && name[i] == '\0') return 1;
  }
  return 0;
}

void msgerr() {
  if (ENG.msgflg == 1) {
    // The - 1 leaves out the terminating NUL, which sizeof counts.
    dmuscr(kPrvEn, sizeof kPrvEn - 1, false);
  } else {
    dmuscr(kPrvJa, sizeof kPrvJa - 1, true);
  }
}

// A code above 255 loses its high bits: 358 becomes 102.
int16_t gtcinf() { return static_cast<int16_t>(host::current().country() & 0xFF); }
