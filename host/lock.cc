// Two runs at once: the exclusive lock of a group. Every store has one
// hidden lock file beside its group directories, L:\ZORVEN\DGLOCK.LCK (no
// group is named so: a group name has no "."); a group's lock is an open
// file description lock (the kernel's, gone with the run that holds it) on
// one byte of it, at the offset that the group's name spells, so runs on
// different groups never wait for each other.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "host/codepage.h"
#include "host/linux_host.h"

namespace host::linuxhost {
namespace {

constexpr const char* kLockFile = "DGLOCK.LCK";
constexpr int kWaitSeconds = 60;  // when DG_LOCK_WAIT is unset
constexpr long kPollMs = 50;      // how often a waiting run tries again

// The name's four bytes, upper-cased as the commands do it (code page 932
// trail bytes kept, so that two groups stay two locks) and blank-padded,
// as one number.
off_t groupOffset(const char* group) {
  char n[4] = {' ', ' ', ' ', ' '};
  for (int i = 0; i < 4 && group[i] != '\0'; ++i) n[i] = group[i];
  codepage::upcase(n, 4);
  const auto* b = reinterpret_cast<const unsigned char*>(n);
  return static_cast<off_t>((static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                            (static_cast<uint32_t>(b[2]) << 8) | b[3]);
}

int waitSeconds() {
  if (const char* v = envNonEmpty("DG_LOCK_WAIT")) {
    char* end = nullptr;
    const long s = std::strtol(v, &end, 10);
    if (end && *end == '\0' && s >= 0 && s <= 86400) return static_cast<int>(s);
  }
  return kWaitSeconds;
}

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int LinuxHost::lockGroup(int drive, const char* group, const std::function<void()>& waiting) {
  if (drive == 0) drive = defaultDrive();
  if (drive < 1 || drive > 26 || !driveExists(drive)) return 15;
  char store[] = "A:\\ZORVEN";
  store[0] = static_cast<char>('A' + drive - 1);
  // A drive without a store has no group to guard yet.
  Resolved r;
  struct stat dir;
  if (resolve(store, r) != 0 || statResolved(r, dir) != 0 || !S_ISDIR(dir.st_mode)) return 0;
  const std::string path = r.host + "/" + kLockFile;
  const int fd = retry([&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666); });
  if (fd < 0) {
    // On a read-only medium nothing can change, so there is nothing to
    // guard. Any other failure (no write access to the lock file or the
    // store directory, a link planted as the lock file) is access denied:
    // the run cannot hold the lock and must not change the group.
    if (errno == EROFS) return 0;
    return errno == ELOOP ? 5 : dosError(errno);
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 5;
  }
  if (st.st_size == 0) setDosHiddenFd(fd, true);
  // Whoever may write the store directory must be able to take the lock:
  // the lock file gets the directory's read and write bits, whatever the
  // umask of the run that made it (it holds no data).
  if (st.st_uid == geteuid()) {
    const mode_t want = dir.st_mode & 0666;
    if ((st.st_mode & 0777) != want) (void)fchmod(fd, want);
  }
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = groupOffset(group);
  fl.l_len = 1;
  auto take = [&] { return fcntl(fd, F_OFD_SETLK, &fl) == 0; };
  if (!take()) {
    if (errno != EAGAIN && errno != EACCES) {
      const int e = dosError(errno);
      ::close(fd);
      return e;
    }
    if (waiting) waiting();
    const double until = now() + waitSeconds();
    for (;;) {
      if (now() >= until) {
        ::close(fd);
        return 33;
      }
      const timespec pause{0, kPollMs * 1000000L};
      nanosleep(&pause, nullptr);
      if (take()) break;
      if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
        const int e = dosError(errno);
        ::close(fd);
        return e;
      }
    }
  }
  lockFds_.push_back(fd);
  return 0;
}

void LinuxHost::unlockGroups() {
  for (int fd : lockFds_) ::close(fd);
  lockFds_.clear();
}

}  // namespace host::linuxhost
