// The entry of the delete command: language, parameters, message file and
// echo, the "DM=" blank replacement and the dispatch on "BY=".
#include <cstdio>
#include <cstring>

#include "delete/delcmd.h"
#include "delete/delmsg.h"
#include "delete/delprev.h"
#include "delete/delwork.h"
#include "front/grouplock.h"
#include "front/msgtab.h"
#include "front/params.h"
#include "front/report.h"
#include "front/version.h"
#include "store/dosfile.h"
#include "store/records.h"
#include "store/trail.h"

// The keyword table below points into this one record, so the scan stores its values straight
// here, and the deletion routines read the message file name and output mode from it.
DelRec DEL{};

// The keywords of the delete command, each long form tested before its
// short form, in this order.
extern const PrmKey kDelKeys[] = {
    {"PARM=", "P=", PrmRule::kParm, {{DEL.parnm, sizeof DEL.parnm}, {}, {}}, nullptr, false},
    {"FROM=",
     "F=",
     PrmRule::kLoc,
     {{DEL.drivn, sizeof DEL.drivn}, {DEL.grpnm, sizeof DEL.grpnm}, {DEL.usrnm, sizeof DEL.usrnm}},
     nullptr,
     false},
    {"ID=",
     "I=",
     PrmRule::kId,
     {{DEL.usrid, sizeof DEL.usrid}, {DEL.paswad, sizeof DEL.paswad}, {}},
     nullptr,
     false},
    {"BY=", "B=", PrmRule::kText, {{DEL.option, sizeof DEL.option}, {}, {}}, nullptr, false},
    {"DWG=", "DW=", PrmRule::kText, {{DEL.pnfnm, sizeof DEL.pnfnm}, {}, {}}, nullptr, false},
    {"MSG=",
     "M=",
     PrmRule::kMsg,
     {{DEL.flnm, sizeof DEL.flnm}, {DEL.msopt, sizeof DEL.msopt}, {}},
     &DEL.flag,
     false},
    {"DM=", nullptr, PrmRule::kText, {{DEL.option2, sizeof DEL.option2}, {}, {}}, nullptr, false},
};
extern const int kDelKeyCount = static_cast<int>(sizeof kDelKeys / sizeof kDelKeys[0]);

namespace {

// The argument slots of the run.
char save[kPrmSlots][kPrmSlotLen];


constexpr const char* kUsage[] = {
    "FROM(f)=drive:group,user\r\n",
    "DWG(dw)=pn,fn or wildcard\r\n",
    "[BY(b)=g/u/d]\r\n",
    "[ID(i)=userid,password]\r\n",
    "[MSG(m)=msg file name]\r\n",
    "[DM=change charcter to space]\r\n",
    "[PARM(p)=parameter file name]\r\n",
};

// A device name given as message file.
constexpr MsgText kDevLine = {"\r\n%s CAN NOT USED AS MSG FILE\r\n", msgtext::kDeviceLineJa};

// Closes the message file when one was created.
void closeMsg(int16_t handle) {
  // flg2 leaves kOutScreen only after dmufig has succeeded, so this test keeps handle 0, which was
  // never opened, from being closed.
  if (DEL.flg2 != kOutScreen) {
    int16_t st = 0;
    dmufic(handle, st);
  }
}

}  // namespace

int delsub(int16_t& count, int16_t& nslot, char slots[][81]) {
  return scanKeywords(kDelKeys, kDelKeyCount, count,
                      nslot, slots);
}

int prmdel(int16_t handle) {
  char buf[200];
  echoCommand(handle, "COMMAND-->DGPURGE\r\n\r\n", DEL.parnm);
  echoLocation(handle, "FROM", DEL.drivn, DEL.grpnm, DEL.usrnm);
  std::snprintf(buf, sizeof buf, "BY   = %s", DEL.option);
  echoLine(handle, buf);
  chrprt("   ", handle, kOutFile);
  chrprt("DWG  = ", handle, kOutFile);
  chrprt(DEL.pnfnm, handle, kOutFile);
  chrprt("\r\n", handle, kOutFile);
  std::snprintf(buf, sizeof buf, "MSG  = %s/%s", DEL.flnm, DEL.msopt);
  echoLine(handle, buf);
  std::snprintf(buf, sizeof buf, "ID   = %s", DEL.usrid);
  echoLine(handle, buf);
  return 0;
}

void printDeleteUsage(int16_t handle, int16_t mode) {
  delmsg(handle, mode, DelMsg::kParamError);
  delmsg(handle, mode, DelMsg::kUsageKey);
  writeUsageLines(handle, mode, kUsage, static_cast<int>(sizeof kUsage / sizeof kUsage[0]));
}

