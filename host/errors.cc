// errno on the DOS side.
#include <cerrno>

#include "host/linux_host.h"

namespace host::linuxhost {

ErrnoMeaning fromErrno(int e) {
  switch (e) {
    case 0: return {0, false};
    case ENOENT: return {kDosNoFile, false};
    case ENOTDIR: return {kDosNoPath, false};
    case EMFILE:
    case ENFILE: return {kDosTooManyOpen, false};
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EROFS: return {kDosDenied, false};
    case EBADF: return {kDosBadHandle, false};
    // A full disk is no DOS error of its own: a write reports it as a
    // short count, and a call that cannot report one fails generally.
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return {kDosFailure, true};
    default: return {kDosFailure, false};
  }
}

}  // namespace host::linuxhost
