// The operator's own files, the message file and the container: opened and
// created only where they lie outside every store. The file is opened
// first and then judged by where the open descriptor lies (the kernel's
// path of it, /proc/self/fd), so that a link changed between a check and
// the open cannot lead the open into a store; a create empties an existing
// file only after that check. Where /proc cannot tell, the path is judged
// instead, every link followed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>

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

// Drive directory -> the real path of its store root (L:\ZORVEN found as
// any path is, every link followed: the drive's directory and its ZORVEN
// may be links to another disk, an administrator's choice that holds for
// the run), "" for a drive without a store. Looked up once per run.
std::map<std::string, std::string> storeRoots;

const std::string& storeRootOf(LinuxHost& h, int drive, const std::string& driveDirectory) {
  auto it = storeRoots.find(driveDirectory);
  if (it != storeRoots.end()) return it->second;
  char dos[] = "A:\\ZORVEN";
  dos[0] = static_cast<char>('A' + drive - 1);
  Resolved r;
  char buf[PATH_MAX];
  std::string real;
  if (h.resolve(dos, r) == 0 && r.exists && realpath(r.host.c_str(), buf)) real = buf;
  return storeRoots.emplace(driveDirectory, real).first->second;
}

// Looks up every mapped drive's store root that this run has not looked up
// yet. Called before a file is opened or made, so that the lookups (which
// may read a directory's listing) never meet a file this call makes.
void knowStoreRoots(LinuxHost& h) {
  for (int d = 1; d <= 26; ++d) {
    const std::string dir = driveDir(d);
    if (!dir.empty()) storeRootOf(h, d, dir);
  }
}

// True when the real host path target is a mapped drive's store root or
// lies below one.
bool belowAStore(LinuxHost& h, const std::string& target) {
  for (int d = 1; d <= 26; ++d) {
    const std::string dir = driveDir(d);
    if (dir.empty()) continue;
    const std::string& store = storeRootOf(h, d, dir);
    if (store.empty()) continue;
    if (target == store || store == "/" ||
        (target.size() > store.size() && target.compare(0, store.size(), store) == 0 &&
         target[store.size()] == '/')) {
      return true;
    }
  }
  return false;
}

// The path judged: the DOS path resolved as open and create resolve it,
// then every link followed; a name that does not exist is judged by its
// existing parent directory. A path that does not resolve is no store's.
bool pathInStore(LinuxHost& h, const char* dos) {
  Resolved r;
  if (h.resolve(dos, r) != 0) return false;
  const std::string target = landing(r.host);
  return !target.empty() && belowAStore(h, target);
}

// What fd, opened by the DOS path dos, lies in: true for a store. where
// receives the kernel's path of it, "" when only the path could be judged.
bool openedInStore(LinuxHost& h, int fd, const char* dos, std::string& where) {
  if (fdLanding(fd, where)) return belowAStore(h, where);
  where.clear();
  return pathInStore(h, dos);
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

// Removes the file that fd made at path, where path still names that very
// file (the same inode) and the file is still empty.
void removeMade(int fd, const std::string& path) {
  struct stat mine;
  if (fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode) || mine.st_size != 0) return;
  const int dir = retry([&] { return ::open(dirOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  if (dir < 0) return;
  const std::string name = leafName(path);
  struct stat there;
  if (fstatat(dir, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_dev == mine.st_dev &&
      there.st_ino == mine.st_ino) {
    unlinkat(dir, name.c_str(), 0);
  }
  ::close(dir);
}

}  // namespace

void forgetStoreRoots() { storeRoots.clear(); }

int LinuxHost::openOutsideStore(const char* path, int access, int16_t& handle) {
  knowStoreRoots(*this);
  int16_t h = 0;
  if (int e = open(path, access, h)) return pathInStore(*this, path) ? kInStore : e;
  // A descriptor kept since an open that judged it, of a file that has not
  // moved or changed since, lies where it lay then.
  if (!fileOf(h).outsideStores) {
    std::string where;
    if (openedInStore(*this, fdOf(h), path, where)) {
      close(h);
      return kInStore;
    }
    fileOf(h).outsideStores = true;
  }
  handle = h;
  return 0;
}

int LinuxHost::createOutsideStore(const char* path, int attr, int16_t& handle) {
  knowStoreRoots(*this);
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
  std::string where;
  if (openedInStore(*this, fd, path, where)) {
    // What this call made in a store goes again; nothing there was written.
    if (made) removeMade(fd, where.empty() ? at : where);
    ::close(fd);
    return kInStore;
  }
  // Outside every store: an existing file is emptied now, as a create
  // empties it (a FIFO or a device has nothing to empty).
  struct stat got;
  const bool known = fstat(fd, &got) == 0;
  if (!made && (!known || S_ISREG(got.st_mode)) && retry([&] { return ftruncate(fd, 0); }) != 0) {
    const int te = errno;
    ::close(fd);
    return dosError(te);
  }
  if (!r.exists) invalidate(Change::kMade, r.host);
  setDosHiddenFd(fd, attr & kAttrHidden);
  // The handle of a regular file as create gives it.
  OpenFile file;
  file.path = r.host;
  file.flags = O_RDWR;
  file.seekable = file.keep = known && S_ISREG(got.st_mode);
  return newHandle(fd, handle, std::move(file));
}

}  // namespace host::linuxhost
