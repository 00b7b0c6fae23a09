// The store checker's table of problems (store/check_problems.h).
#include "store/check_problems.h"

#include <iterator>

namespace {

using C = ChkCode;
using K = ChkKind;
using R = ChkRepair;

// In the order of ChkCode.
constexpr ChkProblemInfo kTable[] = {
    {C::kIndexUnreadable, K::kRead, "an index cannot be read", R::kNone, ""},
    {C::kIndexShort, K::kHeader, "an index shorter than its header", R::kRemoveUser,
     "removed with its user's slot, as the delete removes a user"},
    {C::kIndexPartialRecord, K::kHeader, "an index that ends inside a record", R::kNone, ""},
    {C::kIndexTooLong, K::kHeader, "an index with records past 1023", R::kNone, ""},
    {C::kIxnextOff, K::kHeader, "ixnext against the records of the file", R::kNone, ""},
    {C::kIxusnoOff, K::kControl, "ixusno against the user's slot", R::kNone, ""},
    {C::kChainEndZero, K::kHeader, "one end of a chain 0, the other not", R::kRelink,
     "the chain relinked from the way of it that is whole"},
    {C::kChainBadLink, K::kChain, "a link to a record that is not one of the index", R::kRelink,
     "the chain relinked from the way of it that is whole"},
    {C::kChainCycle, K::kChain, "a chain that runs in a cycle", R::kRelink,
     "the chain relinked from the way of it that is whole"},
    {C::kLiveFreed, K::kChain, "a freed entry on the live chain", R::kRelink,
     "the chain relinked past it"},
    {C::kFreeBusy, K::kChain, "an entry holding a drawing on the free chain", R::kRelink,
     "the chain relinked past it"},
    {C::kChainTailOff, K::kHeader, "a chain's forward links end elsewhere than its tail", R::kRelink,
     "the chain relinked from the way of it that is whole"},
    {C::kBackLinks, K::kChain, "back links that do not match the forward links", R::kRelink,
     "the back links written from the forward links"},
    {C::kBackReach, K::kChain, "the two ways of a chain reach different records", R::kRelink,
     "the chain relinked from the way of it that is whole"},
    {C::kIxcontOff, K::kHeader, "ixcont against the live chain", R::kRelink, "ixcont recounted"},
    {C::kBothChains, K::kChain, "a record on both chains", R::kNone, ""},
    {C::kLooseFreed, K::kLoose, "a freed entry on neither chain", R::kFreeRecord,
     "put onto the free chain"},
    {C::kLooseDrawing, K::kLoose, "an entry holding a drawing on neither chain", R::kTakeOff,
     "freed when its data file is gone; else left"},
    {C::kDosNameBad, K::kName, "an entry's DOS name that is no DOS name", R::kNone, ""},
    {C::kDataShared, K::kData, "a data file that two drawings name", R::kNone, ""},
    {C::kDataMissing, K::kData, "a drawing whose data file is missing", R::kTakeOff,
     "the entry taken off and freed, as the delete would have done"},
    {C::kDataUnreadable, K::kRead, "a data file that cannot be read", R::kNone, ""},
    {C::kDataShort, K::kData, "a data file shorter than its header", R::kNone, ""},
    {C::kLengthNoCounts, K::kLength, "a data file that ends before the counts of its body", R::kNone, ""},
    {C::kLengthOff, K::kLength, "a data file's length against the counts of its body", R::kNone, ""},
    {C::kDataDosName, K::kData, "a data file whose header names another DOS name", R::kNone, ""},
    {C::kStrayOfFreed, K::kStray, "a data file under the DOS name of a freed entry", R::kRegister,
     "registered again as the drawing its header names; else moved aside"},
    {C::kIndexEmpty, K::kHeader, "an index that holds no drawing", R::kRemoveUser,
     "removed with its user's slot, as the delete removes a user"},
    {C::kControlMissing, K::kControl, "a group without its control file", R::kRemoveGroup,
     "the group directory removed when nothing else is in it"},
    {C::kControlUnreadable, K::kRead, "a control file that cannot be read", R::kNone, ""},
    {C::kControlShort, K::kControl, "a control file shorter than its header", R::kNone, ""},
    {C::kControlPartialSlot, K::kControl, "a control file that ends inside a slot", R::kNone, ""},
    {C::kSlotBadName, K::kName, "a slot naming no user name", R::kNone, ""},
    {C::kSlotAbove99, K::kControl, "a user numbered above 99", R::kNone, ""},
    {C::kSlotTwice, K::kControl, "a user with two slots", R::kNone, ""},
    {C::kUserCountOff, K::kControl, "gcucnt against the used slots", R::kRecount, "gcucnt recounted"},
    {C::kTempLeft, K::kTemp, "a leftover temporary drawing file", R::kRemoveFile, "removed"},
    {C::kSlotNoIndex, K::kControl, "a slot whose user has no index", R::kFreeSlot,
     "freed, as the delete frees it"},
    {C::kNewLeft, K::kTemp, "a new file never renamed into place", R::kRemoveFile, "removed"},
    {C::kIndexNoSlot, K::kControl, "an index whose user has no slot", R::kNone, ""},
    {C::kIndexBadName, K::kName, "an index named for no user name", R::kNone, ""},
    {C::kStray, K::kStray, "a data file that no entry names", R::kRegister,
     "registered again as the drawing its header names; else moved aside"},
    {C::kGroupBadName, K::kName, "a directory named for no group name", R::kNone, ""},
    {C::kGroupBusy, K::kRead, "a group another run held until the wait ran out", R::kNone, ""},
};

// Compares each row's code with its position, at compile time. A row put in the wrong place, left
// out of the middle or entered twice shifts a code off its index and gives false: with the rows of
// kChainBadLink (7) and kChainCycle (8) swapped, the loop stops at i = 7, where it finds 8.
constexpr bool inCodeOrder() {
  for (size_t i = 0; i < std::size(kTable); ++i) {
    // The enumerators are given no values of their own, so they count up from 0 and can be
    // compared with the index directly.
    if (static_cast<size_t>(kTable[i].code) != i) return false;
  }
  return true;
}
// problemInfo relies on this: with a row out of order it would hand back another problem's kind,
// text and repair without any sign of it.
static_assert(inCodeOrder(), "the table holds every code in the order of ChkCode");
// The order check alone would pass a table cut short at its end, as the rows left would still
// match. kGroupBusy, the last enumerator, is 43, so the table must have 44 rows. A code added
// after it has to take its place here, together with its row.
static_assert(std::size(kTable) == static_cast<size_t>(ChkCode::kGroupBusy) + 1);

}  // namespace

