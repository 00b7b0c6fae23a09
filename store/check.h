// The store checker: verifies the drawing store of one drive (one group, or
// one user of a group) against the rules of its formats and, when asked,
// repairs what has exactly one safe answer. It reads every file through the
// DOS file services and the store's own record declarations; each repair
// writes through the store's chain and registry routines in the order the
// commands use, so an interrupted repair leaves a store that the next check
// takes up again. A repair holds the group's lock from its check to the
// check after it, so no other run's work in progress is taken for damage.
// No repair removes a drawing's data file. Every problem has a code of the
// problem table (store/check_problems.h); the passes are in check_*.cc.
//
//   ChkRun r = checkStore('C', "AB", "", true);     // C:AB, every user, repair
//   for (const ChkProblem& p : r.problems) ...   // what was found
//   return checkExitStatus(r);                           // 0, 1, 4 or 8 as fsck
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "store/check_problems.h"
#include "store/drawing.h"  // drawingRecordLength, for the tools that read data files

struct ChkProblem {
  std::string file;    // DOS path of the file concerned ("C:\ZORVEN\AB\JOE00.XXX")
  int record = -1;     // record of an index (0 the header) or slot of the group
                       // control file; -1 the whole file
  ChkKind kind = ChkKind::kHeader;
  std::string text;    // one line, no line end
  bool repaired = false;
  ChkCode code = ChkCode::kIndexUnreadable;  // the row of the problem table
};

struct ChkRun {
  bool ran = false;    // false: the check could not run; why says why
  std::string why;
  std::vector<ChkProblem> problems;
  int groups = 0, users = 0, drawings = 0;  // what was looked at
};

// Checks the store of drive (a letter) below L:\ZORVEN: every group, or only
// group (1..4 characters, "" = every group), and within it every user or
// only user ("" = every user). With repair, each group is taken under its
// lock, checked, repaired (the list in check_repair.cc), checked again and
// let go. Leaves DRMCM and DRMDK as it found
// them. Does not run (ran false) when the drive does not exist, has no
// store (no ZORVEN directory), the named group has no directory or a name
// is no store name.
ChkRun checkStore(char drive, const std::string& group, const std::string& user, bool repair);

// The exit status of a check as fsck gives it: 0 nothing wrong, 1 problems
// found and all repaired, 4 problems left, 8 the check could not run.
int checkExitStatus(const ChkRun& r);
