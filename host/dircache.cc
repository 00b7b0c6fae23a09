#include "host/dircache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <unordered_map>

#include "host/codepage.h"
#include "host/linux_host.h"

namespace host::linuxhost {
namespace dircache {
namespace {

// The key of a name in a listing: the DOS name it stands for (a UTF-8
// spelling and the code page 932 one of a name share it), upper-cased as
// the commands upper-case it (code page 932 trail bytes kept), so that
// names they hold apart stay apart here.
std::string fold(const std::string& s) {
  return codepage::beyondAscii(s) ? codepage::upcased(codepage::dosName(s)) : codepage::upcased(s);
}

// A directory's entries: folded name -> every spelling there (the lowest
// first).
using Listing = std::unordered_map<std::string, std::set<std::string>>;

// What the run knows of one host path of a directory.
struct KnownDir {
  // A path asked for in another spelling than the directory's: the name
  // found in its place (whose own record holds the rest); else empty.
  std::string spelling;
  bool isDir = false;  // found to be a directory by a walk
  bool link = false;   // and that is a symbolic link to one
  // Held open (O_PATH) so that the calls on what lies in it name it by
  // descriptor, -1 where it is named by its path; what the descriptor is.
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  // The call in which it was last seen at its path (opened, or checked by
  // dirThere).
  unsigned seenInCall = 0;
  bool listed = false;  // listing read
  Listing listing;
};

std::unordered_map<std::string, KnownDir> known;  // by host path
size_t heldCount = 0;
// At most this many held: a walk beyond them names its directories by path.
constexpr size_t kMaxHeld = 64;
unsigned generationNow = 0;  // moves on with every forgetAll()
unsigned callNow = 1;        // moves on with every beginCall() or beginStep()
bool inSteps = false;        // a command has begun the steps of a drawing

// A kept file looked at in this drawing's steps: the same look serves its
// further opens in them, as long as the run has not changed that file
// since (any invalidate() of its path or of a directory, any write to the
// same file) and the file is still kept. Forgotten at every step.
struct KeptLook {
  struct stat st {};
  bool keptLook = false;
};
std::unordered_map<std::string, KeptLook> keptLooks;  // by host path

const KnownDir* record(const std::string& p) {
  auto it = known.find(p);
  return it != known.end() ? &it->second : nullptr;
}

// Drops everything known and closes the held directories.
void forgetAll() {
  for (auto& [path, k] : known) {
    if (k.fd >= 0) ::close(k.fd);
  }
  known.clear();
  heldCount = 0;
  ++generationNow;
}

int heldFd(const std::string& dir) {
  const KnownDir* k = record(dir);
  return k ? k->fd : -1;
}

}  // namespace

struct stat statOf(const struct statx& x) {
  auto ts = [](const statx_timestamp& t) { return timespec{t.tv_sec, t.tv_nsec}; };
  struct stat st = {};
  st.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
  st.st_ino = x.stx_ino;
  st.st_mode = x.stx_mode;
  st.st_nlink = x.stx_nlink;
  st.st_uid = x.stx_uid;
  st.st_gid = x.stx_gid;
  st.st_rdev = makedev(x.stx_rdev_major, x.stx_rdev_minor);
  st.st_size = static_cast<off_t>(x.stx_size);
  st.st_blksize = static_cast<blksize_t>(x.stx_blksize);
  st.st_blocks = static_cast<blkcnt_t>(x.stx_blocks);
  st.st_atim = ts(x.stx_atime);
  st.st_mtim = ts(x.stx_mtime);
  st.st_ctim = ts(x.stx_ctime);
  return st;
}

namespace {

// The lstat of name in dir, through the descriptor held open for dir where
// there is one (the directory that the calls on what lies in it name, and
// one lookup instead of the whole path's), else by its host path. It asks
// every field but the access time, which every read of the file moves and
// nothing here compares (a file server's client then answers from what it
// holds where a read was all that happened since). Of a file that the run
// keeps a descriptor of and wrote through since it last saw it, only what
// tells that it is still the same file (kind, permissions, owner, inode):
// its size and times moved with the run's own writes; where that look
// shows the same file (device and inode), keptLook says so and st's size
// is the one that the kept descriptor's handle knew, else the file there
// is looked at whole.
int lstatIn(const std::string& dir, const std::string& name, struct stat& st, bool& keptLook) {
  const int fd = heldFd(dir);
  const std::string path = joinPath(dir, name);
  if (inSteps) {
    auto it = keptLooks.find(path);
    if (it != keptLooks.end() && keptfiles::isKept(path)) {
      st = it->second.st;
      keptLook = it->second.keptLook;
      return 0;
    }
  }
  FileId kept;
  int64_t keptSize = -1;
  const bool written = keptfiles::writtenThrough(path, kept, keptSize);
  constexpr unsigned kAll = STATX_BASIC_STATS & ~STATX_ATIME;
  struct statx x;
  auto look = [&](unsigned mask) {
    return statx(fd >= 0 ? fd : AT_FDCWD, fd >= 0 ? name.c_str() : path.c_str(), AT_SYMLINK_NOFOLLOW, mask, &x);
  };
  if (look(written ? STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO : kAll) != 0) return -1;
  keptLook = written && S_ISREG(x.stx_mode) && makedev(x.stx_dev_major, x.stx_dev_minor) == kept.dev &&
             x.stx_ino == kept.ino;
  // Another file in its place: looked at whole.
  if (written && !keptLook && look(kAll) != 0) return -1;
  st = statOf(x);
  if (keptLook) st.st_size = keptSize;
  if (inSteps && S_ISREG(st.st_mode) && keptfiles::isKept(path)) keptLooks[path] = {st, keptLook};
  return 0;
}

// Opens name in dir (a host path) as a directory to keep, through dir's
// kept descriptor where there is one; noFollow: a link is not followed.
// The descriptor, or -1 with errno set.
int openDirAt(const std::string& dir, const std::string& name, bool noFollow) {
  const int fd = heldFd(dir);
  const int at = fd >= 0 ? fd : AT_FDCWD;
  const std::string p = at != AT_FDCWD ? name : joinPath(dir, name);
  const char* what = p.empty() ? "." : p.c_str();
  const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
  return retry([&] { return ::openat(at, what, flags); });
}

// Keeps fd open for the directory at host path p: false (fd closed) when
// it cannot tell what it is.
bool keep(const std::string& p, int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  KnownDir& k = known[p];
  if (k.fd >= 0) {
    ::close(k.fd);
  } else {
    ++heldCount;
  }
  k.fd = fd;
  k.dev = st.st_dev;
  k.ino = st.st_ino;
  k.seenInCall = callNow;
  return true;
}

// Makes path (name in dir) known as a directory, held open when there is
// room: 0, or kNotDir when it is no directory (or no longer there). A link
// below a store root (link and noFollow) is never opened; its type is
// looked up through it, as the walk reports it.
int knowDir(const std::string& dir, const std::string& name, bool link, bool noFollow) {
  const std::string p = joinPath(dir, name);
  if (link && noFollow) {
    if (!isDir(p)) return kNotDir;
  } else if (heldCount < kMaxHeld) {
    const int fd = openDirAt(dir, name, noFollow);
    if (fd >= 0) {
      if (!keep(p, fd) && !isDir(p)) return kNotDir;
    } else if (errno == ENOTDIR || errno == ENOENT || errno == ELOOP) {
      return kNotDir;  // no directory, or replaced since its lstat
    } else if (!isDir(p)) {
      return kNotDir;  // out of descriptors: known by its path only
    }
  } else if (!isDir(p)) {
    return kNotDir;
  }
  KnownDir& k = known[p];
  k.isDir = true;
  k.link = link;
  return 0;
}

// The listing of dir, read now when fresh is set or none is kept. 0, or
// kMissing when dir cannot be read as a directory (missing or no
// directory, or not the one held open for its path), or the DOS error of
// reading it. readNow tells whether it was
// read by this call.
int listing(const std::string& dir, bool fresh, const Listing*& out, bool& readNow) {
  readNow = false;
  auto it = known.find(dir);
  if (it != known.end() && it->second.listed && !fresh) {
    out = &it->second.listing;
    return 0;
  }
  auto drop = [&] {
    if (it != known.end()) {
      it->second.listed = false;
      it->second.listing.clear();
    }
  };
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) {
    drop();
    return (errno == ENOENT || errno == ENOTDIR) ? kMissing : dosError(errno);
  }
  // The directory at the path now must be the one held open, which the
  // calls on what lies in it go through (another program may have moved
  // that one aside and made a new one there since it was opened).
  if (it != known.end() && it->second.fd >= 0) {
    struct stat st;
    if (fstat(dirfd(d), &st) != 0 || st.st_dev != it->second.dev || st.st_ino != it->second.ino) {
      closedir(d);
      drop();
      return kMissing;
    }
    it->second.seenInCall = callNow;
  }
  Listing l;
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    l[fold(n)].insert(n);
  }
  closedir(d);
  readNow = true;
  KnownDir& k = it != known.end() ? it->second : known[dir];
  k.listed = true;
  k.listing = std::move(l);
  out = &k.listing;
  return 0;
}

// Another spelling of name that the listing of dir names and that is there
// (lstat into st): 0 and found, kMissing when none, kStale when dir has
// gone, or a DOS error. fresh: the listing is read now whatever is kept.
// A name that a kept listing lacks counts as missing only once dir is
// known to be there still.
int variant(const std::string& dir, const std::string& name, std::string& found, struct stat& st,
            bool& keptLook, bool fresh = false) {
  for (; ; fresh = true) {
    const Listing* l = nullptr;
    bool readNow = false;
    if (int e = listing(dir, fresh, l, readNow)) return e == kMissing ? kStale : e;
    auto it = l->find(fold(name));
    if (it == l->end()) {
      // A listing read just now shows that dir is there.
      if (readNow || dirThere(dir)) return kMissing;
      return kStale;
    }
    const std::string v = *it->second.begin();
    if (lstatIn(dir, v, st, keptLook) == 0) {
      found = v;
      return 0;
    }
    if (readNow) return kMissing;  // gone meanwhile; nothing older to read again
  }
}

}  // namespace

