// The delete command's selection without its deletions: the drawings that
// dgpurge would meet for the parameters in DEL, handed one by one to the
// caller in the order the deletion routines meet them (the users of a group
// in slot order, each user's drawings in chain order). The operator tools
// dgdir (the preview of a purge) and dgsave (its backup) are built on it, so
// that they select exactly what the delete command selects.
#pragma once

#include <cstdint>
#include <functional>

// One selected drawing. The strings are NUL-terminated, name has 20
// characters, dosflg the DOS name (6) and the flag (2).
struct DelPick {
  char drive;
  const char* group;
  const char* user;
  const char* name;
  const char* dosflg;
};
using DelPickFn = std::function<void(const DelPick&)>;

// How a selection run ended.
struct DelSel {
  enum Code : int {
    kRan = 0,     // the selection ran (the routine's result in result)
    kOption = 1,  // a "BY=" letter other than D, U or G (DelMsg::kOptionError written)
    kUsage = 3,   // "FROM=" missing, or "DWG=" missing for BY=D: the caller gives its usage
  };
};

// Runs the selection of DEL as the entry of dgpurge dispatches it: the
// "DM=" character of the pattern becomes a blank, then BY=D the drawings of
// FROM='s user that match DWG=, BY=U all of them, BY=G those of every user
// of FROM='s group. The checks and reports are the deletion routines' own
// (the user's header line, names, privilege, drive, an index or group that
// cannot be opened, no match), written in mode; pick receives each drawing
// the routine would delete or refuse, and nothing is written to the store.
// result receives the result the deletion routine gives when it stops
// before its drawings (DelResult or DelgrpResult), else 0.
int selectForDeletion(int16_t handle, int16_t mode, const DelPickFn& pick, int16_t& result);
