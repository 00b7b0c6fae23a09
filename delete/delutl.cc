/*
 * Carries out the steps shared by the deletion of one user's drawings, from the first checks to
 * the removal of an emptied user. openUserForDeletion runs the checks in a fixed order and leaves
 * the listing open; the caller then reports, unlinks and ends with closeListing or
 * removeEmptiedUser. The names and drive set in DRMCM on the way are what the later path calls
 * build on. When a DelPreview is active, the reporting and removing steps turn to it instead of
 * writing or deleting.
 */
#include "delete/delutl.h"

#include <cstdio>
#include <cstring>

#include "delete/delcmd.h"
#include "delete/delmsg.h"
#include "delete/delprev.h"
#include "delete/delwork.h"
#include "front/grouplock.h"
#include "front/privchk.h"
#include "front/report.h"
#include "store/dosfile.h"
#include "store/index.h"
#include "store/layout.h"
#include "store/listing.h"
#include "store/names.h"
#include "store/records.h"
#include "store/registry.h"
#include "store/storepath.h"

int16_t deleteReportMode() { return DEL.flnm[0] != '\0' ? DEL.flg2 : kOutScreen; }

int16_t checkDeletePrivilege(int16_t level, char* usrid, char* paswad, char* grpnm, char* usrnm,
               int16_t handle, int16_t mode) {
  const int16_t r = prpchk(level, usrid, paswad, grpnm, usrnm);
  if (r == kPrvOk) return DelResult::kDone;
  if (r == kPrvNoFile) {
    msgerr();
    return DelResult::kNoPrivFile;
  }
  delmsg(handle, mode, DelMsg::kNotPrivileged);
  return DelResult::kRefused;
}

int16_t takeDeleteDrive(char* drivn, int16_t handle, int16_t mode) {
  upcaseText(drivn);
  if (std::strlen(drivn) != 1) return DelResult::kBadName;
  // Set before the drive is looked up, so DRMCM keeps the letter even when kNoDrive is returned.
  DRMCM.drivno[0] = drivn[0];
  DRMCM.drivno[1] = ' ';
  // Only a letter names a drive; drive number 0 would be the default drive.
  if (!dosDriveExists(letterDrive(drivn[0]))) {
    delmsg(handle, mode, DelMsg::kDriveError);
    return DelResult::kNoDrive;
  }
  return DelResult::kDone;
}

int16_t takeGroupAndUser(char* grpnm, char* usrnm) {
  upcaseText(grpnm);
  upcaseText(usrnm);
  const int16_t g = static_cast<int16_t>(std::strlen(grpnm));
  const int16_t u = static_cast<int16_t>(std::strlen(usrnm));
  // An index file name of more than 12 characters is a user of more than 6.
  if (!isGroupName(grpnm, g) || !isUserName(usrnm, u)) return DelResult::kBadName;
  // DRMCM is touched only after both names pass, so kBadName leaves the previous group and user in
  // it.
  txtcpy(DRMCM.grpnm, sizeof DRMCM.grpnm, grpnm, g);
  DRMCM.igrpln = g;
  txtcpy(DRMCM.usernm, sizeof DRMCM.usernm, usrnm, u);
  setIndexName(usrnm, u);
  return DelResult::kDone;
}

int16_t userNumberOf(const char* dosnm) {
  // Both characters must be digits: "07" gives 0 * 10 + 7 = 7 and "42" gives 42.
  return static_cast<int16_t>((dosnm[0] - '0') * 10 + (dosnm[1] - '0'));
}

