// The entry of the restore command: parameters, message file and echo, the
// restore loop, the closing report and the exit status.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "front/addprev.h"
#include "front/grouplock.h"
#include "front/msgtab.h"
#include "front/oprmsg.h"
#include "front/params.h"
#include "front/report.h"
#include "front/version.h"
#include "restore/restore.h"
#include "store/dosfile.h"
#include "store/records.h"
#include "store/trail.h"

// The one working record of the command. rstmai clears it and sets the defaults, rstsub has the
// scanner fill it, and the restore steps then read and change it: rstspc writes a newly chosen
// drive into drivn, and rstext notes the "B" mark in bflag and bflgs.
RstRec RST;

namespace {

// Handed to rstsub as char sl[][81], so this compiles only while kPrmSlotLen is 81.
char slots[kPrmSlots][kPrmSlotLen];

// A device name given as message file.
constexpr MsgText kDevLine = {"\r\n%s CAN NOT BE USED MSG FILE.\r\n", msgtext::kDeviceLineJa};

const char* const kUsage[] = {
    "TO(t)=drive:group,user\r\n",  "DOS(ds)=dos file name\r\n",
    "[OPT(op)=1/2/3]\r\n",         "[ID(i)=userid,password]\r\n",
    "[MSG(m)=msg file name]\r\n",  "[PARM(p)=parameter file name]\r\n",
};

// The usage text, in the current destination. Returns the usage status.
int printUsage(int16_t handle) {
  oprmsg(handle, RST.flg2, OprMsg::kParamError);
  oprmsg(handle, RST.flg2, OprMsg::kUsageKey);
  writeUsageLines(handle, RST.flg2, kUsage, int(sizeof kUsage / sizeof kUsage[0]));
  return RstExit::kUsage;
}

}  // namespace

int rstsub(int16_t& count, int16_t& nslot, char sl[][81]) {
  // In the order in which an argument is tested, each long form before its
  // short form.
  const PrmKey keys[] = {
      {"PARM=", "P=", PrmRule::kParm, {{RST.parnm, sizeof RST.parnm}}, nullptr, false},
      {"TO=", "T=", PrmRule::kLoc,
       {{RST.drivn, sizeof RST.drivn}, {RST.grpnm, sizeof RST.grpnm},
        {RST.usrnm, sizeof RST.usrnm}},
       nullptr, false},
      {"ID=", "I=", PrmRule::kId,
       {{RST.usrid, sizeof RST.usrid}, {RST.paswad, sizeof RST.paswad}}, nullptr, false},
      // An empty "OPT=" empties the rule, which is then refused.
      {"OPT=", "OP=", PrmRule::kWhole, {{RST.option, sizeof RST.option}}, nullptr, false},
      {"DOS=", "DS=", PrmRule::kText, {{RST.dosnm, sizeof RST.dosnm}}, nullptr, false},
      {"MSG=", "M=", PrmRule::kMsg,
       {{RST.flnm, sizeof RST.flnm}, {RST.msopt, sizeof RST.msopt}}, &RST.flag, true},
  };
  return scanKeywords(keys, int(sizeof keys / sizeof keys[0]), count, nslot, sl);
}
int prmrst(int16_t handle) {
  char buf[120];
  echoCommand(handle, "COMMAND-->DGLOAD\r\n\r\n", RST.parnm);
  echoLocation(handle, "TO  ", RST.drivn, RST.grpnm, RST.usrnm);
  chrprt("   ", handle, kOutFile);
  chrprt("DOS  = ", handle, kOutFile);
  if (RST.dosnm[0] != '\0') chrprt(RST.dosnm, handle, kOutFile);
  chrprt("\r\n", handle, kOutFile);
  std::snprintf(buf, sizeof buf, "OPT  = %c", RST.option[0]);
  echoLine(handle, buf);
  std::snprintf(buf, sizeof buf, "MSG  = %s/%s", RST.flnm, RST.msopt);
  echoLine(handle, buf);
  // The password is never written.
  std::snprintf(buf, sizeof buf, "ID   = %s", RST.usrid);
  echoLine(handle, buf);
  return 0;
}

