// DOS drives on the host: each drive letter is a host directory named by
// DG_DRIVE_<L>, the default drive by DG_DEFAULT_DRIVE or the current
// directory, and the free space is the file system's, capped by
// DG_FREE_<L>.
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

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

}  // namespace

const char* envNonEmpty(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : nullptr;
}

// The embedded default: no DG_DRIVE_<L> at all makes drive C the current
// directory.
std::string driveDir(int d) {
  if (d < 1 || d > 26) return "";
  char name[] = "DG_DRIVE_A";
  name[9] = static_cast<char>('A' + d - 1);
  if (const char* v = envNonEmpty(name)) return v;
  if (d == 3 && !anyDriveVariable()) return ".";
  return "";
}

bool LinuxHost::driveExists(int d) {
  if (d == 0) d = defaultDrive();
  std::string dir = driveDir(d);
  return !dir.empty() && isDir(dir);
}

int LinuxHost::defaultDrive() {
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

bool LinuxHost::diskFree(int drive, DiskFree& out) {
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

int LinuxHost::setDriveMap(int) { return 0; }

}  // namespace host::linuxhost
