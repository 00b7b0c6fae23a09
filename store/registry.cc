#include "store/registry.h"

#include <cstring>
#include <vector>

#include "store/dosfile.h"
#include "store/index.h"
#include "store/names.h"
#include "store/records.h"
#include "store/storepath.h"
#include "store/trail.h"

namespace {

// Reads of the file go in chunks small enough that a short read's status
// (kDosEof + bytes read) still fits in 16 bits. At most kGcMaxLen bytes are
// looked at, so every slot number fits in a 16-bit user number.
constexpr int16_t kChunk = 16384;
constexpr int32_t kGcMaxLen = kGcHdrLen + int32_t{kGcSlotLen} * 32767;

// The group control file as one call read it. Slots cut off by the end of
// the file are not slots; nothing past the end is made up.
struct GcImage {
  std::vector<char> bytes;
  bool err = false;  // the reading ended on a DOS error, not at end of file

  bool hasHeader() const { return bytes.size() >= kGcHdrLen; }
  int32_t slots() const {
    return hasHeader() ? static_cast<int32_t>((bytes.size() - kGcHdrLen) / kGcSlotLen) : 0;
  }
  static int32_t offset(int32_t k) { return kGcHdrLen + (k - 1) * kGcSlotLen; }
  GcHeader header() const {
    GcHeader h;
    std::memcpy(&h, bytes.data(), sizeof h);
    return h;
  }
  GcUsed used(int32_t k) const {
    GcUsed s;
    std::memcpy(&s, bytes.data() + offset(k), sizeof s);
    return s;
  }
  GcFree freed(int32_t k) const {
    GcFree s;
    std::memcpy(&s, bytes.data() + offset(k), sizeof s);
    return s;
  }
};

// What a registry routine makes of the status st of the DOS call it just
// made: the latch value when the latch is set, kGcFailed for any other failure, 0
// to go on.
int16_t afterCall(int16_t st) { return latchOr(st != 0 ? kGcFailed : 0); }

// Reads the open file from its start to its end (or to a read error) in as
// few reads as the chunk size allows. Returns 0, or the latch value.
int16_t readControlFile(int16_t h, GcImage& img) {
  img.bytes.clear();
  img.err = false;
  for (;;) {
    size_t old = img.bytes.size();
    img.bytes.resize(old + kChunk);
    int16_t st;
    dmufir(h, img.bytes.data() + old, kChunk, st);
    if (latchSet()) return DRMDK.dkerrc;
    if (st == 0 && static_cast<int32_t>(img.bytes.size()) < kGcMaxLen) continue;
    if (st >= kDosEof) {
      img.bytes.resize(old + (st - kDosEof));
    } else if (st != 0) {
      img.bytes.resize(old);
      img.err = true;
    }
    // The last chunk may reach past the last slot with a 16-bit number.
    if (static_cast<int32_t>(img.bytes.size()) > kGcMaxLen) img.bytes.resize(kGcMaxLen);
    return 0;
  }
}

// Opens the group control file path[0..len) and reads it whole into img;
// h receives the handle. 0; kGcFailed when it cannot be opened; or the latch value.
int16_t openControlFile(char* path, int16_t len, int16_t& h, GcImage& img) {
  int16_t st;
  h = len;
  dmufio(path, h, st);
  if (int16_t r = afterCall(st)) return r;
  return readControlFile(h, img);
}

// Seeks to pos and writes count bytes. Returns 0, kGcFailed on failure, or the
// latch value.
int16_t writeAt(int16_t h, int32_t pos, const void* buf, int16_t count) {
  int32_t at;
  int16_t st;
  dmulsk(h, kSeekStart, pos, at, st);
  if (int16_t r = afterCall(st)) return r;
  if (at != pos) return kGcFailed;
  dmufiw(h, buf, count, st);
  return afterCall(st);
}

// Closes h as the routine's last step: 0, kGcFailed when the close fails, or the
// latch value.
int16_t closeAsLastStep(int16_t h) {
  int16_t st;
  dmufic(h, st);
  return afterCall(st);
}

// Closes a handle on a way out that already failed.
void closeAfterFailure(int16_t h) {
  int16_t st;
  dmufic(h, st);
}

// Ends a routine whose step r failed while h is open: with the latch set,
// its value as it is (the file is not touched again); else h is closed
// (that close is not reported) and the result is kGcFailed.
int16_t failWhileOpen(int16_t h, int16_t r) {
  if (latchSet()) return r;
  closeAfterFailure(h);
  return kGcFailed;
}

// The upper-case form of a user name of 1 to 6 characters; false for any
// other length.
bool upperUserName(const char* name, int16_t n, char up[6]) {
  if (n < 1 || n > 6) return false;
  int16_t st;
  drmupp(name, n, up, st);
  return st == 0;
}

// True when slot k is used and holds the name up[0..n): byte j of the slot
// equals up[j] (upper-cased first when upslot), the rest of the six bytes
// are blanks.
bool slotHoldsUser(const GcImage& img, int32_t k, const char* up, int16_t n, bool upslot) {
  GcUsed s = img.used(k);
  if (s.gcmark != kGcUsed) return false;
  if (upslot) upcaseText(s.gcuser, sizeof s.gcuser);
  for (int j = 0; j < 6; ++j) {
    if (s.gcuser[j] != (j < n ? up[j] : ' ')) return false;
  }
  return true;
}

// The first slot of user up[0..n), or 0 when the user has none.
int32_t findUserSlot(const GcImage& img, const char* up, int16_t n, bool upslot) {
  for (int32_t k = 1; k <= img.slots(); ++k)
    if (slotHoldsUser(img, k, up, n, upslot)) return k;
  return 0;
}

// One step of drmfgd, without its latch test and trace line.
int16_t lookUpUser(char* path, int16_t len, const char* name, int16_t n, int16_t& usno) {
  int16_t h;
  GcImage img;
  if (int16_t r = openControlFile(path, len, h, img)) return r;
  // A failing close does not change what was read.
  int16_t st;
  dmufic(h, st);
  if (latchSet()) return DRMDK.dkerrc;
  char up[6];
  if (!upperUserName(name, n, up)) return 0;
  if (int32_t k = findUserSlot(img, up, n, false); k != 0) usno = static_cast<int16_t>(k);
  return 0;
}

// One step of drmuar, without its latch test and trace line.
int16_t recountUsers(char* path, int16_t len) {
  int16_t h;
  GcImage img;
  if (int16_t r = openControlFile(path, len, h, img)) return r;
  int32_t count = 0;
  for (int32_t k = 1; k <= img.slots(); ++k)
    if (img.used(k).gcmark == kGcUsed) ++count;
  // A header cut off by the end of the file is left as it is: its count
  // cannot be read, and a rewrite would make up the missing bytes.
  if (img.hasHeader() && img.header().gcucnt != count) {
    GcHeader hd = img.header();
    hd.gcucnt = static_cast<int16_t>(count);
    if (int16_t r = writeAt(h, 0, &hd, sizeof hd)) return failWhileOpen(h, r);
  }
  if (int16_t r = closeAsLastStep(h)) return r;
  return static_cast<int16_t>(count);
}

// Registers up[0..n) in the group control file ctl[0..clen): gcucnt + 1,
// then the slot (and, when the file grows, three never-used slots). Returns
// 0, kGcFailed or the latch value.
int16_t addUserSlot(char* ctl, int16_t clen, const char* up, int16_t n) {
  int16_t h;
  GcImage img;
  if (int16_t r = openControlFile(ctl, clen, h, img)) return r;
  if (!img.hasHeader()) return failWhileOpen(h, kGcFailed);
  GcHeader hd = img.header();
  hd.gcucnt = static_cast<int16_t>(hd.gcucnt + 1);

  // The first user goes into slot 1, unless a count that says no user is
  // registered while slot 1 is in use would make the new user overwrite it.
  int32_t k = 0;
  bool grow = false;
  if (hd.gcucnt == 1 && (img.slots() < 1 || img.used(1).gcmark != kGcUsed)) {
    k = 1;
  } else {
    for (int32_t j = 1; j <= img.slots() && k == 0; ++j) {
      uint16_t mark = img.used(j).gcmark;
      if (mark == kGcUsed) continue;
      if (mark == kGcFree && img.freed(j).gcslot != j) continue;
      k = j;
    }
    if (k == 0) {
      if (img.err) return failWhileOpen(h, kGcFailed);
      k = img.slots() + 1;
      grow = true;
    }
  }
  // Drawing DOS names carry two digits of the user number: a user above 99
  // would share the DOS names of another user's drawings.
  if (k > kGcMaxUser) return failWhileOpen(h, kGcFailed);

  GcUsed slot;
  slot.gcmark = kGcUsed;
  std::memset(slot.gcuser, ' ', sizeof slot.gcuser);
  std::memcpy(slot.gcuser, up, n);
  int16_t r = writeAt(h, 0, &hd, sizeof hd);
  if (r == 0) r = writeAt(h, GcImage::offset(k), &slot, sizeof slot);
  if (r == 0 && grow) {
    char blanks[3 * kGcSlotLen];
    std::memset(blanks, ' ', sizeof blanks);
    int16_t st;
    dmufiw(h, blanks, sizeof blanks, st);
    r = afterCall(st);
  }
  if (r != 0) return failWhileOpen(h, r);
  return closeAsLastStep(h);
}

// Creates the store file path[0..len) with the n bytes given, so that it
// appears whole or not at all: the bytes go into a hidden file of the new
// name beside it (one left there by a stopped run is replaced), which is
// flushed and closed and only then renamed to the file's name; a failure on
// the way removes it again. Nothing is ever written under the file's own
// name, and a file that is already there (or whose absence cannot be
// confirmed) is left as it is: the creation fails. Returns 0, or the
// nonzero status of the failing service (the latch value once the latch is
// set; kGcFailed for a name that cannot be built, a file already there, or a
// failed rename).
int16_t createWhole(char* path, int16_t len, const void* bytes, int16_t n) {
  char tmp[kStorePathMax];
  if (!newFilePath(path, len, tmp)) return kGcFailed;
  const int16_t tlen = len;
  int16_t h = tlen, st = 0;
  dmufih(tmp, h, st);
  if (latchSet()) return DRMDK.dkerrc;
  if (st != 0) return st;
  int16_t r = 0;
  dmufiw(h, bytes, n, st);
  if (st == 0) flushToDisk(h, st);
  if (st != 0 || latchSet()) {
    r = latchOr(st);
    closeAfterFailure(h);
  } else {
    dmufic(h, st);
    r = latchOr(st);
  }
  if (r == 0) {
    int16_t attr = 0;
    dmuchm(path, len, kAttrGet, attr, st);
    r = latchSet() ? DRMDK.dkerrc : isMissingFile(st) ? 0 : kGcFailed;
  }
  if (r == 0) {
    dmurnm(path, tmp, st);
    r = latchOr(st != 0 ? kGcFailed : 0);
  }
  if (r != 0 && !latchSet()) dmufdl(tmp, tlen, st);
  return r;
}

// One step of drmfiu, without its latch test and trace line.
int16_t registerUser(char* path, int16_t len, const char* name, int16_t n) {
  // The name goes into the group control file and, from there, into paths.
  char up[6];
  if (!isUserName(name, n) || !upperUserName(name, n, up)) return kGcFailed;

  // The group control file lies beside the index.
  char ctl[kStorePathMax];
  const int16_t clen = controlFileOfIndex(path, len, ctl);
  if (clen < 0) return kGcFailed;

  int16_t usno = 0, st;
  drmfgd(ctl, clen, name, n, usno, st);
  if (int16_t r = afterCall(st)) return r;
  if (usno == 0) {
    if (int16_t r = addUserSlot(ctl, clen, up, n); r != 0) return r;
    drmfgd(ctl, clen, name, n, usno, st);
    if (int16_t r = afterCall(st)) return r;
    if (usno == 0) return kGcFailed;
  }

  // The index appears whole or not at all, and never over one that exists.
  IxHeader ix = newIndexHeader(usno);
  if (createWhole(path, len, &ix, sizeof ix) != 0) return latchOr(kGcFailed);
  trailUser(TrailAct::kAdded, path, len, up, n);
  return latchOr(0);
}

// One step of drmsdl, without its latch test and trace line.
int16_t removeUser(int16_t glen, char* gdir, int16_t usno, char* ctl, const char* name,
                int16_t n, int16_t clen) {
  int16_t h;
  GcImage img;
  if (int16_t r = openControlFile(ctl, clen, h, img)) return r;
  char up[6];
  int32_t k = upperUserName(name, n, up) ? findUserSlot(img, up, n, true) : 0;
  if (k == 0) return failWhileOpen(h, kGcFailed);
  GcFree slot;
  slot.gcmark = kGcFree;
  slot.gcslot = usno;
  std::memset(slot.gcfill, ' ', sizeof slot.gcfill);
  GcHeader hd = img.header();
  hd.gcucnt = static_cast<int16_t>(hd.gcucnt - 1);
  int16_t r = writeAt(h, GcImage::offset(k), &slot, sizeof slot);
  if (r == 0) r = writeAt(h, 0, &hd, sizeof hd);
  if (r != 0) return failWhileOpen(h, r);
  if (int16_t c = closeAsLastStep(h)) return c;
  trailUser(TrailAct::kDeleted, gdir, glen, up, n);

  // The last user gone: the file, then the group directory.
  int16_t st;
  drmuar(ctl, clen, st);
  if (latchSet() || st != 0 || hd.gcucnt != 0) return latchOr(0);
  dmufdl(ctl, clen, st);
  if (latchSet() || st != 0) return latchOr(0);
  dmurmd(gdir, glen, st);
  if (st == 0 && !latchSet()) trailGroup(TrailAct::kDeleted, gdir, glen);
  return latchOr(0);
}

// drmfgu's status for a failing service: kFguDriveFailed for a drive-level
// failure, else kFguDosFailed.
int16_t makeGroupStatus(int16_t st) {
  return st <= kDriveLevel ? kFguDriveFailed : kFguDosFailed;
}

// Makes sure that directory path[0..len) exists: change into it, or make it.
int16_t enterOrMakeDirectory(char* path, int16_t len) {
  int16_t st;
  dmuchd(path, len, st);
  if (st == 0) return 0;
  if (st <= kDriveLevel) return kFguDriveFailed;
  dmumkd(path, len, st);
  return st == 0 ? 0 : makeGroupStatus(st);
}

// A new group control file: gcucnt 0, 30 blanks, then free slots 1 to 96;
// it appears whole or not at all.
int16_t createControlFile(char* path, int16_t len) {
  struct {
    GcHeader hd;
    GcFree slots[kGcNewSlots];
  } image;
  image.hd.gcucnt = 0;
  std::memset(image.hd.gcfill, ' ', sizeof image.hd.gcfill);
  for (int16_t k = 1; k <= kGcNewSlots; ++k) {
    GcFree& slot = image.slots[k - 1];
    slot.gcmark = kGcFree;
    slot.gcslot = k;
    std::memset(slot.gcfill, ' ', sizeof slot.gcfill);
  }
  static_assert(sizeof image == kGcHdrLen + kGcNewSlots * kGcSlotLen);
  const int16_t st = createWhole(path, len, &image, sizeof image);
  return st == 0 ? 0 : makeGroupStatus(st);
}

// One step of drmfgu: the root, the group directory and its control file,
// then the drive's current directory note given back.
int16_t makeGroup(char* note) {
  drmsdr();
  if (int16_t r = enterOrMakeDirectory(DRMCM.drmwka, 9); r != 0) return r;
  int16_t len;
  grppth(len);
  if (int16_t r = enterOrMakeDirectory(DRMCM.drmwka, len); r != 0) return r;
  ctlpth(len);
  int16_t attr = 0, st;
  dmuchm(DRMCM.drmwka, len, kAttrGet, attr, st);
  if (st <= kDriveLevel) return kFguAttrFailed;
  // Only a file that is not there is made; any other failure to look at it
  // leaves it as it is.
  if (st != 0 && !isMissingFile(st)) return kFguDosFailed;
  if (st != 0) {
    if (int16_t r = createControlFile(DRMCM.drmwka, len); r != 0) return r;
    trailGroup(TrailAct::kAdded, DRMCM.drmwka, len);
  }
  // Back to the directory the drive had before; only a drive-level failure
  // of that counts.
  int16_t nlen = static_cast<int16_t>(3 + strnlen(note + 3, 64));
  dmuchd(note, nlen, st);
  return st <= kDriveLevel ? kFguDriveFailed : 0;
}

}  // namespace

