// The standard streams at a program's start.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/host.h"

namespace host {

void openClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one: 0, 1 and 2 are taken in turn.
    const int n = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (n != fd) _exit(1);
  }
}

}  // namespace host
