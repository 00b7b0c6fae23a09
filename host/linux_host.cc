// The Linux host: DOS drives, paths, handles, attributes and error codes on
// a POSIX file system, and the console on the process's stdin and stdout.
#include "host/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace host {
namespace {

constexpr int kFirstHandle = 5;  // 0..4 are the DOS standard handles
constexpr int kMaxHandle = 32767;
constexpr const char* kAttrName = "user.DOSATTRIB";
constexpr size_t kTextMax = 65536;  // bytes of a text file that are read

// errno as a DOS error code: the one place where this mapping lives.
int dosError(int e) {
  switch (e) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EROFS: return 5;
    case EBADF: return 6;
    default: return 31;
  }
}

// Runs a system call again while it is interrupted by a signal.
template <class F>
auto retry(F f) {
  for (;;) {
    auto r = f();
    if (r != -1 || errno != EINTR) return r;
  }
}

bool isSep(char c) { return c == '\\' || c == '/'; }

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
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

// The name under which name exists in dir: the exact spelling when it
// exists, else the (lowest) entry that equals it without regard to case.
// 0 found, -1 not there, else the DOS error of reading the directory.
int findEntry(const std::string& dir, const std::string& name, std::string& found) {
  struct stat st;
  if (lstat(join(dir, name).c_str(), &st) == 0) {
    found = name;
    return 0;
  }
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return (errno == ENOENT || errno == ENOTDIR) ? -1 : dosError(errno);
  bool any = false;
  while (dirent* e = readdir(d)) {
    if (asciiCaseEq(e->d_name, name.c_str()) && (!any || found > e->d_name)) {
      found = e->d_name;
      any = true;
    }
  }
  closedir(d);
  return any ? 0 : -1;
}

