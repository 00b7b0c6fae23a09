#include "host/dircache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "host/codepage.h"
#include "host/linux_host.h"

namespace host::linuxhost::dircache {
namespace {

// A name as the commands upper-case it (code page 932 trail bytes kept), so
// that names they hold apart stay apart here.
std::string fold(const std::string& s) { return codepage::upcased(s); }

// A directory's entries: folded name -> every spelling there (the lowest
// first).
using Listing = std::unordered_map<std::string, std::set<std::string>>;

std::unordered_map<std::string, Listing> listings;  // by host path of the directory
std::unordered_set<std::string> dirs;               // host paths known to be directories
std::unordered_set<std::string> links;              // those of them that are symbolic links
// Directories asked for in another spelling: host path as asked -> the
// spelling found (whose path is in dirs).
std::unordered_map<std::string, std::string> spellings;
// Directories of dirs that the run holds open (O_PATH), so that the calls
// on what lies in them name them by descriptor: host path -> descriptor
// and the directory's identity when it was opened.
struct HeldDir {
  int fd;
  dev_t dev;
  ino_t ino;
};
std::unordered_map<std::string, HeldDir> held;
// At most this many: a walk beyond them names its directories by path.
constexpr size_t kMaxHeld = 64;
unsigned generation = 0;  // moves on with every forget()

// The lstat of name in dir, through the descriptor held open for dir where
// there is one (the directory that the calls on what lies in it name, and
// one lookup instead of the whole path's), else by its host path.
int lstatIn(const std::string& dir, const std::string& name, struct stat& st) {
  auto it = held.find(dir);
  if (it != held.end()) return fstatat(it->second.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
  return lstat(joinPath(dir, name).c_str(), &st);
}

// Opens name in dir (a host path) as a directory to keep, through dir's
// kept descriptor where there is one; noFollow: a link is not followed.
// The descriptor, or -1 with errno set.
int openDirAt(const std::string& dir, const std::string& name, bool noFollow) {
  auto it = held.find(dir);
  const int at = it != held.end() ? it->second.fd : AT_FDCWD;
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
  held[p] = HeldDir{fd, st.st_dev, st.st_ino};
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
  } else if (held.size() < kMaxHeld) {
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
  dirs.insert(p);
  if (link) links.insert(p);
  return 0;
}

// The listing of dir, read now when fresh is set or none is kept. 0, or
// kMissing when dir cannot be read as a directory (missing or no
// directory, or not the one held open for its path), or the DOS error of
// reading it. readNow tells whether it was
// read by this call.
int listing(const std::string& dir, bool fresh, const Listing*& out, bool& readNow) {
  readNow = false;
  auto it = listings.find(dir);
  if (it != listings.end() && !fresh) {
    out = &it->second;
    return 0;
  }
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) {
    if (it != listings.end()) listings.erase(it);
    return (errno == ENOENT || errno == ENOTDIR) ? kMissing : dosError(errno);
  }
  // The directory at the path now must be the one held open, which the
  // calls on what lies in it go through (another program may have moved
  // that one aside and made a new one there since it was opened).
  if (auto k = held.find(dir); k != held.end()) {
    struct stat st;
    if (fstat(dirfd(d), &st) != 0 || st.st_dev != k->second.dev || st.st_ino != k->second.ino) {
      closedir(d);
      if (it != listings.end()) listings.erase(it);
      return kMissing;
    }
  }
  Listing l;
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    l[fold(n)].insert(n);
  }
  closedir(d);
  readNow = true;
  out = &(listings[dir] = std::move(l));
  return 0;
}

// Another spelling of name that the listing of dir names and that is there
// (lstat into st): 0 and found, kMissing when none, kStale when dir has
// gone, or a DOS error. fresh: the listing is read now whatever is kept.
// checkDir: a name that a kept listing lacks counts as missing only once
// dir is known to be there still.
int variant(const std::string& dir, const std::string& name, std::string& found, struct stat& st,
            bool fresh = false, bool checkDir = true) {
  for (; ; fresh = true) {
    const Listing* l = nullptr;
    bool readNow = false;
    if (int e = listing(dir, fresh, l, readNow)) return e == kMissing ? kStale : e;
    auto it = l->find(fold(name));
    if (it == l->end()) {
      // A listing read just now shows that dir is there.
      if (readNow || !checkDir || dirThere(dir)) return kMissing;
      return kStale;
    }
    const std::string v = *it->second.begin();
    if (lstatIn(dir, v, st) == 0) {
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
  if (dirs.count(exact)) {
    found = name;
    link = links.count(exact) != 0;
    return 0;
  }
  if (auto it = spellings.find(exact); it != spellings.end()) {
    found = it->second;
    link = links.count(joinPath(dir, found)) != 0;
    return 0;
  }
  struct stat st;
  if (lstat(exact.c_str(), &st) == 0) {
    found = name;
  } else {
    // A directory that is not found ends the walk, so it is looked for in a
    // listing read now (one that another program made meanwhile counts).
    int e = variant(dir, name, found, st, true);
    if (e == kStale) {
      forget();
      e = variant(dir, name, found, st, true);
    }
    if (e != 0) return e == kStale ? kMissing : e;
  }
  link = S_ISLNK(st.st_mode);
  if (!dirs.count(joinPath(dir, found))) {
    if (int e = knowDir(dir, found, link, noFollow)) return e;
  }
  if (found != name) spellings[exact] = found;
  return 0;
}

int findLast(const std::string& dir, const std::string& name, std::string& found, struct stat& st,
             bool checkDir) {
  if (lstatIn(dir, name, st) == 0) {
    found = name;
    return 0;
  }
  const int exactErrno = errno;
  const int f = variant(dir, name, found, st, false, checkDir);
  if (f == kMissing || f == kStale) errno = exactErrno;
  return f;
}

bool listingLacks(const std::string& dir, const std::string& name) {
  auto it = listings.find(dir);
  return it != listings.end() && it->second.find(fold(name)) == it->second.end();
}

bool isKnownDir(const std::string& path) {
  if (dirs.count(path)) return true;
  // Held open like the directories below it (a drive's directory may be a
  // link: it is followed).
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash + 1 == path.size()) {
    if (held.size() < kMaxHeld) {
      const int fd = openDirAt("", path, false);
      if (fd < 0) return false;
      if (!keep(path, fd) && !isDir(path)) return false;
    } else if (!isDir(path)) {
      return false;
    }
    dirs.insert(path);
    return true;
  }
  return knowDir(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1), false, false) == 0;
}

int dirFd(const std::string& dir) {
  auto it = held.find(dir);
  return it != held.end() ? it->second.fd : -1;
}

bool dirThere(const std::string& dir) {
  struct stat st;
  if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  auto it = held.find(dir);
  return it == held.end() || (it->second.dev == st.st_dev && it->second.ino == st.st_ino);
}

unsigned keptGeneration() { return generation; }

void added(const std::string& path) {
  // A directory this run knew there has gone (another program removed it).
  if (dirs.count(path)) forget();
  const std::string dir = parentPath(path);
  const std::string name = leafName(path);
  auto it = listings.find(dir);
  if (it != listings.end()) it->second[fold(name)].insert(name);
}

void removed(const std::string& path) {
  const std::string dir = parentPath(path);
  const std::string name = leafName(path);
  auto it = listings.find(dir);
  if (it == listings.end()) return;
  auto f = it->second.find(fold(name));
  if (f == it->second.end()) return;
  f->second.erase(name);
  if (f->second.empty()) it->second.erase(f);
}

void forget() {
  for (auto& [path, k] : held) ::close(k.fd);
  held.clear();
  ++generation;
  listings.clear();
  dirs.clear();
  links.clear();
  spellings.clear();
}

}  // namespace host::linuxhost::dircache
