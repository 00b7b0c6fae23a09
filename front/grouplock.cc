// The lock of a group that a command changes (delete, a copy's destination,
// restore), so that two runs on one group never mix their writes; the
// host's lockGroup does the locking. The texts of the waiting run.
#include "front/grouplock.h"

#include <cstdio>

#include "front/msgtab.h"
#include "front/report.h"
#include "host/host.h"
#include "store/storepath.h"
#include "store/trail.h"

namespace {

// Shown once when another run holds the lock, and when the wait runs out.
constexpr MsgText kWaiting = {
    "\r\nWAITING FOR ANOTHER RUN THAT CHANGES DRIVE %c GROUP %s\r\n",
    "\r\n\x83h\x83\x89\x83" "C\x83u%c \x83O\x83\x8b\x81[\x83v%s \x82\xf0\x95\xcf\x8dX\x92\x86\x82\xcc\x91\xbc\x82\xcc\x8f\x88\x97\x9d\x82\xf0\x91\xd2\x82\xc1\x82\xc4\x82\xa2\x82\xdc\x82\xb7\r\n"};
constexpr MsgText kInUse = {
    "\r\nDRIVE %c GROUP %s IS IN USE BY ANOTHER RUN\r\n",
    "\r\n\x83h\x83\x89\x83" "C\x83u%c \x83O\x83\x8b\x81[\x83v%s \x82\xcd\x91\xbc\x82\xcc\x8f\x88\x97\x9d\x82\xaa\x95\xcf\x8dX\x92\x86\x82\xc5\x82\xb7\r\n"};

// The lock file cannot be opened for this run (no write access to it or
// to the store directory): the run cannot hold the group and stops.
constexpr MsgText kNoLock = {
    "\r\nDRIVE %c GROUP %s CANNOT BE LOCKED FOR THIS RUN\r\n",
    "\r\n\x83h\x83\x89\x83" "C\x83u%c \x83O\x83\x8b\x81[\x83v%s \x82\xf0\x83\x8d\x83" "b\x83N\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\r\n"};


// The run's GroupLock, while there is one.
GroupLock* runLock = nullptr;

// Takes the lock of group grpnm on the drive of drivn[0]. makesStore: a
// drive without a store gets one first, so that the store and the group
// are made under the lock; where it cannot be made, the run's own first
// step meets the same failure. The lines are written through chrprt.
GroupHold takeLock(const char* drivn, const char* grpnm, int16_t handle, int16_t mode,
                   bool makesStore) {
  const int16_t number = letterDrive(drivn[0]);
  // Without a drive letter or a group there is nothing to lock: the command
  // refuses such a run by itself.
  if (number == 0 || grpnm[0] == '\0' || grpnm[0] == ' ') return GroupHold::kHeld;
  char group[5] = {};
  for (int i = 0; i < 4 && grpnm[i] != '\0' && grpnm[i] != ' '; ++i) group[i] = grpnm[i];
  const char drive = driveLetter(number);
  auto say = [&](const MsgText& t) {
    char buf[kMsgBuf + 20];
    std::snprintf(buf, sizeof buf, msgpick(t), drive, group);
    chrprt(buf, handle, mode);
  };
  switch (host::current().lockGroup(number, group, [&] { say(kWaiting); }, makesStore)) {
    case 0:
      return GroupHold::kHeld;
    case kDosLockViolation:
      say(kInUse);
      trailStopped(TrailStop::kLockNotTaken);
      return GroupHold::kRefused;
    case kDosNoPath:
      // No store on the drive: nothing of it can be changed. A drive that
      // is not there is met again, and reported, by the command's own step.
      return makesStore ? GroupHold::kHeld : GroupHold::kNoStore;
    case kDosNoDrive:
      return GroupHold::kHeld;
    default:
      // The lock file cannot be opened or locked for writing: the run
      // cannot hold the group and stops rather than go ahead unguarded.
      say(kNoLock);
      trailStopped(TrailStop::kLockNotTaken);
      return GroupHold::kRefused;
  }
}

}  // namespace

GroupLock::GroupLock(const char* drivn, const char* grpnm, int16_t handle, int16_t mode,
                     bool makesStore)
    : drivn_(drivn), grpnm_(grpnm), handle_(handle), mode_(mode), makesStore_(makesStore) {
  runLock = this;
}

// Every lock of the run goes, also those that lockGroupOf took for a new
// drive.
GroupLock::~GroupLock() {
  if (runLock == this) runLock = nullptr;
  host::current().unlockGroups();
}

GroupHold holdRunGroup() {
  GroupLock* g = runLock;
  if (g == nullptr || g->held_) return GroupHold::kHeld;
  if (g->busy_) return GroupHold::kRefused;
  const GroupHold r = takeLock(g->drivn_, g->grpnm_, g->handle_, g->mode_, g->makesStore_);
  g->held_ = r == GroupHold::kHeld;
  g->busy_ = r == GroupHold::kRefused;
  return r;
}

bool lockGroupOf(const char* drivn, const char* grpnm, int16_t handle, int16_t mode) {
  return takeLock(drivn, grpnm, handle, mode, true) != GroupHold::kRefused;
}
