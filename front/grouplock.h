// The exclusive lock of the group that a command changes, held from the
// moment the run is allowed to change the group until the GroupLock goes:
// delete, a copy's destination and restore name the group at their start
// and take its lock right after their privilege check has let them change
// it, before anything of the store is touched, so that a second run on the
// same group waits for the first and a run that may not change the group
// never holds it. A copy's source takes none.
//
//   GroupLock lock(DEL.drivn, DEL.grpnm, handle, DEL.flg2, false);
//   ... the routine, once allowed:  if (holdRunGroup() == GroupHold::kRefused) stop;
//   if (lock.busy()) return ...;   // the message has been written
#pragma once

#include <cstdint>

enum class GroupHold {
  kHeld,     // the run holds its group (also when no GroupLock names one:
             // a tool that only reads the store)
  kRefused,  // another run holds it until the wait ran out, or the lock
             // cannot be taken: the line saying so has been written
  kNoStore,  // the drive has no store (a run that makes none): nothing to change
};

class GroupLock {
 public:
  // Names group grpnm (NUL-terminated or blank-padded) on the drive whose
  // letter is drivn[0] as the run's group; both are read when holdRunGroup
  // takes the lock, so the command may upper-case them meanwhile. Takes
  // nothing yet. makesStore: the run makes the store where the drive has
  // none yet (copy, restore), so the store is made under the lock.
  GroupLock(const char* drivn, const char* grpnm, int16_t handle, int16_t mode, bool makesStore);
  // Lets go of every group lock of the run.
  ~GroupLock();
  GroupLock(const GroupLock&) = delete;
  GroupLock& operator=(const GroupLock&) = delete;

  // The run's group could not be locked (another run held it until the wait
  // ran out, or the lock cannot be taken): the command changed nothing in it.
  bool busy() const { return busy_; }

 private:
  friend GroupHold holdRunGroup();
  const char* drivn_;
  const char* grpnm_;
  int16_t handle_;
  int16_t mode_;
  bool makesStore_;
  bool held_ = false;
  bool busy_ = false;
};


// Takes the lock of the group that the run's GroupLock names, once; later
// calls answer at once. Called by each routine right after its privilege
// check has allowed the change. While another run holds the group, a line
// saying what the run waits for is written once through chrprt.
GroupHold holdRunGroup();

// Takes the same lock for the group of a run that moves on to another drive
// (the new-drive prompt), making the store there when it has none, held
// until the run's GroupLock goes. False, with the line saying why written,
// when another run held it until the wait ran out or it cannot be taken.
bool lockGroupOf(const char* drivn, const char* grpnm, int16_t handle, int16_t mode);
