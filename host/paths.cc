// DOS paths on the host: drive letters, the drive's root and current
// directory, and components found without regard to case (through what the
// run knows of its directories, dircache.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <span>
#include <string_view>

#include "host/dircache.h"
#include "host/linux_host.h"

namespace host::linuxhost {
namespace {

bool isSep(char c) { return c == '\\' || c == '/'; }

// The drive that a letter names (1 = A), 0 for any other character: only a
// letter names a drive, or "#:" and "3:" would reach drive C or S through
// their low five bits.
int driveOfLetter(char c) {
  const unsigned char l = static_cast<unsigned char>(c);
  return (l >= 'A' && l <= 'Z') || (l >= 'a' && l <= 'z') ? l & 0x1F : 0;
}


bool asciiCaseEq(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return *a == *b;
}

// The spelling on the disk of a path component (code page 932 bytes, as
// the commands hold every name) whose bytes go beyond ASCII: below a store
// root UTF-8, as Samba spells names with its default unix charset, or the
// bytes as they stand where drives.conf says names=cp932; elsewhere (the
// operator's own files) the terminal's character set, so that a name typed
// there is found and made as typed, or the bytes as they stand in any
// other locale. A name without a form there stays as it is. buf holds a
// new spelling; the result is dos itself where there is none.
const std::string& diskSpelling(const std::string& dos, bool belowStore, std::string& buf) {
  if (!codepage::beyondAscii(dos)) return dos;
  codepage::Charset cs = codepage::Charset::kUtf8;
  if (belowStore ? storeNamesInCp932() : !japaneseTerminal(cs)) return dos;
  if (!codepage::convert(dos, codepage::Charset::kCp932, cs, buf) || buf == dos) return dos;
  return buf;
}

}  // namespace

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string parentPath(const std::string& hostPath) {
  const size_t slash = hostPath.find_last_of('/');
  return slash == std::string::npos ? "" : slash == 0 ? "/" : hostPath.substr(0, slash);
}

std::string leafName(const std::string& hostPath) {
  const size_t slash = hostPath.find_last_of('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

int noFollowFlag(const Resolved& r) { return r.belowStore ? O_NOFOLLOW : 0; }

int openError(const Resolved& r, int e) { return r.belowStore && e == ELOOP ? 5 : dosError(e); }

bool isDir(const std::string& p) {
  struct stat st;
  return stat(p.empty() ? "." : p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Resolved::valid() const {
  return dirfd == AT_FDCWD || keptGeneration == dircache::generation();
}

void byPath(Resolved& r) {
  r.dirfd = AT_FDCWD;
  r.leaf = r.host;
}

bool walkAgain(const Resolved& r, int err) {
  if (err != ENOENT || r.dirfd == AT_FDCWD) return false;
  invalidate(Change::kGoneDir);
  return true;
}

bool isDirectory(const Resolved& r) {
  if (!r.exists) return false;
  return S_ISDIR(r.mode) || (S_ISLNK(r.mode) && isDir(r.host));
}

int LinuxHost::resolve(const char* dos, Resolved& r, Last how) {
  dircache::beginCall();
  return walk(dos, r, false, how);
}

void LinuxHost::beginStep() { dircache::beginStep(); }

int LinuxHost::resolveInCall(const char* dos, Resolved& r, Last how) { return walk(dos, r, false, how); }

namespace {

// The directories of drive paths walked before, by the DOS text of a path
// up to its last separator and the drive's host directory: where the walk
// stood before the last component. Each holds only while the run's
// knowledge of its directories stands (dircache::generation), which
// answers every lookup on the way the same as long as it does, so a walk
// of another file in a directory walked before costs no lookup but the
// file's own.
struct WalkedDir {
  std::string key;  // walkedDirKey's (its drive letter tells the drive)
  unsigned generation;
  std::string host;                // host path of the directory
  std::vector<std::string> comps;  // components below the drive's root, as found
  bool linkOnWay;
};
// A run works in a few directories at a time: a short list, looked through
// from its start, whose oldest entry makes room for a new one.
constexpr size_t kMaxWalkedDirs = 16;
std::vector<WalkedDir> walkedDirs;
size_t oldestWalkedDir = 0;

const WalkedDir* findWalkedDir(const std::string& key) {
  for (const WalkedDir& w : walkedDirs) {
    if (w.key == key) return &w;
  }
  return nullptr;
}

void keepWalkedDir(WalkedDir w) {
  for (WalkedDir& x : walkedDirs) {
    if (x.key == w.key) {
      x = std::move(w);
      return;
    }
  }
  if (walkedDirs.size() < kMaxWalkedDirs) {
    walkedDirs.push_back(std::move(w));
    return;
  }
  walkedDirs[oldestWalkedDir] = std::move(w);
  oldestWalkedDir = (oldestWalkedDir + 1) % kMaxWalkedDirs;
}

// The key of the walk under way (one buffer, so that building it costs no
// allocation; a walk that starts again builds it anew).
std::string walkKey;

// The key of a path's directory into key, false when the path is none that
// the walk may take from walkedDirs: one with an explicit drive letter (base
// the drive's host directory) or an absolute host path (base ""), whose
// last component is a name (not "", "." or ".."). last receives that name.
bool walkedDirKey(std::string_view s, const char* base, std::string& key, std::string& last) {
  const bool absolute = s.size() >= 2 && s[0] == '/';
  if (!absolute && (s.size() < 3 || s[1] != ':')) return false;
  size_t sep = s.size();
  while (sep > 0 && !isSep(s[sep - 1])) --sep;
  if (sep == 0 || sep == s.size()) return false;
  --sep;  // at the last separator
  const std::string_view name = s.substr(sep + 1);
  if (name == "." || name == "..") return false;
  last.assign(name);
  key.assign(base);
  key += '\0';
  key.append(s.substr(0, sep));
  return true;
}

}  // namespace

int LinuxHost::walk(const char* dos, Resolved& r, bool again, Last how) {
  r = Resolved{};
  // A directory walked before within what the run still knows: only the
  // last component is looked up.
  std::string& memoKey = walkKey;
  memoKey.clear();
  // A drive path, or an absolute host path (an operator's own file, such
  // as a container opened once for each drawing), keyed without a drive.
  const bool driveRelative = dos[0] != '\0' && dos[1] == ':';
  const int drive = driveRelative ? driveOfLetter(dos[0]) : 0;
  if (drive != 0 || (!driveRelative && dos[0] == '/')) {
    std::string lastName;
    if (walkedDirKey(dos, drive != 0 ? driveDirText(drive) : "", memoKey, lastName)) {
      const WalkedDir* w = findWalkedDir(memoKey);
      if (w && w->generation == dircache::generation()) {
        r.drive = drive;
        r.comps.reserve(w->comps.size() + 1);
        r.comps = w->comps;
        r.linkOnWay = w->linkOnWay;
        return walkFrom(r, w->host, std::span<const std::string>(&lastName, 1), r.comps.size(), drive != 0, again,
                        how, dos, "");
      }
    } else {
      memoKey.clear();
    }
  }
  std::string s = dos;
  std::string base;
  std::vector<std::string> raw;
  auto split = [&](size_t from) {
    std::string cur;
    for (size_t i = from; i <= s.size(); ++i) {
      if (i == s.size() || isSep(s[i])) {
        if (!cur.empty()) raw.push_back(cur);
        cur.clear();
      } else {
        cur += s[i];
      }
    }
  };
  bool onDrive = false;
  if (!s.empty() && s[0] == '/') {
    base.assign(1, '/');
    split(1);
  } else if (s.size() >= 2 && s[1] == ':') {
    onDrive = true;
    r.drive = driveOfLetter(s[0]);
    if (r.drive == 0) return kDosNoPath;
    // "L:A\B" is relative to the drive's root: the drive's current
    // directory only serves the change- and get-directory services.
    split(2);
  } else if (!s.empty() && isSep(s[0])) {
    onDrive = true;
    r.drive = defaultDrive();
    split(1);
  } else {
    base = "";  // the process's current directory
    split(0);
  }
  if (onDrive) {
    if (r.drive < 1 || r.drive > 26) return kDosNoPath;
    base = driveDirText(r.drive);
    // A drive whose directory lies in another drive's store does not exist.
    if (base.empty() || !dircache::isKnownDir(base) || driveInsideAStore(r.drive)) return kDosNoPath;
    // "." and ".." are taken apart here, so that a drive path never
    // climbs above its drive's root.
    std::vector<std::string> norm;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == ".") continue;
      if (raw[i] == "..") {
        if (norm.empty()) return kDosNoPath;
        norm.pop_back();
        continue;
      }
      norm.push_back(raw[i]);
    }
    raw.swap(norm);
  }
  return walkFrom(r, base, raw, 0, onDrive, again, how, dos, memoKey);
}

int LinuxHost::walkFrom(Resolved& r, std::string cur, std::span<const std::string> raw, size_t depth,
                        bool onDrive, bool again, Last how, const char* dos, const std::string& memoKey) {
  for (size_t i = 0; i < raw.size(); ++i) {
    std::string found;
    const bool last = i + 1 == raw.size();
    // The drive's directory and the store root may be links (the disk an
    // administrator chose); what lies below the store root may not.
    const bool belowStore = onDrive && depth + i > 0 && asciiCaseEq(r.comps[0].c_str(), kStoreDirName);
    if (last) r.belowStore = belowStore;
    if (last && !memoKey.empty()) {
      keepWalkedDir(WalkedDir{memoKey, dircache::generation(), cur, r.comps, r.linkOnWay});
    }
    // A name beyond ASCII is looked up, and made, in the spelling of its
    // place (diskSpelling); its code page 932 bytes as they stand are
    // tried as well, and any other spelling through the listing.
    std::string spelledBuf;
    const std::string& name = diskSpelling(raw[i], belowStore, spelledBuf);
    const bool respelled = &name != &raw[i];
    bool link = false;
    struct stat st;
    int f = 0;
    if (!last) {
      f = dircache::findDir(cur, name, found, link, belowStore);
      if (f == dircache::kMissing && respelled) f = dircache::findDir(cur, raw[i], found, link, belowStore);
    } else if (!r.linkOnWay && dircache::dirFd(cur) >= 0 && !dircache::dirThere(cur)) {
      // The directory held open for the last component's is not the one at
      // its path any more: the call would reach a file that the path no
      // longer names.
      f = dircache::kStale;
    } else if (how == Last::kProbe && dircache::listingLacks(cur, name)) {
      f = dircache::kMissing;
      r.probed = true;
      errno = ENOENT;
    } else {
      f = dircache::findLast(cur, name, found, st, r.keptLook);
      if (f == dircache::kMissing && respelled) f = dircache::findLast(cur, raw[i], found, st, r.keptLook);
    }
    if (last && f == 0) {
      link = S_ISLNK(st.st_mode);
      r.mode = st.st_mode;
      r.lastStat = st;
    }
    if (f == dircache::kStale) {
      // A directory this run knew has gone: the walk starts again from what
      // is on the disk now.
      if (again) {
        f = dircache::kMissing;
        errno = ENOENT;
      } else {
        invalidate(Change::kGoneDir);
        return walk(dos, r, true, how);
      }
    }
    if (last && f == dircache::kMissing) r.lookupErrno = errno;
    if (f > 0) return f;
    if (f == dircache::kNotDir) return kDosNoPath;
    if (last) {
      // The directory of the last component, by its kept descriptor where
      // there is one (none through a link: such a path is refused).
      const int fd = r.linkOnWay ? -1 : dircache::dirFd(cur);
      r.dirfd = fd >= 0 ? fd : AT_FDCWD;
      r.leaf = f == 0 ? found : name;
      if (fd < 0) r.leaf = joinPath(cur, r.leaf);
      r.keptGeneration = dircache::generation();
    }
    if (f == 0) {
      cur = joinPath(cur, found);
      if (onDrive) r.comps.push_back(found);
      if (belowStore && link) (last ? r.linkLast : r.linkOnWay) = true;
      if (last) r.exists = true;
    } else {
      if (!last) return kDosNoPath;
      cur = joinPath(cur, name);
      if (onDrive) r.comps.push_back(name);
    }
  }
  if (raw.empty()) {
    // The directory itself (a drive's root, "/" or "."), which may be a link.
    struct stat st;
    if (lstat(cur.empty() ? "." : cur.c_str(), &st) == 0) {
      r.mode = st.st_mode;
      r.lastStat = st;
      r.exists = S_ISDIR(st.st_mode) || (S_ISLNK(st.st_mode) && isDir(cur));
    } else {
      r.lookupErrno = errno;
    }
  }
  r.host = cur.empty() ? std::string(".") : std::move(cur);
  if (raw.empty()) r.leaf = r.host;
  return 0;
}

}  // namespace host::linuxhost