bool isDir(const std::string& p) {
  struct stat st;
  return stat(p.empty() ? "." : p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

const char* envNonEmpty(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : nullptr;
}

// The first of the locale variables that is set (and not empty).
const char* localeOf(const char* a, const char* b, const char* c) {
  if (const char* v = envNonEmpty(a)) return v;
  if (const char* v = envNonEmpty(b)) return v;
  if (const char* v = envNonEmpty(c)) return v;
  return "";
}

bool namesUtf8(const char* loc) {
  std::string s;
  for (const char* p = loc; *p; ++p) {
    char c = *p;
    if (c >= 'a' && c <= 'z') c -= 32;
    if (c != '-') s += c;
  }
  return s.find("UTF8") != std::string::npos;
}

bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = retry([&] { return ::write(fd, p, n); });
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// A DOS path after resolution onto the host.
struct Resolved {
  std::string host;                // host path (may not exist as the last part)
  bool exists = false;             // the last component exists
  int drive = 0;                   // drive of a drive-relative path, else 0
  std::vector<std::string> comps;  // drive paths: components below the root, as found
  // A drive path that names the drive's root directory itself.
  bool isRoot() const { return drive != 0 && comps.empty(); }
};

class LinuxHost final : public Host {
 public:
  // A screen that has gone (the reading end of a pipe closed, as with
  // "| head") must not end the run between two writes to the store, as a
  // DOS console never does: with SIGPIPE ignored such a write just fails
  // and its text is lost.
  LinuxHost() { std::signal(SIGPIPE, SIG_IGN); }

  // --- drives ---
  static bool anyDriveVariable() {
    for (char** e = environ; e && *e; ++e) {
      const char* s = *e;
      if (std::strncmp(s, "DG_DRIVE_", 9) == 0 && s[9] >= 'A' && s[9] <= 'Z' && s[10] == '=')
        return true;
    }
    return false;
  }

  // Host directory configured for drive d (1 = A), "" when none. The
  // embedded default: no DG_DRIVE_<L> at all makes drive C the current
  // directory.
  static std::string driveDir(int d) {
    if (d < 1 || d > 26) return "";
    char name[] = "DG_DRIVE_A";
    name[9] = static_cast<char>('A' + d - 1);
    if (const char* v = envNonEmpty(name)) return v;
    if (d == 3 && !anyDriveVariable()) return ".";
    return "";
  }

  bool driveExists(int d) override {
    if (d == 0) d = defaultDrive();
    std::string dir = driveDir(d);
    return !dir.empty() && isDir(dir);
  }

  int defaultDrive() override {
    if (const char* v = envNonEmpty("DG_DEFAULT_DRIVE")) {
      char c = v[0];
      if (c >= 'a' && c <= 'z') c -= 32;
      if (c >= 'A' && c <= 'Z' && (v[1] == 0 || (v[1] == ':' && v[2] == 0))) return c - 'A' + 1;
    }
    // The mapped drive whose directory holds the current directory (the
    // deepest one), else C.
    char cwdBuf[PATH_MAX];
    if (!getcwd(cwdBuf, sizeof cwdBuf)) return 3;
    std::string cwd = cwdBuf;
    int best = 0;
    size_t bestLen = 0;
    for (int d = 1; d <= 26; ++d) {
      std::string dir = driveDir(d);
      if (dir.empty()) continue;
      char real[PATH_MAX];
      if (!realpath(dir.c_str(), real)) continue;
      std::string r = real;
      bool inside = cwd == r || r == "/" ||
                    (cwd.size() > r.size() && cwd.compare(0, r.size(), r) == 0 && cwd[r.size()] == '/');
      if (inside && (best == 0 || r.size() > bestLen)) {
        best = d;
        bestLen = r.size();
      }
    }
    return best ? best : 3;
  }

  // --- paths ---
  // Resolves a DOS path: 0, or 3 when the drive does not exist or a
  // directory on the way is missing (or the DOS error of reading one).
  int resolve(const char* dos, Resolved& r) {
    r = Resolved{};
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
      base = "/";
      split(1);
    } else if (s.size() >= 2 && s[1] == ':') {
      onDrive = true;
      // Only a letter names a drive: "#:" or "3:" would otherwise reach
      // drive C or S through the letter's low five bits.
      const unsigned char l = static_cast<unsigned char>(s[0]);
      if (!((l >= 'A' && l <= 'Z') || (l >= 'a' && l <= 'z'))) return 3;
      r.drive = l & 0x1F;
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
      if (r.drive < 1 || r.drive > 26 || !driveExists(r.drive)) return 3;
      base = driveDir(r.drive);
      // "." and ".." are taken apart here, so that a drive path never
      // climbs above its drive's root.
      std::vector<std::string> norm;
      for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == ".") continue;
        if (raw[i] == "..") {
          if (norm.empty()) return 3;
          norm.pop_back();
          continue;
        }
        norm.push_back(raw[i]);
      }
      raw.swap(norm);
    }
    std::string cur = base;
    for (size_t i = 0; i < raw.size(); ++i) {
      std::string found;
      bool last = i + 1 == raw.size();
      int f = findEntry(cur, raw[i], found);
      if (f > 0) return f;
      if (f == 0) {
        cur = join(cur, found);
        if (onDrive) r.comps.push_back(found);
        if (!last && !isDir(cur)) return 3;
        if (last) r.exists = true;
      } else {
        if (!last) return 3;
        cur = join(cur, raw[i]);
        if (onDrive) r.comps.push_back(raw[i]);
      }
    }
    if (raw.empty()) r.exists = isDir(cur);
    r.host = cur.empty() ? "." : cur;
    return 0;
  }

  // --- handles ---
  int newHandle(int fd, int16_t& handle) {
    for (size_t i = 0; i < fds_.size(); ++i) {
      if (fds_[i] < 0) {
        fds_[i] = fd;
        handle = static_cast<int16_t>(kFirstHandle + i);
        return 0;
      }
    }
    if (kFirstHandle + fds_.size() > static_cast<size_t>(kMaxHandle)) {
      ::close(fd);
      return 4;
    }
    fds_.push_back(fd);
    handle = static_cast<int16_t>(kFirstHandle + fds_.size() - 1);
    return 0;
  }

  int fdOf(int16_t handle) const {
    int i = handle - kFirstHandle;
    if (i < 0 || i >= static_cast<int>(fds_.size())) return -1;
    return fds_[i];
  }

  void closeAll() {
    for (int& fd : fds_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    for (auto& c : cwd_) c.clear();
  }

  // --- files and directories ---
  int open(const char* path, int access, int16_t& handle) override {
    Resolved r;
    if (int e = resolve(path, r)) return e;
    struct stat st;
    if (stat(r.host.c_str(), &st) != 0) return dosError(errno);
    if (S_ISDIR(st.st_mode)) return 5;
    // Read-only is the owner-write bit; root would pass the kernel's check.
    if (access != 0 && !(st.st_mode & S_IWUSR)) return 5;
    int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    int fd = retry([&] { return ::open(r.host.c_str(), flags | O_CLOEXEC); });
    if (fd < 0) return dosError(errno);
    return newHandle(fd, handle);
  }

  int create(const char* path, int attr, int16_t& handle) override {
    Resolved r;
    if (int e = resolve(path, r)) return e;
    struct stat st;
    if (stat(r.host.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return 5;
    }
    int fd = retry([&] { return ::open(r.host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); });
    if (fd < 0) return dosError(errno);
    if (attr & kAttrHidden) {
      fsetxattr(fd, kAttrName, "0x2", 3, 0);  // skipped where unsupported
    } else {
      fremovexattr(fd, kAttrName);
    }
    return newHandle(fd, handle);
  }

  int close(int16_t handle) override {
    int fd = fdOf(handle);
    if (fd < 0) return 6;
    fds_[handle - kFirstHandle] = -1;
    // A close interrupted by a signal has still released the descriptor.
    if (::close(fd) != 0 && errno != EINTR) return dosError(errno);
    return 0;
  }

  int read(int16_t handle, void* buf, uint16_t count, uint16_t& done) override {
    done = 0;
    int fd = fdOf(handle);
    if (fd < 0) return 6;
    char* p = static_cast<char*>(buf);
    while (done < count) {
      ssize_t n = retry([&] { return ::read(fd, p + done, count - done); });
      if (n < 0) return dosError(errno);
      if (n == 0) break;
      done = static_cast<uint16_t>(done + n);
    }
    return 0;
  }

  int write(int16_t handle, const void* buf, uint16_t count, uint16_t& done) override {
    done = 0;
    int fd = fdOf(handle);
    if (fd < 0) return 6;
    const char* p = static_cast<const char*>(buf);
    while (done < count) {
      ssize_t n = retry([&] { return ::write(fd, p + done, count - done); });
      if (n < 0) {
        // A full disk is no DOS error: the caller sees the short count.
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
        return dosError(errno);
      }
      if (n == 0) break;
      done = static_cast<uint16_t>(done + n);
    }
    return 0;
  }

  int seek(int16_t handle, int origin, int32_t offset, int32_t& pos) override {
    pos = -1;
    int fd = fdOf(handle);
    if (fd < 0) return 6;
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) return 1;
    off_t r = lseek(fd, offset, whence);
    if (r < 0) return dosError(errno);
    if (r > INT32_MAX) return 31;
    pos = static_cast<int32_t>(r);
    return 0;
  }

  int flush(int16_t handle) override {
    int fd = fdOf(handle);
    if (fd < 0) return 6;
    if (retry([&] { return ::fsync(fd); }) != 0 && errno != EINVAL) return dosError(errno);
    return 0;
  }

  int remove(const char* path) override {
    Resolved r;
    if (int e = resolve(path, r)) return e;
    struct stat st;
    if (lstat(r.host.c_str(), &st) != 0) return dosError(errno);
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return 5;
    if (retry([&] { return ::unlink(r.host.c_str()); }) != 0) return dosError(errno);
    return 0;
  }

  int rename(const char* oldPath, const char* newPath) override {
    Resolved o, n;
    if (int e = resolve(oldPath, o)) return e;
    if (!o.exists) return 2;
    if (o.isRoot()) return 5;
    if (int e = resolve(newPath, n)) return e;
    // Replacing a file is allowed (the copy renames over an old data file),
    // but not a read-only one.
    struct stat st;
    if (n.exists && lstat(n.host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR) &&
        n.host != o.host)
      return 5;
    if (retry([&] { return ::rename(o.host.c_str(), n.host.c_str()); }) != 0) return dosError(errno);
    return 0;
  }

  int chdir(const char* path) override {
    Resolved r;
    if (resolve(path, r) != 0 || !r.exists || !isDir(r.host)) return 3;
    if (r.drive != 0) {
      cwd_[r.drive] = r.comps;
      return 0;
    }
    // A host path: it must lie inside the default drive, whose current
    // directory it then becomes.
    int d = defaultDrive();
    char real[PATH_MAX], root[PATH_MAX];
    if (!driveExists(d) || !realpath(r.host.c_str(), real) || !realpath(driveDir(d).c_str(), root))
      return 3;
    std::string rs = real, ro = root;
    if (ro == "/") ro.clear();
    if (rs != root && rs.compare(0, ro.size() + 1, ro + "/") != 0) return 3;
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

  int mkdir(const char* path) override {
    Resolved r;
    if (int e = resolve(path, r)) return e;
    if (r.exists) return 5;
    if (retry([&] { return ::mkdir(r.host.c_str(), 0777); }) != 0) return dosError(errno);
    return 0;
  }

  int rmdir(const char* path) override {
    Resolved r;
    if (resolve(path, r) != 0 || !r.exists || !isDir(r.host)) return 3;
    if (r.isRoot()) return 5;  // a drive's root directory stays, as on DOS
    if (retry([&] { return ::rmdir(r.host.c_str()); }) != 0) return dosError(errno);
    return 0;
  }

  int getAttr(const char* path, uint16_t& attr) override {
    Resolved r;
    if (int e = resolve(path, r)) return e;
    struct stat st;
    if (stat(r.host.c_str(), &st) != 0) return dosError(errno);
    attr = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
    if (!(st.st_mode & S_IWUSR)) attr |= kAttrReadOnly;
    char v[64] = {};
    ssize_t n = getxattr(r.host.c_str(), kAttrName, v, sizeof v - 1);
    if (n > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
      if (std::strtoul(v + 2, nullptr, 16) & kAttrHidden) attr |= kAttrHidden;
    }
    return 0;
  }

  int setAttr(const char* path, uint16_t attr) override {
    Resolved r;
    if (int e = resolve(path, r)) return e;
    struct stat st;
    if (stat(r.host.c_str(), &st) != 0) return dosError(errno);
    mode_t m = st.st_mode & 07777;
    m = (attr & kAttrReadOnly) ? (m & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (m | S_IWUSR);
    if (::chmod(r.host.c_str(), m) != 0) return dosError(errno);
    if (attr & kAttrHidden) {
      setxattr(r.host.c_str(), kAttrName, "0x2", 3, 0);
    } else {
      removexattr(r.host.c_str(), kAttrName);
    }
    return 0;
  }

  int getCwd(int drive, char* buf64) override {
    if (drive == 0) drive = defaultDrive();
    if (!driveExists(drive)) return 15;  // invalid drive
    std::string s;
    for (const auto& c : cwd_[drive]) {
      if (!s.empty()) s += '\\';
      s += c;
    }
    if (s.size() > 63) return 31;
    std::memcpy(buf64, s.c_str(), s.size() + 1);
    return 0;
  }

  bool diskFree(int drive, DiskFree& out) override {
    if (drive == 0) drive = defaultDrive();
    if (!driveExists(drive)) return false;
    std::string dir = driveDir(drive);
    struct statvfs vs;
    unsigned long long freeB = 0, totalB = 0;
    if (statvfs(dir.c_str(), &vs) == 0) {
      freeB = static_cast<unsigned long long>(vs.f_bavail) * vs.f_frsize;
      totalB = static_cast<unsigned long long>(vs.f_blocks) * vs.f_frsize;
    }
    char name[] = "DG_FREE_A";
    name[8] = static_cast<char>('A' + drive - 1);
    if (const char* v = envNonEmpty(name)) {
      char* end = nullptr;
      errno = 0;
      unsigned long long cap = std::strtoull(v, &end, 10);
      if (errno == 0 && end && *end == 0 && v[0] != '-' && cap < freeB) freeB = cap;
    }
    const unsigned long long kMax = 0x7FFFFFFFULL;
    if (freeB > kMax) freeB = kMax;
    if (totalB > kMax) totalB = kMax;
    if (totalB < freeB) totalB = freeB;
    if (freeB < 65536 && totalB < 65536) {
      // Exact: one byte per sector, one sector per cluster.
      out = {1, static_cast<uint16_t>(freeB), 1, static_cast<uint16_t>(totalB)};
      return true;
    }
    if (freeB < 65536) {
      out = {1, static_cast<uint16_t>(freeB), 1, 65535};
      return true;
    }
    // 512-byte sectors; the smallest power-of-two cluster that keeps the
    // free-cluster count within 16 bits (at most 64 sectors below 2^31).
    unsigned spc = 1;
    while (freeB / (512ULL * spc) > 65535) spc *= 2;
    unsigned long long cl = 512ULL * spc;
    unsigned long long tot = totalB / cl;
    out = {static_cast<uint16_t>(spc), static_cast<uint16_t>(freeB / cl), 512,
           static_cast<uint16_t>(tot > 65535 ? 65535 : tot)};
    return true;
  }

  int setDriveMap(int) override { return 0; }

  int crtRemove(const char* path) override {
    Resolved r;
    if (resolve(path, r) != 0 || !r.exists) return 2;
    struct stat st;
    if (lstat(r.host.c_str(), &st) != 0) return errno == ENOENT ? 2 : errno;
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return 13;
    if (retry([&] { return ::unlink(r.host.c_str()); }) != 0) {
      int e = errno;
      if (e == ENOENT || e == ENOTDIR) return 2;
      if (e == EPERM || e == EISDIR || e == EROFS) return 13;
      return e;
    }
    return 0;
  }

  bool readTextFile(const char* path, std::string& text) override {
    text.clear();
    Resolved r;
    if (resolve(path, r) != 0 || !r.exists || isDir(r.host)) return false;
    int fd = retry([&] { return ::open(r.host.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) return false;
    std::string raw;
    char buf[4096];
    // Only the beginning counts (a parameter file is at most 20 short
    // lines), so a device without end (PARM=/DEV/ZERO) cannot exhaust
    // the memory.
    while (raw.size() < kTextMax) {
      ssize_t n = retry([&] { return ::read(fd, buf, sizeof buf); });
      if (n < 0) {
        ::close(fd);
        return false;
      }
      if (n == 0) break;
      raw.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    // DOS text mode: CR LF reads as LF.
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
      text += raw[i];
    }
    return true;
  }

  int writeOwnerOnly(const char* path, const void* bytes, size_t n) override {
    Resolved r;
    if (int e = resolve(path, r)) return e;
    std::string tmpl = r.host + ".XXXXXX";
    std::vector<char> tmp(tmpl.begin(), tmpl.end());
    tmp.push_back(0);
    int fd = mkostemp(tmp.data(), O_CLOEXEC);  // a new file, owner-only
    if (fd < 0) return dosError(errno);
    int e = 0;
    if (fchmod(fd, S_IRUSR | S_IWUSR) != 0) e = dosError(errno);
    const char* p = static_cast<const char*>(bytes);
    while (e == 0 && n > 0) {
      ssize_t w = retry([&] { return ::write(fd, p, n); });
      if (w < 0 && errno != ENOSPC && errno != EDQUOT && errno != EFBIG) e = dosError(errno);
      if (w <= 0 && e == 0) e = 100;  // the disk is full
      if (w > 0) {
        p += w;
        n -= static_cast<size_t>(w);
      }
    }
    if (e == 0 && retry([&] { return ::fsync(fd); }) != 0) e = dosError(errno);
    if (::close(fd) != 0 && e == 0 && errno != EINTR) e = dosError(errno);
    if (e == 0 && retry([&] { return ::rename(tmp.data(), r.host.c_str()); }) != 0) e = dosError(errno);
    if (e != 0) ::unlink(tmp.data());
    return e;
  }

  // --- country, console, keyboard ---
  int country() override {
    if (const char* v = envNonEmpty("DG_COUNTRY")) {
      char* end = nullptr;
      long c = std::strtol(v, &end, 10);
      if (end && *end == 0 && c > 0 && c < 1000) return static_cast<int>(c);
    }
    const char* loc = localeOf("LC_ALL", "LC_MESSAGES", "LANG");
    return (loc[0] == 'j' && loc[1] == 'a') ? 81 : 1;
  }

  void screen(const char* bytes, size_t n, bool sjis) override {
    std::fflush(stdout);  // keep order with anything buffered in stdio
    if (!sjis || !namesUtf8(localeOf("LC_ALL", "LC_CTYPE", "LANG"))) {
      writeAll(1, bytes, n);
      return;
    }
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", "SHIFT_JIS");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      writeAll(1, bytes, n);
      return;
    }
    std::string out;
    char* in = const_cast<char*>(bytes);
    size_t inLeft = n;
    char buf[1024];
    while (inLeft > 0) {
      char* o = buf;
      size_t oLeft = sizeof buf;
      size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
      out.append(buf, static_cast<size_t>(o - buf));
      if (r == static_cast<size_t>(-1) && errno != E2BIG) {
        // A byte that is no code page 932 character is shown as it stands.
        out += *in;
        ++in;
        --inLeft;
      }
    }
    iconv_close(cd);
    writeAll(1, out.data(), out.size());
  }

  WordRead readWord(char* buf, size_t cap) override {
    std::fflush(stdout);
    auto getc = [](char& c) { return retry([&] { return ::read(0, &c, 1); }) == 1; };
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    char c;
    do {
      if (!getc(c)) {
        if (cap) buf[0] = 0;
        return WordRead::kEnd;
      }
    } while (blank(c));
    size_t n = 0;
    bool tooLong = false;
    for (;;) {
      if (n + 1 < cap) {
        buf[n++] = c;
      } else {
        tooLong = true;  // the rest of the word is read and dropped
      }
      if (!getc(c) || blank(c)) break;
    }
    if (cap) buf[n] = 0;
    return tooLong ? WordRead::kTooLong : WordRead::kOk;
  }

  bool traceOn() override {
    const char* v = std::getenv("DG_TRACE");
    return v && std::strcmp(v, "1") == 0;
  }

 private:
  std::vector<int> fds_;                    // handle - kFirstHandle -> fd, -1 free
  std::vector<std::string> cwd_[27];        // per drive: current directory below the root
};

LinuxHost& linuxHost() {
  static LinuxHost h;
  return h;
}

Host* installed = nullptr;

}  // namespace

Host& current() { return installed ? *installed : linuxHost(); }

void install(Host* h) { installed = h; }

void resetLinux() { linuxHost().closeAll(); }

}  // namespace host