bool isMissingFile(int16_t st) { return st == kDosNoFile || st == kDosNoPath; }

void drmfgu(int16_t& status) {
  // The group name is joined into paths: refuse one that is not a DOS name.
  if (!isGroupName(DRMCM.grpnm, DRMCM.igrpln)) {
    status = kFguDosFailed;
    return;
  }
  // The drive's current directory, noted behind "x:\" so that it can be
  // given back to the change-directory service as a full path.
  char note[3 + 64 + 1] = {};
  note[0] = DRMCM.drivno[0];
  note[1] = ':';
  note[2] = '\\';
  int16_t st;
  dmusta(driveNumber(note[0]), note + 3, st);
  if (st != 0) {
    status = kFguDosFailed;
    return;
  }
  status = makeGroup(note);
  if (status == 0 && DRMDK.dkerrd == 1) screenPrintf("\ndrmfgu *ret->%4d", status);
}

void drmfiu(char* path, int16_t len, const char* name, int16_t n, int16_t& status) {
  status = latchSet() ? DRMDK.dkerrc : registerUser(path, len, name, n);
  if (DRMDK.dkerrd == 1) screenPrintf("\ndrmfiu(*r)->%6d", status);
}

void drmfgd(char* path, int16_t len, const char* name, int16_t n, int16_t& usno,
            int16_t& status) {
  status = latchSet() ? DRMDK.dkerrc : lookUpUser(path, len, name, n, usno);
  if (DRMDK.dkerrd == 1) screenPrintf("\ndrmfgd(*r)->%6d (*un)->%6d", status, usno);
}

