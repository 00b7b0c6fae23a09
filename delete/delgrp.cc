// Selection G of the delete command: every user registered in one group.
#include <cstring>

#include "delete/delmsg.h"
#include "delete/delutl.h"
#include "delete/delwork.h"
#include "front/grouplock.h"
#include "front/report.h"
#include "front/privchk.h"
#include "store/dosfile.h"
#include "store/layout.h"
#include "store/names.h"
#include "store/records.h"
#include "store/registry.h"
#include "store/storepath.h"

int16_t walkGroupUsers(char* drivn, char* grpnm, char* usrid, char* paswad, int16_t handle,
                       int16_t mode, const DelGroupUserFn& each) {
  // A group that cannot name a directory of the store (empty, too long, or
  // with a character that would change the path) ends the run silently,
  // before the privilege check, as it does for the deletion of one user.
  upcaseText(grpnm);
  const int16_t g = static_cast<int16_t>(std::strlen(grpnm));
  if (!isGroupName(grpnm, g)) return DelgrpResult::kBadName;
  // The group level does not compare the user.
  char blanks[9] = "        ";
  if (int16_t r = checkDeletePrivilege(kPrvLevelGroup, usrid, paswad, grpnm, blanks, handle, mode);
      r != DelResult::kDone) {
    return r;
  }
  if (int16_t r = takeDeleteDrive(drivn, handle, mode); r != DelResult::kDone) return r;
  const GroupHold hold = holdRunGroup();
  if (hold == GroupHold::kRefused) return DelgrpResult::kBusy;
  if (hold == GroupHold::kNoStore) {
    delmsg(handle, mode, DelMsg::kGroupNotFound);
    return DelgrpResult::kNoControlFile;
  }
  txtcpy(DRMCM.grpnm, sizeof DRMCM.grpnm, grpnm, g);
  DRMCM.igrpln = g;
  char ctl[kStorePathMax];
  const int16_t clen = controlFilePath(groupAtHand(), ctl);

  // n counts the slots already handled.
  for (int32_t n = 0;; ++n) {
    char user[7] = {};
    int16_t closed = 0;
    switch (nextRegisteredUser(ctl, clen, n, true, user, closed)) {
      case GcWalk::kNoFile:
        if (n != 0) return DelgrpResult::kDone;
        delmsg(handle, mode, DelMsg::kGroupNotFound);
        return DelgrpResult::kNoControlFile;
      case GcWalk::kHeaderFailed:
        return DelgrpResult::kHeaderUnreadable;
      case GcWalk::kSeekFailed:
        return DelgrpResult::kSeekFailed;
      case GcWalk::kEnd:
        return DelgrpResult::kDone;
      case GcWalk::kUser:
        if (closed != 0) return DelgrpResult::kCloseFailed;
        break;
    }
    char drv[2] = {drivn[0], '\0'};
    char grp[5] = {};
    std::memcpy(grp, grpnm, static_cast<size_t>(g));
    each(drv, grp, user);
  }
}

int16_t delgrp(char* drivn, char* grpnm, char* usrid, char* paswad, int16_t handle) {
  const int16_t mode = deleteReportMode();
  return walkGroupUsers(drivn, grpnm, usrid, paswad, handle, mode,
                        [&](char* drv, char* grp, char* user) {
                          // delusr refuses a name that could not be part of a
                          // path (kBadName) as it refuses any other failing
                          // user; its result is not examined.
                          char id[7] = {}, pw[9] = {};
                          std::strncpy(id, usrid, sizeof id - 1);
                          std::strncpy(pw, paswad, sizeof pw - 1);
                          delusr(drv, grp, user, id, pw, handle);
                        });
}
