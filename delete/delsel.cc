#include "delete/delsel.h"

#include <cstring>

#include "delete/delcmd.h"
#include "delete/delmsg.h"
#include "delete/delutl.h"
#include "delete/delwork.h"
#include "front/privchk.h"
#include "front/wildcard.h"
#include "store/dosfile.h"
#include "store/layout.h"
#include "store/listing.h"
#include "store/names.h"
#include "store/records.h"
#include "store/registry.h"
#include "store/storepath.h"

namespace {

// The drawings of one user that match pattern (nullptr: every drawing), as
// delpnfn and delusr open and list them. A DelResult.
int16_t pickUser(char* drivn, char* grpnm, char* usrnm, const char* pattern, int16_t handle,
                 int16_t mode, const DelPickFn& pick) {
  char idx[kStorePathMax];
  int16_t idxlen = 0;
  if (int16_t r = openUserForDeletion(drivn, grpnm, usrnm, DEL.usrid, DEL.paswad, handle, mode,
                                      idx, idxlen);
      r != DelResult::kDone) {
    return r;
  }
  char image[20];
  int16_t pnlen = 0, fnlen = 0;
  if (pattern != nullptr) wilse(pattern, image, pnlen, fnlen);
  char name[21] = {};
  int16_t counter = 0, matched = 0, st = 0;
  for (;;) {
    drmpnp(counter, name, DRMCM.sgpnm, st);
    if (st == kPnpEnd) {
      closeListing(DelResult::kDone);
      if (pattern != nullptr && matched == 0) {
        delmsg(handle, mode, DelMsg::kNoMatch);
        return DelResult::kNoMatch;
      }
      return DelResult::kDone;
    }
    if (st != kPnpMore && st != kPnpLast) return closeListing(DelResult::kListFailed);
    ++counter;
    if (pattern != nullptr && wilchk(name, image, pnlen, fnlen) != 1) continue;
    ++matched;
    char dosflg[9] = {};
    std::memcpy(dosflg, DRMCM.sgpnm, 8);
    pick(DelPick{drivn[0], grpnm, usrnm, name, dosflg});
  }
}

// Every user of the group, as delgrp walks them. A DelgrpResult.
int16_t pickGroup(char* drivn, char* grpnm, int16_t handle, int16_t mode, const DelPickFn& pick) {
  upcaseText(grpnm);
  const int16_t g = static_cast<int16_t>(std::strlen(grpnm));
  if (!isGroupName(grpnm, g)) return DelgrpResult::kBadName;
  char blanks[9] = "        ";
  if (int16_t r = checkDeletePrivilege(kPrvLevelGroup, DEL.usrid, DEL.paswad, grpnm, blanks,
                                       handle, mode);
      r != DelResult::kDone) {
    return r;
  }
  if (int16_t r = takeDeleteDrive(drivn, handle, mode); r != DelResult::kDone) return r;
  txtcpy(DRMCM.grpnm, sizeof DRMCM.grpnm, grpnm, g);
  DRMCM.igrpln = g;
  char ctl[kStorePathMax];
  const int16_t clen = controlFilePath(groupAtHand(), ctl);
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
    pickUser(drv, grp, user, nullptr, handle, mode, pick);
  }
}

}  // namespace

int selectForDeletion(int16_t handle, int16_t mode, const DelPickFn& pick, int16_t& result) {
  result = 0;
  for (char* c = DEL.pnfnm; *c != '\0'; ++c) {
    if (*c == DEL.option2[0]) *c = ' ';
  }
  switch (DEL.option[0]) {
    case 'U':
      if (DEL.drivn[0] == '\0') return DelSel::kUsage;
      result = pickUser(DEL.drivn, DEL.grpnm, DEL.usrnm, nullptr, handle, mode, pick);
      return DelSel::kRan;
    case 'D':
      if (DEL.drivn[0] == '\0' || DEL.pnfnm[0] == '\0') return DelSel::kUsage;
      result = pickUser(DEL.drivn, DEL.grpnm, DEL.usrnm, DEL.pnfnm, handle, mode, pick);
      return DelSel::kRan;
    case 'G':
      if (DEL.drivn[0] == '\0') return DelSel::kUsage;
      result = pickGroup(DEL.drivn, DEL.grpnm, handle, mode, pick);
      return DelSel::kRan;
    default:
      delmsg(handle, mode, DelMsg::kOptionError);
      return DelSel::kOption;
  }
}
