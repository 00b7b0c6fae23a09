// DOS drives on the host: each drive letter is a host directory named by
// DG_DRIVE_<L>, the default drive by DG_DEFAULT_DRIVE or the current
// directory (drives.conf: its default= line, else C), and the free space is the file system's, capped by
// DG_FREE_<L> - unless the installation fixes the drive map in drives.conf
// (drives_conf.h), which then replaces all three variables.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "host/dircache.h"
#include "host/drives_conf.h"
#include "host/linux_host.h"

extern char** environ;

namespace host::linuxhost {
namespace {

bool anyDriveVariable() {
  for (char** e = environ; e && *e; ++e) {
    const char* s = *e;
    if (std::strncmp(s, "DG_DRIVE_", 9) == 0 && s[9] >= 'A' && s[9] <= 'Z' && s[10] == '=') return true;
  }
  return false;
}

// Reads drives.conf: nullopt when there is none, or (with a warning on the
// screen's error stream) when it cannot be read or when anybody but root
// owns it or may write it, so that it could be an operator's own map.
std::optional<DrivesConf> readDrivesConf() {
  const char* path = drivesConfPath();
  const int fd = retry([&] { return ::open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      warn(std::string(path) + " is ignored: " + std::strerror(errno) + "\n");
    }
    return std::nullopt;
  }
  struct stat st;
  std::string text;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok && (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)) {
    close(fd);
    warn(std::string(path) + " is ignored: it must be owned by root and writable by nobody else\n");
    return std::nullopt;
  }
  ok = ok && readBeginning(fd, 1u << 16, text);
  close(fd);
  if (!ok) {
    warn(std::string(path) + " is ignored: it is no readable file\n");
    return std::nullopt;
  }
  std::string problems;
  DrivesConf conf = parseDrivesConf(text, problems);
  for (size_t at = 0; at < problems.size();) {
    const size_t end = problems.find('\n', at);
    warn(std::string(path) + " " + problems.substr(at, end + 1 - at));
    at = end + 1;
  }
  return conf;
}

// The installation's drive map, read once per process; nullptr without one.
const DrivesConf* fixedDriveMap() {
  static const std::optional<DrivesConf> conf = readDrivesConf();
  return conf ? &*conf : nullptr;
}

}  // namespace

const DrivesConf* installationConf() { return fixedDriveMap(); }

bool storeNamesInCp932() {
  const DrivesConf* fixed = fixedDriveMap();
  return fixed != nullptr && fixed->namesCp932;
}

const char* envNonEmpty(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : nullptr;
}

long envNumber(const char* name, long lo, long hi, long fallback) {
  const char* v = envNonEmpty(name);
  if (!v) return fallback;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return (end && *end == '\0' && n >= lo && n <= hi) ? n : fallback;
}

