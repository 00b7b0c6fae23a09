// The copy command's entry: language, parameter record, keyword parser,
// message file and echo, dispatch on BY=, closing report.
#include <cstdio>
#include <cstring>
#include <string>

#include "copy/copy.h"
#include "front/addprev.h"
#include "front/grouplock.h"
#include "front/msgtab.h"
#include "front/params.h"
#include "front/report.h"
#include "front/version.h"
#include "store/dosfile.h"
#include "store/records.h"
#include "store/trail.h"

CpyRec CPY{};

namespace {

// The Japanese texts are code page 932 bytes; the text each spells is in the
// comment beside it.

// cpymsg's table.
constexpr MsgRow kCpyRows[] = {
    {CpyMsg::kSourceHeader, "\r\nSOURCE      /DRIVE/GROUP/USER/ ",
     // "\r\n複写元/DRIVE/GROUP/USER/ "
     "\r\n\x95\xa1\x8e\xca\x8c\xb3/DRIVE/GROUP/USER/ "},
    {CpyMsg::kDestHeader, "DESTINATION /DRIVE/GROUP/USER/ ",
     // "複写先/DRIVE/GROUP/USER/ "
     "\x95\xa1\x8e\xca\x90\xe6/DRIVE/GROUP/USER/ "},
    {CpyMsg::kDestDriveError, "\r\nDESTINATION DRIVE INPUT ERROR\n",
     // "\r\n複写先ドライブ 入力エラー\r\n"
     "\r\n\x95\xa1\x8e\xca\x90\xe6\x83h\x83\x89\x83" "C\x83u \x93\xfc\x97\xcd\x83G\x83\x89"
     "\x81[\r\n"},
    {CpyMsg::kSourceDriveError, "\r\nSOURCE DRIVE INPUT ERROR\n",
     // "\r\n複写元ドライブ 入力エラー\r\n"
     "\r\n\x95\xa1\x8e\xca\x8c\xb3\x83h\x83\x89\x83" "C\x83u \x93\xfc\x97\xcd\x83G\x83\x89"
     "\x81[\r\n"},
    {CpyMsg::kSourceGroupNotFound, "\r\nSOURCE GROUP NOT FOUND\r\n",
     // "\r\n複写元のグループがありません\r\n"
     "\r\n\x95\xa1\x8e\xca\x8c\xb3\x82\xcc\x83O\x83\x8b\x81[\x83v\x82\xaa\x82\xa0\x82\xe8"
     "\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {CpyMsg::kSourceNotPrivileged, "\r\nSOURCE NOT FOUND IN PRIVILEGE FILE\r\n",
     // "\r\n複写元のプリビリッジ･ファイルに登録されていません\r\n"
     "\r\n\x95\xa1\x8e\xca\x8c\xb3\x82\xcc\x83v\x83\x8a\x83r\x83\x8a\x83" "b\x83W\xa5\x83t"
     "\x83@\x83" "C\x83\x8b\x82\xc9\x93o\x98^\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82"
     "\xb9\x82\xf1\r\n"},
    {CpyMsg::kDestNotPrivileged, "\r\nDESTINATION NOT FOUND IN PRIVILEGE FILE\r\n",
     // "\r\n複写先のプリビリッジ･ファイルに登録されていません\r\n"
     "\r\n\x95\xa1\x8e\xca\x90\xe6\x82\xcc\x83v\x83\x8a\x83r\x83\x8a\x83" "b\x83W\xa5\x83t"
     "\x83@\x83" "C\x83\x8b\x82\xc9\x93o\x98^\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82"
     "\xb9\x82\xf1\r\n"},
    {CpyMsg::kSourceUserNotFound, "\r\nSOURCE USER NOT FOUND\r\n",
     // "\r\n複写元のユーザーがありません\r\n"
     "\r\n\x95\xa1\x8e\xca\x8c\xb3\x82\xcc\x83\x86\x81[\x83U\x81[\x82\xaa\x82\xa0\x82\xe8"
     "\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {CpyMsg::kCopied, " COPY COMPLETED\r\n",
     // " 複写しました\r\n"
     " \x95\xa1\x8e\xca\x82\xb5\x82\xdc\x82\xb5\x82\xbd\r\n"},
    {CpyMsg::kNoMatch, "\r\nPN,FN INPUT ERROR\r\n",
     // "\r\nPN,FN 入力エラーです\r\n"
     "\r\nPN,FN \x93\xfc\x97\xcd\x83G\x83\x89\x81[\x82\xc5\x82\xb7\r\n"},
    {CpyMsg::kMsgFileError, msgtext::kMsgFileError},
    {CpyMsg::kOptionError, msgtext::kOptionError},
    {CpyMsg::kSameLocation, "\r\nCAN NOT BE COPIED DUE TO SAME DRIVE,GROUP,USER\r\n",
     // "\r\n 同じドライブ,グループ,ユーザーのため,複写ができません\r\n"
     "\r\n \x93\xaf\x82\xb6\x83h\x83\x89\x83" "C\x83u,\x83O\x83\x8b\x81[\x83v,\x83\x86\x81["
     "\x83U\x81[\x82\xcc\x82\xbd\x82\xdf,\x95\xa1\x8e\xca\x82\xaa\x82\xc5\x82\xab\x82\xdc"
     "\x82\xb9\x82\xf1\r\n"},
    {CpyMsg::kNotCopied, "\r\nCAN NOT BE COPIED\r\n",
     // "\r\n複写ができません\r\n"
     "\r\n\x95\xa1\x8e\xca\x82\xaa\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\r\n"},
    {CpyMsg::kParamError, msgtext::kParamError},
    {CpyMsg::kUsageKey, msgtext::kUsageKey},
    {CpyMsg::kSameName, " CAN NOT BE COPIED DUE TO SAME PN,FN\n",
     // " 同じPN,FNのため,複写できません\r\n"
     " \x93\xaf\x82\xb6PN,FN\x82\xcc\x82\xbd\x82\xdf,\x95\xa1\x8e\xca\x82\xc5\x82\xab\x82"
     "\xdc\x82\xb9\x82\xf1\r\n"},
    {CpyMsg::kProtected, " CAN NOT BE COPIED DUE TO READ-ONLY OR WITH PASSWORD DRAWING\r\n",
     // " R/O,P/W付きのため,複写できません\r\n"
     " R/O,P/W\x95t\x82\xab\x82\xcc\x82\xbd\x82\xdf,\x95\xa1\x8e\xca\x82\xc5\x82\xab\x82\xdc"
     "\x82\xb9\x82\xf1\r\n"},
};

// The closing count line.
constexpr MsgText kCntLine = {
    "\r\nNumber of drawing files copied: %d\r\n",
    // "\r\n複写した図面ファイルの数: %d\r\n"
    "\r\n\x95\xa1\x8e\xca\x82\xb5\x82\xbd\x90}\x96\xca\x83t\x83@\x83" "C\x83\x8b\x82\xcc"
    "\x90\x94: %d\r\n"};

// A device name given as message file.
constexpr MsgText kDevLine = {"\r\n%s CAN NOT BE USED AS MSG FILE\r\n", msgtext::kDeviceLineJa};

constexpr MsgTable kCpyTable{kCpyRows};

// The usage lines (English only), after messages 15 and 16.
constexpr const char* kUsage[] = {
    "FROM(f)=drive:group,user\r\n",    "TO(t)=drive:group,user\r\n",
    "DWG(dw)=pn,fn or wildcard\r\n",   "[BY(b)=g/u/d]\r\n",
    "[OPT(op)=1/2/3]\r\n",             "[ID(i)=userid,password]\r\n",
    "[MSG(m)=msg file name/d/f]\r\n",  "[DM=change charcter to space]\r\n",
    "[PARM(p)=parameter file name]\r\n",
};

// Set by the parser when FROM= or TO= named a drive alone.
int16_t fromDriveOnly = 0;
int16_t toDriveOnly = 0;

// A field of CPY for the keyword table.
PrmFld fld(char* p, size_t n) { return {p, static_cast<int16_t>(n)}; }

// Usage text through mode; the caller returns CpyExit::kUsage.
void printUsage(int16_t handle, int16_t mode) {
  cpymsg(handle, mode, CpyMsg::kParamError);
  cpymsg(handle, mode, CpyMsg::kUsageKey);
  writeUsageLines(handle, mode, kUsage, static_cast<int>(sizeof kUsage / sizeof kUsage[0]));
}

// One piece of the echo: into the message file only.
void echo(int16_t handle, const char* text) { chrprt(text, handle, kOutFile); }

}  // namespace