// A plain index with no search and no range check, so code must be one of the enumerators:
// kChainCycle is 8 and gives kTable[8]. The table is static, so the reference stays good for the
// whole run.
const ChkProblemInfo& problemInfo(ChkCode code) { return kTable[static_cast<size_t>(code)]; }

// Returns string literals, which the caller may keep and must not free.
const char* problemName(ChkKind k) {
  // There is no default case, so that a compiler that warns about unhandled enumerators can point
  // here when a kind is added.
  switch (k) {
    case ChkKind::kHeader: return "header";
    case ChkKind::kChain: return "chain";
    case ChkKind::kLoose: return "loose";
    case ChkKind::kData: return "data";
    // Just the two codes about the counts of a body have this kind; a data file too short for its
    // header is "data".
    case ChkKind::kLength: return "length";
    // repairGroup also goes by this kind: an empty index is kept while its fresh check still finds
    // a stray.
    case ChkKind::kStray: return "stray";
    case ChkKind::kTemp: return "temp";
    // Covers ixusno too: the field is in the index header, but it is checked against the user's
    // slot.
    case ChkKind::kControl: return "control";
    case ChkKind::kName: return "name";
    // Several codes share a name, here the unreadable index, data and control files and the busy
    // group, so the name alone does not tell the code.
    case ChkKind::kRead: return "read";
  }
  // Reached only by a value that is no enumerator, such as a bad cast; without it the function
  // would end with no return value, which is undefined behaviour.
  return "?";
}
