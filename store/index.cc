#include "store/index.h"

#include <cstring>

#include "host/host.h"
#include "store/dosfile.h"
#include "store/names.h"
#include "store/records.h"
#include "store/storepath.h"

namespace {

// The index that an IndexHold holds open: its path and handle, and the
// records read or written through that handle since, as the file holds
// them (nothing else writes the file while it is held: the group's lock
// keeps other runs out, and the run's own writes go through the handle).
struct Held {
  bool active = false;
  bool failed = false;  // its open failed: so do the opens it stands for
  char path[kIxPathMax + 1] = {};
  int16_t len = 0;
  int16_t handle = 0;
  bool known[kIxMaxRec + 1] = {};
  char records[(kIxMaxRec + 1) * kIxRecLen] = {};
  int32_t end = -1;  // the file's length as a read to its end showed it, -1 unknown

  // Record n as last read or written, when it is known.
  bool recall(int16_t n, void* rec) const {
    if (n < 0 || n > kIxMaxRec || !known[n]) return false;
    std::memcpy(rec, records + static_cast<size_t>(n) * kIxRecLen, kIxRecLen);
    return true;
  }
  void remember(int16_t n, const void* rec) {
    if (n < 0 || n > kIxMaxRec) return;
    std::memcpy(records + static_cast<size_t>(n) * kIxRecLen, rec, kIxRecLen);
    known[n] = true;
  }
};
Held held;

// One open of the index by a chain routine: a work copy of the path, the
// handle, and whole-record reads and writes in place. A file left open when
// the routine ends early is closed (that close is not reported). The
// handle of an IndexHold is taken, and left open, instead.
class Ixfile {
 public:
  ~Ixfile() {
    if (open_ && !borrowed_) {
      int16_t st = 0;
      dmufic(h_, st);
    }
  }
  bool open(const char* path, int16_t len) {
    if (len <= 0 || len >= kIxPathMax) return false;
    if (const int held = heldIndex(path, len, h_); held != 0) {
      open_ = borrowed_ = held > 0;
      return open_;
    }
    std::memcpy(buf_, path, static_cast<size_t>(len));
    int16_t h = len, st = 0;
    dmufio(buf_, h, st);
    if (st != 0) return false;
    h_ = h;
    open_ = true;
    return true;
  }
  // A record of a held index that is known is not read again.
  bool read(int16_t n, void* rec) {
    if (borrowed_ && !latchSet() && held.recall(n, rec)) return true;
    int16_t st = 0;
    if (!seek(n)) return false;
    dmufir(h_, rec, kIxRecLen, st);
    if (st == 0 && borrowed_) held.remember(n, rec);
    return st == 0;
  }
  bool write(int16_t n, const void* rec) { return write(n, 1, rec); }
  // count records from n on, side by side in the file, in one write.
  bool write(int16_t n, int16_t count, const void* recs) {
    int16_t st = 0;
    const int16_t last = static_cast<int16_t>(n + count - 1);
    if (borrowed_) {
      for (int16_t i = n; i <= last; ++i) {
        if (i >= 0 && i <= kIxMaxRec) held.known[i] = false;  // unknown until written
      }
    }
    if (last > kIxMaxRec || !seek(n)) return false;
    dmufiw(h_, recs, static_cast<int16_t>(count * kIxRecLen), st);
    if (st == 0 && borrowed_) {
      for (int16_t i = n; i <= last; ++i) held.remember(i, static_cast<const char*>(recs) + (i - n) * kIxRecLen);
      if (held.end >= 0 && recordOffset(last) + kIxRecLen > held.end) held.end = recordOffset(last) + kIxRecLen;
    } else if (borrowed_) {
      held.end = -1;
    }
    return st == 0;
  }
  // The length of the file: a move of the file pointer to its end, made
  // straight through the host so that it adds no trace line of its own
  // (every read and write moves the pointer to its record first).
  bool length(int32_t& n) {
    // Of a held index, the end that a read to it showed, moved by the
    // writes through the hold since.
    if (borrowed_ && !latchSet() && held.end >= 0) {
      n = held.end;
      return true;
    }
    n = -1;
    return host::current().seek(h_, kSeekEnd, 0, n) == 0 && n >= 0;
  }
  bool close() {
    int16_t st = 0;
    open_ = false;
    if (borrowed_) return true;  // the hold's close reports it
    dmufic(h_, st);
    return st == 0;
  }

