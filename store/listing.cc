#include "store/listing.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/host.h"
#include "store/dosfile.h"
#include "store/index.h"
#include "store/names.h"
#include "store/records.h"

namespace {

// Bound of the listing under way, taken from the header when it starts: the
// number of records in use (ixnext - 1), and the entries delivered so far. A
// listing that would deliver more entries than that runs in a cycle.
int16_t listBound = kIxMaxRec;
int16_t listDelivered = 0;

// A link: 0 (none) or one of the records 1..most in use.
bool isLinkInUse(int16_t link, int16_t most) { return link >= 0 && link <= most; }

bool tracing() { return DRMDK.dkerrd == 1; }

// The step of drmgcl, drmlsk and drmred on the listing handle: status
// kLstNotOpen when no index is open for listing, the latch value while the
// latch is set; else work runs and sets status.
template <class Work>
void onListingHandle(int16_t& status, Work work) {
  if (DRMDK.drmhdl == 0) {
    status = kLstNotOpen;
  } else if (latchSet()) {
    status = DRMDK.dkerrc;
  } else {
    work();
  }
}

// One step of drmpnp, without its latch test and trace line: the next live
// entry of the listing.
int16_t nextListedEntry(int16_t& counter, char* name, char* dosname) {
  int16_t st = 0;
  int32_t pos = -1;
  if (DRMDK.indexpt == -1) {
    DRMDK.indexpt = 0;
    counter = static_cast<int16_t>(-counter);
    return kPnpEnd;
  }
  if (DRMDK.indexpt == 0) {
    IxHeader h{};
    drmlsk(kSeekStart, 0, pos, st);
    if (st != 0 || pos != 0) return latchOr(kLstSeekFailed);
    drmred(&h, kIxRecLen, st);
    if (st != 0) return latchOr(kLstReadFailed);
    if (h.ixcont == 0 || h.ixtail == 0) {
      DRMDK.indexpt = 0;
      counter = static_cast<int16_t>(-counter);
      return h.ixcont == 0 ? kPnpNoEntries : kPnpEnd;
    }
    int16_t most = h.ixnext < 1 ? 0 : h.ixnext > kIxMaxRec ? kIxMaxRec : static_cast<int16_t>(h.ixnext - 1);
    if (!isLinkInUse(h.ixhead, most)) return kLstReadFailed;
    listBound = most;
    listDelivered = 0;
    DRMDK.indexpt = h.ixhead;
    if (DRMDK.indexpt == 0) {
      counter = static_cast<int16_t>(-counter);
      return kPnpEnd;
    }
  }
  // A link outside the records in use, one entry more than the index holds
  // (a cycle) or a DOS name that is no DOS name means the index is damaged:
  // the listing ends as a failed read and the cursor stays.
  int16_t n = DRMDK.indexpt;
  if (n < 1 || n > listBound || listDelivered >= listBound) return kLstReadFailed;
  IxEntry e{};
  drmlsk(kSeekStart, recordOffset(n), pos, st);
  if (st != 0 || pos != recordOffset(n)) return latchOr(kLstSeekFailed);
  drmred(&e, kIxRecLen, st);
  if (st != 0) return latchOr(kLstReadFailed);
  if (!isLinkInUse(e.idxfor, listBound) || !isDosName(e.idxdos, 6)) return kLstReadFailed;
  std::memcpy(name, e.idxpfn, sizeof e.idxpfn);
  std::memcpy(dosname, e.idxdos, sizeof e.idxdos);
  std::memcpy(dosname + sizeof e.idxdos, e.idxflg, sizeof e.idxflg);
  ++listDelivered;
  DRMDK.indexpt = e.idxfor;
  if (e.idxfor == 0) {
    DRMDK.indexpt = -1;
    return kPnpLast;
  }
  return kPnpMore;
}

// The whole index as one read may hold it: the header, records 1..1023 and
// one byte more, which shows a file longer than an index can be.
constexpr uint16_t kRecs = kIxMaxRec * kIxRecLen + 1;
char indexImage[kIxRecLen + kRecs];

// Whether the 20-character name is all blanks: the name of every freed
// entry as well, so a search for it passes over the free chain.
bool blank(const char* name) {
  for (size_t i = 0; i < sizeof IxEntry{}.idxpfn; ++i) {
    if (name[i] != ' ') return false;
  }
  return true;
}

// Marks in freed the records of the free chain of the index image (header
// and recs records after it). false when the chain leaves those records or
// meets a record twice.
bool markFreeChain(const char* image, int recs, bool* freed) {
  std::memset(freed, 0, (kIxMaxRec + 1) * sizeof *freed);
  IxHeader h{};
  std::memcpy(&h, image, sizeof h);
  IxEntry e{};
  for (int r = h.idhead, steps = 0; r != 0; r = e.idxfor) {
    if (r < 1 || r > recs || r > kIxMaxRec || freed[r] || ++steps > recs) return false;
    freed[r] = true;
    std::memcpy(&e, image + static_cast<size_t>(r) * kIxRecLen, sizeof e);
  }
  return true;
}

// The records read in one piece, recs[0..done) with record 1 first (the
// header just before them), taken in file order as one 32-byte read after
// the other would meet them. A blank name passes over the records of the
// free chain. On a find the handle is moved just behind the record found,
// where those reads would have left it.
int16_t scan(int16_t handle, const char* recs, size_t done, const char* name, IxEntry& entry,
             int16_t& recno) {
  static bool freed[kIxMaxRec + 1];
  const bool live = blank(name);
  if (live && !markFreeChain(recs - kIxRecLen, static_cast<int>(done / kIxRecLen), freed)) {
    return kLstReadFailed;
  }
  // The first eight bytes of the name, compared as one word before the
  // whole name: most records differ there already.
  uint64_t head = 0;
  std::memcpy(&head, name, sizeof head);
  const size_t whole = done / kIxRecLen;
  size_t most = whole < static_cast<size_t>(kIxMaxRec) ? whole : static_cast<size_t>(kIxMaxRec);
  // Records from ixnext on are never used, whatever bytes they hold (an add
  // that stopped before its header leaves its record there): no drawing of
  // the name is there, and a DOS name there names no drawing's data file.
  IxHeader h{};
  std::memcpy(&h, recs - kIxRecLen, sizeof h);
  if (h.ixnext >= 1 && static_cast<size_t>(h.ixnext) - 1 < most) most = static_cast<size_t>(h.ixnext) - 1;
  const char* rec = recs;
  for (size_t n = 1; n <= most; ++n, rec += kIxRecLen) {
    if (live && freed[n]) continue;
    uint64_t recHead = 0;
    std::memcpy(&recHead, rec + offsetof(IxEntry, idxpfn), sizeof recHead);
    if (recHead == head && std::memcmp(rec + offsetof(IxEntry, idxpfn), name, sizeof entry.idxpfn) == 0) {
      if (!isDosName(rec + offsetof(IxEntry, idxdos), 6)) return kLstReadFailed;
      std::memcpy(&entry, rec, sizeof entry);
      recno = static_cast<int16_t>(n);
      int32_t pos = -1;
      host::current().seek(handle, kSeekStart, static_cast<int32_t>(n + 1) * kIxRecLen, pos);
      return latchOr(0);
    }
  }
  // No record of the name: past the last record the index may hold, or in a
  // piece shorter than a record, the index is damaged.
  if (whole > static_cast<size_t>(kIxMaxRec) || done % kIxRecLen != 0) return kLstReadFailed;
  return kPsrNotFound;
}

// Reads up to count bytes at the handle's position in one call: 0 or
// kLstReadFailed, or the latch value; done receives the bytes read.
int16_t readInOneCall(int16_t handle, char* buf, uint16_t count, uint16_t& done) {
  done = 0;
  int e = host::current().read(handle, buf, count, done);
  if (latchSet()) return DRMDK.dkerrc;
  return e != 0 ? kLstReadFailed : 0;
}

// Reads the index at handle from its start into buf, up to count bytes, as
// far as the file goes: up to the end the run knows of it first (on a file
// server no look at its size, Host::readToKnownEnd), then on past that end
// only where the header that came counts records beyond what came: a file
// that another program made longer since, whose header counts what it
// added. (Bytes past the records the header counts are no record in use.)
// 0 or the host's error; done receives the bytes read.
int readIndexImage(int16_t handle, char* buf, uint16_t count, uint16_t& done) {
  host::Host& on = host::current();
  done = 0;
  if (int e = on.readToKnownEnd(handle, buf, count, done); e != 0) return e;
  size_t counted = count;
  if (done >= sizeof(IxHeader)) {
    IxHeader h{};
    std::memcpy(&h, buf, sizeof h);
    if (h.ixnext >= 1 && h.ixnext <= kIxMaxRec + 1) counted = std::min<size_t>(count, size_t(h.ixnext) * kIxRecLen);
  }
  if (done >= counted) return 0;
  uint16_t more = 0;
  const int e = on.read(handle, buf + done, static_cast<uint16_t>(count - done), more);
  done = static_cast<uint16_t>(done + more);
  return e;
}

// One step of searchOpenIndex, without its latch test.
int16_t find(int16_t handle, const char* name, IxEntry& entry, int16_t& recno) {
  int32_t pos = -1;
  int16_t st = 0;
  dmulsk(handle, kSeekStart, 0, pos, st);
  if (st != 0 || pos != 0) return latchOr(kLstSeekFailed);
  uint16_t done = 0;
  const int e = readIndexImage(handle, indexImage, sizeof indexImage, done);
  if (latchSet()) return DRMDK.dkerrc;
  if (e != 0) return kLstReadFailed;
  if (done < kIxRecLen) return kLstReadFailed;
  // Through the handle of an IndexHold: the hold knows what the read brought.
  heldIndexRead(handle, 0, indexImage, done);
  // A read ends short only at the end, or where every record the header
  // counts has come.
  if (done < sizeof indexImage) heldIndexEnd(handle, done);
  return scan(handle, indexImage + kIxRecLen, done - kIxRecLen, name, entry, recno);
}

// One step of drmpsr, without its latch test and trace line: the header
// through drmlsk and drmred, then every record after it in one read.
int16_t searchListedIndex(const char* name, IxEntry& entry, int16_t& recno) {
  int32_t pos = -1;
  int16_t st = 0;
  drmlsk(kSeekStart, 0, pos, st);
  if (st != 0 || pos != 0) return latchOr(kLstSeekFailed);
  drmred(indexImage, kIxRecLen, st);
  if (st != 0) return latchOr(kLstReadFailed);
  uint16_t done = 0;
  if (int16_t r = readInOneCall(DRMDK.drmhdl, indexImage + kIxRecLen, kRecs, done); r != 0) {
    return r;
  }
  return scan(DRMDK.drmhdl, indexImage + kIxRecLen, done, name, entry, recno);
}

}  // namespace

