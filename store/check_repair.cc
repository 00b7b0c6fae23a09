// The store checker's repair (store/check_pass.h): a plan of steps built
// from what the check found, each step with its one safe answer, applied
// while the caller holds the group's lock, in the order the commands write:
//
// 1. chains: an index whose live (or free) chain one way of it shows whole
//    gets the other way's links and the header fields that name the chain
//    (planRelink), records first, header last;
// 2. records: a record below ixnext on neither chain whose data file does
//    not exist goes onto the free chain (idichn); one that still holds a
//    drawing's name (a removal stopped after unlinking it) is first put back
//    on the live chain and taken off as the delete does (ixichn, ixochn); a
//    listed entry whose data file is missing holds nothing that could still
//    be listed, copied or deleted: it is taken off (ixochn, idichn). Two
//    stopped runs leave one: an add (the entry is made before the temporary
//    file is renamed into the data file) and a delete (the data file is
//    removed before the entry);
// 3. strays: a data file that no entry names, left where an add stopped
//    after its rename and before its index write reached the disk (a power
//    cut), is registered again as the drawing its header names, in the
//    record whose DOS name it has (the free entry, or the index's next
//    record) - the entry an add would have made; one that cannot be
//    registered so is moved aside under a name of its own, which the report
//    names, so that it blocks no later add; none is removed;
// 4. leftovers: a temporary drawing file, and a new index or control file
//    (.NEW) never renamed into place, are removed;
// 5. users: an index with no drawing is removed with the user's slot, as the
//    delete removes a user whose last drawing went; a slot whose user has no
//    index is freed (drmsdl); gcucnt is recounted (drmuar); a group directory
//    without a control file and with nothing else in it goes (dmurmd).
// Everything else is reported and left as it is.
#include <algorithm>
#include <cstring>

#include "store/check_pass.h"
#include "store/dosfile.h"
#include "store/drawing.h"
#include "store/index.h"
#include "store/names.h"
#include "store/records.h"
#include "store/registry.h"
#include "store/storepath.h"

