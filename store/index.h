// The drawing index of a user (user name + "00.XXX" in the group directory):
// an array of 32-byte records, record 0 the header, records 1..1023 entries.
// Entries sit on the live chain (the user's drawings in the order they were
// added) or on the free chain (entries of deleted drawings, reused oldest
// first together with their DOS names). All numbers are 16-bit signed
// little-endian. The chain routines open the index with a handle of their
// own, read and write whole records in place, and close it again; nothing is
// cached between calls and nothing is undone after a failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/records.h"

#pragma pack(push, 1)
// Header, record 0.
struct IxHeader {
  int16_t ixhead;    // first live entry; 0 = live chain empty
  int16_t ixtail;    // last live entry; 0 = live chain empty
  int16_t idhead;    // first free entry; 0 = free chain empty
  int16_t idtail;    // last free entry; 0 = free chain empty
  int16_t ixnext;    // next record never used yet; 1 in a new index
  int16_t ixcont;    // number of live entries
  int16_t ixusno;    // the owner's user number (slot in the group control file)
  char ixmark[2];    // "CT", written at creation, never tested
  char ixfill[16];   // zero bytes
};

// Entry, record n >= 1. Same layout as DRMCM.idxfor .. DRMCM.idxflg.
struct IxEntry {
  int16_t idxfor;    // next entry on the same chain; 0 = last
  int16_t idxbak;    // previous entry on the same chain; 0 = first
  char idxpfn[20];   // PN,FN name; 20 blanks in a free entry
  char idxdos[6];    // DOS name: the data file is QX + these six + ".XXX"
  char idxflg[2];    // flag; second character "2" password, "3" read-only; "N1" free
};
#pragma pack(pop)

// The protection a drawing's flag (its two characters) gives it: the
// second character "3" read-only, "2" a password, anything else none. The
// delete keeps a protected drawing; a copy or restore with OPT=2 does not
// replace one.
enum class Protection { kNone, kPassword, kReadOnly };
inline Protection protectionOf(const char* flag) {
  return flag[1] == '3' ? Protection::kReadOnly : flag[1] == '2' ? Protection::kPassword : Protection::kNone;
}
inline bool isProtected(const char* flag) { return protectionOf(flag) != Protection::kNone; }

static_assert(offsetof(IxHeader, ixhead) == 0);
static_assert(offsetof(IxHeader, ixtail) == 2);
static_assert(offsetof(IxHeader, idhead) == 4);
static_assert(offsetof(IxHeader, idtail) == 6);
static_assert(offsetof(IxHeader, ixnext) == 8);
static_assert(offsetof(IxHeader, ixcont) == 10);
static_assert(offsetof(IxHeader, ixusno) == 12);
static_assert(offsetof(IxHeader, ixmark) == 14);
static_assert(offsetof(IxHeader, ixfill) == 16);
static_assert(sizeof(IxHeader) == 32);
static_assert(offsetof(IxEntry, idxfor) == 0);
static_assert(offsetof(IxEntry, idxbak) == 2);
static_assert(offsetof(IxEntry, idxpfn) == 4);
static_assert(offsetof(IxEntry, idxdos) == 24);
static_assert(offsetof(IxEntry, idxflg) == 30);
static_assert(sizeof(IxEntry) == 32);
// The entry image inside the drawing header of DRMCM.
static_assert(offsetof(DrmcmRec, idxbak) - offsetof(DrmcmRec, idxfor) == offsetof(IxEntry, idxbak));
static_assert(offsetof(DrmcmRec, idxpfn) - offsetof(DrmcmRec, idxfor) == offsetof(IxEntry, idxpfn));
static_assert(offsetof(DrmcmRec, idxdos) - offsetof(DrmcmRec, idxfor) == offsetof(IxEntry, idxdos));
static_assert(offsetof(DrmcmRec, idxflg) - offsetof(DrmcmRec, idxfor) == offsetof(IxEntry, idxflg));

inline constexpr int kIxRecLen = 32;      // bytes per record
inline constexpr int kIxMaxRec = 1023;    // highest record number with a valid offset
inline constexpr int kIxPathMax = 70;     // work buffer of the chain routines (len < 70)

// Byte offset of record n: the 16-bit product n * 32, widened to 32 bits.
// Only records 0..1023 have a valid offset; the routines never ask for more.
inline int32_t recordOffset(int16_t n) { return static_cast<int16_t>(n * kIxRecLen); }

// The header of a new index of user number usno: all zero except ixnext = 1,
// ixusno and ixmark "CT".
inline IxHeader newIndexHeader(int16_t usno) {
  IxHeader h{};
  h.ixnext = 1;
  h.ixusno = usno;
  h.ixmark[0] = 'C';
  h.ixmark[1] = 'T';
  return h;
}

// Statuses of the chain operations, drmfih and drmfid, beside 0 and the
// latch value.
inline constexpr int16_t kIxFailed = -1;    // a file operation failed
inline constexpr int16_t kIxBadLinks = -2;  // recno not positive, or links that disagree
inline constexpr int16_t kIxEmpty = -3;     // the chain is empty

