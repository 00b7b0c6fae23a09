// Group paths in the path work area DRMCM.drmwka (from drivno, grpnm,
// igrpln and expnm) and the five-digit numbers from which the DOS names of
// new drawings are made. The paths are not terminated; each goes with its
// length.
#pragma once

#include <cstdint>

// Writes the group directory path x:\ZORVEN\G into drmwka; len = igrpln + 10.
void grppth(int16_t& len);
// Writes the group control file path x:\ZORVEN\G\GROUPCTL.XXX (the extension
// from expnm) into drmwka; len = igrpln + 23.
void ctlpth(int16_t& len);
// The length of the group directory path, igrpln + 10; writes nothing.
void grplen(int16_t& len);
// The length of the group control file path, igrpln + 23; writes nothing.
void ctllen(int16_t& len);
// Writes num as five decimal digits with leading zeros into out[0..5);
// a negative number gives "?????".
void numdg5(int16_t num, char* out);