 private:
  // A failing seek shows only as a position other than the one asked for.
  // Records past 1023 have no valid offset (their 16-bit product wraps):
  // positioning on them fails.
  bool seek(int16_t n) {
    if (n < 0 || n > kIxMaxRec) return false;
    int32_t pos = -1;
    int16_t st = 0;
    dmulsk(h_, kSeekStart, recordOffset(n), pos, st);
    return st == 0 && pos == recordOffset(n);
  }
  char buf_[kIxPathMax + 1] = {};
  int16_t h_ = 0;
  bool open_ = false;
  bool borrowed_ = false;
};

// The status of a failed file operation: the latch when it is set, else
// kIxFailed.
int16_t failed() { return latchOr(kIxFailed); }

// A record that a link may name: 1 .. ixnext - 1 (and never past the last
// record with a valid offset). A link that a routine has to follow and that
// names no such record means the index is damaged.
bool isRecordInUse(const IxHeader& h, int16_t n) {
  return n >= 1 && n < h.ixnext && n <= kIxMaxRec;
}

void trace(const char* name, int16_t status) {
  if (DRMDK.dkerrd == 1) screenPrintf("\n%s(*r)->%6d", name, status);
}

// Sets the forward (fwd) or backward link of record r, record number n, to
// v and writes it back.
bool relink(Ixfile& f, int16_t n, IxEntry r, bool fwd, int16_t v) {
  (fwd ? r.idxfor : r.idxbak) = v;
  return f.write(n, &r);
}

// The order of writes of every chain operation keeps two things true at each
// point where a stop may fall: every record of a chain that the operation
// does not take off is still reached from the chain's head along the forward
// links (the listing follows nothing else), and no record is reached on both
// chains. A record being taken off is unlinked before it is changed; a
// record being put on is written before anything links to it, and the header
// (which moves ixnext past a never-used record and counts it) before the old
// tail links to it (a delete writes records that lie side by side in one
// write, RecordRun, which moves two links of its own). A stop can so leave
// a record on neither chain, never a drawing cut off. Before its first
// write every operation checks that the
// links it is about to change agree with each other, and refuses with
// kIxBadLinks, writing nothing, when they do not: a half-finished update that a stop left
// behind is never built upon.

// The tail of a chain as the header names it, checked before a record is
// appended behind it: it must have no forward link, and the record before it
// (or, for the chain's first record, the header's head) must name it. A stop
// between the header and the old tail's link leaves a tail that nothing
// reaches; appending behind it would put the new record out of reach too.
// tail receives the tail record. 0, kIxFailed or kIxBadLinks.
int16_t checkTail(Ixfile& f, const IxHeader& h, int16_t head, int16_t n, IxEntry& tail) {
  if (!isRecordInUse(h, n)) return kIxBadLinks;
  if (!f.read(n, &tail)) return failed();
  if (tail.idxfor != 0) return kIxBadLinks;
  if (tail.idxbak == 0) return head == n ? int16_t{0} : kIxBadLinks;
  IxEntry prev{};
  if (!isRecordInUse(h, tail.idxbak)) return kIxBadLinks;
  if (!f.read(tail.idxbak, &prev)) return failed();
  return prev.idxfor == n ? int16_t{0} : kIxBadLinks;
}

// Whether record n, read as r, is on no chain: no links, and no chain end
// of the header names it.
bool isOnNoChain(const IxHeader& h, int16_t n, const IxEntry& r) {
  return r.idxfor == 0 && r.idxbak == 0 && n != h.ixhead && n != h.ixtail && n != h.idhead &&
         n != h.idtail;
}

// Whether record recno, r as it is (or is about to be written), may go on
// the free chain behind its tail as the header h names it: on no chain, the
// free chain's ends agreeing, the tail as checkTail wants it (received in
// tl). 0, kIxFailed or kIxBadLinks.
int16_t mayJoinFreeChain(Ixfile& f, const IxHeader& h, int16_t recno, const IxEntry& r, IxEntry& tl) {
  if (!isRecordInUse(h, recno) || !isOnNoChain(h, recno, r)) return kIxBadLinks;
  if ((h.idtail == 0) != (h.idhead == 0)) return kIxBadLinks;
  return h.idtail != 0 ? checkTail(f, h, h.idhead, h.idtail, tl) : int16_t{0};
}

// The writes after the record recno has been written behind the free
// chain's old tail (its back link): the header that names it as the tail,
// then the old tail's forward link.
bool linkFreeTail(Ixfile& f, IxHeader& h, int16_t recno, const IxEntry& tl) {
  const int16_t oldtail = h.idtail;
  if (oldtail == 0) h.idhead = recno;
  h.idtail = recno;
  return f.write(0, &h) && (oldtail == 0 || relink(f, oldtail, tl, true, recno));
}

// The records a delete writes after its header, side by side in the file,
// in one write: the freed record, the back link of the record after it
// where the freed record was the chain's head and that lies beside it, and
// the free chain's old tail's forward link where that lies beside them.
// Each so moves from its own write (the back link before the header, the
// tail's link after the header naming the freed record as the free tail)
// into the freed record's. A stop after the header and before this write
// leaves the new head with a back link, which makes every routine refuse
// to take it off (a head has none) and which the checker takes as the
// chain before the delete; a back link of a record inside the chain is
// never left naming the record taken off, as a later delete of that record
// would follow it. A stop before the free tail's header leaves the free
// chain running on past its tail to the freed record, an append whose
// header was not written, which every routine refuses to build upon and
// the checker finishes. Neither loses a record. On a file server each
// write is a request of its own; a delete of a user's drawings in the
// order they were added finds all three side by side.
class RecordRun {
 public:
  RecordRun(int16_t n, const IxEntry& r) : first_(n) { recs_[0] = r; }
  bool beside(int16_t n) const { return n == first_ - 1 || n == first_ + count_; }
  void add(int16_t n, const IxEntry& r) {
    if (n == first_ - 1) {
      std::memmove(&recs_[1], &recs_[0], sizeof(IxEntry) * static_cast<size_t>(count_));
      recs_[0] = r;
      first_ = n;
    } else {
      recs_[count_] = r;
    }
    ++count_;
  }
  bool write(Ixfile& f) const { return f.write(first_, count_, recs_); }

