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

// The DOS error codes of a lock that another run holds, and of a lock file
// the run may not open.
constexpr int kLockViolation = 33;
constexpr int kAccessDenied = 5;

}  // namespace

bool lockGroupOf(const char* drivn, const char* grpnm, int16_t handle, int16_t mode) {
  const int16_t number = letterDrive(drivn[0]);
  // Without a drive letter or a group there is nothing to lock: the command
  // refuses such a run by itself.
  if (number == 0 || grpnm[0] == '\0' || grpnm[0] == ' ') return true;
  char group[5] = {};
  for (int i = 0; i < 4 && grpnm[i] != '\0' && grpnm[i] != ' '; ++i) group[i] = grpnm[i];
  const char drive = driveLetter(number);
  auto say = [&](const MsgText& t) {
    char buf[kMsgBuf + 20];
    std::snprintf(buf, sizeof buf, msgpick(t), drive, group);
    chrprt(buf, handle, mode);
  };
  // Another run holds the group to the end of the wait, or the run may not
  // open the lock file at all: the command stops, changing nothing. Any
  // other failure to lock (a drive or store that is not there) is met
  // again, and reported, by the command's own first step.
  switch (host::current().lockGroup(number, group, [&] { say(kWaiting); })) {
    case kLockViolation:
      say(kInUse);
      trailStopped(TrailStop::kLockNotTaken);
      return false;
    case kAccessDenied:
      say(kNoLock);
      trailStopped(TrailStop::kLockNotTaken);
      return false;
    default:
      return true;
  }
}

GroupLock::GroupLock(const char* drivn, const char* grpnm, int16_t handle, int16_t mode)
    : busy_(!lockGroupOf(drivn, grpnm, handle, mode)) {}

// Every lock of the run goes, also those that lockGroupOf took for a new
// drive.
GroupLock::~GroupLock() { host::current().unlockGroups(); }
