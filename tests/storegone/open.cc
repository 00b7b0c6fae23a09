// For the tests only: the copy built once more with this file, whose open()
// stands in for the C library's in the program. At the first open of the
// file of a store directory that STOREGONE_AT names (the store's lock file
// DGLOCK.LCK when it is unset), it removes that file, the store's lock file
// and the store directory first, as another run that made the store and
// changed nothing does when it lets go of it at that moment, then opens as
// the C library does. The program lands in build/storegone/ and is never
// installed.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <string>

namespace {

bool gone = false;

void storeGoesOnce(const char* path) {
  const char* at = std::getenv("STOREGONE_AT");
  const std::string tail = std::string("/ZORVEN/") + (at != nullptr ? at : "DGLOCK.LCK");
  const std::string p = path;
  if (gone || p.size() < tail.size() || p.compare(p.size() - tail.size(), tail.size(), tail) != 0) return;
  gone = true;
  const std::string store = p.substr(0, p.rfind('/'));
  ::unlink(path);
  ::unlink((store + "/DGLOCK.LCK").c_str());
  ::rmdir(store.c_str());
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
