// The store checker's pure part: an index held in memory as an image of
// its records, and what the checker decides from it alone - the walks of
// its two chains, the problems of its header, chains and records, and the
// relinking a repair writes. Nothing here touches a file, so tests can call
// it on any image.
//
//   IxImage x = indexImage(bytes, found);         // the file's bytes
//   indexFindings(x, found);                      // header, chains, records
//   const IxWrites w = planRelink(x);             // what a repair writes
//   applyWrites(x, w);                            // the image after it
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "store/check_problems.h"
#include "store/index.h"

// An index: its header and records 1 .. nrec (r[0] unused).
struct IxImage {
  IxHeader h{};
  std::vector<IxEntry> r;
  int nrec = 0;
  // Whether n is a record a chain may name: 1 .. ixnext - 1, in the file.
  bool valid(int n) const { return n >= 1 && n < h.ixnext && n <= nrec && n <= kIxMaxRec; }
  const IxEntry& at(int n) const { return r[static_cast<size_t>(n)]; }
  // The records below ixnext that the file holds.
  int top() const;
};

// A problem found in an image: its code, the record (0 the header, -1 the
// whole file) and the text of its report line.
struct ChkFinding {
  ChkCode code;
  int record;
  std::string text;
};

// The image of the index whose file holds bytes; what its length says is
// wrong goes to found. short_ when the bytes do not hold a header.
IxImage indexImage(const std::string& bytes, std::vector<ChkFinding>& found, bool& short_);

// A freed entry: a blank name and the flag "N1".
bool freedEntry(const IxEntry& e);

// One way along a chain: the records met, and why the walk ended.
struct Walk {
  enum End { kZero, kBadLink, kCycle, kFreed, kBusy } end = kZero;
  std::vector<int16_t> recs;
  int16_t stop = 0;    // the link that ended it (kBadLink, kCycle, kFreed, kBusy)
  bool backOk = true;  // every record's other link names its neighbour on the walk
};
// Walks a chain from start forward (or backward). live: a freed entry ends
// the walk (kFreed); free chain: an entry holding a drawing ends it (kBusy).
Walk walk(const IxImage& x, int16_t start, bool fwd, bool live);
// The records the listing hands out: the live chain from ixhead forward.
Walk listedWalk(const IxImage& x);

// A chain's records in order from head to tail as a repair may write them,
// when one order can be justified (sure).
struct Chain {
  bool sure = false;
  std::vector<int16_t> order;
};
Chain trustedChain(const IxImage& x, bool live);

// The problems of the image's header, chains and records (every one that
// needs no file besides the index; the slot and data files are the index
// pass's). Appends to found.
void indexFindings(const IxImage& x, std::vector<ChkFinding>& found);
// Whether no record of the image holds a drawing.
bool holdsNoDrawing(const IxImage& x);

// Records and the header to write into an index, records first.
struct IxWrites {
  std::map<int16_t, IxEntry> recs;
  bool header = false;
  IxHeader h{};
  bool empty() const { return recs.empty() && !header; }
};
// The links of each chain that can be trusted and the header fields that
// name it (its ends, and ixcont for the live chain), as far as they differ
// from the image; nothing when the two trusted chains would meet.
IxWrites planRelink(const IxImage& x);
// The image as it is after w is written.
void applyWrites(IxImage& x, const IxWrites& w);