int findDir(const std::string& dir, const std::string& name, std::string& found, bool& link,
            bool noFollow) {
  const std::string exact = joinPath(dir, name);
  link = false;
  if (const KnownDir* k = record(exact)) {
    if (k->isDir) {
      found = name;
      link = k->link;
      return 0;
    }
    if (!k->spelling.empty()) {
      found = k->spelling;
      const KnownDir* f = record(joinPath(dir, found));
      link = f && f->link;
      return 0;
    }
  }
  struct stat st;
  if (lstat(exact.c_str(), &st) == 0) {
    found = name;
  } else {
    // A directory that is not found ends the walk, so it is looked for in a
    // listing read now (one that another program made meanwhile counts).
    bool keptLook = false;
    int e = variant(dir, name, found, st, keptLook, true);
    if (e == kStale) {
      forgetAll();
      e = variant(dir, name, found, st, keptLook, true);
    }
    if (e != 0) return e == kStale ? kMissing : e;
  }
  link = S_ISLNK(st.st_mode);
  const KnownDir* f = record(joinPath(dir, found));
  if (!f || !f->isDir) {
    if (int e = knowDir(dir, found, link, noFollow)) return e;
  }
  if (found != name) known[exact].spelling = found;
  return 0;
}

int findLast(const std::string& dir, const std::string& name, std::string& found, struct stat& st,
             bool& keptLook) {
  keptLook = false;
  if (lstatIn(dir, name, st, keptLook) == 0) {
    found = name;
    return 0;
  }
  const int exactErrno = errno;
  const int f = variant(dir, name, found, st, keptLook, false);
  if (f == kMissing || f == kStale) errno = exactErrno;
  return f;
}

