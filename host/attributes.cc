// DOS file attributes on the host: read-only is the owner-write bit, the
// directory bit the file's type, and hidden lives in the extended attribute
// user.DOSATTRIB (as the text "0x2").
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdlib>

#include "host/linux_host.h"

namespace host::linuxhost {
namespace {

constexpr const char* kAttrName = "user.DOSATTRIB";

}  // namespace

bool dosHidden(const std::string& hostPath) {
  char v[64] = {};
  ssize_t n = getxattr(hostPath.c_str(), kAttrName, v, sizeof v - 1);
  return n > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X') &&
         (std::strtoul(v + 2, nullptr, 16) & kAttrHidden);
}

void setDosHiddenFd(int fd, bool hidden) {
  if (hidden) {
    fsetxattr(fd, kAttrName, "0x2", 3, 0);  // skipped where unsupported
  } else {
    fremovexattr(fd, kAttrName);
  }
}

void setDosHidden(const std::string& hostPath, bool hidden) {
  if (hidden) {
    setxattr(hostPath.c_str(), kAttrName, "0x2", 3, 0);
  } else {
    removexattr(hostPath.c_str(), kAttrName);
  }
}

int LinuxHost::getAttr(const char* path, uint16_t& attr) {
  Resolved r;
  if (int e = resolve(path, r)) return e;
  if (r.throughLink()) return 5;
  struct stat st;
  if (stat(r.host.c_str(), &st) != 0) return dosError(errno);
  attr = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if (!(st.st_mode & S_IWUSR)) attr |= kAttrReadOnly;
  if (dosHidden(r.host)) attr |= kAttrHidden;
  return 0;
}

int LinuxHost::setAttr(const char* path, uint16_t attr) {
  Resolved r;
  if (int e = resolve(path, r)) return e;
  if (r.throughLink()) return 5;
  struct stat st;
  if (stat(r.host.c_str(), &st) != 0) return dosError(errno);
  mode_t m = st.st_mode & 07777;
  m = (attr & kAttrReadOnly) ? (m & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (m | S_IWUSR);
  if (::chmod(r.host.c_str(), m) != 0) return dosError(errno);
  setDosHidden(r.host, attr & kAttrHidden);
  return 0;
}

}  // namespace host::linuxhost