void cpymsg(int16_t handle, int16_t dest, int16_t no) { kCpyTable.write(no, handle, dest); }

int cpysub(int16_t& count, int16_t& nslot, char slots[][81]) {
  // The keyword table, in the order in which an argument is tested.
  const PrmKey keys[] = {
      {"PARM=", "P=", PrmRule::kParm, {fld(CPY.parnm, sizeof CPY.parnm)}, nullptr, false},
      {"FROM=", "F=", PrmRule::kLoc,
       {fld(CPY.fdrivn, sizeof CPY.fdrivn), fld(CPY.fgrpnm, sizeof CPY.fgrpnm),
        fld(CPY.fusrnm, sizeof CPY.fusrnm)},
       &fromDriveOnly, false},
      {"TO=", "T=", PrmRule::kLoc,
       {fld(CPY.tdrivn, sizeof CPY.tdrivn), fld(CPY.tgrpnm, sizeof CPY.tgrpnm),
        fld(CPY.tusrnm, sizeof CPY.tusrnm)},
       &toDriveOnly, false},
      {"ID=", "I=", PrmRule::kId,
       {fld(CPY.usrid, sizeof CPY.usrid), fld(CPY.paswad, sizeof CPY.paswad)}, nullptr, false},
      // These store their value as given, an empty one too: an empty copy
      // mode or rule is then refused like any other.
      {"BY=", "B=", PrmRule::kWhole, {fld(CPY.option, sizeof CPY.option)}, nullptr, false},
      {"OPT=", "OP=", PrmRule::kWhole, {fld(CPY.option2, sizeof CPY.option2)}, nullptr, false},
      {"DWG=", "DW=", PrmRule::kWhole, {fld(CPY.pnfnm, sizeof CPY.pnfnm)}, nullptr, false},
      {"DM=", nullptr, PrmRule::kWhole, {fld(CPY.option3, sizeof CPY.option3)}, nullptr, false},
      {"MSG=", "M=", PrmRule::kMsg,
       {fld(CPY.flnm, sizeof CPY.flnm), fld(CPY.msopt, sizeof CPY.msopt)}, &CPY.flag, true},
  };
  fromDriveOnly = 0;
  toDriveOnly = 0;
  const int r =
      scanKeywords(keys, static_cast<int>(sizeof keys / sizeof keys[0]), count, nslot, slots);
  if (r != kPrmOk) return r;
  // A drive alone takes its group and user from the other side.
  if (fromDriveOnly != 0 && toDriveOnly != 0) return kPrmBad;
  if (fromDriveOnly != 0) {
    std::memcpy(CPY.fgrpnm, CPY.tgrpnm, sizeof CPY.fgrpnm);
    std::memcpy(CPY.fusrnm, CPY.tusrnm, sizeof CPY.fusrnm);
  } else if (toDriveOnly != 0) {
    std::memcpy(CPY.tgrpnm, CPY.fgrpnm, sizeof CPY.tgrpnm);
    std::memcpy(CPY.tusrnm, CPY.fusrnm, sizeof CPY.tusrnm);
  }
  return kPrmOk;
}

