// The store checker: verifies the drawing store of one drive (one group, or
// one user of a group) against the rules of its formats and, when asked,
// repairs what has exactly one safe answer. It reads every file through the
// DOS file services and the store's own record declarations; each repair
// writes through the store's chain and registry routines in the order the
// commands use, so an interrupted repair leaves a store that the next check
// takes up again. No repair removes a drawing's data file.
//
//   ChkRun r = checkStore('C', "AB", "", true);     // C:AB, every user, repair
//   for (const ChkProblem& p : r.problems) ...   // what was found
//   return checkExitStatus(r);                           // 0, 1, 4 or 8 as fsck
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What a problem concerns.
enum class ChkKind {
  kHeader,   // an index header field against the chains or the file's length
  kChain,    // a chain link: cycle, back link, a link out of the index, a record on both chains
  kLoose,    // a record below ixnext on neither chain
  kData,     // a live drawing's data file: missing, shorter than its header, another
             // DOS name in its header, or shared with another drawing
  kLength,   // a live drawing's data file whose length is not the one the counts at
             // the start of its body give (256 + 4 * (A + B)), which a restore needs
  kStray,    // a data file that no live entry names
  kTemp,     // a leftover temporary drawing file
  kControl,  // the group control file against the indexes
  kName,     // a group, user or DOS name that breaks the name rule of the store
  kRead,     // a store file that cannot be read
};
// The kind's name as the reports and --json show it ("header", "chain", ...).
const char* problemName(ChkKind k);

struct ChkProblem {
  std::string file;    // DOS path of the file concerned ("C:\ZORVEN\AB\JOE00.XXX")
  int record = -1;     // record of an index (0 the header) or slot of the group
                       // control file; -1 the whole file
  ChkKind kind = ChkKind::kHeader;
  std::string text;    // one line, no line end
  bool repaired = false;
};

struct ChkRun {
  bool ran = false;    // false: the check could not run; why says why
  std::string why;
  std::vector<ChkProblem> problems;
  int groups = 0, users = 0, drawings = 0;  // what was looked at
};

// Checks the store of drive (a letter) below L:\ZORVEN: every group, or only
// group (1..4 characters, "" = every group), and within it every user or
// only user ("" = every user). With repair, also repairs (see the file
// comment and the list in check.cc). Leaves DRMCM and DRMDK as it found
// them. Does not run (ran false) when the drive does not exist, has no
// store (no ZORVEN directory), the named group has no directory or a name
// is no store name.
ChkRun checkStore(char drive, const std::string& group, const std::string& user, bool repair);

// The exit status of a check as fsck gives it: 0 nothing wrong, 1 problems
// found and all repaired, 4 problems left, 8 the check could not run.
int checkExitStatus(const ChkRun& r);

// The length of the drawing record (a data file, or a record of a
// container) whose first n bytes are head: the 256-byte header, then a body
// of 4 * (A + B) bytes, A and B the body's first two words (unsigned) - the
// length the restore reads. -1 when head ends before A and B.
long long drawingRecordLength(const char* head, size_t n);

