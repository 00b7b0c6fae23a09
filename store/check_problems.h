// The store checker's table of problems: every problem the checker reports
// has a code, and the code says what the problem concerns (its kind), what
// it is, whether the repair mends it and how. A report line's text is
// built where the problem is found, from the code's values; whether a
// problem was repaired is the code's answer together with a second check
// that no longer finds it.
#pragma once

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

// How the repair mends a problem.
enum class ChkRepair {
  kNone,          // reported and left
  kRelink,        // the chain relinked from the way of it that is whole
  kFreeRecord,    // a record on no chain put onto the free chain
  kTakeOff,       // the entry of a drawing whose data file is gone taken off and freed
  kRemoveUser,    // an index without drawings removed with its user's slot
  kFreeSlot,      // a slot whose user has no index freed
  kRecount,       // the group's user count recounted
  kRemoveFile,    // a leftover temporary or new file removed
  kRemoveGroup,   // a group directory with nothing in it removed
  kRegister,      // a stray data file registered again as the drawing its header names
};

// Every problem the checker reports.
enum class ChkCode {
  kIndexUnreadable,
  kIndexShort,
  kIndexPartialRecord,
  kIndexTooLong,
  kIxnextOff,
  kIxusnoOff,
  kChainEndZero,
  kChainBadLink,
  kChainCycle,
  kLiveFreed,
  kFreeBusy,
  kChainTailOff,
  kBackLinks,
  kBackReach,
  kIxcontOff,
  kBothChains,
  kLooseFreed,
  kLooseDrawing,
  kDosNameBad,
  kDataShared,
  kDataMissing,
  kDataUnreadable,
  kDataShort,
  kLengthNoCounts,
  kLengthOff,
  kDataDosName,
  kStrayOfFreed,
  kIndexEmpty,
  kControlMissing,
  kControlUnreadable,
  kControlShort,
  kControlPartialSlot,
  kSlotBadName,
  kSlotAbove99,
  kSlotTwice,
  kUserCountOff,
  kTempLeft,
  kSlotNoIndex,
  kNewLeft,
  kIndexNoSlot,
  kIndexBadName,
  kStray,
  kGroupBadName,
  kGroupBusy,
};

struct ChkProblemInfo {
  ChkCode code;
  ChkKind kind;
  const char* what;  // what the problem is, in a line
  ChkRepair repair;
  const char* how;   // what the repair does about it ("" when nothing)
};
// The row of code in the table.
const ChkProblemInfo& problemInfo(ChkCode code);
