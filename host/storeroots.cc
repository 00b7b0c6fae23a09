// The drives' store roots known by what they are (device and inode), not by
// how a path spells them: where a directory lies is told by walking up its
// ".." chain and comparing each directory with every mapped drive's store
// root, so that a bind mount, a second drive letter or a path through links
// leads to the same answer. The lookups here go straight to the disk, never
// through the walk, since the walk itself asks driveInsideAStore.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "host/linux_host.h"

namespace host::linuxhost {
namespace {

constexpr int kDepthMax = 4096;  // directories walked up at most

// A store root found; a drive without one is looked at again next time,
// since a run may make its store meanwhile.
struct KnownRoot {
  std::string driveDirectory;  // the drive's directory it was found for
  bool found = false;
  DirId id;
};
KnownRoot known[27];

// Per drive: whether its directory lies in another drive's store, for the
// drive's directory it was found for.
struct InsideVerdict {
  std::string driveDirectory;
  bool known = false;
  bool inside = false;
};
InsideVerdict verdicts[27];

bool sameDir(const struct stat& st, const DirId& id) { return st.st_dev == id.dev && st.st_ino == id.ino; }

// Opens dir/ZORVEN, the name found without regard to case (an exact match
// first), links followed: the descriptor (flags: O_PATH or O_RDONLY), or -1.
int openZorven(const std::string& dir, int flags) {
  flags |= O_DIRECTORY | O_CLOEXEC;
  const std::string exact = joinPath(dir, kStoreDirName);
  int fd = retry([&] { return ::open(exact.c_str(), flags); });
  if (fd >= 0 || errno != ENOENT) return fd;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return -1;
  while (const dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, kStoreDirName) != 0) continue;
    fd = retry([&] { return ::openat(dirfd(d), e->d_name, flags); });
    if (fd >= 0) break;
  }
  closedir(d);
  return fd;
}

bool lookUpRoot(const std::string& dir, DirId& out) {
  const int fd = openZorven(dir, O_PATH);
  if (fd < 0) return false;
  struct stat st;
  const bool ok = fstat(fd, &st) == 0;
  ::close(fd);
  if (ok) out = {st.st_dev, st.st_ino};
  return ok;
}