bool listingLacks(const std::string& dir, const std::string& name) {
  const KnownDir* k = record(dir);
  return k && k->listed && k->listing.find(fold(name)) == k->listing.end();
}

bool isKnownDir(const std::string& path) {
  if (const KnownDir* k = record(path); k && k->isDir) return true;
  // Held open like the directories below it (a drive's directory may be a
  // link: it is followed).
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash + 1 == path.size()) {
    if (heldCount < kMaxHeld) {
      const int fd = openDirAt("", path, false);
      if (fd < 0) return false;
      if (!keep(path, fd) && !isDir(path)) return false;
    } else if (!isDir(path)) {
      return false;
    }
    known[path].isDir = true;
    return true;
  }
  return knowDir(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1), false, false) == 0;
}

void beginCall() {
  if (!inSteps) ++callNow;
}

unsigned callId() { return callNow; }

void beginStep() {
  inSteps = true;
  ++callNow;
  keptLooks.clear();
}

void changedByRun(const std::string& path, const FileId* id) {
  for (auto it = keptLooks.begin(); it != keptLooks.end();) {
    const struct stat& st = it->second.st;
    if (it->first == path || (id && st.st_dev == id->dev && st.st_ino == id->ino)) {
      it = keptLooks.erase(it);
    } else {
      ++it;
    }
  }
}