namespace {

// One step of drmgop and openIndexForReading: opens the index with opener
// and makes it the listing handle.
void openForListing(char* path, int16_t len, int16_t& status,
                    void (*opener)(char*, int16_t&, int16_t&)) {
  if (DRMDK.drmhdl != 0) {
    status = kLstNotOpen;
  } else if (latchSet()) {
    status = DRMDK.dkerrc;
  } else {
    int16_t h = len;
    int16_t st = 0;
    opener(path, h, st);
    status = st;
    if (st == 0) {
      DRMDK.drmhdl = h;
      DRMDK.indexpt = 0;
      DRMDK.dkerrc = 0;
      listBound = kIxMaxRec;
      listDelivered = 0;
    }
  }
}

}  // namespace

void drmgop(char* path, int16_t len, int16_t& status) {
  openForListing(path, len, status, dmufio);
  if (tracing()) screenPrintf("\ndrmgop->%4d hdl->%4d", status, DRMDK.drmhdl);
}

void openIndexForReading(char* path, int16_t len, int16_t& status) {
  openForListing(path, len, status, openReadOnly);
}

void drmgcl(int16_t& status) {
  onListingHandle(status, [&] {
    int16_t st = 0;
    dmufic(DRMDK.drmhdl, st);
    DRMDK.drmhdl = 0;
    status = 0;
  });
  if (tracing()) screenPrintf("\ndrmgcl->%4d", status);
}

