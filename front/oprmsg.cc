/*
 * Holds two message tables and the two functions that write from them. Ordinary numbers go through
 * MsgTable::write to chrprt with the caller's handle and mode, while the new-drive prompt and its
 * input errors go straight to the screen and ignore both. The language is picked from ENG.msgflg
 * at each call, so a change of the flag takes effect with the next message.
 */
#include "front/oprmsg.h"

#include "front/msgtab.h"
#include "store/dosfile.h"
#include "store/records.h"

namespace {

// The Japanese texts are code page 932 bytes; the text each spells is in the
// comment beside it.

// The texts that oprmsg's and drwmsg's tables share.
constexpr MsgText kDrawingNotFoundText = {
    "\r\nDRAWING NOT FOUND\r\n",
    // "\r\n図面がありません\r\n"
    "\r\n\x90}\x96\xca\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\r\n"};
// Stands under two numbers of oprmsg's table, kReadError and kReplaceReadError, and once in
// drwmsg's, so an edit here changes three messages.
constexpr MsgText kReadErrorText = {
    "\r\nDRAWING READ ERROR\r\n",
    // "\r\n図面が読めません\r\n"
    "\r\n\x90}\x96\xca\x82\xaa\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1\r\n"};
constexpr MsgText kCreateErrorText = {
    "\r\nDRAWING CREATION ERROR\r\n",
    // "\r\n図面が作成できません\r\n"
    "\r\n\x90}\x96\xca\x82\xaa\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\r\n"};
// Adjacent literals are joined, so a line break may fall inside a two-byte character, as here
// between \x82 and \xb9. In other texts the cut is required: in "\x83" "b" the b is a hex digit
// and would be read as part of the escape.
constexpr MsgText kSourceNotFoundText = {
    "\r\nSOURCE DRAWING NOT FOUND\r\n",
    // "\r\n複写元の図面がありません\r\n"
    "\r\n\x95\xa1\x8e\xca\x8c\xb3\x82\xcc\x90}\x96\xca\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82"
    "\xb9\x82\xf1\r\n"};

// oprmsg's table.
constexpr MsgRow kOprRows[] = {
    {OprMsg::kNotPrivileged, "\r\n\r\nNOT FOUND IN PRIVILEGE FILE DUE TO",
     // "\r\n\r\nプリビリッジ･ファイルに登録されていないため"
     "\r\n\r\n\x83v\x83\x8a\x83r\x83\x8a\x83" "b\x83W\xa5\x83t\x83@\x83" "C\x83\x8b\x82\xc9"
     "\x93o\x98^\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xc8\x82\xa2\x82\xbd\x82\xdf"},
    {OprMsg::kDriveError, "\r\n\r\nDRIVE INPUT ERROR DUE TO\r\n",
     // "\r\n\r\nドライブ名入力エラーのため,"
     "\r\n\r\n\x83h\x83\x89\x83" "C\x83u\x96\xbc\x93\xfc\x97\xcd\x83G\x83\x89\x81[\x82\xcc"
     "\x82\xbd\x82\xdf,"},
    {OprMsg::kUserNotFound, msgtext::kUserNotFound},
    {OprMsg::kDrawingNotFound, kDrawingNotFoundText},
    {OprMsg::kReadError, kReadErrorText},
    {OprMsg::kDosFileNotFound, "\r\nDOS FILE NOT FOUND\r\n",
     // "\r\nDOS ファイルがありません\r\n"
     "\r\nDOS \x83t\x83@\x83" "C\x83\x8b\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {OprMsg::kCannotConvert, "CAN NOT BE CONVERT\r\n",
     // "に変換出来ません\r\n"
     "\x82\xc9\x95\xcf\x8a\xb7\x8fo\x97\x88\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {OprMsg::kNoSpace, "\r\nNO ENOUGH SPACE IN DESTINATION DISK\r\n",
     // "\r\n複写先のディスク空間が足りません\r\n"
     "\r\n\x95\xa1\x8e\xca\x90\xe6\x82\xcc\x83" "f\x83" "B\x83X\x83N\x8b\xf3\x8a\xd4\x82\xaa"
     "\x91\xab\x82\xe8\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {OprMsg::kNewDrivePrompt, "TO CONTINUE TO COPY,KEY IN DRIVE\n",
     // "継続して複写を行うなら複写先のドライブ名を入力\n"
     "\x8cp\x91\xb1\x82\xb5\x82\xc4\x95\xa1\x8e\xca\x82\xf0\x8ds\x82\xa4\x82\xc8\x82\xe7\x95"
     "\xa1\x8e\xca\x90\xe6\x82\xcc\x83h\x83\x89\x83" "C\x83u\x96\xbc\x82\xf0\x93\xfc\x97\xcd"
     "\n"},
    {OprMsg::kPromptInputError, "\n INPUT ERROR. RE-KEY IN AND [ENTER]\n",
     // "\n 入力エラー. 再度入力して[改行]\n"
     "\n \x93\xfc\x97\xcd\x83G\x83\x89\x81[. \x8d\xc4\x93x\x93\xfc\x97\xcd\x82\xb5\x82\xc4["
     "\x89\xfc\x8ds]\n"},
    {OprMsg::kPromptInvalidDrive, "\n INVALID DRIVE SPECIFIED,RE-KEY IN AND [ENTER]\n",
     // "\n ドライブの指定が無効です,再度入力して[改行]\n"
     "\n \x83h\x83\x89\x83" "C\x83u\x82\xcc\x8ew\x92\xe8\x82\xaa\x96\xb3\x8c\xf8\x82\xc5\x82"
     "\xb7,\x8d\xc4\x93x\x93\xfc\x97\xcd\x82\xb5\x82\xc4[\x89\xfc\x8ds]\n"},
    {OprMsg::kCreateError, kCreateErrorText},
    {OprMsg::kSourceNotFound, kSourceNotFoundText},
    {OprMsg::kMsgFileError, msgtext::kMsgFileError},
    {OprMsg::kOptionError, msgtext::kOptionError},
    {OprMsg::kConvertStopped, "\r\nFILE CONVERT ERROR\r\n",
     // "\r\nファイルに変換出来ません,強制終了しました\r\n"
     "\r\n\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x95\xcf\x8a\xb7\x8fo\x97\x88\x82\xdc\x82\xb9"
     "\x82\xf1,\x8b\xad\x90\xa7\x8fI\x97\xb9\x82\xb5\x82\xdc\x82\xb5\x82\xbd\r\n"},
    {OprMsg::kConverted, "\r\n\r\n FILE CONVERT\r\n",
     // "\r\n\r\nのファイルに変換しました\r\n"
     "\r\n\r\n\x82\xcc\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x95\xcf\x8a\xb7\x82\xb5\x82\xdc\x82"
     "\xb5\x82\xbd\r\n"},
    {OprMsg::kNotConverted, "\r\n\r\n CAN NOT BE FILE CONVERT\r\n",
     // "\r\n\r\nファイルに変換出来ません\r\n"
     "\r\n\r\n\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x95\xcf\x8a\xb7\x8fo\x97\x88\x82\xdc\x82"
     "\xb9\x82\xf1\r\n"},
    {OprMsg::kParamError, msgtext::kParamError},
    {OprMsg::kUsageKey, msgtext::kUsageKey},
    {OprMsg::kReplaceReadError, kReadErrorText},
    {OprMsg::kReplaceCreateError, kCreateErrorText},
    {OprMsg::kExists, " CAN NOT BE RESTORE DUE TO DRAWING EXISTS\r\n",
     // " に変換出来ません\r\n"
     " \x82\xc9\x95\xcf\x8a\xb7\x8fo\x97\x88\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {OprMsg::kProtected, " CAN NOT BE RESTORE DUE TO READ-ONLY / PASSWORD WITH DRAWING\r\n",
     // " R/O,P/W付きのため,複写できません\r\n"
     " R/O,P/W\x95t\x82\xab\x82\xcc\x82\xbd\x82\xdf,\x95\xa1\x8e\xca\x82\xc5\x82\xab\x82\xdc"
     "\x82\xb9\x82\xf1\r\n"},
};

// The second half of the new-drive prompt.
constexpr MsgText kPromptEnd = {
    "KEY IN 9 TO TERMINATE----------->",
    // "終了するなら 9 を入力して[改行]---------->"
    "\x8fI\x97\xb9\x82\xb7\x82\xe9\x82\xc8\x82\xe7 9 \x82\xf0\x93\xfc\x97\xcd\x82\xb5\x82"
    "\xc4[\x89\xfc\x8ds]---------->"};

// drwmsg's table.
constexpr MsgRow kDrwRows[] = {
    {DrwMsg::kSourceNotFound, kSourceNotFoundText},
    {DrwMsg::kNotFound, kDrawingNotFoundText},
    {DrwMsg::kCannotCreate, "\r\nDRAWING CAN NOT BE CREATED\r\n",
     // "\r\n新規に図面を作成できません\r\n"
     "\r\n\x90V\x8bK\x82\xc9\x90}\x96\xca\x82\xf0\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc"
     "\x82\xb9\x82\xf1\r\n"},
    {DrwMsg::kCreateError, kCreateErrorText},
    {DrwMsg::kReadError, kReadErrorText},
};

// The table keeps a pointer to the rows, not a copy, so the array must have static storage. The
// compile-time check also covers the prompt rows, though these never pass through the 82-byte
// buffer.
constexpr MsgTable kOprTable{kOprRows};
constexpr MsgTable kDrwTable{kDrwRows};

// The operator prompt and its input errors: on the console only.
void console(const char* text) {
  // The length is in bytes, not characters: a Japanese character here mostly counts as two. The
  // last argument uses the same test as msgpick, so it is true exactly when the Japanese text was
  // picked.
  screenWrite(text, static_cast<int>(std::char_traits<char>::length(text)), ENG.msgflg != kMsgEnglish);
}

// Numbers of the dialogue in askNewDrive. kNoSpace, written just before it, is not among them and
// so still goes through chrprt.
bool isPrompt(int16_t no) {
  return no == OprMsg::kNewDrivePrompt || no == OprMsg::kPromptInputError ||
         no == OprMsg::kPromptInvalidDrive;
}

}  // namespace

void oprmsg(int16_t handle, int16_t dest, int16_t no) {
  if (!isPrompt(no)) {
    // The result is dropped, so a number without a row is silently ignored.
    kOprTable.write(no, handle, dest);
    return;
  }
  // find cannot return nullptr here, because each number that isPrompt accepts has a row in
  // kOprRows. A number added there needs its row too, or this dereferences a null pointer.
  console(msgpick(kOprTable.find(no)->text));
  // The prompt is in two parts because a row holds at most 81 bytes: the Japanese first half alone
  // takes 47 (23 two-byte characters and the newline), which leaves too little for the second.
  // This half ends without a newline, so the cursor stays behind the arrow for the answer.
  if (no == OprMsg::kNewDrivePrompt) console(msgpick(kPromptEnd));
}

// Has no prompts, so every number found goes through chrprt. Its numbers are looked up in
// kDrwTable alone: DrwMsg and OprMsg values are not interchangeable.
void drwmsg(int16_t handle, int16_t dest, int16_t no) { kDrwTable.write(no, handle, dest); }
