// Two runs at once: the exclusive lock of a group. Every store has one
// hidden lock file beside its group directories, L:\ZORVEN\DGLOCK.LCK (no
// group is named so: a group name has no "."); a group's lock is an open
// file description lock (the kernel's, gone with the run that holds it) on
// one byte of it, at the offset that the group's name spells, so runs on
// different groups never wait for each other.
//
// A run knows the locks it holds by the lock file's device and inode and
// the group's offset, so a group reached again through another drive letter
// or path (the new-drive prompt answered with the same store) is found held
// and never waited for.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/codepage.h"
#include "host/dircache.h"
#include "host/linux_host.h"
#include "host/sharelock.h"

namespace host::linuxhost {
namespace {

constexpr const char* kLockFile = "DGLOCK.LCK";
constexpr int kWaitSeconds = 60;  // when DG_LOCK_WAIT is unset
constexpr long kPollMs = 50;      // how often a waiting run tries again

// The name's four bytes, upper-cased as the commands do it (code page 932
// trail bytes kept, so that two groups stay two locks) and blank-padded,
// as one number.
off_t groupOffset(const char* group) {
  char n[4] = {' ', ' ', ' ', ' '};
  for (int i = 0; i < 4 && group[i] != '\0'; ++i) n[i] = group[i];
  codepage::upcase(n, 4);
  const auto* b = reinterpret_cast<const unsigned char*>(n);
  return static_cast<off_t>((static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                            (static_cast<uint32_t>(b[2]) << 8) | b[3]);
}

// The mode of a lock file in a store directory of mode dirMode: read and
// write together for each class that may write the store (the owner, who
// made it, always), nothing for the rest, so that nobody who may not change
// the store can open it and hold a lock on it.
mode_t lockFileMode(mode_t dirMode) {
  mode_t m = S_IRUSR | S_IWUSR;
  if (dirMode & S_IWGRP) m |= S_IRGRP | S_IWGRP;
  if (dirMode & S_IWOTH) m |= S_IROTH | S_IWOTH;
  return m;
}

}  // namespace

namespace {

// The mode bits of the store directory dirPath (mode as stat gave it) as
// they say who may write it. Where the directory carries an access ACL,
// the group bits of its mode are the ACL's mask, which a named user's or
// group's entry widens: the owning group may write only where its own
// entry and the mask both allow it.
mode_t writersOf(const std::string& dirPath, mode_t mode) {
  unsigned char acl[1024];
  const ssize_t n = ::getxattr(dirPath.c_str(), "system.posix_acl_access", acl, sizeof acl);
  if (n < 4) return mode;  // no ACL: the mode says it all
  unsigned groupObj = 0, mask = 7;
  for (ssize_t at = 4; at + 8 <= n; at += 8) {
    const unsigned tag = acl[at] | (acl[at + 1] << 8), perm = acl[at + 2] | (acl[at + 3] << 8);
    if (tag == 0x04) groupObj = perm;  // the owning group's entry
    if (tag == 0x10) mask = perm;      // the mask
  }
  mode &= ~static_cast<mode_t>(S_IRWXG);
  return mode | static_cast<mode_t>(((groupObj & mask) & 7u) << 3);
}

// The modes that a file system (by device) answered without keeping them
// (a file share that keeps attributes of its own in place of modes): the
// same mode is not asked again on it.
struct ModeNotKept {
  dev_t dev;
  mode_t mode;
};
std::vector<ModeNotKept> modesNotKept;

}  // namespace

void forgetModesNotKept() { modesNotKept.clear(); }

// Its group becomes the directory's, or has no access where it cannot.
void fitLockFileMode(int fd, const struct stat& file, const struct stat& dir, const std::string& dirPath) {
  if (file.st_uid != geteuid()) return;
  mode_t want = lockFileMode(writersOf(dirPath, dir.st_mode));
  if (file.st_gid != dir.st_gid && fchown(fd, static_cast<uid_t>(-1), dir.st_gid) != 0) {
    want &= ~static_cast<mode_t>(S_IRGRP | S_IWGRP);
  }
  if ((file.st_mode & 07777) == want) return;
  for (const ModeNotKept& m : modesNotKept) {
    if (m.dev == file.st_dev && m.mode == want) return;
  }
  struct stat after;
  if (fchmod(fd, want) == 0 && fstat(fd, &after) == 0 && (after.st_mode & 07777) != want) {
    modesNotKept.push_back(ModeNotKept{file.st_dev, want});
  }
}

namespace {

// Opens (making it when missing) the lock file of the store directory
// storeDir for reading and writing; fd, or -1 with a DOS error code in err.
// A new file is made with no access for others and then given its mode, so
// nobody opens it in between; a run that meets it in that moment tries
// again for a while before it takes the refusal as final.
int openLockFile(const std::string& storeDir, const struct stat& dir, int& err) {
  const std::string path = storeDir + "/" + kLockFile;
  for (int tries = 0;; ++tries) {
    int fd = retry([&] { return ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW); });
    bool made = false;
    if (fd < 0 && errno == ENOENT) {
      fd = retry([&] {
        return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
      });
      if (fd < 0 && errno == EEXIST) continue;
      made = fd >= 0;
    }
    if (fd < 0) {
      if (errno == EACCES && tries < 20) {
        const timespec p{0, kPollMs * 1000000L};
        nanosleep(&p, nullptr);
        continue;
      }
      // On a read-only medium nothing can change, so there is nothing to
      // guard. Any other failure (no write access to the lock file or the
      // store directory, a link planted as the lock file) is access denied:
      // the run cannot hold the lock and must not change the group.
      err = errno == EROFS ? 0 : errno == ELOOP ? kDosDenied : dosError(errno);
      return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      err = kDosDenied;
      return -1;
    }
    if (made) setDosHiddenFd(fd, true);
    fitLockFileMode(fd, st, dir, storeDir);
    return fd;
  }
}

// True when the store directory storeDir holds nothing but its lock file.
bool holdsOnlyLockFile(const std::string& storeDir) {
  DIR* d = ::opendir(storeDir.c_str());
  if (d == nullptr) return false;
  bool only = true;
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != ".." && n != kLockFile) {
      only = false;
      break;
    }
  }
  ::closedir(d);
  return only;
}