// True when the listing of the directory fd (closed here) names inode ino;
// with groups, also the listing of every directory in it.
bool listingNames(int fd, ino_t ino, bool groups) {
  DIR* d = fdopendir(fd);
  if (!d) {
    ::close(fd);
    return false;
  }
  bool named = false;
  while (const dirent* e = readdir(d)) {
    if (e->d_ino == ino) {
      named = true;
      break;
    }
    if (!groups || std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN) continue;
    const int sub = retry([&] { return ::openat(dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
    if (sub >= 0 && listingNames(sub, ino, false)) {
      named = true;
      break;
    }
  }
  closedir(d);
  return named;
}

// The store roots of the mapped drives other than except (0: none left
// out), looked up once for a walk up a directory chain.
struct RootSet {
  DirId ids[26];
  int n = 0;
  explicit RootSet(int except) {
    for (int d = 1; d <= 26; ++d) {
      if (d != except && storeRootId(d, ids[n])) ++n;
    }
  }
  bool holds(const struct stat& st) const {
    for (int i = 0; i < n; ++i) {
      if (sameDir(st, ids[i])) return true;
    }
    return false;
  }
};

}  // namespace

bool storeRootId(int d, DirId& out) {
  if (d < 1 || d > 26) return false;
  KnownRoot& k = known[d];
  const char* dir = driveDirText(d);
  if (*dir == '\0') return false;
  if (!k.found || k.driveDirectory != dir) {
    k.driveDirectory = dir;
    k.found = lookUpRoot(k.driveDirectory, k.id);
  }
  out = k.id;
  return k.found;
}

int dirInAStore(int dirfd, int except) {
  int cur = retry([&] { return ::openat(dirfd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC); });
  if (cur < 0) return -1;
  const RootSet roots(except);
  int verdict = -1;
  for (int depth = 0; depth < kDepthMax; ++depth) {
    struct stat st, up;
    if (fstat(cur, &st) != 0) break;
    if (roots.holds(st)) {
      verdict = 1;
      break;
    }
    const int parent = retry([&] { return ::openat(cur, "..", O_PATH | O_DIRECTORY | O_CLOEXEC); });
    if (parent < 0) break;
    ::close(cur);
    cur = parent;
    if (fstat(cur, &up) != 0) break;
    if (up.st_dev == st.st_dev && up.st_ino == st.st_ino) {
      verdict = 0;  // the root of the file system tree
      break;
    }
  }
  ::close(cur);
  return verdict;
}

bool inodeNamedInAStore(dev_t dev, ino_t ino) {
  for (int d = 1; d <= 26; ++d) {
    DirId id;
    if (!storeRootId(d, id) || id.dev != dev) continue;
    // The store root and each directory in it (the groups): no store file
    // lies deeper.
    const int fd = openZorven(driveDirText(d), O_RDONLY);
    struct stat st;
    if (fd < 0) continue;
    if (fstat(fd, &st) != 0 || !sameDir(st, id)) {
      ::close(fd);
      continue;
    }
    if (listingNames(fd, ino, true)) return true;
  }
  return false;
}

namespace {

// True when drive d's own store root (its ZORVEN, links followed) is a
// directory of another drive's store: a group directory or one below it,
// reached through a link (its ".." chain meets that store root) or a bind
// mount of a group directory (a group listing of that store names it).
bool storeRootInAStore(int d, int zorven) {
  struct stat own;
  if (fstat(zorven, &own) != 0) return false;
  const int up = retry([&] { return ::openat(zorven, "..", O_PATH | O_DIRECTORY | O_CLOEXEC); });
  if (up >= 0) {
    struct stat parent;
    // The root of the file system tree is its own "..".
    const bool top = fstat(up, &parent) == 0 && parent.st_dev == own.st_dev && parent.st_ino == own.st_ino;
    const int in = top ? 0 : dirInAStore(up, 0);
    ::close(up);
    if (in == 1) return true;
  }
  for (int e = 1; e <= 26; ++e) {
    DirId id;
    if (e == d || !storeRootId(e, id) || id.dev != own.st_dev || sameDir(own, id)) continue;
    const int fd = openZorven(driveDirText(e), O_RDONLY);
    if (fd < 0) continue;
    DIR* list = fdopendir(fd);
    if (!list) {
      ::close(fd);
      continue;
    }
    bool named = false;
    while (const dirent* g = readdir(list)) {
      if (std::strcmp(g->d_name, ".") == 0 || std::strcmp(g->d_name, "..") == 0) continue;
      if (g->d_ino == own.st_ino) named = true;
      if (named) break;
    }
    closedir(list);
    if (named) return true;
  }
  return false;
}

}  // namespace

bool driveInsideAStore(int d) {
  if (d < 1 || d > 26) return false;
  InsideVerdict& v = verdicts[d];
  const char* dir = driveDirText(d);
  if (*dir == '\0') return false;
  if (v.known && v.driveDirectory == dir) return v.inside;
  const int fd = retry([&] { return ::open(dir, O_PATH | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return false;  // no directory there: the drive does not exist anyway
  int in = dirInAStore(fd, d);
  ::close(fd);
  // A drive whose own ZORVEN is a directory of another store (a link or a
  // bind mount onto a group) would write inside that store just the same.
  const int zorven = in == 1 ? -1 : openZorven(dir, O_PATH);
  if (zorven >= 0) {
    if (storeRootInAStore(d, zorven)) in = 1;
    ::close(zorven);
  }
  // Known for the run once the directory and its store are there: they
  // can come to lie in a store only by another program's renames. A drive
  // without a store yet is looked at again, once the run has made it.
  if (in == 1 || zorven >= 0) v = {dir, true, in == 1};
  return in == 1;
}

void forgetStoreRoots() {
  for (KnownRoot& k : known) k = KnownRoot{};
  for (InsideVerdict& v : verdicts) v = InsideVerdict{};
}

}  // namespace host::linuxhost
