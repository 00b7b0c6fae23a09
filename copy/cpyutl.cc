// Steps that the copy routines share: the output mode, field copies, drive
// letters and the privilege check of source and destination.
#include <cstring>

#include "copy/copy.h"
#include "front/privchk.h"
#include "front/report.h"
#include "store/dosfile.h"
#include "store/storepath.h"

int16_t copyReportMode() { return CPY.flnm[0] != '\0' ? CPY.flg2 : kOutScreen; }

void copyField(char* f, size_t n, const char* s) {
  size_t len = std::strlen(s);
  if (len > n - 1) len = n - 1;
  std::memcpy(f, s, len);
  std::memset(f + len, 0, n - len);
}

bool namesExistingDrive(const char* drv) { return std::strlen(drv) == 1 && dosDriveExists(letterDrive(drv[0])); }

int checkCopyPrivileges(int16_t level, char* usrid, char* paswad, const char* fusr,
                        const char* tusr, int16_t handle, int16_t dest) {
  // prpchk upper-cases what it compares in place: hand it copies.
  char grp[sizeof CPY.fgrpnm];
  char usr[sizeof CPY.fusrnm];
  copyField(grp, sizeof grp, CPY.fgrpnm);
  copyField(usr, sizeof usr, fusr);
  int16_t r = prpchk(level, usrid, paswad, grp, usr);
  if (r == 0) {
    copyField(grp, sizeof grp, CPY.tgrpnm);
    copyField(usr, sizeof usr, tusr);
    r = prpchk(level, usrid, paswad, grp, usr);
    if (r != 0 && r != kPrvNoFile) {
      cpymsg(handle, dest, CpyMsg::kDestNotPrivileged);
      return kCpyNotReg;
    }
  } else if (r != kPrvNoFile) {
    cpymsg(handle, dest, CpyMsg::kSourceNotPrivileged);
    return kCpyNotReg;
  }
  if (r == kPrvNoFile) {
    msgerr();
    return kCpyNoPrv;
  }
  return kCpyOk;
}
