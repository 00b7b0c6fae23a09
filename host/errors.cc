// errno on the DOS side.
#include <cerrno>

#include "host/linux_host.h"

namespace host::linuxhost {

ErrnoMeaning fromErrno(int e) {
  switch (e) {
    case 0: return {0, false};
    case ENOENT: return {2, false};
    case ENOTDIR: return {3, false};
    case EMFILE:
    case ENFILE: return {4, false};
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EROFS: return {5, false};
    case EBADF: return {6, false};
    // A full disk is no DOS error of its own: a write reports it as a
    // short count, and a call that cannot report one fails generally.
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return {31, true};
    default: return {31, false};
  }
}

}  // namespace host::linuxhost