void drmlsk(int16_t origin, int32_t offset, int32_t& pos, int16_t& status) {
  onListingHandle(status, [&] {
    int16_t st = 0;
    dmulsk(DRMDK.drmhdl, origin, offset, pos, st);
    status = latchOr(0);
  });
  if (tracing()) screenPrintf("\ndrmlsk->%4d rp->%8ld", status, static_cast<long>(pos));
}

void drmred(void* buf, int16_t count, int16_t& status) {
  onListingHandle(status, [&] {
    int16_t st = 0;
    dmufir(DRMDK.drmhdl, buf, count, st);
    // A DOS error of the read shows as kRedFailed; short reads keep
    // kDosEof + n.
    status = latchOr(st > 0 && st < kDosEof ? kRedFailed : st);
  });
  if (tracing()) screenPrintf("\ndrmred->%4d", status);
}

void drmpnp(int16_t& counter, char* name, char* dosname, int16_t& status) {
  status = latchSet() ? DRMDK.dkerrc : nextListedEntry(counter, name, dosname);
  if (tracing()) screenPrintf("\ndrmpnp(*r)->%6d", status);
}

void searchOpenIndex(int16_t handle, const char* name, IxEntry& entry, int16_t& recno,
                     int16_t& status) {
  recno = 0;
  status = latchSet() ? DRMDK.dkerrc : find(handle, name, entry, recno);
  if (status != 0) recno = 0;
}

