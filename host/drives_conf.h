// The installation's fixed drive map, <sysconfdir>/dgtools/drives.conf. When
// the file exists, is owned by root and is writable by nobody else, it
// alone defines the drives, the default drive and the free-space caps, and
// the DG_DRIVE_<L>, DG_DEFAULT_DRIVE and DG_FREE_<L> variables are ignored:
// where an administrator runs the commands for operators (sudo, a service),
// whoever sets the environment cannot choose the privilege file or reach
// another store. Its lines:
//   L=/path      the host directory of drive L (an absolute path)
//   default=L    the default drive (without this line: C, never the drive
//                that holds the current directory)
//   free.L=n     at most n bytes of free space reported for drive L
//   audit=/path  the audit trail's file of JSON Lines (an absolute path),
//                which every run that changes the store appends to
//   audit.required=yes|no   with yes, a run that cannot write its first
//                record to that file changes nothing
//   names=cp932  new Japanese group directory and index names spelled in
//                code page 932 bytes (a share served with unix charset =
//                CP932, or read by DOS tools); names=utf8, the default,
//                spells them in UTF-8 as Samba's default unix charset does
// Letters in either case; blanks around the "=" and at the line ends, blank
// lines and comments are passed over: a comment runs from a "#" at the
// start of a line or after a blank to the line's end, so a directory whose
// name holds " #" cannot be named here.
#pragma once

#include <string>

namespace host {

struct DrivesConf {
  std::string dir[27];         // host directory of drive 1..26 (1 = A), "" = none
  int defaultDrive = 0;        // 1..26, 0 = not given
  long long freeCap[27] = {};  // byte cap of drive 1..26, -1 = none
  std::string audit;           // the audit trail's file, "" = none
  bool auditRequired = false;  // no run changes the store unless it can write there
  bool namesCp932 = false;     // names=cp932: new store names in code page 932, else UTF-8
  DrivesConf() {
    for (long long& c : freeCap) c = -1;
  }
};

// The map that the text of a drives.conf defines. A line that cannot be
// used is skipped and named in problems ("line N: why\n" each), the rest
// still counts; a later line for the same setting replaces an earlier one.
DrivesConf parseDrivesConf(const std::string& text, std::string& problems);

// Where the programs look for drives.conf: <sysconfdir>/dgtools/drives.conf,
// the sysconfdir fixed when the programs are built (confpath.cc).
const char* drivesConfPath();

}  // namespace host