int dgload_main(int argc, char* argv[]) {
  ENG.msgflg = gtcinf() == kCountryJapan ? kMsgJapanese : kMsgEnglish;
  std::memset(&RST, 0, sizeof RST);
  std::memset(slots, 0, sizeof slots);
  RST.option[0] = '3';
  RST.msopt[0] = 'N';
  RST.flg2 = kOutScreen;
  RST.flag = 0;
  int16_t handle = 0;
  if (const GnuAsk ask = gnuOptionAsked(argc, argv); ask != GnuAsk::kNone) {
    if (ask == GnuAsk::kVersion) return printVersion("dgload");
    printUsage(handle);
    // The preview is no DOS keyword: --help alone names it.
    chrprt(kDryRunUsage, handle, kOutScreen);
    return 0;
  }

  // More arguments than slots, or an argument longer than a slot: refused
  // before anything is parsed.
  int16_t nslot = 0;
  // The preview: the run's own routines, with nothing written.
  const bool dry = takeDryRunOption(argc, argv);
  if (dry) setScreenLineEnds(kScreenLf);
  if (takeArguments(argc, argv, slots, nslot) != 0) return printUsage(handle);
  int16_t count = 0;
  int res = rstsub(count, nslot, slots);
  if (res == kPrmNoFile) return RstExit::kOption;
  if (res == kPrmDevice) {
    sayNotAMessageFile(kDevLine, RST.flnm);
    return RstExit::kDevice;
  }
  if (res != kPrmOk || count != nslot - 1) return printUsage(handle);

  const int16_t msgMode = messageFileMode(RST.flnm, RST.flag, RST.msopt);
  if (msgMode == kMsgAskUsage) return printUsage(handle);
  if (msgMode != kOutScreen && !dry) {
    // A preview makes no message file: its lines go to the screen.
    if (!makeMessageFile(RST.flnm, handle)) {
      oprmsg(handle, kOutScreen, OprMsg::kMsgFileError);
      return printUsage(handle);
    }
    RST.flg2 = msgMode;
    prmrst(handle);
  }
  if (RST.drivn[0] == '\0') return printUsage(handle);
  if (RST.dosnm[0] == '\0') return printUsage(handle);
  if (RST.option[0] != '1' && RST.option[0] != '2' && RST.option[0] != '3') {
    oprmsg(handle, RST.flg2, OprMsg::kOptionError);
    return RstExit::kOption;
  }

  // A run whose trail is required and cannot be written changes nothing; a
  // preview only reads, and its trail records a refusal alone.
  bool recorded = true;
  if (dry) {
    trailLooks("dgload", argc, argv, RST.usrid, RST.drivn, RST.grpnm, RST.usrnm);
  } else {
    recorded = trailBegin("dgload", argc, argv, RST.usrid, RST.drivn, RST.grpnm, RST.usrnm);
  }
  // No other run changes the group while this one restores into it (rstdos
  // takes the lock once the privilege check lets it restore); a preview
  // takes no lock.
  LockOrPreview held(dry, "dgload", recorded ? RST.drivn : "", RST.grpnm, handle, RST.flg2);
  // A group without a user and a folder: the group backup of dgsave, each
  // user with its own closing line (none in the preview).
  const bool group = RST.usrnm[0] == '\0' && isGroupBackupFolder(RST.dosnm);
  if (recorded && group) {
    res = rstgrp(handle, !dry, [&] { return held.busy(); });
  } else if (recorded) {
    res = rstdos(RST.drivn, RST.grpnm, RST.usrnm, RST.dosnm, RST.option, RST.usrid, RST.paswad,
                 handle);
  }
  if (!recorded || held.busy()) {
    if (RST.flg2 != kOutScreen) {
      int16_t st = 0;
      dmufic(handle, st);
    }
    return RstExit::kBusy;
  }
  if (dry) {
    held.preview()->close();
    return RstExit::kRan;
  }
  if (!group) closingLine(handle, res);
  if (RST.flg2 != kOutScreen) {
    int16_t st = 0;
    dmufic(handle, st);
  }
  return RstExit::kRan;
}
