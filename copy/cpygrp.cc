// Copying a whole group: every registered user of the source group's group
// control file to the user of the same name in the destination group.
#include <cstdio>
#include <cstring>

#include "copy/copy.h"
#include "front/privchk.h"
#include "front/report.h"
#include "store/dosfile.h"
#include "store/names.h"
#include "store/registry.h"
#include "store/storepath.h"

namespace {

bool letter(const char* drv) { return std::strlen(drv) == 1 && letterDrive(drv[0]) != 0; }

}  // namespace

int cpygrp(char* usrid, char* paswad, int16_t handle) {
  const int16_t dest = copyReportMode();
  CPY.cpycnt = 0;
  if (int r = checkCopyPrivileges(kPrvLevelGroup, usrid, paswad, "", "", handle, dest);
      r != kCpyOk) {
    return r;
  }

  if (!letter(CPY.tdrivn)) return kCpyFail;
  if (!namesExistingDrive(CPY.tdrivn)) {
    cpymsg(handle, dest, CpyMsg::kDestDriveError);
    return kCpyFail;
  }
  if (!letter(CPY.fdrivn)) return kCpyFail;
  if (!namesExistingDrive(CPY.fdrivn)) {
    cpymsg(handle, dest, CpyMsg::kSourceDriveError);
    return kCpyFail;
  }
  if (!isGroupName(CPY.fgrpnm, static_cast<int>(std::strlen(CPY.fgrpnm))) ||
      !isGroupName(CPY.tgrpnm, static_cast<int>(std::strlen(CPY.tgrpnm)))) {
    return kCpyFail;
  }

  // The file is opened afresh for each user, so that nothing is held open
  // while a user's drawings are copied; slot carries the place.
  char ctl[kStorePathMax];
  const int16_t clen = controlFilePath(groupNamed(CPY.fdrivn, CPY.fgrpnm), ctl);
  if (clen < 0) return kCpyFail;
  int32_t slot = 0;
  int total = 0;
  for (;;) {
    char name[7];
    int16_t closed = 0;
    const GcWalk w = nextRegisteredUser(ctl, clen, slot, false, name, closed);
    if (w == GcWalk::kNoFile) {
      cpymsg(handle, dest, CpyMsg::kSourceGroupNotFound);
      return kCpyFail;
    }
    if ((w != GcWalk::kUser && w != GcWalk::kEnd) || closed != 0) return kCpyFail;
    if (w == GcWalk::kEnd) return kCpyOk;
    // A name that cannot name a file ends the walk as a failing user does.
    if (!isUserName(name, static_cast<int>(std::strlen(name)))) return kCpyOk;
    const int out = cpyusr(name, name, nullptr, usrid, paswad, handle);
    CPY.cpycnt = static_cast<int16_t>(CPY.cpycnt + total);
    total = CPY.cpycnt;
    if (out == kCpyStop) return kCpyStop;
    if (out != kCpyOk && out != kCpyNoPrv && out != kCpyNotReg) return kCpyOk;
    ++slot;
  }
}
