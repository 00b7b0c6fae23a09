// The store checker's index pass (store/check_pass.h): one user's index -
// its header, chains and records from the image (store/check_image.h), its
// user number against the slot, and every listed drawing's data file.
#include <cstring>

#include "store/check_pass.h"
#include "store/dosfile.h"
#include "store/drawing.h"
#include "store/names.h"
#include "store/records.h"
#include "store/registry.h"
#include "store/storepath.h"

namespace chk {

namespace {

// The data file of listed record n of x: there, whole, of the length its
// counts give, its own DOS name in its header.
void checkDataFile(char drive, const std::string& g, const Index& x, int16_t n, Found& f,
                   GroupState& gs) {
  const IxEntry& e = x.x.at(n);
  const std::string dos(e.idxdos, 6);
  const std::string dp = inGroup(drive, g, dataName(e.idxdos));
  if (!gs.liveDos.insert(dos).second) {
    f.add(ChkCode::kDataShared, x.path, n,
          "drawing " + shown(e.idxpfn) + " names data file " + dataName(e.idxdos) +
              ", which another drawing of the group names too");
  }
  std::string head;
  int32_t length = -1;
  const int16_t rs = readFileHead(dp, head, kHeaderSize + 8, length);
  if (isMissingFile(rs)) {
    // Say what left it: an add makes the entry first and renames the
    // temporary file into the data file last; a delete removes the data
    // file first and the entry after it.
    const bool add = n == x.x.h.ixtail && gs.tmpThere && upper(std::string(e.idxpfn, 20)) == gs.tmpName;
    f.add(ChkCode::kDataMissing, x.path, n,
          "the data file " + dataName(e.idxdos) + " of drawing " + shown(e.idxpfn) + " is missing" +
              (add ? "; the temporary drawing file holds it: an add stopped before its rename"
                   : "; the entry is all that is left of it (a delete removes the data file first)"));
    return;
  }
  if (rs != 0) {
    f.add(ChkCode::kDataUnreadable, dp, -1, "the data file cannot be read (DOS status " + num(rs) + ")");
    return;
  }
  if (head.size() < size_t{kHeaderSize}) {
    f.add(ChkCode::kDataShort, dp, -1,
          "the data file of drawing " + shown(e.idxpfn) + " holds " + num(length) +
              " bytes, less than its header");
    return;
  }
  if (head.size() < size_t{kHeaderSize} + 8) {
    f.add(ChkCode::kLengthNoCounts, dp, -1,
          "the data file of drawing " + shown(e.idxpfn) + " ends before the counts of its body");
  }
  DrmcmRec hdr{};
  std::memcpy(&hdr, head.data(), kHeaderSize);
  const long long want = drawingRecordLength(head.data(), head.size());
  if (want >= 0 && length != want) {
    f.add(ChkCode::kLengthOff, dp, -1,
          "the data file of drawing " + shown(e.idxpfn) + " holds " + num(length) +
              " bytes; the counts of its body make " + num(long(want)));
  }
  if (std::memcmp(hdr.idxdos, e.idxdos, 6) != 0) {
    f.add(ChkCode::kDataDosName, dp, -1,
          "the header of the data file names the DOS name \"" + std::string(hdr.idxdos, 6) +
              "\", its index entry " + dos);
  }
}

}  // namespace

bool checkIndex(char drive, const std::string& g, Index& x, Found& f, GroupState& gs) {
  std::string bytes;
  const int16_t st = readWholeFile(x.path, bytes, false, size_t{kIxRecLen} * (kIxMaxRec + 2));
  if (isMissingFile(st)) return false;  // reported by the caller (a slot without index)
  if (st != 0) {
    gs.everyIndexRead = false;
    f.add(ChkCode::kIndexUnreadable, x.path, -1, "the index cannot be read (DOS status " + num(st) + ")");
    return false;
  }
  std::vector<ChkFinding> found;
  bool short_ = false;
  x.x = indexImage(bytes, found, short_);
  for (const ChkFinding& c : found) f.add(x.path, c);
  if (short_) {
    x.empty = true;
    return true;
  }
  found.clear();
  indexFindings(x.x, found);
  // In the order the reports have always had: ixnext, then ixusno, then the
  // chains and records.
  size_t i = 0;
  if (!found.empty() && found[0].code == ChkCode::kIxnextOff) f.add(x.path, found[i++]);
  if (x.x.h.ixusno != x.slot) {
    f.add(ChkCode::kIxusnoOff, x.path, 0,
          "ixusno is " + num(x.x.h.ixusno) + " but user " + x.user + " has slot " + num(x.slot) +
              " in " + kControlFileName);
  }
  for (; i < found.size(); ++i) f.add(x.path, found[i]);

  // The drawings: the listing's records, as far as the listing gets.
  const Walk listed = listedWalk(x.x);
  x.listed = static_cast<int>(listed.recs.size());
  for (int16_t n : listed.recs) {
    if (isDosName(x.x.at(n).idxdos, 6)) checkDataFile(drive, g, x, n, f, gs);
  }
  // Data files under the DOS names of freed records. A drawing's entry
  // names its data file also when the chains have lost it (reported above).
  std::set<int16_t> onLive;
  for (const Walk& w : {listed, walk(x.x, x.x.h.ixtail, false, true)}) onLive.insert(w.recs.begin(), w.recs.end());
  const int top = x.x.top();
  for (int n = 1; n <= top; ++n) {
    const IxEntry& e = x.x.at(n);
    if (!isDosName(e.idxdos, 6)) continue;
    if (onLive.count(int16_t(n)) != 0 || !freedEntry(e)) {
      gs.namedDos.insert(std::string(e.idxdos, 6));
      continue;
    }
    const std::string dp = inGroup(drive, g, dataName(e.idxdos));
    if (fileThere(dp) == 0 && gs.namedDos.count(std::string(e.idxdos, 6)) == 0) {
      gs.strays.push_back(dp);
      f.add(ChkCode::kStrayOfFreed, dp, -1,
            "the data file of record " + num(n) + " of " + indexName(x.user) +
                ", which holds no live drawing, is there");
    }
  }
  if (holdsNoDrawing(x.x)) {
    x.empty = true;
    f.add(ChkCode::kIndexEmpty, x.path, 0,
          "the index holds no drawing; an index exists only while its user has drawings");
  }
  return true;
}

}  // namespace chk