 private:
  int16_t first_;
  int16_t count_ = 1;
  IxEntry recs_[3];
};

// Takes record recno off the live chain (live) or the free chain, as ixochn
// and idochn share it: entry receives the record (as read for the live
// chain, with both links 0 for the free chain). The checks come first: the
// single record of a chain has no links; otherwise the record before it
// must link forward to it, and the record after it must link back to it
// (or already to the record before it, as an interrupted removal of this
// record leaves it); the live count must stay above 0 while records remain.
// Then the writes: the back link of the record after it, the forward link
// of the record before it (or the header's head), the header, and last the
// record itself (freed for the live chain, links 0 for the free chain; the
// live chain's head's write carries the back link of the record after it
// where that lies beside it: RecordRun).
// With freed (live only), the freed record then goes on the free chain on
// the same open, as idichn puts it there, and freed receives idichn's
// status (unset when the record did not come off): the record is written
// once, already linked behind the free tail, where idichn would write it a
// second time; a stop before that write leaves it on neither chain as one
// between the two would.
int16_t takeOffChain(const char* path, int16_t len, int16_t recno, IxEntry& entry, bool live,
                     int16_t* freed = nullptr) {
  if (recno <= 0) return kIxBadLinks;
  Ixfile f;
  IxHeader h{};
  if (!f.open(path, len) || !f.read(0, &h)) return failed();
  int16_t& head = live ? h.ixhead : h.idhead;
  int16_t& tail = live ? h.ixtail : h.idtail;
  if (head == 0 && tail == 0) return kIxEmpty;
  // A free chain whose ends disagree (a damaged header) gives no record for
  // reuse: the record would go live while the rest of the free chain could
  // still lead to it.
  if (!live && (head == 0) != (tail == 0)) return kIxBadLinks;
  IxEntry r{};
  if (!f.read(recno, &r)) return failed();
  const int16_t next = r.idxfor;
  const int16_t prev = r.idxbak;
  if (live) entry = r;
  const bool alone = head == tail;
  const bool fnext = !alone && recno != tail;
  const bool fprev = !alone && recno != head;
  // A record that an end of the other chain names is not on this one,
  // whatever this chain's header says (a damaged header).
  const int16_t otherHead = live ? h.idhead : h.ixhead;
  const int16_t otherTail = live ? h.idtail : h.ixtail;
  if (recno == otherHead || recno == otherTail) return kIxBadLinks;
  IxEntry pr{}, nx{};
  if (alone) {
    // One entry on the chain: recno must be that entry, without links.
    // Freeing any other record here would count the chain down and cut
    // the record's own links.
    if (recno != head || next != 0 || prev != 0) return kIxBadLinks;
  } else {
    // The chain's head has no back link, its tail no forward link; every
    // other record has both.
    if (fnext ? next == 0 : next != 0) return kIxBadLinks;
    if (!fprev && prev != 0) return kIxBadLinks;
    if (next == recno || prev == recno || (fnext && fprev && next == prev)) return kIxBadLinks;
    if (fprev) {
      if (!isRecordInUse(h, prev)) return kIxBadLinks;
      if (!f.read(prev, &pr)) return failed();
      if (pr.idxfor != recno) return kIxBadLinks;
    }
    if (fnext) {
      if (!isRecordInUse(h, next)) return kIxBadLinks;
      if (!f.read(next, &nx)) return failed();
      if (nx.idxbak != recno && nx.idxbak != (fprev ? prev : 0)) return kIxBadLinks;
    }
    if (live && h.ixcont <= 1) return kIxBadLinks;
  }

  // The record after the chain's head, when it lies right beside it in the
  // file (and is no end of the free chain), gets its back link in the freed
  // record's write (see RecordRun).
  const bool nextBeside = live && fnext && !fprev && (next == recno + 1 || next == recno - 1) &&
                          next != h.idtail && next != h.idhead;
  if (fnext && !nextBeside && !relink(f, next, nx, false, fprev ? prev : 0)) return failed();
  if (fprev && !relink(f, prev, pr, true, fnext ? next : 0)) return failed();
  if (alone) {
    head = tail = 0;
  } else {
    if (!fprev) head = next;
    if (!fnext) tail = prev;
  }
  if (live) --h.ixcont;
  if (!f.write(0, &h)) return failed();
  if (live) {
    std::memset(r.idxpfn, ' ', sizeof r.idxpfn);
    r.idxflg[0] = 'N';
    r.idxflg[1] = '1';
  }
  r.idxfor = 0;
  r.idxbak = 0;
  if (!live) entry = r;
  IxEntry tl{};
  const bool join = freed != nullptr && (*freed = latchOr(mayJoinFreeChain(f, h, recno, r, tl))) == 0;
  if (join) r.idxbak = h.idtail;
  RecordRun run(recno, r);
  if (nextBeside) {
    nx.idxbak = fprev ? prev : 0;
    run.add(next, nx);
  }
  const int16_t oldtail = h.idtail;
  const bool tailBeside = join && oldtail != 0 && run.beside(oldtail);
  if (tailBeside) {
    tl.idxfor = recno;
    run.add(oldtail, tl);
  }
  if (!run.write(f)) return failed();
  if (tailBeside) {
    h.idtail = recno;
    if (!f.write(0, &h)) *freed = failed();
  } else if (join && !linkFreeTail(f, h, recno, tl)) {
    *freed = failed();
  }
  if (!f.close()) {
    if (freed == nullptr) return failed();
    *freed = failed();
  }
  return 0;
}

// One step of ixichn, without its latch test and trace line.
int16_t appendToLiveChain(const char* path, int16_t len, int16_t recno, const IxEntry& entry) {
  if (recno <= 0) return kIxBadLinks;
  Ixfile f;
  IxHeader h{};
  if (!f.open(path, len) || !f.read(0, &h)) return failed();
  IxEntry e = entry;
  if (h.ixhead == 0 && h.ixtail == 0 && h.idhead == 0 && h.idtail == 0 && h.ixnext == 1) {
    // A new index: the entry becomes record 1, written before the header
    // that counts it.
    e.idxfor = 0;
    e.idxbak = 0;
    h.ixhead = 1;
    h.ixtail = 1;
    h.ixnext = 2;
    h.ixcont = 1;
    if (!f.write(1, &e) || !f.write(0, &h) || !f.close()) return failed();
    return 0;
  }
  // recno must be a record of the index (a reused free entry, on no chain
  // now) or the next never-used one, and not the tail itself: anything else
  // would chain a record past ixnext, put a record on both chains, or write
  // the new entry over a live one.
  const int16_t oldtail = h.ixtail;
  if ((oldtail == 0) != (h.ixhead == 0)) return kIxBadLinks;
  const bool fresh = recno == h.ixnext && recno <= kIxMaxRec;
  if (!(isRecordInUse(h, recno) || fresh) || recno == oldtail) return kIxBadLinks;
  IxEntry tl{};
  if (oldtail != 0) {
    if (int16_t r = checkTail(f, h, h.ixhead, oldtail, tl); r != 0) return r;
  }
  if (fresh) {
    // A never-used record goes right behind the records the file holds. An
    // ixnext past the end of the file is a damaged header: writing there
    // would put the entry outside the file, behind a gap of records never
    // written.
    int32_t end = -1;
    if (!f.length(end)) return failed();
    if (recordOffset(recno) > end) return kIxBadLinks;
  } else {
    IxEntry cur{};
    if (!f.read(recno, &cur)) return failed();
    if (!isOnNoChain(h, recno, cur)) return kIxBadLinks;
  }
  e.idxfor = 0;
  e.idxbak = oldtail;
  if (!f.write(recno, &e)) return failed();
  if (oldtail == 0) h.ixhead = recno;
  h.ixtail = recno;
  ++h.ixcont;
  if (recno == h.ixnext) h.ixnext = static_cast<int16_t>(recno + 1);
  if (!f.write(0, &h)) return failed();
  if (oldtail != 0 && !relink(f, oldtail, tl, true, recno)) return failed();
  if (!f.close()) return failed();
  return 0;
}

// One step of idichn, without its latch test and trace line.
int16_t appendToFreeChain(const char* path, int16_t len, int16_t recno) {
  if (recno <= 0) return kIxBadLinks;
  Ixfile f;
  IxHeader h{};
  if (!f.open(path, len) || !f.read(0, &h)) return failed();
  // Only a record of the index goes on the free chain: the old tail would
  // otherwise be linked to a record that is not there. A record past the
  // end of the file is a failed read, as the steps would find it. The
  // record must be on no chain (ixochn has taken it off the live chain).
  IxEntry r{};
  if (!isRecordInUse(h, recno)) return f.read(recno, &r) ? kIxBadLinks : failed();
  if (!f.read(recno, &r)) return failed();
  IxEntry tl{};
  if (int16_t st = mayJoinFreeChain(f, h, recno, r, tl); st != 0) return st;
  r.idxfor = 0;
  r.idxbak = h.idtail;
  if (!f.write(recno, &r) || !linkFreeTail(f, h, recno, tl) || !f.close()) return failed();
  return 0;
}

// The record that drmfih gives a new drawing, as read(n, rec) gives the
// index's records: the oldest free entry, which keeps its DOS name, else
// the record ixnext, whose DOS name is made from ixusno and the record
// number. recno and dos (6 characters) receive them; reuse tells which of
// the two. False when a read fails, the free entry's DOS name is no DOS
// name (a damaged index: the name becomes part of a path), the index is
// full, or the name made is no DOS name.
template <class Read>
bool recordForNewDrawing(const Read& read, int16_t& recno, char* dos, bool& reuse) {
  IxHeader h{};
  if (!read(0, &h)) return false;
  reuse = h.idhead != 0;
  if (reuse) {
    IxEntry r{};
    if (!isRecordInUse(h, h.idhead) || !read(h.idhead, &r) || !isDosName(r.idxdos, 6)) return false;
    recno = h.idhead;
    std::memcpy(dos, r.idxdos, 6);
    return true;
  }
  // Record 1024 and above have no valid offset: the index is full.
  if (h.ixnext < 1 || h.ixnext > kIxMaxRec) return false;
  recno = h.ixnext;
  newDosName(h.ixusno, recno, dos);
  return isDosName(dos, 6);
}

// One step of drmfih, without its latch test and trace line.
int16_t addDrawingEntry(const char* path, int16_t len, const char* pnfn, const char* flag,
                 IxEntry& entry) {
  // One open of the index for every step below.
  IndexHold hold(path, len);
  int16_t recno = 0;
  char dos[6];
  bool reuse = false;
  {
    Ixfile f;
    if (!f.open(path, len)) return failed();
    if (!recordForNewDrawing([&](int16_t n, void* rec) { return f.read(n, rec); }, recno, dos, reuse)) {
      return failed();
    }
    if (!f.close()) return failed();
  }
  int16_t st = 0;
  if (reuse) {
    idochn(path, len, recno, entry, st);
    if (st != 0) return failed();
  } else {
    entry = IxEntry{};
    std::memcpy(entry.idxdos, dos, 6);
  }
  std::memcpy(entry.idxpfn, pnfn, sizeof entry.idxpfn);
  std::memcpy(entry.idxflg, flag, sizeof entry.idxflg);
  ixichn(path, len, recno, entry, st);
  if (st != 0) return failed();
  Ixfile f;
  if (!f.open(path, len) || !f.read(recno, &entry) || !f.close() || !hold.close()) return failed();
  return 0;
}

// One step of drmfid, without its latch test and trace line.
int16_t setEntryFlag(const char* path, int16_t len, int16_t recno, const char* flag) {
  if (recno < 1 || recno > kIxMaxRec) return kIxFailed;
  Ixfile f;
  IxEntry r{};
  if (!f.open(path, len) || !f.read(recno, &r)) return failed();
  std::memcpy(r.idxflg, flag, sizeof r.idxflg);
  if (!f.write(recno, &r) || !f.close()) return failed();
  return 0;
}

}  // namespace

