// The audit trail on Linux (trail.h): syslog(3), the file of drives.conf,
// and the facts of the run from the kernel and the user database.
#include "host/trail.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/linux_host.h"

namespace host {
namespace {

using linuxhost::retry;

// The socket that syslog(3) writes to.
constexpr const char* kSyslogSocket = "/dev/log";

// What openTrail opened: the tag that syslog keeps a pointer to, the
// file's descriptor (-1 none), and whether a short write left the file's
// last line without its end.
struct Trail {
  bool open = false;
  bool syslogHeard = false;  // a socket is there for syslog(3) to reach
  std::string tag;
  std::string file;
  int fd = -1;
  bool lineOpen = false;
};
Trail& trail() {
  static Trail t;
  return t;
}

std::string errnoText(int e) { return std::strerror(e); }

// Opens the file for appending, making it (mode 0640 whatever the umask)
// when it is missing; a link or anything but a regular file is refused.
int openAppending(const std::string& path, std::string& why) {
  const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 3; ++tries) {
    fd = retry([&] { return ::open(path.c_str(), flags); });
    if (fd >= 0 || errno != ENOENT) break;
    fd = retry([&] { return ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0640); });
    if (fd >= 0) {
      fchmod(fd, 0640);
      break;
    }
    if (errno != EEXIST) break;  // made by another run meanwhile: open it
  }
  if (fd < 0) {
    why = path + ": " + (errno == ELOOP ? std::string("a symbolic link") : errnoText(errno));
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    why = path + ": not a regular file";
    return -1;
  }
  fcntl(fd, F_SETFL, O_APPEND);
  return fd;
}

}  // namespace

RunFacts runFacts() {
  RunFacts f;
  const uid_t uid = getuid();
  f.uid = static_cast<long long>(uid);
  char buf[4096];
  struct passwd pw, *found = nullptr;
  if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found != nullptr) {
    f.unixUser = found->pw_name;
  } else {
    f.unixUser = std::to_string(f.uid);
  }
  if (const char* s = linuxhost::envNonEmpty("SUDO_USER")) f.sudoUser = s;
  if (FILE* in = std::fopen("/proc/self/loginuid", "re")) {
    unsigned long long v = 0;
    if (std::fscanf(in, "%llu", &v) == 1 && v != 4294967295ULL) f.loginUid = static_cast<long long>(v);
    std::fclose(in);
  }
  f.pid = static_cast<long long>(getpid());
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) == 0) f.hostName = name;
  return f;
}

std::string utcNow() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  gmtime_r(&ts.tv_sec, &tm);
  // "YYYY-MM-DDTHH:MM:SS.mmmZ", its digits put in place one by one: every
  // record of the trail asks it.
  char out[] = "0000-00-00T00:00:00.000Z";
  const auto put = [&out](size_t at, long v, int width) {
    for (int i = width - 1; i >= 0; --i, v /= 10) out[at + static_cast<size_t>(i)] = static_cast<char>('0' + v % 10);
  };
  const long year = tm.tm_year + 1900L;
  if (year < 0 || year > 9999) {
    char wide[64];
    std::snprintf(wide, sizeof wide, "%04ld-%02d-%02dT%02d:%02d:%02d.%03ldZ", year, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long>(ts.tv_nsec / 1000000) % 1000);
    return wide;
  }
  put(0, year, 4);
  put(5, tm.tm_mon + 1, 2);
  put(8, tm.tm_mday, 2);
  put(11, tm.tm_hour, 2);
  put(14, tm.tm_min, 2);
  put(17, tm.tm_sec, 2);
  put(20, static_cast<long>(ts.tv_nsec / 1000000) % 1000, 3);
  return std::string(out, sizeof out - 1);
}

bool openTrail(const char* program, bool& required, std::string& why) {
  closeTrail();
  Trail& t = trail();
  t.tag = program;
  // Where nothing listens for syslog(3), every call of it would try again
  // to reach the socket: the run asks once.
  struct stat log;
  t.syslogHeard = ::stat(kSyslogSocket, &log) == 0 && S_ISSOCK(log.st_mode);
  if (t.syslogHeard) openlog(t.tag.c_str(), LOG_PID | LOG_NDELAY, LOG_USER);
  t.open = true;
  const DrivesConf* conf = linuxhost::installationConf();
  required = conf != nullptr && conf->auditRequired;
  if (conf == nullptr || conf->audit.empty()) return true;
  t.file = conf->audit;
  t.fd = openAppending(t.file, why);
  return t.fd >= 0;
}

bool writeTrail(TrailLevel level, const std::string& line, std::string& why) {
  Trail& t = trail();
  if (!t.open) return true;
  const int prio = level == TrailLevel::kWarning ? LOG_WARNING : level == TrailLevel::kNotice ? LOG_NOTICE : LOG_INFO;
  if (t.syslogHeard) syslog(prio, "%s", line.c_str());
  if (t.file.empty()) return true;
  if (t.fd < 0) {
    why = t.file + ": not open";
    return false;
  }
  // One write of the whole line, so that the lines of runs at once never
  // mix; after a short one the next record begins a line of its own.
  std::string whole;
  whole.reserve(line.size() + 2);
  if (t.lineOpen) whole += '\n';
  whole += line;
  whole += '\n';
  const ssize_t w = retry([&] { return ::write(t.fd, whole.data(), whole.size()); });
  if (w == static_cast<ssize_t>(whole.size())) {
    t.lineOpen = false;
    return true;
  }
  why = t.file + ": " + (w < 0 ? errnoText(errno) : std::string("the disk is full"));
  if (w > 0) t.lineOpen = true;
  return false;
}

bool trailHeard() {
  const Trail& t = trail();
  return t.open && (t.syslogHeard || !t.file.empty());
}

void closeTrail() {
  Trail& t = trail();
  if (t.fd >= 0) close(t.fd);
  if (t.syslogHeard) closelog();
  t = Trail{};
}

void trailComplaint(const std::string& text) {
  const std::string line = std::string(program_invocation_short_name) + ": " + text + "\n";
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t w = retry([&] { return ::write(2, line.data() + done, line.size() - done); });
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
}

}  // namespace host
