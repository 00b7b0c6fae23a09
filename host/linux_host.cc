// The Linux host: DOS drives, paths, handles, attributes and error codes on
// a POSIX file system, and the console on the process's stdin and stdout.
// This file holds the one instance and the services that choose the host;
// the calls live beside it, one file per concern (linux_host.h).
#include "host/linux_host.h"

#include <csignal>

namespace host {
namespace linuxhost {

// A screen that has gone (the reading end of a pipe closed, as with
// "| head") must not end the run between two writes to the store, as a
// DOS console never does: with SIGPIPE ignored such a write just fails
// and its text is lost.
LinuxHost::LinuxHost() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace linuxhost

namespace {

linuxhost::LinuxHost& linuxHost() {
  static linuxhost::LinuxHost h;
  return h;
}

Host* installed = nullptr;

}  // namespace

Host& current() { return installed ? *installed : linuxHost(); }

void install(Host* h) { installed = h; }

void resetLinux() {
  linuxHost().closeAll();
}

}  // namespace host