IndexHold::IndexHold(const char* path, int16_t len) {
  if (held.active || len <= 0 || len >= kIxPathMax) return;
  std::memcpy(held.path, path, static_cast<size_t>(len));
  held.path[len] = '\0';
  int16_t h = len, st = 0;
  char work[kIxPathMax + 1];
  std::memcpy(work, path, static_cast<size_t>(len));
  dmufio(work, h, st);
  held.len = len;
  held.handle = h;
  held.failed = st != 0;
  std::memset(held.known, 0, sizeof held.known);
  held.end = -1;
  held.active = holds_ = true;
}

IndexHold::~IndexHold() {
  if (holds_) close();
}

bool IndexHold::close() {
  if (!holds_) return true;
  holds_ = held.active = false;
  if (held.failed) return true;  // nothing was opened
  int16_t st = 0;
  dmufic(held.handle, st);
  return st == 0;
}

void heldIndexRead(int16_t h, int16_t first, const char* image, uint16_t bytes) {
  if (!held.active || held.failed || h != held.handle) return;
  for (int n = first; n <= kIxMaxRec && (n - first + 1) * kIxRecLen <= bytes; ++n) {
    held.remember(static_cast<int16_t>(n), image + static_cast<size_t>(n - first) * kIxRecLen);
  }
}

