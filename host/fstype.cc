// Whether a store lies on a file system whose locks stay with the client
// that takes them (FUSE and network file systems): there the kernel lock of
// one machine excludes nothing on another, so the group lock takes a lock
// that the share itself carries as well (sharelock.cc). This file holds
// nothing else, so that a build for the tests can put its own answer in
// its place.
#include <sys/vfs.h>

#include "host/linux_host.h"

namespace host::linuxhost {

bool locksStayOnClient(int dirfd) {
  struct statfs fs;
  if (fstatfs(dirfd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x65735546UL:  // FUSE (smbnetfs, sshfs, ...)
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFE534D42UL:  // SMB2
    case 0xFF534D42UL:  // CIFS
    case 0x00C36400UL:  // Ceph
    case 0x5346414FUL:  // AFS
    case 0x01021997UL:  // 9P
    case 0x73757245UL:  // Coda
    case 0x564CUL:      // NCP
      return true;
    default:
      return false;
  }
}

}  // namespace host::linuxhost