// Removes the lock file at path of a store this run made, while fd (open
// on it) holds the whole file. A file share refuses to remove a file that
// is still open (EBUSY): there fd is closed first (and set to -1) and the
// removal asked again while the share still sees it open. A run that opens
// the file in that moment keeps it open, so the share goes on refusing and
// the store stays.
bool removeMadeLockFile(const std::string& path, int& fd) {
  if (::unlink(path.c_str()) == 0) return true;
  if (errno != EBUSY) return false;
  ::close(fd);
  fd = -1;
  return unlinkClosed(AT_FDCWD, path.c_str()) == 0;
}

int waitSeconds() {
  return static_cast<int>(envNumber("DG_LOCK_WAIT", 0, 86400, kWaitSeconds));
}

}  // namespace

double monotonicNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool LockWait::again() {
  if (!started_) {
    started_ = true;
    if (waiting_) waiting_();
    until_ = monotonicNow() + waitSeconds();
  }
  if (monotonicNow() >= until_) return false;
  const timespec p{0, kPollMs * 1000000L};
  nanosleep(&p, nullptr);
  return true;
}

int LinuxHost::lockGroup(int drive, const char* group, const std::function<void()>& waiting,
                         bool makeStore) {
  if (drive == 0) drive = defaultDrive();
  if (drive < 1 || drive > 26 || !driveExists(drive)) return kDosNoDrive;
  const std::string storeDir = std::string(1, static_cast<char>('A' + drive - 1)) + ":\\" + kStoreDirName;
  const char* store = storeDir.c_str();
  const off_t offset = groupOffset(group);
  LockWait wait(waiting);
  // A store that another run made and, having changed nothing, removed
  // again between this run's look and its open of the lock file, or before
  // the share's own lock file is made, is looked for again (and made again
  // where this run makes it), as a removal after the open is. A file
  // share's client may show the removed directory for a while yet: looked
  // for every 50 ms after the first time, up to 2 seconds.
  constexpr int kMostGone = 40;
  int gone = 0;
  const auto lookAgain = [&] {
    if (gone >= kMostGone) return false;
    if (gone++ > 0) {
      const timespec p{0, kPollMs * 1000000L};
      nanosleep(&p, nullptr);
    }
    return true;
  };
  for (;;) {
    Resolved r;
    struct stat dir;
    bool made = false;
    auto found = [&] { return resolve(store, r) == 0 && statResolved(r, dir) == 0 && S_ISDIR(dir.st_mode); };
    if (!found()) {
      if (!makeStore) return kDosNoPath;
      // Made here, or by another run at the same moment (its lock file
      // then excludes the two as usual); where it cannot be made, the
      // run's own steps meet the same failure.
      made = mkdir(store) == 0;
      if (!found()) {
        if (!made && lookAgain()) continue;
        return kDosNoPath;
      }
    }
    int err = 0;
    const int fd = openLockFile(r.host, dir, err);
    // No lock file and none can be made: the store directory is gone.
    if (fd < 0) {
      if (err == kDosNoFile && lookAgain()) continue;
      return err;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
      ::close(fd);
      return kDosDenied;
    }
    for (const HeldLock& h : heldLocks_) {
      if (h.dev == st.st_dev && h.ino == st.st_ino && h.offset == offset) {
        ::close(fd);
        return 0;
      }
    }
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = 1;
    while (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
      if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
        const int e = dosError(errno);
        ::close(fd);
        return e;
      }
      if (!wait.again()) {
        ::close(fd);
        return kDosLockViolation;
      }
    }
    // The lock holds only while the file is still the store's lock file: a
    // run that made the store and let go of it empty removes both, and the
    // runs that waited on that file start again.
    struct stat there;
    const std::string path = r.host + "/" + kLockFile;
    if (::lstat(path.c_str(), &there) != 0 || there.st_dev != st.st_dev || there.st_ino != st.st_ino) {
      ::close(fd);
      continue;
    }
    // Where the kernel keeps the lock on this machine alone, the share
    // carries a lock of its own as well; without it the run changes nothing.
    // DG_SHARE_LOCK=1 asks for it on every file system: for the runs on a
    // file server whose store other runs change through mounts.
    const char* wanted = envNonEmpty("DG_SHARE_LOCK");
    if (locksStayOnClient(fd) || (wanted && std::strcmp(wanted, "1") == 0)) {
      if (const int e = sharelock::take(r.host, static_cast<uint32_t>(offset), dir, wait)) {
        ::close(fd);
        if (e == kDosNoFile && lookAgain()) continue;
        return e;
      }
    }
    heldLocks_.push_back(HeldLock{st.st_dev, st.st_ino, offset, fd, made ? r.host : std::string()});
    return 0;
  }
}

void LinuxHost::unlockGroups() {
  // The share's locks go first, while the kernel's still exclude the runs
  // of this machine.
  sharelock::releaseAll();
  for (HeldLock& h : heldLocks_) {
    // A store this run made and left empty goes again, while no other run
    // holds any lock in its lock file (and none can take one meanwhile).
    if (!h.madeStore.empty()) {
      struct flock all;
      std::memset(&all, 0, sizeof all);
      all.l_type = F_WRLCK;
      all.l_whence = SEEK_SET;
      if (fcntl(h.fd, F_OFD_SETLK, &all) == 0 && holdsOnlyLockFile(h.madeStore) &&
          removeMadeLockFile(h.madeStore + "/" + kLockFile, h.fd) && ::rmdir(h.madeStore.c_str()) == 0) {
        invalidate(Change::kMovedDir, h.madeStore);
      }
    }
    if (h.fd >= 0) ::close(h.fd);
  }
  heldLocks_.clear();
}

}  // namespace host::linuxhost
