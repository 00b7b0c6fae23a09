// The exclusive lock of the group that a command changes, held for the
// lifetime of a GroupLock: delete, a copy's destination and restore take it
// before their first change, so that a second run on the same group waits
// for the first. A copy's source takes none.
//
//   GroupLock lock(DEL.drivn, DEL.grpnm, handle, DEL.flg2);
//   if (lock.busy()) return ...;   // the message has been written
#pragma once

#include <cstdint>

class GroupLock {
 public:
  // Takes the lock of group grpnm (NUL-terminated or blank-padded) on the
  // drive whose letter is drivn[0]. While another run holds it, a line
  // saying what the run waits for is written once through chrprt (handle,
  // mode); when the wait runs out, a line saying that the group is in use,
  // and busy() is true.
  GroupLock(const char* drivn, const char* grpnm, int16_t handle, int16_t mode);
  ~GroupLock();
  GroupLock(const GroupLock&) = delete;
  GroupLock& operator=(const GroupLock&) = delete;

  // Another run held the group until the wait ran out: the command must not
  // change it.
  bool busy() const { return busy_; }

 private:
  bool busy_ = false;
};

// Takes the same lock for the group of a run that moves on to another drive
// (the new-drive prompt), held until the run's GroupLock goes. False, with
// the in-use line written, when another run held it until the wait ran out.
bool lockGroupOf(const char* drivn, const char* grpnm, int16_t handle, int16_t mode);