// Chain operations on the index path[0..len) (copied into a work buffer, so
// the caller's path is left as it is; len must be 1..69). Status 0;
// kIxFailed a file operation failed (also a truncated header or record, a
// record past the end of the file or past 1023); kIxBadLinks recno not
// positive, or the links the operation is about to change do not agree;
// kIxEmpty the chain is empty. Every kIxBadLinks is given before anything
// is written. The writes are ordered so
// that a failure or a stop between any two of them leaves every record that
// stays on a chain reached from that chain's head along the forward links,
// and no record on both chains; a record being moved may be left on
// neither. The error latch DRMDK.dkerrc overrides every status.

// Holds the index path[0..len) open for reading and writing while it lives,
// so that the chain routines, drmfih, drmfid and the delete's record scan
// (scanIndexRecords) called on that same path meanwhile take its handle
// instead of opening and closing the file each: the same writes in the
// same order, one open and one close between them, and a record read or
// written through the hold is not read from the file again. When its
// open fails, their opens fail as that one did. While another hold is
// active it holds nothing, and the routines open the file themselves.
class IndexHold {
 public:
  IndexHold(const char* path, int16_t len);
  // A file still held is closed; that close is not reported.
  ~IndexHold();
  IndexHold(const IndexHold&) = delete;
  IndexHold& operator=(const IndexHold&) = delete;
  // The one close, which reports a failed write: false when it fails
  // (true when this hold held nothing).
  bool close();

 private:
  bool holds_ = false;
};
// The handle of the index path[0..len) that an IndexHold holds now: 1 and
// h; -1 when the hold's open failed (the caller's open fails too); 0 when
// none holds it, and the caller opens the file itself.
int heldIndex(const char* path, int16_t len, int16_t& h);
// Tells the hold of handle h the whole records that a read through it
// brought: bytes of image, record first onwards. Records read or written
// through a hold are not read from the file again while it holds.
void heldIndexRead(int16_t h, int16_t first, const char* image, uint16_t bytes);
// Tells the hold of handle h the file's length, as a read that reached
// its end showed it.
void heldIndexEnd(int16_t h, int32_t end);
// The DOS name (6 characters into dos) that drmfih gives a drawing it adds
// to the index path[0..len) now, as the hold of that index knows its
// records from what was read through it: nothing is read here. False when
// no hold holds the index, it does not know the records that decide, or
// drmfih would fail before it writes.
bool heldNewDrawingDosName(const char* path, int16_t len, char* dos);

// Appends entry as record recno to the live chain. Writes the record, the
// header, then the old tail's link. A new index (all four chain ends 0 and
// ixnext 1) takes the entry as record 1 whatever recno says. kIxBadLinks
// unless recno is a record of the index on no chain, or ixnext (whose record
// must not lie past the end of the file); kIxBadLinks also when the tail has
// a forward link or nothing links to it.
void ixichn(const char* path, int16_t len, int16_t recno, const IxEntry& entry, int16_t& status);
// Takes record recno off the live chain and frees it (20 blank name, "N1",
// links 0, DOS name kept); entry receives the record as it was. Writes the
// back link of the record after it, the forward link of the record before
// it, the header, then the freed record. kIxBadLinks when recno is not where its
// links say: a record that an end of the free chain names, a chain head
// with a back link, the single entry of the chain with links, or a record whose
// neighbours do not link to it (the record after it may already link back
// past it, as an interrupted removal of recno leaves it), or a removal that
// would count the live chain down to 0 while records remain on it.
void ixochn(const char* path, int16_t len, int16_t recno, IxEntry& entry, int16_t& status);
// Appends record recno to the free chain, its other bytes as they are.
// Writes the record, the header, then the old tail's link. kIxBadLinks when
// recno is not a record of the index on no chain (kIxFailed when it lies
// past the end of the file), or the free tail has a forward link or nothing
// links to it.
void idichn(const char* path, int16_t len, int16_t recno, int16_t& status);
// ixochn, then idichn on the same record, on one open of the index, with
// the freed record written once (links to the free chain's tail included):
// unlinked receives ixochn's status; freed idichn's, once unlinked is 0.
void ixochnThenIdichn(const char* path, int16_t len, int16_t recno, IxEntry& entry, int16_t& unlinked,
                      int16_t& freed);
// Takes record recno off the free chain; entry receives it with both links
// 0. Writes and checks as ixochn (no count).
void idochn(const char* path, int16_t len, int16_t recno, IxEntry& entry, int16_t& status);

// Adds drawing pnfn (20 characters) with flag (2 characters): reuses the
// oldest free entry with its DOS name, else the record ixnext, whose DOS name
// is the last two digits of ixusno and the last four of the record number.
// entry receives the new entry as stored. Status 0, or kIxFailed on any
// failure; also kIxFailed, writing nothing, when the index is full (no free
// entry and ixnext 1024) or the DOS name of the entry to use is not a valid
// DOS name.
void drmfih(const char* path, int16_t len, const char* pnfn, const char* flag, IxEntry& entry,
            int16_t& status);
// Sets the flag (2 characters) of record recno; only those two bytes change.
// Status 0, or kIxFailed on any failure (recno outside 1..1023 included).
void drmfid(const char* path, int16_t len, int16_t recno, const char* flag, int16_t& status);