int runDeletion(int16_t handle, int16_t& result) {
  result = 0;
  switch (DEL.option[0]) {
    case 'U':
      if (DEL.drivn[0] == '\0') return DelExit::kUsage;
      result = delusr(DEL.drivn, DEL.grpnm, DEL.usrnm, DEL.usrid, DEL.paswad, handle);
      return DelExit::kRan;
    case 'D':
      if (DEL.drivn[0] == '\0' || DEL.pnfnm[0] == '\0') return DelExit::kUsage;
      result = delpnfn(DEL.drivn, DEL.grpnm, DEL.usrnm, DEL.pnfnm, DEL.usrid, DEL.paswad, handle);
      return DelExit::kRan;
    case 'G':
      if (DEL.drivn[0] == '\0') return DelExit::kUsage;
      result = delgrp(DEL.drivn, DEL.grpnm, DEL.usrid, DEL.paswad, handle);
      return DelExit::kRan;
    default:
      delmsg(handle, DEL.flg2, DelMsg::kOptionError);
      return DelExit::kOption;
  }
}

int dgpurge_main(int argc, char* argv[]) {
  int16_t handle = 0;

  ENG.msgflg = gtcinf() == kCountryJapan ? kMsgJapanese : kMsgEnglish;
  std::memset(&DEL, 0, sizeof DEL);
  DEL.flg2 = kOutScreen;
  if (const GnuAsk ask = gnuOptionAsked(argc, argv); ask != GnuAsk::kNone) {
    if (ask == GnuAsk::kVersion) return printVersion("dgpurge");
    printDeleteUsage(handle, kOutScreen);
    return 0;
  }
  // The preview: what the run would do, with nothing written.
  if (argc > 1 && std::strcmp(argv[1], "--dry-run") == 0) {
    argv[1] = argv[0];
    return previewPurge("dgpurge", argc - 1, argv + 1);
  }

  // Too many arguments, or one longer than a slot: nothing to parse.
  int16_t nslot = 0;
  if (takeArguments(argc, argv, save, nslot) != 0) {
    printDeleteUsage(handle, kOutScreen);
    return DelExit::kUsage;
  }

  DEL.option[0] = 'D';
  DEL.msopt[0] = 'N';
  DEL.flag = 0;

  int16_t count = 0;
  const int r = delsub(count, nslot, save);
  if (r == kPrmDevice) {
    sayNotAMessageFile(kDevLine, DEL.flnm);
    return DelExit::kDevice;
  }
  if (r == kPrmNoFile) return DelExit::kOption;
  if (r != kPrmOk || count != nslot - 1) {
    printDeleteUsage(handle, kOutScreen);
    return DelExit::kUsage;
  }

  const int16_t msgMode = messageFileMode(DEL.flnm, DEL.flag, DEL.msopt);
  if (msgMode == kMsgAskUsage) {
    printDeleteUsage(handle, kOutScreen);
    return DelExit::kUsage;
  }
  if (msgMode != kOutScreen) {
    // The purge's echo shows the option letter upper-cased.
    if (DEL.msopt[0] >= 'a' && DEL.msopt[0] <= 'z')
      DEL.msopt[0] = static_cast<char>(DEL.msopt[0] - 'a' + 'A');
    if (!makeMessageFile(DEL.flnm, handle)) {
      delmsg(handle, kOutScreen, DelMsg::kMsgFileError);
      printDeleteUsage(handle, kOutScreen);
      return DelExit::kUsage;
    }
    DEL.flg2 = msgMode;
    prmdel(handle);
  }

  // The echo shows the pattern as typed; the deletion sees the blanks.
  for (char* c = DEL.pnfnm; *c != '\0'; ++c) {
    if (*c == DEL.option2[0]) *c = ' ';
  }

  if (!trailBegin("dgpurge", argc, argv, DEL.usrid, DEL.drivn, DEL.grpnm, DEL.usrnm)) {
    closeMsg(handle);
    return DelExit::kBusy;
  }
  // No other run changes the group while this one deletes from it: the
  // routine takes the lock once the privilege check lets it delete.
  GroupLock lock(DEL.drivn, DEL.grpnm, handle, DEL.flg2, false);
  int16_t result = 0;
  int how = runDeletion(handle, result);
  if (how == DelExit::kUsage) printDeleteUsage(handle, DEL.flg2);
  if (lock.busy()) how = DelExit::kBusy;
  closeMsg(handle);
  return how;
}