int prmcpy(int16_t handle) {
  char line[200];
  echo(handle, "COMMAND-->DGXFER\r\n\r\n");
  if (CPY.parnm[0] != '\0') {
    std::snprintf(line, sizeof line, "PARM = %s\r\n", CPY.parnm);
    echo(handle, line);
  }
  // A location: the drive, then ":" group and "," user when given.
  auto loc = [&](const char* key, const char* drv, const char* grp, const char* usr) {
    int n = std::snprintf(line, sizeof line, "     %s = %s", key, drv);
    if (grp[0] != '\0') {
      n += std::snprintf(line + n, sizeof line - n, ":%s", grp);
      if (usr[0] != '\0') std::snprintf(line + n, sizeof line - n, ",%s", usr);
    }
    echo(handle, line);
    echo(handle, "\r\n");
  };
  loc("FROM", CPY.fdrivn, CPY.fgrpnm, CPY.fusrnm);
  loc("TO  ", CPY.tdrivn, CPY.tgrpnm, CPY.tusrnm);
  std::snprintf(line, sizeof line, "     BY   = %s\r\n", CPY.option);
  echo(handle, line);
  std::snprintf(line, sizeof line, "     OPT  = %s\r\n", CPY.option2);
  echo(handle, line);
  std::snprintf(line, sizeof line, "     DM   = %s\r\n", CPY.option3);
  echo(handle, line);
  std::snprintf(line, sizeof line, "     DWG  = %s\r\n", CPY.pnfnm);
  echo(handle, line);
  std::snprintf(line, sizeof line, "     MSG  = %s/%s\r\n", CPY.flnm, CPY.msopt);
  echo(handle, line);
  // The password never appears.
  std::snprintf(line, sizeof line, "     ID   = %s\r\n", CPY.usrid);
  echo(handle, line);
  return 0;
}