bool readBeginning(int fd, size_t most, std::string& out) {
  char buf[4096];
  while (out.size() < most) {
    const ssize_t n = retry([&] { return ::read(fd, buf, sizeof buf); });
    if (n < 0) return false;
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return true;
}

// A drive map in drives.conf is the only one. Else the variables; the
// embedded default: no DG_DRIVE_<L> at all makes drive C the current
// directory.
const char* driveDirText(int d) {
  if (d < 1 || d > 26) return "";
  if (const DrivesConf* fixed = fixedDriveMap()) return fixed->dir[d].c_str();
  char name[] = "DG_DRIVE_A";
  name[9] = static_cast<char>('A' + d - 1);
  if (const char* v = envNonEmpty(name)) return v;
  if (d == 3 && !anyDriveVariable()) return ".";
  return "";
}

std::string driveDir(int d) { return driveDirText(d); }

bool LinuxHost::driveExists(int d) {
  if (d == 0) d = defaultDrive();
  std::string dir = driveDir(d);
  return !dir.empty() && isDir(dir) && !driveInsideAStore(d);
}

int LinuxHost::defaultDrive() {
  // The fixed map's default= alone, else C: where the commands run for
  // operators, the directory an operator works in chooses no privilege file.
  if (const DrivesConf* fixed = fixedDriveMap()) return fixed->defaultDrive != 0 ? fixed->defaultDrive : 3;
  if (const char* v = envNonEmpty("DG_DEFAULT_DRIVE")) {
    char c = v[0];
    if (c >= 'a' && c <= 'z') c -= 32;
    if (c >= 'A' && c <= 'Z' && (v[1] == 0 || (v[1] == ':' && v[2] == 0))) return c - 'A' + 1;
  }
  // The mapped drive whose directory holds the current directory (the
  // deepest one), else C.
  char cwdBuf[PATH_MAX];
  if (!getcwd(cwdBuf, sizeof cwdBuf)) return kDosNoPath;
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

namespace {

// The host path of the DOS directory dir ("L:\\A\\B") on the drive whose
// directory is driveDirectory, spelled as dir spells it; "" for any other
// form of path, and for one with a "." anywhere (no climbing out of the
// drive).
std::string exactDir(const std::string& driveDirectory, const char* dir) {
  if (dir[0] == '\0' || dir[1] != ':' || (dir[2] != '\\' && dir[2] != '/')) return "";
  std::string p = driveDirectory;
  for (const char* c = dir + 2; *c != '\0'; ++c) {
    if (*c == '.') return "";
    p += *c == '\\' ? '/' : *c;
  }
  return p;
}

}  // namespace

// The host directory whose file system holds a file of the DOS directory
// dir on drive: the deepest of dir and the directories above it that
// exists, up to the drive's own directory. "" when dir names no directory
// of that drive.
std::string LinuxHost::holdingDir(int drive, const char* dir) {
  std::string dos = dir;
  for (;;) {
    Resolved r;
    if (resolve(dos.c_str(), r) == 0 && r.drive == drive && isDirectory(r) && !r.throughLink()) return r.host;
    const size_t sep = dos.find_last_of("\\/");
    // At the drive's root (or a path with none above it): the drive's own.
    if (sep == std::string::npos || sep <= 2) return "";
    dos.resize(sep);
  }
}

bool LinuxHost::diskFree(int drive, const char* dir, DiskFree& out) {
  if (drive == 0) drive = defaultDrive();
  const std::string driveDirectory = driveDir(drive);
  if (driveDirectory.empty()) return false;
  // One call where the directory is there as the commands spell it (the
  // store's own names, no "." among them): its file system's figures; of a
  // directory held open and found at its path in this call or drawing
  // already, through the descriptor that the file will be made through.
  // Else the walk finds the directory that will hold the file.
  struct statvfs vs;
  const std::string exact = dir != nullptr ? exactDir(driveDirectory, dir) : std::string();
  const int held = exact.empty() ? -1 : dircache::checkedDirFd(exact);
  bool figures = held >= 0 ? fstatvfs(held, &vs) == 0 : !exact.empty() && statvfs(exact.c_str(), &vs) == 0;
  if (!figures) {
    std::string at = dir != nullptr ? holdingDir(drive, dir) : std::string();
    if (at.empty()) at = driveDirectory;
    figures = statvfs(at.c_str(), &vs) == 0;
  }
  // The file system's figures also tell that the drive's directory is
  // there, and that it is a directory the run knows already (its walks
  // hold it); only where they cannot be read is it looked at.
  unsigned long long freeB = 0, totalB = 0;
  if (figures) {
    if (!dircache::isKnownDir(driveDirectory)) return false;
    freeB = static_cast<unsigned long long>(vs.f_bavail) * vs.f_frsize;
    totalB = static_cast<unsigned long long>(vs.f_blocks) * vs.f_frsize;
    // No size at all (some FUSE and network mounts report none): no
    // figure, so room enough.
    if (totalB == 0) freeB = totalB = ~0ULL;
  } else if (!isDir(driveDirectory)) {
    return false;
  }
  if (driveInsideAStore(drive)) return false;
  char name[] = "DG_FREE_A";
  name[8] = static_cast<char>('A' + drive - 1);
  if (const DrivesConf* fixed = fixedDriveMap()) {
    const long long cap = fixed->freeCap[drive];
    if (cap >= 0 && static_cast<unsigned long long>(cap) < freeB) freeB = static_cast<unsigned long long>(cap);
  } else if (const char* v = envNonEmpty(name)) {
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

int LinuxHost::setDriveMap(int) { return 0; }

}  // namespace host::linuxhost
