// The delete command's numbered messages, in English and in Japanese (code
// page 932).
#pragma once

#include <cstdint>

// The numbers of delmsg's texts and where the command writes each.
struct DelMsg {
  enum No : int16_t {
    kNotPrivileged = 1,  // the privilege check refused
    kDriveError = 2,     // the drive does not exist
    kGroupNotFound = 3,  // the group control file cannot be opened
    kUserNotFound = 4,   // the user's index cannot be opened
    kReadOnly = 5,       // after a name: a read-only drawing is kept
    kPassword = 6,       // after a name: a drawing with a password is kept
    kDeleted = 7,        // after a name: the drawing was deleted
    kNoMatch = 8,        // no drawing matched the pattern
    kMsgFileError = 9,   // the message file cannot be created
    kOptionError = 10,   // a "BY=" letter other than D, U or G
    kParamError = 11,    // first line of the usage text
    kUsageKey = 12,      // second line of the usage text
  };
};

// Writes message no (DelMsg::No) in the language of ENG.msgflg through
// chrprt in mode; any other number writes nothing.
void delmsg(int16_t handle, int16_t mode, int16_t no);
