// The operator's own files, the message file, the container and the
// parameter file: opened and created only where they lie outside every
// store and, under sudo, only where they belong to the operator who invoked
// the command. The file is opened first and then judged: its directory (the
// kernel's path of the open descriptor, /proc/self/fd, or where /proc cannot
// tell, the path with every link followed) is opened and checked to hold
// that very file, and that directory and each one above it are compared by
// device and inode with every mapped drive's store root (storeroots.cc), so
// that no spelling, link, second drive letter or bind mount leads into a
// store. A second name of a store file (a hard link, as a snapshot made
// with cp -al keeps one) lies in no store directory: a file with more than
// one name is never written, and is read only where no store directory
// names its inode. A create empties an existing file only after the checks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "host/dircache.h"
#include "host/linux_host.h"

namespace host::linuxhost {
namespace {

// The directory that holds host path p, as the system calls take it.
std::string dirOf(const std::string& p) {
  const std::string d = parentPath(p);
  return d.empty() ? "." : d;
}

// The host path p with every symbolic link followed and no "." or ".."
// left: realpath of p, or, where p does not exist, realpath of its parent
// joined with its name; a dangling link is followed to where it points.
// "" when even the parent cannot be resolved.
std::string landing(std::string p) {
  char buf[PATH_MAX];
  for (int hops = 0; hops < 40; ++hops) {
    if (realpath(p.c_str(), buf)) return buf;
    const std::string dir = dirOf(p);
    const std::string name = leafName(p);
    struct stat st;
    if (lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      const ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
      if (n <= 0) return "";
      const std::string to(buf, static_cast<size_t>(n));
      p = to[0] == '/' ? to : joinPath(dir, to);
      continue;
    }
    if (name.empty() || name == "." || name == ".." || !realpath(dir.c_str(), buf)) return "";
    return joinPath(buf, name);
  }
  return "";  // a loop of links
}

// Where the open descriptor fd lies: the kernel's path of its file (for a
// file removed since it was opened, with " (deleted)" after it). false when
// /proc is not there to tell it.
bool fdLanding(int fd, std::string& where) {
  char link[40];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char buf[PATH_MAX];
  const ssize_t n = readlink(link, buf, sizeof buf);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf || buf[0] != '/') return false;
  where.assign(buf, static_cast<size_t>(n));
  return true;
}

// The invoking operator's user id under sudo (SUDO_UID), -1 elsewhere:
// also where it is root or the account the command runs as, who may reach
// every such file anyway. Only sudo sets it for the command it runs (its
// env_reset keeps the caller's own value out); set by an operator without
// sudo, it only narrows what her own rights reach.
long invokingOperator() {
  const char* v = envNonEmpty("SUDO_UID");
  if (!v) return -1;
  char* end = nullptr;
  errno = 0;
  const long uid = std::strtol(v, &end, 10);
  if (errno != 0 || *end != '\0' || uid <= 0 || static_cast<uid_t>(uid) == geteuid()) return -1;
  return uid;
}

// Where a file lies: its directory, held open, and whether that directory
// lies in a store (1), not (0), or cannot be told (-1).
struct Place {
  int dirfd = -1;
  struct stat dir {};
  int inStore = -1;
  ~Place() {
    if (dirfd >= 0) ::close(dirfd);
  }
};

// Opens the directory of host path p (links followed) and judges it.
bool placeOf(const std::string& p, Place& at) {
  at.dirfd = retry([&] { return ::open(dirOf(p).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  if (at.dirfd < 0 || fstat(at.dirfd, &at.dir) != 0) return false;
  at.inStore = dirInAStore(at.dirfd);
  return true;
}

// The verdict on the opened file fd, named by the DOS path dos: 0 (the
// operator's own, outside every store), kInStore or kNotTheOperators.
// writing: the file is written through fd.
int judgeOpened(LinuxHost& h, int fd, const char* dos, bool writing) {
  struct stat st;
  if (fstat(fd, &st) != 0) return Host::kInStore;
  std::string where;
  if (!fdLanding(fd, where)) {
    Resolved r;
    if (h.resolve(dos, r) != 0) return Host::kInStore;
    where = landing(r.host);
  }
  Place at;
  struct stat named;
  // The directory must hold this very file under that name: else the name
  // moved since the open (or the file was removed), and nothing is told.
  if (where.empty() || !placeOf(where, at) ||
      fstatat(at.dirfd, leafName(where).c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_dev != st.st_dev || named.st_ino != st.st_ino) {
    return Host::kInStore;
  }
  if (at.inStore != 0) return Host::kInStore;
  if (S_ISREG(st.st_mode) && st.st_nlink > 1 && (writing || inodeNamedInAStore(st.st_dev, st.st_ino))) {
    return Host::kInStore;
  }
  // Under sudo: owned by the operator, or made in a directory of theirs (a
  // file of one name there: another's file linked in is not theirs).
  const long op = invokingOperator();
  if (op >= 0 && st.st_uid != static_cast<uid_t>(op) &&
      (at.dir.st_uid != static_cast<uid_t>(op) || st.st_nlink > 1)) {
    return Host::kNotTheOperators;
  }
  return 0;
}

// True when the DOS path, which could not be opened, would lead into a
// store: resolved as open and create resolve it, every link followed, a
// name that does not exist judged by its existing parent directory, a
// directory by itself.
bool pathInStore(LinuxHost& h, const char* dos) {
  Resolved r;
  if (h.resolve(dos, r) != 0) return false;
  const std::string target = landing(r.host);
  if (target.empty()) return false;
  const int self = retry([&] { return ::open(target.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  if (self >= 0) {
    const int v = dirInAStore(self);
    ::close(self);
    return v != 0;
  }
  Place at;
  return placeOf(target, at) && at.inStore != 0;
}

// Opens the resolved path for reading and writing, making the file when it
// is missing and never emptying it: the descriptor, or -1 with errno set.
// made tells whether this call made the file, at where it was made (a
// dangling link outside a store is followed, as a create follows it).
int openOrMake(const Resolved& r, bool& made, std::string& at) {
  const int flags = O_RDWR | O_CLOEXEC | noFollowFlag(r);
  at = r.host;
  for (int hops = 0; hops < 40; ++hops) {
    made = false;
    int fd = retry([&] { return ::open(at.c_str(), flags); });
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = retry([&] { return ::open(at.c_str(), flags | O_CREAT | O_EXCL, 0666); });
    if (fd >= 0) {
      made = true;
      return fd;
    }
    if (errno != EEXIST) return -1;
    // The name is there now: a dangling link, or a file that another
    // program made meanwhile (opened as it is the next time round).
    if (noFollowFlag(r) == 0) {
      char buf[PATH_MAX];
      const ssize_t n = readlink(at.c_str(), buf, sizeof buf - 1);
      if (n > 0) {
        const std::string to(buf, static_cast<size_t>(n));
        at = to[0] == '/' ? to : joinPath(dirOf(at), to);
      }
    }
  }
  errno = ELOOP;
  return -1;
}

// Closes fd, which made the file at path, and removes that file where path
// still names that very file (the same inode) and the file is still empty.
// Closed before it is removed: a file share refuses to remove a file that
// is still open.
void closeAndRemoveMade(int fd, const std::string& path) {
  struct stat mine;
  const bool empty = fstat(fd, &mine) == 0 && S_ISREG(mine.st_mode) && mine.st_size == 0;
  const int dir = empty ? retry([&] { return ::open(dirOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }) : -1;
  const std::string name = leafName(path);
  struct stat there;
  const bool same = dir >= 0 && fstatat(dir, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                    there.st_dev == mine.st_dev && there.st_ino == mine.st_ino;
  ::close(fd);
  if (same) unlinkClosed(dir, name.c_str());
  if (dir >= 0) ::close(dir);
}

}  // namespace

int LinuxHost::openOutsideStore(const char* path, int access, int16_t& handle) {
  int16_t h = 0;
  if (int e = open(path, access, h)) return pathInStore(*this, path) ? kInStore : e;
  // A descriptor kept since an open that judged it, of a file that has not
  // moved or changed since (a new name of it moves its change time), lies
  // where it lay then.
  if (!fileOf(h).outsideStores) {
    if (const int v = judgeOpened(*this, fdOf(h), path, access != 0)) {
      close(h);
      return v;
    }
    fileOf(h).outsideStores = true;
  }
  handle = h;
  return 0;
}

int LinuxHost::createOutsideStore(const char* path, int attr, int16_t& handle) {
  Resolved r;
  int e = resolve(path, r);
  // As create refuses them: a link below a store root, a directory, a
  // read-only file.
  if (e == 0 && r.throughLink()) e = 5;
  struct stat st;
  if (e == 0 && statResolved(r, st) == 0 && (S_ISDIR(st.st_mode) || dosReadOnly(r.host, st.st_mode))) {
    e = 5;
  }
  bool made = false;
  std::string at;
  int fd = -1;
  if (e == 0) {
    fd = openOrMake(r, made, at);
    if (fd < 0) e = openError(r, errno);
  }
  if (e != 0) return pathInStore(*this, path) ? kInStore : e;
  if (const int v = judgeOpened(*this, fd, path, true)) {
    // What this call made goes again; nothing was written to it.
    if (made) {
      closeAndRemoveMade(fd, at);
    } else {
      ::close(fd);
    }
    return v;
  }
  // The operator's own: an existing file is emptied now, as a create
  // empties it (a FIFO or a device has nothing to empty).
  struct stat got;
  const bool known = fstat(fd, &got) == 0;
  if (!made && (!known || S_ISREG(got.st_mode)) && retry([&] { return ftruncate(fd, 0); }) != 0) {
    const int te = errno;
    ::close(fd);
    return dosError(te);
  }
  const FileId emptied = FileId::of(got);
  dircache::changedByRun(r.host, known ? &emptied : nullptr);
  if (!r.exists) invalidate(Change::kMade, r.host);
  setDosHiddenFd(fd, attr & kAttrHidden);
  // The handle of a regular file as create gives it.
  OpenFile file;
  file.path = r.host;
  file.flags = O_RDWR;
  file.seekable = file.keep = known && S_ISREG(got.st_mode);
  return newHandle(fd, handle, std::move(file));
}

int LinuxHost::judgeOwnFile(int fd, const char* path) { return judgeOpened(*this, fd, path, false); }

}  // namespace host::linuxhost