void drmsdl(int16_t glen, char* gdir, int16_t usno, char* ctl, const char* name,
            int16_t n, int16_t clen, int16_t& status) {
  status = latchSet() ? DRMDK.dkerrc : removeUser(glen, gdir, usno, ctl, name, n, clen);
  if (DRMDK.dkerrd == 1) screenPrintf("\ndrmsdl(*r)->%6d", status);
}

void drmuar(char* path, int16_t len, int16_t& status) {
  status = latchSet() ? DRMDK.dkerrc : recountUsers(path, len);
  if (DRMDK.dkerrd == 1) screenPrintf("\ndrmusr(*r)->%6d", status);
}

GcWalk nextRegisteredUser(char* path, int16_t len, int32_t& slot, bool eitherByte, char* name,
                          int16_t& closeStatus) {
  closeStatus = 0;
  int16_t h = len;
  int16_t st = 0;
  dmufio(path, h, st);
  if (st != 0) return GcWalk::kNoFile;
  auto done = [&](GcWalk w) {
    dmufic(h, closeStatus);
    return w;
  };
  GcHeader head{};
  dmufir(h, &head, sizeof head, st);
  if (st != 0) return done(GcWalk::kHeaderFailed);
  if (slot != 0) {
    int32_t pos = 0;
    const int32_t at = kGcHdrLen + kGcSlotLen * slot;
    dmulsk(h, kSeekStart, at, pos, st);
    if (st != 0 || pos != at) return done(GcWalk::kSeekFailed);
  }
  for (;;) {
    GcUsed u{};
    dmufir(h, &u, sizeof u, st);
    if (st != 0) return done(GcWalk::kEnd);
    const bool used = eitherByte ? (u.gcmark & 0xFF) == 0xAA || (u.gcmark >> 8) == 0xAA
                                 : u.gcmark == kGcUsed;
    if (!used) {
      ++slot;
      continue;
    }
    int n = 0;
    while (n < 6 && u.gcuser[n] != ' ') {
      name[n] = u.gcuser[n];
      ++n;
    }
    name[n] = '\0';
    return done(GcWalk::kUser);
  }
}
