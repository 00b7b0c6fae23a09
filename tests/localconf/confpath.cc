// For the tests only: the commands built once more with this file in place
// of host/confpath.cc read drives.conf from etc/dgtools/ below the directory
// they run in, so that each test lays out a drive map of its own. These
// programs land in build/localconf/ and are never installed.
#include "host/drives_conf.h"

namespace host {

const char* drivesConfPath() { return "etc/dgtools/drives.conf"; }

}  // namespace host