void drmpsr(IxEntry& entry, const char* name, char* dosname, int16_t& recno, int16_t& status) {
  if (latchSet()) {
    status = DRMDK.dkerrc;
  } else {
    recno = 0;
    status = searchListedIndex(name, entry, recno);
    if (status == 0) {
      std::memcpy(dosname, entry.idxdos, sizeof entry.idxdos);
      std::memcpy(dosname + sizeof entry.idxdos, entry.idxflg, sizeof entry.idxflg);
    } else {
      recno = 0;
    }
  }
  if (tracing()) screenPrintf("\ndrmpsr(*r)->%6d(*rc)->%6d", status, recno);
}

int16_t scanIndexRecords(char* path, int16_t len, const char* name, const char* dosnm,
                         int16_t& recno) {
  int16_t h = len;
  int16_t st = 0;
  // An index held open (IndexHold) is scanned through its handle, which
  // stays open.
  const int hold = heldIndex(path, len, h);
  const bool held = hold > 0;
  if (hold < 0) return kScanNoIndex;
  if (!held) dmufio(path, h, st);
  if (st != 0) return kScanNoIndex;
  int32_t pos = -1;
  dmulsk(h, kSeekStart, 0, pos, st);
  if (st != 0 || pos != 0) {
    if (!held) dmufic(h, st);
    return kScanSeekFailed;
  }
  recno = 0;
  // The header and records 1 to 1023 in one read; the scan meets the
  // records in file order, as far as the read brought whole records (the
  // latch stops it at once).
  uint16_t done = 0;
  if (!latchSet() && readIndexImage(h, indexImage, kIxRecLen + kIxMaxRec * kIxRecLen, done) == 0) {
    if (held) heldIndexRead(h, 0, indexImage, done);
    for (int16_t n = 1; n < done / kIxRecLen; ++n) {
      const char* rec = indexImage + static_cast<size_t>(n) * kIxRecLen;
      if ((name == nullptr || std::memcmp(rec + offsetof(IxEntry, idxpfn), name, 20) == 0) &&
          (dosnm == nullptr || std::memcmp(rec + offsetof(IxEntry, idxdos), dosnm, 6) == 0)) {
        recno = n;
        break;
      }
    }
  }
  if (!held) dmufic(h, st);
  return st != 0 ? kScanCloseFailed : kScanDone;
}
