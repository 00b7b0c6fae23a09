// The place of drives.conf, fixed when the programs are built: CMake's
// install sysconfdir (DG_SYSCONFDIR), so that no variable or option of a run
// can move it. This file holds nothing else.
#include "host/drives_conf.h"

namespace host {

const char* drivesConfPath() { return DG_SYSCONFDIR "/dgtools/drives.conf"; }

}  // namespace host
