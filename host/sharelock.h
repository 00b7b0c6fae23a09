// The pieces of the group lock that its two halves share (lock.cc: the
// kernel lock; sharelock.cc: the lock a file share carries itself).
// Nothing outside host/ includes this header.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>

namespace host::linuxhost {

// The wait of one lockGroup call, shared by its kernel lock and its share
// lock: DG_LOCK_WAIT seconds (60 when unset) from the first try that fails.
class LockWait {
 public:
  explicit LockWait(const std::function<void()>& waiting) : waiting_(waiting) {}
  // After a try that failed: says once what the run waits for (waiting()),
  // then pauses a while; false, without a pause, once the wait has run out.
  bool again();

 private:
  const std::function<void()>& waiting_;
  bool started_ = false;
  double until_ = 0;
};

// Seconds on the monotonic clock.
double monotonicNow();

// Gives a lock file this run owns (fd, as fstat found it in file) the mode
// that the store directory dir (at host path dirPath) calls for: read and
// write together for each class that may write the store (by its mode, or
// by its ACL's entry of the owning group), nothing for the rest. A mode
// that the file system answered without keeping it (a share that keeps
// attributes of its own) is not asked again there.
void fitLockFileMode(int fd, const struct stat& file, const struct stat& dir, const std::string& dirPath);

// True when the file system of fd keeps locks on the client that takes
// them (FUSE and network file systems; fstype.cc).
bool locksStayOnClient(int fd);

namespace sharelock {

// Takes the share lock of the group whose key (its lock byte's offset) is
// given in the store directory storeDir (a host path of mode dir): a file
// DG<key in hex>.LCK made exclusively, holding this machine's name, the
// process and a beat that a thread of the process renews while the lock is
// held. A file whose holder is a process of this machine that is gone, or
// whose beat has not moved for a whole lease (DG_LOCK_LEASE seconds, 30 when
// unset, as this run's own clock measures it), is stale and is taken over.
// 0 when taken, 33 when the wait ran out, 2 when the store directory is gone,
// 5 when the file cannot be made or read (or something other than a file
// lies at its name).
int take(const std::string& storeDir, uint32_t key, const struct stat& dir, LockWait& wait);

// Lets go of every share lock of the process: the renewals stop and each
// file that is still this run's is removed.
void releaseAll();

}  // namespace sharelock
}  // namespace host::linuxhost
