// The system calls that the Linux host makes through a seam of its own, so
// that a test can answer one as a file system that lacks it does (a FUSE
// or network mount where renameat2's RENAME_NOREPLACE fails with EINVAL,
// or where hard links fail, or a file server whose flush reports a failed
// write at a close), or watch it (what is open when a rename replaces a
// file). Everything else calls the kernel directly.
#pragma once

namespace host::sys {

struct Calls {
  int (*renameat)(int oldDirfd, const char* oldName, int newDirfd, const char* newName);
  int (*renameat2)(int oldDirfd, const char* oldName, int newDirfd, const char* newName, unsigned flags);
  int (*linkat)(int oldDirfd, const char* oldName, int newDirfd, const char* newName, int flags);
  // The duplicate whose close asks the file system what a close of the
  // file would report, while the file stays open (files.cc).
  int (*dup)(int fd);
  int (*close)(int fd);
};

// The calls in use; a test may replace any of them.
Calls& calls();
// Back to the kernel's own.
void useKernelCalls();

}  // namespace host::sys
