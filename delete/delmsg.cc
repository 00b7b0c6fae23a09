/*
 * Pairs each delete message number with an English text and, beside it, its Japanese bytes, and
 * writes the one asked for. Rows whose wording comes from msgtext take both from there. A Japanese
 * literal is broken in two wherever a hex escape is followed by a letter such as b or C: a hex
 * escape takes in every hex digit after it, so "\x83" "b" joined into one literal would no longer
 * be two bytes.
 */
#include "delete/delmsg.h"

#include "front/msgtab.h"

namespace {

// The Japanese texts are code page 932 bytes; the text each spells is in the
// comment beside it.
constexpr MsgRow kDelRows[] = {
    {DelMsg::kNotPrivileged, "\r\nNOT FOUND IN PRIVILEGE FILE\n\n",
     // "\r\nプリビリッジ･ファイルに登録されていません\n\n"
     "\r\n\x83v\x83\x8a\x83r\x83\x8a\x83"
     "b\x83W\xa5\x83t\x83@\x83"
     "C\x83\x8b\x82\xc9\x93o"
     "\x98^\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1\n\n"},
    {DelMsg::kDriveError, "\r\nDRIVE INPUT ERROR\r\n",
     // "\r\nドライブ名入力エラー\r\n"
     "\r\n\x83h\x83\x89\x83"
     "C\x83u\x96\xbc\x93\xfc\x97\xcd\x83G\x83\x89\x81[\r\n"},
    {DelMsg::kGroupNotFound, "\r\nGROUP NOT FOUND\r\n",
     // "\r\nグループがありません\r\n"
     "\r\n\x83O\x83\x8b\x81[\x83v\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {DelMsg::kUserNotFound, msgtext::kUserNotFound},
    {DelMsg::kReadOnly, " CAN NOT BE DELETE DUE TO READ-ONLY\r\n",
     // " 読取り専用ファイルのため,消去できません\r\n"
     " \x93\xc7\x8e\xe6\x82\xe8\x90\xea\x97p\x83t\x83@\x83"
     "C\x83\x8b\x82\xcc\x82\xbd\x82\xdf,"
     "\x8f\xc1\x8b\x8e\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {DelMsg::kPassword, " CAN NOT BE DELETED DUE TO SET PASSWORD\r\n",
     // " パスワードがセットされているため,消去できません\r\n"
     " \x83p\x83X\x83\x8f\x81[\x83h\x82\xaa\x83Z\x83"
     "b\x83g\x82\xb3\x82\xea\x82\xc4\x82\xa2"
     "\x82\xe9\x82\xbd\x82\xdf,\x8f\xc1\x8b\x8e\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {DelMsg::kDeleted, " FILE DELETED\r\n",
     // " のファイルを消去しました\r\n"
     " \x82\xcc\x83t\x83@\x83"
     "C\x83\x8b\x82\xf0\x8f\xc1\x8b\x8e\x82\xb5\x82\xdc\x82\xb5\x82\xbd\r\n"},
    {DelMsg::kNoMatch, "\r\nPN,FN INPUT ERROR\r\n",
     // "\r\nPN,FN 入力エラー\r\n"
     "\r\nPN,FN \x93\xfc\x97\xcd\x83G\x83\x89\x81[\r\n"},
    {DelMsg::kMsgFileError, msgtext::kMsgFileError},
    {DelMsg::kOptionError, msgtext::kOptionError},
    {DelMsg::kParamError, msgtext::kParamError},
    {DelMsg::kUsageKey, msgtext::kUsageKey},
};

// Being constexpr, the table is ready before any dynamic initialization runs.
constexpr MsgTable kDelTable{kDelRows};

}  // namespace

// The table takes the number first, delmsg takes it last; all three are int16_t, so a swapped call
// still compiles.
void delmsg(int16_t handle, int16_t mode, int16_t no) { kDelTable.write(no, handle, mode); }
