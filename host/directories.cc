// Directory entries: removing and renaming files, making and removing
// directories, and each drive's current directory.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/dircache.h"
#include "host/linux_host.h"
#include "host/syscalls.h"

namespace host::linuxhost {
namespace {

// The C run time's error numbers that a caller of crtRemove tells apart.
constexpr int kCrtNoFile = 2;   // no such file
constexpr int kCrtAccess = 13;  // permission denied

// The devices whose file system has no rename that replaces nothing
// (renameat2's RENAME_NOREPLACE fails with EINVAL there, as on many FUSE
// and network mounts), and those where hard links fail too (EPERM, as
// through an SMB mount): each found out by one failed call, remembered for
// the run.
std::vector<dev_t> noReplaceMissing;
std::vector<dev_t> hardLinksMissing;

bool lacks(const std::vector<dev_t>& devices, dev_t dev) {
  for (dev_t d : devices) {
    if (d == dev) return true;
  }
  return false;
}

// True when the only rename left for o on its device is one that replaces:
// the new name must be looked up first, and the walk does that look.
bool renamesOnlyByReplacing(const Resolved& o) {
  const dev_t dev = o.lastStat.st_dev;
  return lacks(noReplaceMissing, dev) && (S_ISDIR(o.mode) || lacks(hardLinksMissing, dev));
}

}  // namespace

// Renames o to n, a name that the walk did not find: never onto a file that
// is there. 0, EEXIST when a file is there after all (nothing moved: the
// caller checks it as a found name), or the errno of the failure. Where the
// file system lacks the no-replace rename, a hard link to the new name that
// fails where the name is taken, then the old name's removal; where hard
// links do not work either, the new name is looked up first (unless the
// caller just did), and only a name not there is renamed onto.
int renameNoReplace(const Resolved& o, const Resolved& n, bool lookedUp) {
  const dev_t dev = o.lastStat.st_dev;
  const char* from = o.leaf.c_str();
  const char* to = n.leaf.c_str();
  if (!lacks(noReplaceMissing, dev)) {
    if (retry([&] { return sys::calls().renameat2(o.dirfd, from, n.dirfd, to, RENAME_NOREPLACE); }) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    noReplaceMissing.push_back(dev);
  }
  if (!S_ISDIR(o.mode) && !lacks(hardLinksMissing, dev)) {
    if (retry([&] { return sys::calls().linkat(o.dirfd, from, n.dirfd, to, 0); }) == 0) {
      if (retry([&] { return ::unlinkat(o.dirfd, from, 0); }) == 0) return 0;
      const int e = errno;
      ::unlinkat(n.dirfd, to, 0);  // the old name stays the only one
      return e;
    }
    switch (errno) {
      case EEXIST:
      case ENOENT:
      case ENOTDIR:
      case EROFS:
      case ENOSPC:
      case EDQUOT:
        return errno;
      case EPERM:
      case EOPNOTSUPP:
      case ENOSYS:
        hardLinksMissing.push_back(dev);  // the file system makes none
        break;
      default: break;  // no hard link here
    }
  }
  if (!lookedUp) {
    struct stat st;
    if (fstatat(n.dirfd, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
  }
  return retry([&] { return sys::calls().renameat(o.dirfd, from, n.dirfd, to); }) == 0 ? 0 : errno;
}

int askedWhileOpen(const std::function<int()>& call) {
  constexpr int kTries = 50;  // 50 times 10 ms at most
  for (int i = 0;; ++i) {
    if (retry(call) == 0) return 0;
    if (errno != EBUSY || i == kTries) return -1;
    const timespec pause{0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

int unlinkClosed(int dirfd, const char* name) {
  return askedWhileOpen([&] { return ::unlinkat(dirfd, name, 0); });
}

void forgetRenameSupport() {
  noReplaceMissing.clear();
  hardLinksMissing.clear();
}

int LinuxHost::removeResolved(const char* path, Resolved& r) {
  for (bool again = false;; again = true) {
    // A link as the last component is removed alone (the walk's lstat and
    // unlinkat do not follow it); a file reached through a linked directory
    // is not removed at all.
    if (r.linkOnWay) return kDosDenied;
    if (!r.exists) return dosError(r.lookupErrno);
    if (S_ISDIR(r.mode) || dosReadOnly(r.host, r.mode, false)) return kDosDenied;
    // A file server refuses to remove a file that is still open (a
    // descriptor kept after its DOS close): it is closed first.
    invalidate(Change::kLetGo, r.host);
    if (unlinkClosed(r.dirfd, r.leaf.c_str()) == 0) break;
    // The directory held open may have been replaced since: once more from
    // what is on the disk now.
    if (again || !walkAgain(r, errno)) return dosError(errno);
    if (int e = resolve(path, r)) return e;
  }
  invalidate(Change::kRemoved, r.host);
  return 0;
}

int LinuxHost::remove(const char* path) {
  Resolved r;
  if (int e = resolve(path, r)) return e;
  return removeResolved(path, r);
}

int LinuxHost::removable(const char* path) {
  Resolved r;
  if (int e = resolve(path, r)) return e;
  // remove's own refusals, in its order.
  if (r.linkOnWay) return kDosDenied;
  if (!r.exists) return dosError(r.lookupErrno);
  if (S_ISDIR(r.mode) || dosReadOnly(r.host, r.mode, false)) return kDosDenied;
  // The directory must let this process take the name out of it.
  const std::string dir = parentPath(r.host);
  if (::faccessat(AT_FDCWD, dir.empty() ? "." : dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return dosError(errno);
  return 0;
}

int LinuxHost::crtRemove(const char* path) {
  Resolved r;
  if (resolve(path, r) != 0 || !r.exists) return kCrtNoFile;
  switch (const int e = removeResolved(path, r)) {
    case 0: return 0;
    case kDosNoFile:
    case kDosNoPath: return kCrtNoFile;
    case kDosDenied: return kCrtAccess;
    default: return e;
  }
}

int LinuxHost::rename(const char* oldPath, const char* newPath) { return renameOnce(oldPath, newPath, false, true); }

int LinuxHost::renameToFreeName(const char* oldPath, const char* newPath) {
  return renameOnce(oldPath, newPath, false, false);
}

int LinuxHost::renameOnce(const char* oldPath, const char* newPath, bool again, bool replace) {
  Resolved o, n;
  // Each walk may forget the directories the other one holds open (when it
  // meets one that has gone): both are walked again until both stand.
  for (int walks = 0;; ++walks) {
    if (int e = resolve(oldPath, o)) return e;
    if (!o.exists) return kDosNoFile;
    if (o.isRoot() || o.throughLink()) return kDosDenied;
    // The new name is made with a rename that replaces nothing, so the
    // walk need not look it up where the run knows of no name like it;
    // where the file system has no such rename, the walk's look is the
    // one the name gets before a rename that would replace it.
    const Last how = again || renamesOnlyByReplacing(o) ? Last::kChecked : Last::kProbe;
    if (int e = resolveInCall(newPath, n, how)) return e;
    if (n.throughLink()) return kDosDenied;
    if (o.valid()) break;
    if (walks == 2) {
      byPath(o);
      break;
    }
  }
  // Replacing a file is allowed (the copy renames over an old data file),
  // but not a read-only one, nor a link below a store root.
  auto refusedTarget = [&](mode_t mode) {
    if (n.belowStore && S_ISLNK(mode)) return true;
    return !S_ISDIR(mode) && n.host != o.host && dosReadOnly(n.host, mode, false);
  };
  if (n.exists && !replace) return kExists;
  if (n.exists && refusedTarget(n.mode)) return kDosDenied;
  // A rename that meets a directory gone since the walks: once more from
  // what is on the disk now.
  auto failed = [&](int err) {
    if (err == ENOENT && !again) {
      invalidate(Change::kGoneDir);
      return renameOnce(oldPath, newPath, true, replace);
    }
    return dosError(err);
  };
  invalidate(Change::kLetGo, o.host);
  invalidate(Change::kLetGo, n.host);
  int rc = -1;
  bool replaced = n.exists;
  if (!n.exists) {
    // The walk found no file of that name (or did not look): the rename
    // must not replace one that is there without the check above.
    const int err = renameNoReplace(o, n, !n.probed);
    if (err == EEXIST && !replace) return kExists;
    if (err == EEXIST) {
      struct stat st;
      if (fstatat(n.dirfd, n.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && refusedTarget(st.st_mode)) return kDosDenied;
      replaced = true;
    } else if (err != 0) {
      return failed(err);
    } else {
      rc = 0;
    }
  }
  // A file to replace, checked above.
  if (rc != 0 && retry([&] { return sys::calls().renameat(o.dirfd, o.leaf.c_str(), n.dirfd, n.leaf.c_str()); }) != 0) {
    return failed(errno);
  }
  if (S_ISDIR(o.mode) || (S_ISLNK(o.mode) && isDir(n.host))) {
    invalidate(Change::kMovedDir, o.host);
  } else {
    invalidate(Change::kRemoved, o.host);
    invalidate(replaced ? Change::kReplaced : Change::kMade, n.host);
  }
  return 0;
}

int LinuxHost::chdir(const char* path) {
  Resolved r;
  if (resolve(path, r) != 0 || !isDirectory(r) || r.throughLink()) return kDosNoPath;
  if (r.drive != 0) {
    cwd_[r.drive] = r.comps;
    return 0;
  }
  // A host path: it must lie inside the default drive, whose current
  // directory it then becomes.
  int d = defaultDrive();
  char real[PATH_MAX], root[PATH_MAX];
  if (!driveExists(d) || !realpath(r.host.c_str(), real) || !realpath(driveDir(d).c_str(), root))
    return kDosNoPath;
  std::string rs = real, ro = root;
  if (ro == "/") ro.clear();
  if (rs != root && rs.compare(0, ro.size() + 1, ro + "/") != 0) return kDosNoPath;
  std::vector<std::string> comps;
  std::string cur;
  for (size_t i = ro.size() + 1; i <= rs.size(); ++i) {
    if (i == rs.size() || rs[i] == '/') {
      if (!cur.empty()) comps.push_back(cur);
      cur.clear();
    } else {
      cur += rs[i];
    }
  }
  cwd_[d] = comps;
  return 0;
}

int LinuxHost::mkdir(const char* path) { return mkdirOnce(path, false); }

int LinuxHost::mkdirOnce(const char* path, bool again) {
  Resolved r;
  if (int e = resolve(path, r)) return e;
  if (r.exists || r.linkOnWay) return kDosDenied;
  if (retry([&] { return ::mkdirat(r.dirfd, r.leaf.c_str(), 0777); }) != 0) {
    if (walkAgain(r, errno) && !again) return mkdirOnce(path, true);
    return dosError(errno);
  }
  invalidate(Change::kMade, r.host);
  return 0;
}

int LinuxHost::rmdir(const char* path) {
  Resolved r;
  for (bool again = false;; again = true) {
    if (resolve(path, r) != 0 || !r.exists) return kDosNoPath;
    if (r.linkOnWay) return kDosDenied;
    // A group directory that is a link (dangling or not): the link goes,
    // what it points to stays.
    const bool link = r.linkLast;
    if (!link && !isDirectory(r)) return kDosNoPath;
    if (r.isRoot()) return kDosDenied;  // a drive's root directory stays, as on DOS
    keptfiles::dropAll();  // nothing below it stays open, so that it can go
    if (retry([&] { return ::unlinkat(r.dirfd, r.leaf.c_str(), link ? 0 : AT_REMOVEDIR); }) == 0) break;
    if (again || !walkAgain(r, errno)) return dosError(errno);
  }
  invalidate(Change::kMovedDir, r.host);
  return 0;
}

int LinuxHost::listDir(const char* path, std::vector<std::string>& names) {
  names.clear();
  Resolved r;
  int fd = -1;
  for (bool again = false;; again = true) {
    if (resolve(path, r) != 0 || !r.exists) return kDosNoPath;
    if (r.throughLink()) return kDosDenied;
    fd = retry([&] {
      return ::openat(r.dirfd, r.leaf.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollowFlag(r));
    });
    if (fd >= 0) break;
    if (again || !walkAgain(r, errno)) return openError(r, errno);
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int e = errno;
    ::close(fd);
    return dosError(e);
  }
  while (const dirent* e = ::readdir(dir)) {
    // Each as the DOS side reads it (a UTF-8 name as its code page 932
    // form), the name that a later call finds it by.
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      names.push_back(codepage::dosName(e->d_name));
    }
  }
  ::closedir(dir);
  return 0;
}

int LinuxHost::getCwd(int drive, char* buf64) {
  if (drive == 0) drive = defaultDrive();
  if (!driveExists(drive)) return 15;  // invalid drive
  std::string s;
  for (const auto& c : cwd_[drive]) {
    if (!s.empty()) s += '\\';
    s += c;
  }
  if (s.size() > 63) return kDosFailure;
  std::memcpy(buf64, s.c_str(), s.size() + 1);
  return 0;
}

}  // namespace host::linuxhost
