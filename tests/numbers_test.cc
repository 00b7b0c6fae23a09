// The named numbers: each name keeps the number the system has always used
// for it (exit statuses that batch files test, result codes, statuses,
// modes, message numbers), so code that passes names says what it always
// said.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "copy/copy.h"
#include "delete/delcmd.h"
#include "delete/delmsg.h"
#include "delete/delwork.h"
#include "front/oprmsg.h"
#include "front/params.h"
#include "front/privchk.h"
#include "front/report.h"
#include "front/wildcard.h"
#include "restore/restore.h"
#include "store/dosfile.h"
#include "store/index.h"
#include "store/listing.h"
#include "store/records.h"
#include "store/registry.h"

namespace {

// Compares constants from the copy, delete, restore, front and store headers with numbers written
// out by hand. Each test lays out a table of rows, and expectAll walks it; the tests share no
// state and can run in any order. A row carries the printed name, the value the constant has in
// this build and the number it must have, so an enumerator slipped in ahead of others shows up as
// a run of failures. Nothing here finds a constant that has no row: a new one is checked only once
// its row is added.
struct Named {
  const char* name;
  // Constants of different types share this one field because they convert to long without a cast.
  // A constant of a scoped enum would not compile in a row.
  long value;
  // Must be a literal. Filled from the constant itself, the row would compare a value with itself
  // and pass whatever the number.
  long number;
};

// Goes on after a mismatch, since EXPECT_EQ doesn't leave the function. When several names shift
// together, the whole shift is reported in one run.
void expectAll(const std::vector<Named>& table) {
  // Every failure is reported at this line, whichever table it came from, so the printed name is
  // what leads back to the row.
  for (const Named& n : table) EXPECT_EQ(n.value, n.number) << n.name;
}

TEST(Numbers, ExitStatuses) {
  // A status has no meaning without its program. kUsage is 3 for DelExit and RstExit but 5 for
  // CpyExit, and kDevice is 2, 2 and 4 for delete, copy and restore. The three sets can't be
  // folded into one without changing what a batch file sees.
  expectAll({
      {"DelExit::kRan", DelExit::kRan, 0},
      {"DelExit::kOption", DelExit::kOption, 1},
      {"DelExit::kDevice", DelExit::kDevice, 2},
      {"DelExit::kUsage", DelExit::kUsage, 3},
      {"CpyExit::kRan", CpyExit::kRan, 0},
      {"CpyExit::kOption", CpyExit::kOption, 1},
      {"CpyExit::kDevice", CpyExit::kDevice, 2},
      {"CpyExit::kUsage", CpyExit::kUsage, 5},
      {"RstExit::kRan", RstExit::kRan, 0},
      {"RstExit::kOption", RstExit::kOption, 1},
      {"RstExit::kUsage", RstExit::kUsage, 3},
      {"RstExit::kDevice", RstExit::kDevice, 4},
  });
}

TEST(Numbers, OutputModesAndLanguage) {
  // The modes are neither consecutive nor all positive (0, -1, -10), so they need a signed type
  // and can't serve as an index. In the language flag zero stands for Japanese and 1 for English,
  // so a flag left at zero is a choice of language and not "unset".
  expectAll({
      {"kOutScreen", kOutScreen, 0},
      {"kOutBoth", kOutBoth, -1},
      {"kOutFile", kOutFile, -10},
      {"kMsgEnglish", kMsgEnglish, 1},
      {"kMsgJapanese", kMsgJapanese, 0},
      {"kCountryJapan", kCountryJapan, 81},
  });
}

TEST(Numbers, DeleteMessages) {
  // The printed names leave out DelMsg, and some occur in the other message sets under other
  // numbers: kOptionError is 10 here, 12 in CpyMsg and 15 in OprMsg. The test's name tells which
  // set a failure belongs to.
  expectAll({
      {"kNotPrivileged", DelMsg::kNotPrivileged, 1}, {"kDriveError", DelMsg::kDriveError, 2},
      {"kGroupNotFound", DelMsg::kGroupNotFound, 3}, {"kUserNotFound", DelMsg::kUserNotFound, 4},
      {"kReadOnly", DelMsg::kReadOnly, 5},           {"kPassword", DelMsg::kPassword, 6},
      {"kDeleted", DelMsg::kDeleted, 7},             {"kNoMatch", DelMsg::kNoMatch, 8},
      {"kMsgFileError", DelMsg::kMsgFileError, 9},   {"kOptionError", DelMsg::kOptionError, 10},
      {"kParamError", DelMsg::kParamError, 11},      {"kUsageKey", DelMsg::kUsageKey, 12},
  });
}

TEST(Numbers, CopyMessages) {
  // The pairs for source and destination don't keep one order. For drive errors the destination
  // has 3 and the source 4, while for privileges the source has 6 and the destination 7. A swapped
  // pair would still compile and still pick a valid message, but one about the wrong side.
  expectAll({
      {"kSourceHeader", CpyMsg::kSourceHeader, 1},
      {"kDestHeader", CpyMsg::kDestHeader, 2},
      {"kDestDriveError", CpyMsg::kDestDriveError, 3},
      {"kSourceDriveError", CpyMsg::kSourceDriveError, 4},
      {"kSourceGroupNotFound", CpyMsg::kSourceGroupNotFound, 5},
      {"kSourceNotPrivileged", CpyMsg::kSourceNotPrivileged, 6},
      {"kDestNotPrivileged", CpyMsg::kDestNotPrivileged, 7},
      {"kSourceUserNotFound", CpyMsg::kSourceUserNotFound, 8},
      {"kCopied", CpyMsg::kCopied, 9},
      {"kNoMatch", CpyMsg::kNoMatch, 10},
      {"kMsgFileError", CpyMsg::kMsgFileError, 11},
      {"kOptionError", CpyMsg::kOptionError, 12},
      {"kSameLocation", CpyMsg::kSameLocation, 13},
      {"kNotCopied", CpyMsg::kNotCopied, 14},
      {"kParamError", CpyMsg::kParamError, 15},
      {"kUsageKey", CpyMsg::kUsageKey, 16},
      {"kSameName", CpyMsg::kSameName, 17},
      {"kProtected", CpyMsg::kProtected, 18},
  });
}

TEST(Numbers, OperatorAndDrawingMessages) {
  // OprMsg runs from 1 to 22 and then jumps to 101 and 102, the same numbers as
  // RstrepResult::kExists and kProtected. DrwMsg counts from 1 again, so the two sets must not be
  // mixed: kSourceNotFound is 13 in OprMsg but 1 in DrwMsg, and 1 in OprMsg is kNotPrivileged.
  expectAll({
      {"kNotPrivileged", OprMsg::kNotPrivileged, 1},
      {"kDriveError", OprMsg::kDriveError, 2},
      {"kUserNotFound", OprMsg::kUserNotFound, 3},
      {"kDrawingNotFound", OprMsg::kDrawingNotFound, 4},
      {"kReadError", OprMsg::kReadError, 5},
      {"kDosFileNotFound", OprMsg::kDosFileNotFound, 6},
      {"kCannotConvert", OprMsg::kCannotConvert, 7},
      {"kNoSpace", OprMsg::kNoSpace, 8},
      {"kNewDrivePrompt", OprMsg::kNewDrivePrompt, 9},
      {"kPromptInputError", OprMsg::kPromptInputError, 10},
      {"kPromptInvalidDrive", OprMsg::kPromptInvalidDrive, 11},
      {"kCreateError", OprMsg::kCreateError, 12},
      {"kSourceNotFound", OprMsg::kSourceNotFound, 13},
      {"kMsgFileError", OprMsg::kMsgFileError, 14},
      {"kOptionError", OprMsg::kOptionError, 15},
      {"kConvertStopped", OprMsg::kConvertStopped, 16},
      {"kConverted", OprMsg::kConverted, 17},
      {"kNotConverted", OprMsg::kNotConverted, 18},
      {"kParamError", OprMsg::kParamError, 19},
      {"kUsageKey", OprMsg::kUsageKey, 20},
      {"kReplaceReadError", OprMsg::kReplaceReadError, 21},
      {"kReplaceCreateError", OprMsg::kReplaceCreateError, 22},
      {"kExists", OprMsg::kExists, 101},
      {"kProtected", OprMsg::kProtected, 102},
      {"DrwMsg::kSourceNotFound", DrwMsg::kSourceNotFound, 1},
      {"DrwMsg::kNotFound", DrwMsg::kNotFound, 2},
      {"DrwMsg::kCannotCreate", DrwMsg::kCannotCreate, 3},
      {"DrwMsg::kCreateError", DrwMsg::kCreateError, 4},
      {"DrwMsg::kReadError", DrwMsg::kReadError, 5},
  });
}

// The same name can have a different number in each set. kCloseFailed is 6 in DelResult, 7 in
// DelgrpResult, 3 in ChkspcResult and 6 again in FilcpyStatus, so a result passed from one
// function to another has to be translated by name.
TEST(Numbers, CommandResults) {
  // Negative values aren't one class of result: -1 is kNoPrivFile in DelResult but kStopped in
  // ChkspcResult, RstdosResult and RstspcResult. A gap in the rows, such as 3 in FilcpyStatus,
  // means only that no row checks that number, not that it is free.
  expectAll({
      {"DelResult::kNoPrivFile", DelResult::kNoPrivFile, -1},
      {"DelResult::kDone", DelResult::kDone, 0},
      {"DelResult::kRefused", DelResult::kRefused, 1},
      {"DelResult::kBadName", DelResult::kBadName, 2},
      {"DelResult::kNoDrive", DelResult::kNoDrive, 3},
      {"DelResult::kNoIndex", DelResult::kNoIndex, 4},
      {"DelResult::kListFailed", DelResult::kListFailed, 5},
      {"DelResult::kCloseFailed", DelResult::kCloseFailed, 6},
      {"DelResult::kRemoveFailed", DelResult::kRemoveFailed, 7},
      {"DelResult::kUnlinkFailed", DelResult::kUnlinkFailed, 8},
      {"DelResult::kFreeFailed", DelResult::kFreeFailed, 9},
      {"DelResult::kSlotFailed", DelResult::kSlotFailed, 10},
      {"DelResult::kRecordUnknown", DelResult::kRecordUnknown, 11},
      {"DelResult::kNoMatch", DelResult::kNoMatch, 12},
      {"DelgrpResult::kNoControlFile", DelgrpResult::kNoControlFile, 4},
      {"DelgrpResult::kHeaderUnreadable", DelgrpResult::kHeaderUnreadable, 5},
      {"DelgrpResult::kSeekFailed", DelgrpResult::kSeekFailed, 6},
      {"DelgrpResult::kCloseFailed", DelgrpResult::kCloseFailed, 7},
      {"kCpyOk", kCpyOk, 0},
      {"kCpySame", kCpySame, 1},
      {"kCpyStop", kCpyStop, 2},
      {"kCpyNoPrv", kCpyNoPrv, 3},
      {"kCpyNotReg", kCpyNotReg, 4},
      {"kCpyFail", kCpyFail, 5},
      {"ChkspcResult::kNewDrive", ChkspcResult::kNewDrive, -2},
      {"ChkspcResult::kStopped", ChkspcResult::kStopped, -1},
      {"ChkspcResult::kEnough", ChkspcResult::kEnough, 0},
      {"ChkspcResult::kNoSource", ChkspcResult::kNoSource, 1},
      {"ChkspcResult::kSeekFailed", ChkspcResult::kSeekFailed, 2},
      {"ChkspcResult::kCloseFailed", ChkspcResult::kCloseFailed, 3},
      {"ChkspcResult::kReadFailed", ChkspcResult::kReadFailed, 4},
      {"FilcpyStatus::kNoSource", FilcpyStatus::kNoSource, 1},
      {"FilcpyStatus::kNoDest", FilcpyStatus::kNoDest, 2},
      {"FilcpyStatus::kReadFailed", FilcpyStatus::kReadFailed, 4},
      {"FilcpyStatus::kWriteFailed", FilcpyStatus::kWriteFailed, 5},
      {"FilcpyStatus::kCloseFailed", FilcpyStatus::kCloseFailed, 6},
      {"FixResult::kOpenFailed", FixResult::kOpenFailed, 1},
      {"FixResult::kRenameFailed", FixResult::kRenameFailed, 6},
      {"FixResult::kReadOnly", FixResult::kReadOnly, 7},
      {"CpyresResult::kSameName", CpyresResult::kSameName, 1},
      {"CpyresResult::kProtected", CpyresResult::kProtected, 2},
      {"RstdosResult::kStopped", RstdosResult::kStopped, -1},
      {"RstdosResult::kDone", RstdosResult::kDone, 0},
      {"RstdosResult::kNoIndex", RstdosResult::kNoIndex, 4},
      {"RstdosResult::kReplaceFailed", RstdosResult::kReplaceFailed, 9},
      {"RstdosResult::kHeaderWriteFailed", RstdosResult::kHeaderWriteFailed, 12},
      {"RstdosResult::kRenameFailed", RstdosResult::kRenameFailed, 14},
      {"RstdosResult::kHeaderReadFailed", RstdosResult::kHeaderReadFailed, 15},
      {"RstdosResult::kSpaceFailed", RstdosResult::kSpaceFailed, 16},
      {"RstrepResult::kNoTemp", RstrepResult::kNoTemp, 2},
      {"RstrepResult::kRenameFailed", RstrepResult::kRenameFailed, 7},
      {"RstrepResult::kExists", RstrepResult::kExists, 101},
      {"RstrepResult::kProtected", RstrepResult::kProtected, 102},
      {"RstextResult::kNoRecord", RstextResult::kNoRecord, 4},
      {"RstextResult::kNoTemp", RstextResult::kNoTemp, 6},
      {"RstspcResult::kNewDrive", RstspcResult::kNewDrive, -2},
      {"RstspcResult::kStopped", RstspcResult::kStopped, -1},
      {"RstspcResult::kEnd", RstspcResult::kEnd, 4},
  });
}

TEST(Numbers, StoreStatuses) {
  // Numbers repeat from family to family: 2 is kPnpEnd, kDosNoFile, kSeekEnd and kUnscramble, and
  // 99 is both kRedFailed and kPsrNotFound. The values 2, 3 and 5 of kDosNoFile, kDosNoPath and
  // kDosDenied are the error codes of DOS itself, and the seek origins 0 to 2 are those of its
  // seek call.
  expectAll({
      {"kPnpMore", kPnpMore, 0},
      {"kPnpLast", kPnpLast, 1},
      {"kPnpEnd", kPnpEnd, 2},
      {"kLstSeekFailed", kLstSeekFailed, 5},
      {"kLstReadFailed", kLstReadFailed, 6},
      {"kPnpNoEntries", kPnpNoEntries, 10},
      {"kLstNotOpen", kLstNotOpen, 88},
      {"kRedFailed", kRedFailed, 99},
      {"kPsrNotFound", kPsrNotFound, 99},
      {"kIxFailed", kIxFailed, -1},
      {"kIxBadLinks", kIxBadLinks, -2},
      {"kIxEmpty", kIxEmpty, -3},
      {"kGcFailed", kGcFailed, -1},
      {"kFguDosFailed", kFguDosFailed, 10},
      {"kFguDriveFailed", kFguDriveFailed, 11},
      {"kFguAttrFailed", kFguAttrFailed, 12},
      {"kDosNoFile", kDosNoFile, 2},
      {"kDosNoPath", kDosNoPath, 3},
      {"kDosDenied", kDosDenied, 5},
      {"kDosEof", kDosEof, 100},
      {"kDriveLevel", kDriveLevel, -1000},
      {"kNoSuchDrive", kNoSuchDrive, -1},
      {"kSeekStart", kSeekStart, 0},
      {"kSeekCurrent", kSeekCurrent, 1},
      {"kSeekEnd", kSeekEnd, 2},
      {"kAttrGet", kAttrGet, 0},
      {"kAttrSet", kAttrSet, 1},
      {"kScramble", kScramble, 1},
      {"kUnscramble", kUnscramble, 2},
  });
}

TEST(Numbers, FrontEndResultsAndLevels) {
  // Zero isn't the good result throughout. kPrvOk and kPrmOk are 0, but kWilMatch is 1 and
  // kWilNoMatch is -1, both true in a bare condition, so a wildcard result has to be compared with
  // its name. The prefixes kPrm and kParm differ by one letter and by number: kPrmNoFile is 3,
  // kParmNoFile 1.
  expectAll({
      {"kPrvLevelUser", kPrvLevelUser, 0},
      {"kPrvLevelKnown", kPrvLevelKnown, 1},
      {"kPrvLevelGroup", kPrvLevelGroup, 2},
      {"kPrvOk", kPrvOk, 0},
      {"kPrvNoFile", kPrvNoFile, 1},
      {"kPrvDenied", kPrvDenied, 5},
      {"kWilMatch", kWilMatch, 1},
      {"kWilNoMatch", kWilNoMatch, -1},
      {"kMsgDevice", kMsgDevice, 1},
      {"kMsgFile", kMsgFile, 0},
      {"kPrmOk", kPrmOk, 0},
      {"kPrmNoFile", kPrmNoFile, 3},
      {"kPrmDevice", kPrmDevice, -1},
      {"kParmRead", kParmRead, 0},
      {"kParmNoFile", kParmNoFile, 1},
  });
}

}  // namespace