void forgetKeptLooks() { keptLooks.clear(); }

int dirFd(const std::string& dir) { return heldFd(dir); }

bool dirThere(const std::string& dir) {
  auto it = known.find(dir);
  KnownDir* k = it != known.end() && it->second.fd >= 0 ? &it->second : nullptr;
  if (k && k->seenInCall == callNow) return true;
  struct stat st;
  if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (!k) return true;
  if (k->dev != st.st_dev || k->ino != st.st_ino) return false;
  k->seenInCall = callNow;
  return true;
}

int checkedDirFd(const std::string& dir) {
  auto it = known.find(dir);
  return it != known.end() && it->second.fd >= 0 && it->second.seenInCall == callNow ? it->second.fd : -1;
}

unsigned generation() { return generationNow; }

namespace {

// The run's own changes to the listings it keeps.
void added(const std::string& path) {
  // A directory this run knew there has gone (another program removed it).
  if (const KnownDir* k = record(path); k && k->isDir) forgetAll();
  auto it = known.find(parentPath(path));
  if (it == known.end() || !it->second.listed) return;
  const std::string name = leafName(path);
  it->second.listing[fold(name)].insert(name);
}

void removed(const std::string& path) {
  auto it = known.find(parentPath(path));
  if (it == known.end() || !it->second.listed) return;
  const std::string name = leafName(path);
  auto f = it->second.listing.find(fold(name));
  if (f == it->second.listing.end()) return;
  f->second.erase(name);
  if (f->second.empty()) it->second.listing.erase(f);
}

}  // namespace
}  // namespace dircache

void invalidate(Change what, const std::string& path) {
  if (path.empty() || what == Change::kMovedDir || what == Change::kGoneDir || what == Change::kRestart) {
    dircache::forgetKeptLooks();
  } else {
    dircache::changedByRun(path, nullptr);
  }
  switch (what) {
    case Change::kLetGo:
      keptfiles::dropPath(path);
      break;
    case Change::kMade:
      dircache::added(path);
      break;
    case Change::kRemoved:
      keptfiles::dropPath(path);
      dircache::removed(path);
      break;
    case Change::kReplaced:
      keptfiles::dropPath(path);
      break;
    case Change::kMovedDir:
      keptfiles::dropAll();
      dircache::forgetAll();
      break;
    case Change::kGoneDir:
      dircache::forgetAll();
      break;
    case Change::kRestart:
      keptfiles::dropAll();
      dircache::forgetAll();
      dircache::inSteps = false;
      forgetStoreRoots();
      forgetRenameSupport();
      forgetModesNotKept();
      sayHiddenFailureAgain();
      break;
  }
}

}  // namespace host::linuxhost