bool heldNewDrawingDosName(const char* path, int16_t len, char* dos) {
  int16_t h = 0;
  if (heldIndex(path, len, h) <= 0 || latchSet()) return false;
  int16_t recno = 0;
  bool reuse = false;
  return recordForNewDrawing([](int16_t n, void* rec) { return held.recall(n, rec); }, recno, dos, reuse);
}

void heldIndexEnd(int16_t h, int32_t end) {
  if (held.active && !held.failed && h == held.handle) held.end = end;
}

int heldIndex(const char* path, int16_t len, int16_t& h) {
  if (!held.active || len != held.len || std::memcmp(path, held.path, static_cast<size_t>(len)) != 0) return 0;
  if (held.failed) return -1;
  h = held.handle;
  return 1;
}

void ixichn(const char* path, int16_t len, int16_t recno, const IxEntry& entry, int16_t& status) {
  status = latchSet() ? DRMDK.dkerrc : appendToLiveChain(path, len, recno, entry);
  trace("ixichn", status);
}

void ixochn(const char* path, int16_t len, int16_t recno, IxEntry& entry, int16_t& status) {
  status = latchSet() ? DRMDK.dkerrc : takeOffChain(path, len, recno, entry, true);
  trace("ixochn", status);
}

void ixochnThenIdichn(const char* path, int16_t len, int16_t recno, IxEntry& entry, int16_t& unlinked,
                      int16_t& freed) {
  freed = kIxFailed;
  unlinked = latchSet() ? DRMDK.dkerrc : takeOffChain(path, len, recno, entry, true, &freed);
  trace("ixochn", unlinked);
  if (unlinked != 0) return;
  trace("idichn", freed);
}

void idichn(const char* path, int16_t len, int16_t recno, int16_t& status) {
  status = latchSet() ? DRMDK.dkerrc : appendToFreeChain(path, len, recno);
  trace("idichn", status);
}

void idochn(const char* path, int16_t len, int16_t recno, IxEntry& entry, int16_t& status) {
  status = latchSet() ? DRMDK.dkerrc : takeOffChain(path, len, recno, entry, false);
  trace("idochn", status);
}

void drmfih(const char* path, int16_t len, const char* pnfn, const char* flag, IxEntry& entry,
            int16_t& status) {
  status = latchSet() ? DRMDK.dkerrc : addDrawingEntry(path, len, pnfn, flag, entry);
  trace("drmfih", status);
}

void drmfid(const char* path, int16_t len, int16_t recno, const char* flag, int16_t& status) {
  status = latchSet() ? DRMDK.dkerrc : setEntryFlag(path, len, recno, flag);
  trace("drmfid", status);
}