int16_t openUserForDeletion(char* drivn, char* grpnm, char* usrnm, char* usrid, char* paswad,
                            int16_t handle, int16_t mode, char* idx, int16_t& idxlen) {
  char line[128];
  std::snprintf(line, sizeof line, "\r\nDRIVE-%c GROUP-%s USER-%s\r\n\r\n", drivn[0], grpnm, usrnm);
  chrprt(line, handle, mode);
  if (takeGroupAndUser(grpnm, usrnm) != DelResult::kDone) return DelResult::kBadName;
  if (int16_t r = checkDeletePrivilege(kPrvLevelUser, usrid, paswad, grpnm, usrnm, handle, mode);
      r != DelResult::kDone) {
    return r;
  }
  if (int16_t r = takeDeleteDrive(drivn, handle, mode); r != DelResult::kDone) return r;
  // The hold comes after the privilege and drive checks, so a refused user never takes it, and
  // before the index is opened.
  const GroupHold hold = holdRunGroup();
  if (hold == GroupHold::kRefused) return DelResult::kBusy;
  idxlen = indexPathAtHand(idx);
  int16_t st = 0;
  // Without a store drmgop is skipped and st stays 0, which is why kNoStore is tested beside st
  // below.
  if (hold == GroupHold::kHeld) drmgop(idx, idxlen, st);
  if (hold == GroupHold::kNoStore || st != 0) {
    delmsg(handle, mode, DelMsg::kUserNotFound);
    return DelResult::kNoIndex;
  }
  if (DelPreview* p = deletePreview()) p->beginUser();
  return DelResult::kDone;
}

int16_t closeListing(int16_t result) {
  // The close status stays local so that it cannot replace the result the caller is returning.
  int16_t st = 0;
  drmgcl(st);
  return result;
}

bool reportProtected(const char* flag, const char* name, int16_t handle, int16_t mode) {
  const Protection prot = protectionOf(flag);
  if (prot == Protection::kNone) return false;
  if (DelPreview* p = deletePreview()) {
    p->refuse(name, prot == Protection::kReadOnly ? "read-only drawing" : "drawing with a password");
    return true;
  }
  char work[80];
  pnfnset(work, handle, mode, name);
  delmsg(handle, mode, prot == Protection::kReadOnly ? DelMsg::kReadOnly : DelMsg::kPassword);
  return true;
}

void reportDeleted(const char* name, int16_t handle, int16_t mode) {
  if (DelPreview* p = deletePreview()) {
    p->deleted(name);
    return;
  }
  ReportLine line;  // the name and the verdict in one write
  char work[80];
  pnfnset(work, handle, mode, name);
  delmsg(handle, mode, DelMsg::kDeleted);
}

int16_t unlinkEntry(char* idx, int16_t idxlen, int16_t recno, bool& last) {
  if (const DelPreview* p = deletePreview()) {
    // The chain routines refuse a record number that is not positive.
    last = p->lastOfUser();
    return recno > 0 ? DelResult::kDone : DelResult::kUnlinkFailed;
  }
  int16_t unlinked = 0, freed = 0;
  IxEntry old{};
  ixochnThenIdichn(idx, idxlen, recno, old, unlinked, freed);
  if (unlinked != 0) return DelResult::kUnlinkFailed;
  if (freed != 0) return DelResult::kFreeFailed;
  // An entry with no neighbour on either side was alone on the live chain; idxfor 0 with idxbak 3
  // is only the chain's end and gives false.
  last = old.idxfor == 0 && old.idxbak == 0;
  return DelResult::kDone;
}

int16_t removeEmptiedUser(const char* dosnm, const char* usrnm, char* idx, int16_t idxlen) {
  int16_t st = 0;
  if (DelPreview* p = deletePreview()) {
    drmgcl(st);
    p->userGoes(usrnm);
    return DelResult::kDone;
  }
  // The listing still has the index open, so it is closed before dmufdl removes the file; the
  // close status is not tested.
  drmgcl(st);
  dmufdl(idx, idxlen, st);
  // Stopping here keeps the user's slot while its index still exists.
  if (st != 0) return DelResult::kRemoveFailed;
  char gdir[kStorePathMax], ctl[kStorePathMax];
  const int16_t glen = groupDirPath(groupAtHand(), gdir);
  const int16_t clen = controlFilePath(groupAtHand(), ctl);
  drmsdl(glen, gdir, userNumberOf(dosnm), ctl, usrnm, static_cast<int16_t>(std::strlen(usrnm)),
         clen, st);
  return st != 0 ? DelResult::kSlotFailed : DelResult::kDone;
}