namespace chk {

namespace {

// Writes whole records and the header of an index in place, records first.
bool writeIndexRecords(const std::string& path, const IxWrites& w) {
  Dpath d(path);
  int16_t hd = d.n(), st = 0;
  dmufio(d.p(), hd, st);
  if (st != 0) return false;
  bool ok = true;
  auto put = [&](int16_t n, const void* rec) {
    int32_t pos = -1;
    dmulsk(hd, kSeekStart, recordOffset(n), pos, st);
    if (st != 0 || pos != recordOffset(n)) return false;
    dmufiw(hd, rec, kIxRecLen, st);
    return st == 0;
  };
  for (const auto& [n, e] : w.recs) ok = ok && put(n, &e);
  if (ok && w.header) ok = put(0, &w.h);
  int16_t cst = 0;
  dmufic(hd, cst);
  return ok && cst == 0;
}

// The index of x read and checked afresh, after the steps before.
bool readAfresh(char drive, const std::string& g, const Index& x, Index& y,
                std::vector<ChkProblem>& problems) {
  Found f{problems};
  GroupState again;
  y.user = x.user;
  y.slot = x.slot;
  y.path = x.path;
  return checkIndex(drive, g, y, f, again);
}

// --- step 2: records ---

struct RecordStep {
  enum What { kFreeLoose, kTakeOffListed } what;
  int16_t rec;
};

// The record steps of an index image; dataGone(dos) tells whether the data
// file of a DOS name is surely not there. Loose records first, then the
// listed drawings without data, these only on a chain the listing reads to
// its end (the chain routines follow its links).
std::vector<RecordStep> planRecords(const IxImage& x, const std::function<bool(const char*)>& dataGone) {
  std::vector<RecordStep> plan;
  std::set<int16_t> on;
  for (bool lv : {true, false}) {
    for (int16_t n : walk(x, lv ? x.h.ixhead : x.h.idhead, true, lv).recs) on.insert(n);
  }
  for (int n = 1; n <= x.top(); ++n) {
    const IxEntry& e = x.at(n);
    if (on.count(int16_t(n)) != 0 || !isDosName(e.idxdos, 6) || !dataGone(e.idxdos)) continue;
    plan.push_back({RecordStep::kFreeLoose, int16_t(n)});
  }
  const Walk listed = listedWalk(x);
  if (listed.end != Walk::kZero || !listed.backOk || listed.recs.empty() || listed.recs.back() != x.h.ixtail) {
    return plan;
  }
  for (int16_t n : listed.recs) {
    const IxEntry& e = x.at(n);
    if (isDosName(e.idxdos, 6) && dataGone(e.idxdos)) plan.push_back({RecordStep::kTakeOffListed, n});
  }
  return plan;
}

void applyRecords(const Index& x, const std::vector<RecordStep>& plan) {
  Dpath p(x.path);
  int16_t st = 0;
  for (const RecordStep& s : plan) {
    const IxEntry& e = x.x.at(s.rec);
    IxEntry old{};
    if (s.what == RecordStep::kTakeOffListed) {
      ixochn(p.p(), p.n(), s.rec, old, st);
      if (st != 0) return;
      idichn(p.p(), p.n(), s.rec, st);
      if (st != 0) return;
      continue;
    }
    // Links left from the chain it was on (a move that stopped before the
    // header named it): cleared, so that the chain routines take it.
    if (e.idxfor != 0 || e.idxbak != 0) {
      IxWrites w;
      IxEntry z = e;
      z.idxfor = 0;
      z.idxbak = 0;
      w.recs[s.rec] = z;
      if (!writeIndexRecords(x.path, w)) continue;
    }
    if (!freedEntry(e)) {
      // A drawing whose entry a stopped removal unlinked before freeing it,
      // after its data file went: freed the way the delete frees an entry,
      // through the live chain.
      ixichn(p.p(), p.n(), s.rec, e, st);
      if (st != 0) continue;
      ixochn(p.p(), p.n(), s.rec, old, st);
      if (st != 0) continue;
    }
    idichn(p.p(), p.n(), s.rec, st);
  }
}

// --- step 3: strays ---

// A stray data file's header, when it is whole: a drawing's name, its DOS
// name the file's own, its length the one its counts give.
bool wholeStray(const std::string& path, const std::string& dos, DrmcmRec& hdr) {
  std::string head;
  int32_t length = -1;
  if (readFileHead(path, head, kHeaderSize + 8, length) != 0 || head.size() < size_t{kHeaderSize} + 8) {
    return false;
  }
  std::memcpy(&hdr, head.data(), kHeaderSize);
  IxEntry e{};
  std::memcpy(e.idxpfn, hdr.idxpfn, sizeof e.idxpfn);
  std::memcpy(e.idxflg, hdr.idxflg, sizeof e.idxflg);
  return length == drawingRecordLength(head.data(), head.size()) &&
         std::memcmp(hdr.idxdos, dos.data(), 6) == 0 && !freedEntry(e) && unpadded(hdr.idxpfn, 20) != "";
}

// Registers the stray data file of DOS name dos as the drawing hdr names,
// in the index of gs whose user owns it and whose record of that DOS name
// an add would take: its free entry of the name, or its next record. false
// when there is none, or the user lists a drawing of that name already.
bool registerStray(GroupState& gs, const std::string& dos, const DrmcmRec& hdr) {
  for (Index& x : gs.ixs) {
    char owner[8];
    ownerField(x.user.data(), x.user.size(), owner);
    if (std::memcmp(owner, hdr.usernm, sizeof owner) != 0) continue;
    int16_t rec = 0;
    for (int n = 1; n <= x.x.top() && rec == 0; ++n) {
      if (freedEntry(x.x.at(n)) && std::memcmp(x.x.at(n).idxdos, dos.data(), 6) == 0) rec = int16_t(n);
    }
    char fresh[6];
    newDosName(x.x.h.ixusno, x.x.h.ixnext, fresh);
    const bool next = rec == 0 && x.x.h.ixnext >= 1 && x.x.h.ixnext <= kIxMaxRec &&
                      std::memcmp(fresh, dos.data(), 6) == 0;
    if (rec == 0 && !next) return false;
    for (int16_t n : listedWalk(x.x).recs) {
      if (upper(std::string(x.x.at(n).idxpfn, 20)) == upper(std::string(hdr.idxpfn, 20))) return false;
    }
    Dpath p(x.path);
    int16_t st = 0;
    IxEntry e{};
    if (rec != 0) {
      // Off the free chain when it is on it, as the add takes it.
      const Walk free = walk(x.x, x.x.h.idhead, true, false);
      if (std::find(free.recs.begin(), free.recs.end(), rec) != free.recs.end()) {
        idochn(p.p(), p.n(), rec, e, st);
        if (st != 0) return false;
      }
    } else {
      rec = x.x.h.ixnext;
    }
    std::memcpy(e.idxpfn, hdr.idxpfn, sizeof e.idxpfn);
    std::memcpy(e.idxdos, dos.data(), 6);
    // The flag the header carries; a header written with none gets the
    // flag of a drawing without protection.
    const bool flagged = static_cast<unsigned char>(hdr.idxflg[0]) >= 0x20 &&
                         static_cast<unsigned char>(hdr.idxflg[1]) >= 0x20;
    std::memcpy(e.idxflg, flagged ? hdr.idxflg : "  ", sizeof e.idxflg);
    e.idxfor = 0;
    e.idxbak = 0;
    ixichn(p.p(), p.n(), rec, e, st);
    return st == 0;
  }
  return false;
}

// Every index of the group as it now is on disk, where it reads.
void rereadIndexes(char drive, const std::string& g, GroupState& gs) {
  for (Index& x : gs.ixs) {
    std::vector<ChkProblem> scratch;
    Index y;
    if (readAfresh(drive, g, x, y, scratch)) x.x = y.x;
  }
}

void repairStrays(char drive, const std::string& g, GroupState& gs, std::vector<ChkProblem>& found) {
  // The indexes afresh: the record steps may have freed entries.
  rereadIndexes(drive, g, gs);
  for (const std::string& path : gs.strays) {
    if (fileThere(path) != 0) continue;
    const std::string file = path.substr(path.rfind('\\') + 1);
    const std::string dos = upper(file).substr(2, 6);
    DrmcmRec hdr{};
    if (wholeStray(path, dos, hdr) && registerStray(gs, dos, hdr)) {
      rereadIndexes(drive, g, gs);
      continue;
    }
    char aside[kStorePathMax];
    if (path.size() >= size_t{kStorePathMax} || !moveAsideStray(path.c_str(), aside)) continue;
    for (ChkProblem& p : found) {
      if (p.kind == ChkKind::kStray && p.file == path) p.text += std::string("; moved aside to ") + aside;
    }
  }
}

// --- steps 4 and 5: leftovers and users ---

void removeFile(const std::string& path) {
  Dpath d(path);
  int16_t st = 0;
  dmufdl(d.p(), d.n(), st);
}

void freeSlot(char drive, const std::string& g, const UserSlot& u) {
  Dpath gd(groupPath(drive, g)), cp(inGroup(drive, g, kControlFileName));
  int16_t st = 0;
  drmsdl(gd.n(), gd.p(), int16_t(u.slot), cp.p(), u.name.data(), int16_t(u.name.size()), cp.n(), st);
}

}  // namespace

void repairGroup(char drive, const std::string& g, const std::string& user, GroupState& gs,
                 std::vector<ChkProblem>& found) {
  for (Index& x : gs.ixs) {
    const IxWrites w = planRelink(x.x);
    if (!w.empty()) writeIndexRecords(x.path, w);
  }
  const auto dataGone = [&](const char* dos) { return fileThere(inGroup(drive, g, dataName(dos))) == 1; };
  for (Index& x : gs.ixs) {
    std::vector<ChkProblem> scratch;
    Index y;
    if (!readAfresh(drive, g, x, y, scratch)) continue;
    applyRecords(y, planRecords(y.x, dataGone));
  }
  if (user.empty() && gs.haveCtl && gs.everyIndexRead) repairStrays(drive, g, gs, found);
  // The leftovers of stopped writes, now that no entry waits for its data:
  // so that a group the removals below empty can go with its directory.
  if (gs.tmpThere) removeFile(inGroup(drive, g, kTempFileName));
  for (const std::string& np : gs.newFiles) removeFile(np);
  const std::string ctl = inGroup(drive, g, kControlFileName);
  // Users left without a drawing: index first, then the slot (as delete).
  for (Index& x : gs.ixs) {
    std::vector<ChkProblem> scratch;
    Index y;
    if (!readAfresh(drive, g, x, y, scratch)) continue;
    if (!y.empty || std::any_of(scratch.begin(), scratch.end(),
                                [](const ChkProblem& p) { return p.kind == ChkKind::kStray; })) {
      continue;
    }
    Dpath ip(y.path);
    int16_t st = 0;
    dmufdl(ip.p(), ip.n(), st);
    if (st == 0) freeSlot(drive, g, {y.slot, y.user});
  }
  // Slots whose index is gone (a delete stopped between the two): the user
  // has no drawing the commands could reach; the slot goes as the delete
  // would have removed it.
  for (const UserSlot& u : gs.noIndex) {
    if (fileThere(inGroup(drive, g, indexName(u.name))) == 1) freeSlot(drive, g, u);
  }
  if (fileThere(ctl) == 0) {
    Dpath cp(ctl);
    int16_t st = 0;
    drmuar(cp.p(), cp.n(), st);
  }
  // A group without a control file whose directory holds nothing else (a
  // new group whose control file was never renamed into place) goes as the
  // delete removes a group; a directory that still holds a file stays.
  if (fileThere(ctl) == 1) {
    Dpath gd(groupPath(drive, g));
    int16_t st = 0;
    dmurmd(gd.p(), gd.n(), st);
  }
}

}  // namespace chk
