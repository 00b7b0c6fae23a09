/*
 * Thin wrappers hand their arguments to libc and return its result with errno untouched; callers
 * reach them through one mutable, process-wide table.
 */
#include "host/syscalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace host::sys {
namespace {

int kernelRenameat(int oldDirfd, const char* oldName, int newDirfd, const char* newName) {
  return ::renameat(oldDirfd, oldName, newDirfd, newName);
}

int kernelRenameat2(int oldDirfd, const char* oldName, int newDirfd, const char* newName, unsigned flags) {
  return ::renameat2(oldDirfd, oldName, newDirfd, newName, flags);
}

int kernelLinkat(int oldDirfd, const char* oldName, int newDirfd, const char* newName, int flags) {
  return ::linkat(oldDirfd, oldName, newDirfd, newName, flags);
}

int kernelDup(int fd) { return ::dup(fd); }

int kernelClose(int fd) { return ::close(fd); }

// Initialised by position, so the order must follow the fields of Calls; dup and close share a
// signature, and swapping them would still compile.
constexpr Calls kKernel{kernelRenameat, kernelRenameat2, kernelLinkat, kernelDup, kernelClose};
Calls inUse = kKernel;

}  // namespace

Calls& calls() { return inUse; }

void useKernelCalls() { inUse = kKernel; }

}  // namespace host::sys
