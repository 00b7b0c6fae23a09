// For the tests only: the commands built once more with this file in place
// of host/fstype.cc take every store for one on a network file system, so
// that the lock that a share carries itself is taken and tested without a
// mount. These programs land in build/netfs/ and are never installed.
#include "host/sharelock.h"

namespace host::linuxhost {

bool locksStayOnClient(int) { return true; }

}  // namespace host::linuxhost
