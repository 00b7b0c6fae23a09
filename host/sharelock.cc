// The lock that a file share carries itself. On FUSE and network file
// systems the kernel keeps a run's lock on the machine that takes it, so
// runs through two mounts of one share, or one on the server and one
// through a mount, would never wait for each other. There the group lock
// takes, beside the kernel's, a file that the share itself holds: one per
// group, L:\ZORVEN\DG<key>.LCK (a group name has no "."), made exclusively,
// holding the holder's machine, process, a random tag and a beat that one
// thread of the process renews while the run holds the lock.
//
// Another run judges a file stale when its holder is a process of this
// machine that is gone, or when its text has not changed for a whole lease
// as its own clock measures it (so the two machines' clocks never meet).
// A stale file is taken over under a marker made exclusively beside it
// (<lock file>.TAKE): the taker that holds the marker reads the file again
// and removes it only when it is still the one judged stale, then makes its
// own exclusively like any other run, so two takers never both win. A
// marker left by a taker that stopped is itself stale after a lease.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "host/linux_host.h"
#include "host/sharelock.h"

namespace host::linuxhost::sharelock {
namespace {

constexpr int kLeaseSeconds = 30;  // when DG_LOCK_LEASE is unset
constexpr size_t kMostText = 512;  // a lock file's text is shorter

double leaseSeconds() {
  return static_cast<double>(envNumber("DG_LOCK_LEASE", 1, 3600, kLeaseSeconds));
}

std::string machineName() {
  char n[256] = {};
  if (gethostname(n, sizeof n - 1) != 0 || n[0] == '\0') return "unknown";
  for (char* c = n; *c; ++c) {
    if (*c == ' ' || *c == '\n') *c = '_';
  }
  return n;
}

// The text of a lock file: "DGLOCK host=<machine> pid=<process> tag=<16
// hex digits> beat=<10 digits>\n", of one length for all its beats.
std::string lockText(const std::string& head, unsigned beat) {
  char b[16];
  std::snprintf(b, sizeof b, "%010u\n", beat);
  return head + b;
}

// What the file at path holds: 0 and its text (at most kMostText bytes),
// ENOENT when it is gone, or another errno (EISDIR and ELOOP for something
// other than a file at its name).
int readText(const std::string& path, std::string& text) {
  const int fd = retry([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK); });
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  char buf[kMostText];
  const ssize_t n = retry([&] { return ::pread(fd, buf, sizeof buf, 0); });
  const int e = n < 0 ? errno : 0;
  ::close(fd);
  if (e != 0) return e;
  text.assign(buf, static_cast<size_t>(n));
  return 0;
}

// True when text names a process of this machine that is gone.
bool holderGone(const std::string& text, const std::string& machine) {
  const std::string host = " host=" + machine + " pid=";
  const size_t at = text.find(host);
  if (text.rfind("DGLOCK", 0) != 0 || at == std::string::npos) return false;
  const long pid = std::strtol(text.c_str() + at + host.size(), nullptr, 10);
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A share lock that this process holds.
struct Held {
  std::string path;
  int fd;
  std::string head;  // the text before the beat
  dev_t dev;
  ino_t ino;
  bool lost = false;  // another run took the file over
};

// The process's share locks and the thread that renews their beats.
struct Beats {
  std::mutex mu;
  std::condition_variable wake;
  std::vector<Held> held;
  std::thread thread;
  bool stop = false;
  unsigned beat = 0;
};
Beats& beats() {
  static Beats* b = new Beats;  // lives to the end of the process
  return *b;
}

void renewAll(Beats& b) {
  std::unique_lock<std::mutex> l(b.mu);
  const auto every = std::chrono::milliseconds(static_cast<long>(leaseSeconds() * 1000 / 5));
  while (!b.stop) {
    b.wake.wait_for(l, every);
    if (b.stop) break;
    ++b.beat;
    for (Held& h : b.held) {
      // A run stopped for longer than a lease (a stopped process, a stalled
      // share) finds its file taken over: it says so once, as it can no
      // longer keep others out.
      struct stat there;
      if (h.lost) continue;
      if (::lstat(h.path.c_str(), &there) != 0 || there.st_dev != h.dev || there.st_ino != h.ino) {
        h.lost = true;
        warn("the share's lock file " + h.path +
             " was taken over by another run while this run held it (it stopped for longer than the lease)\n");
        continue;
      }
      const std::string t = lockText(h.head, b.beat);
      // The beat must reach the share: written through and flushed.
      if (::pwrite(h.fd, t.data(), t.size(), 0) == static_cast<ssize_t>(t.size())) (void)::fdatasync(h.fd);
    }
  }
}

// Makes the lock file at path exclusively with this run's text: 0, or the
// errno of the failed make (EEXIST: another run's file is there).
int makeLockFile(const std::string& path, const struct stat& dir) {
  const int fd =
      retry([&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR); });
  if (fd < 0) return errno;
  uint64_t tag = 0;
  if (getrandom(&tag, sizeof tag, 0) != static_cast<ssize_t>(sizeof tag)) tag ^= static_cast<uint64_t>(getpid());
  char head[kMostText / 2];
  std::snprintf(head, sizeof head, "DGLOCK host=%.200s pid=%ld tag=%016llx beat=", machineName().c_str(),
                static_cast<long>(getpid()), static_cast<unsigned long long>(tag));
  Beats& b = beats();
  std::lock_guard<std::mutex> l(b.mu);
  const std::string t = lockText(head, b.beat);
  struct stat st;
  if (::write(fd, t.data(), t.size()) != static_cast<ssize_t>(t.size()) || ::fsync(fd) != 0 || fstat(fd, &st) != 0) {
    const int e = errno != 0 ? errno : EIO;
    ::close(fd);
    unlinkClosed(AT_FDCWD, path.c_str());
    return e == EEXIST ? EIO : e;
  }
  fitLockFileMode(fd, st, dir, parentPath(path));
  setDosHiddenFd(fd, true);
  b.held.push_back(Held{path, fd, head, st.st_dev, st.st_ino});
  if (!b.thread.joinable()) {
    b.stop = false;
    b.thread = std::thread([&b] { renewAll(b); });
  }
  return 0;
}

// What a waiting run has seen of a file: its text and since when (by this
// run's clock) it has not changed.
struct Seen {
  bool there = false;
  std::string text;
  double since = 0;
  // True when the file has read `now` for a whole lease.
  bool unchangedForALease(bool exists, const std::string& now) {
    const double t = monotonicNow();
    if (!exists || !there || now != text) {
      there = exists;
      text = now;
      since = t;
      return false;
    }
    return t - since >= leaseSeconds();
  }
};

}  // namespace

