// For the tests only: the copy built once more with this file, whose open()
// stands in for the C library's in the program. At the first open of a
// store's lock file it removes that lock file and the store directory
// first, as another run that made the store and changed nothing does when
// it lets go of it at that moment, then opens as the C library does. The
// program lands in build/storegone/ and is never installed.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <string>

namespace {

bool gone = false;

void storeGoesOnce(const char* path) {
  static const std::string kTail = "/ZORVEN/DGLOCK.LCK";
  const std::string p = path;
  if (gone || p.size() < kTail.size() || p.compare(p.size() - kTail.size(), kTail.size(), kTail) != 0) return;
  gone = true;
  ::unlink(path);
  ::rmdir(p.substr(0, p.rfind('/')).c_str());
}

int openHere(const char* path, int flags, mode_t mode) {
  storeGoesOnce(path);
  return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

mode_t modeOf(int flags, va_list a) { return (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(a, mode_t) : 0; }

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list a;
  va_start(a, flags);
  const mode_t mode = modeOf(flags, a);
  va_end(a);
  return openHere(path, flags, mode);
}

// The same under its large-file name.
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));