int dgxfer_main(int argc, char* argv[]) {
  ENG.msgflg = gtcinf() == kCountryJapan ? kMsgJapanese : kMsgEnglish;
  CPY = CpyRec{};
  CPY.option[0] = 'D';
  CPY.option2[0] = '1';
  CPY.msopt[0] = 'N';
  CPY.flag = 0;
  CPY.flg2 = kOutScreen;

  static char slots[kPrmSlots][kPrmSlotLen];
  int16_t nslot = 0;
  int16_t count = 0;
  int16_t handle = 0;
  if (const GnuAsk ask = gnuOptionAsked(argc, argv); ask != GnuAsk::kNone) {
    if (ask == GnuAsk::kVersion) return printVersion("dgxfer");
    printUsage(handle, kOutScreen);
    // The preview is no DOS keyword: --help alone names it.
    chrprt(kDryRunUsage, handle, kOutScreen);
    return 0;
  }
  // The preview: the run's own routines, with nothing written.
  const bool dry = takeDryRunOption(argc, argv);
  if (dry) setScreenLineEnds(kScreenLf);
  if (takeArguments(argc, argv, slots, nslot) != 0) {
    printUsage(handle, kOutScreen);
    return CpyExit::kUsage;
  }
  const int r = cpysub(count, nslot, slots);
  if (r == kPrmDevice) {
    sayNotAMessageFile(kDevLine, CPY.flnm);
    return CpyExit::kDevice;
  }
  if (r == kPrmNoFile) return CpyExit::kOption;
  if (r != kPrmOk || count != nslot - 1) {
    printUsage(handle, kOutScreen);
    return CpyExit::kUsage;
  }

  // The message file.
  const int16_t msgMode = messageFileMode(CPY.flnm, CPY.flag, CPY.msopt);
  if (msgMode == kMsgAskUsage) {
    printUsage(handle, kOutScreen);
    return CpyExit::kUsage;
  }
  if (msgMode != kOutScreen && !dry) {
    // A preview makes no message file: its lines go to the screen.
    if (!makeMessageFile(CPY.flnm, handle)) {
      cpymsg(handle, kOutScreen, CpyMsg::kMsgFileError);
      printUsage(handle, kOutScreen);
      return CpyExit::kUsage;
    }
    CPY.flg2 = msgMode;
    prmcpy(handle);
  }
  // Closes the message file (if any) and hands the status back.
  auto done = [&](int status) {
    if (CPY.flg2 != kOutScreen) {
      int16_t st = 0;
      dmufic(handle, st);
    }
    return status;
  };

  // The DM= character stands for a blank in the pattern.
  if (CPY.option3[0] != '\0') {
    for (char* p = CPY.pnfnm; *p != '\0'; ++p) {
      if (*p == CPY.option3[0]) *p = ' ';
    }
  }
  if (std::strcmp(CPY.option2, "1") != 0 && std::strcmp(CPY.option2, "2") != 0 &&
      std::strcmp(CPY.option2, "3") != 0) {
    cpymsg(handle, CPY.flg2, CpyMsg::kOptionError);
    return done(CpyExit::kOption);
  }

  const char by = CPY.option[0];
  if (by != 'U' && by != 'D' && by != 'G') {
    cpymsg(handle, CPY.flg2, CpyMsg::kOptionError);
    return done(CpyExit::kDevice);
  }
  if (CPY.fdrivn[0] == '\0' || CPY.tdrivn[0] == '\0' || (by == 'D' && CPY.pnfnm[0] == '\0')) {
    printUsage(handle, CPY.flg2);
    return done(CpyExit::kUsage);
  }
  // A preview only reads: its trail records a refusal alone.
  if (dry) {
    trailLooks("dgxfer", argc, argv, CPY.usrid, CPY.tdrivn, CPY.tgrpnm, CPY.tusrnm);
  } else if (!trailBegin("dgxfer", argc, argv, CPY.usrid, CPY.tdrivn, CPY.tgrpnm, CPY.tusrnm)) {
    return done(CpyExit::kBusy);
  }
  // No other run changes the destination group while this one copies into
  // it (cpyusr takes the lock once the privilege check lets it copy); the
  // source is only read and takes no lock, and so does a preview.
  LockOrPreview held(dry, "dgxfer", CPY.tdrivn, CPY.tgrpnm, handle, CPY.flg2);
  int out = kCpyFail;
  if (by == 'G') {
    out = cpygrp(CPY.usrid, CPY.paswad, handle);
  } else {
    // cpyusr keeps its own copies of the names: the new-drive prompt prints
    // the header again from CPY.fusrnm and CPY.tusrnm.
    char fusr[sizeof CPY.fusrnm];
    char tusr[sizeof CPY.tusrnm];
    std::memcpy(fusr, CPY.fusrnm, sizeof fusr);
    std::memcpy(tusr, CPY.tusrnm, sizeof tusr);
    out = cpyusr(fusr, tusr, by == 'D' ? CPY.pnfnm : nullptr, CPY.usrid, CPY.paswad, handle);
  }
  if (held.busy()) return done(CpyExit::kBusy);
  if (dry) {
    if (out == kCpySame) cpymsg(handle, CPY.flg2, CpyMsg::kSameLocation);
    held.preview()->close();
  } else if (out == kCpyOk) {
    char line[100];
    std::snprintf(line, sizeof line, msgpick(kCntLine), CPY.cpycnt);
    chrprt(line, handle, CPY.flg2);
  } else if (out == kCpySame) {
    cpymsg(handle, CPY.flg2, CpyMsg::kSameLocation);
  } else {
    cpymsg(handle, CPY.flg2, CpyMsg::kNotCopied);
  }
  return done(CpyExit::kRan);
}