int take(const std::string& storeDir, uint32_t key, const struct stat& dir, LockWait& wait) {
  char name[24];
  std::snprintf(name, sizeof name, "/DG%08X.LCK", key);
  const std::string path = storeDir + name;
  const std::string marker = path + ".TAKE";
  const std::string machine = machineName();
  Seen lock, mark;
  for (;;) {
    const int made = makeLockFile(path, dir);
    if (made == 0) return 0;
    // Nothing can change on a read-only medium: nothing to guard.
    if (made == EROFS) return 0;
    // The store directory is gone (another run removed the store it made).
    if (made == ENOENT) return kDosNoFile;
    if (made != EEXIST) return kDosDenied;
    std::string text;
    const int r = readText(path, text);
    if (r == ENOENT) continue;  // let go of just now: try again at once
    if (r != 0) return kDosDenied;
    if (holderGone(text, machine) || lock.unchangedForALease(true, text)) {
      // Stale: taken over under the marker, then made anew above.
      const int m = retry([&] {
        return ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
      });
      if (m >= 0) {
        std::string again;
        if (readText(path, again) == 0 && again == text) unlinkClosed(AT_FDCWD, path.c_str());
        ::close(m);
        unlinkClosed(AT_FDCWD, marker.c_str());
        lock = Seen{};
        continue;
      }
      if (errno != EEXIST) return kDosDenied;
      // Another taker is at it; a marker it left when it stopped goes after
      // a lease.
      std::string mt;
      const bool exists = readText(marker, mt) == 0;
      if (mark.unchangedForALease(exists, mt)) {
        unlinkClosed(AT_FDCWD, marker.c_str());
        mark = Seen{};
      }
    }
    if (!wait.again()) return kDosLockViolation;
  }
}

void releaseAll() {
  Beats& b = beats();
  {
    std::lock_guard<std::mutex> l(b.mu);
    if (b.held.empty() && !b.thread.joinable()) return;
    b.stop = true;
  }
  b.wake.notify_all();
  if (b.thread.joinable()) b.thread.join();
  std::lock_guard<std::mutex> l(b.mu);
  for (const Held& h : b.held) {
    // Removed only while it is still this run's file, and closed first: a
    // file share refuses to remove a file that is still open.
    struct stat there;
    const bool ours = ::lstat(h.path.c_str(), &there) == 0 && there.st_dev == h.dev && there.st_ino == h.ino;
    ::close(h.fd);
    if (ours) unlinkClosed(AT_FDCWD, h.path.c_str());
  }
  b.held.clear();
  b.stop = false;
}

}  // namespace host::linuxhost::sharelock
