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

// Outcome of reading the group control file up to the next registered user.
enum class Slot { kUser, kEnd, kNoFile, kFail };

// Opens the group control file, finds the first registered slot at or after
// slot (counted from 0 after the header) and closes the file again; name
// receives that user's name, cut at the first blank.
Slot nxtusr(int16_t& slot, char* name) {
  char path[kStorePathMax];
  int16_t hdl = controlFilePath(groupNamed(CPY.fdrivn, CPY.fgrpnm), path);
  if (hdl < 0) return Slot::kFail;
  int16_t st = 0;
  dmufio(path, hdl, st);
  if (st != 0) return Slot::kNoFile;
  GcHeader head{};
  dmufir(hdl, &head, sizeof head, st);
  if (st != 0) {
    dmufic(hdl, st);
    return Slot::kFail;
  }
  if (slot != 0) {
    int32_t pos = 0;
    const int32_t at = kGcHdrLen + kGcSlotLen * static_cast<int32_t>(slot);
    dmulsk(hdl, 0, at, pos, st);
    if (st != 0 || pos != at) {
      dmufic(hdl, st);
      return Slot::kFail;
    }
  }
  for (;;) {
    GcUsed u{};
    dmufir(hdl, &u, sizeof u, st);
    if (st != 0) {
      dmufic(hdl, st);
      return st != 0 ? Slot::kFail : Slot::kEnd;
    }
    if (u.gcmark != kGcUsed) {
      ++slot;
      continue;
    }
    int n = 0;
    while (n < 6 && u.gcuser[n] != ' ') {
      name[n] = u.gcuser[n];
      ++n;
    }
    name[n] = '\0';
    dmufic(hdl, st);
    return st != 0 ? Slot::kFail : Slot::kUser;
  }
}

}  // namespace

int cpygrp(char* usrid, char* paswad, int16_t handle) {
  const int16_t dest = cpymod();
  CPY.cpycnt = 0;
  if (int r = cpyprv(kPrvLevelGroup, usrid, paswad, "", "", handle, dest); r != 0) return r;

  if (!letter(CPY.tdrivn)) return kCpyFail;
  if (!cpydrv(CPY.tdrivn)) {
    cpymsg(handle, dest, CpyMsg::kDestDriveError);
    return kCpyFail;
  }
  if (!letter(CPY.fdrivn)) return kCpyFail;
  if (!cpydrv(CPY.fdrivn)) {
    cpymsg(handle, dest, CpyMsg::kSourceDriveError);
    return kCpyFail;
  }
  if (!grpnok(CPY.fgrpnm, static_cast<int>(std::strlen(CPY.fgrpnm))) ||
      !grpnok(CPY.tgrpnm, static_cast<int>(std::strlen(CPY.tgrpnm)))) {
    return kCpyFail;
  }

  // The file is opened afresh for each user, so that nothing is held open
  // while a user's drawings are copied; slot carries the place.
  int16_t slot = 0;
  int total = 0;
  for (;;) {
    char name[7];
    const Slot s = nxtusr(slot, name);
    if (s == Slot::kNoFile) {
      cpymsg(handle, dest, CpyMsg::kSourceGroupNotFound);
      return kCpyFail;
    }
    if (s == Slot::kFail) return kCpyFail;
    if (s == Slot::kEnd) return kCpyOk;
    // A name that cannot name a file ends the walk as a failing user does.
    if (!usrnok(name, static_cast<int>(std::strlen(name)))) return kCpyOk;
    const int out = cpyusr(name, name, nullptr, usrid, paswad, handle);
    CPY.cpycnt = static_cast<int16_t>(CPY.cpycnt + total);
    total = CPY.cpycnt;
    if (out == kCpyStop) return kCpyStop;
    if (out != kCpyOk && out != kCpyNoPrv && out != kCpyNotReg) return kCpyOk;
    ++slot;
  }
}
