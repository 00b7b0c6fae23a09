#include "front/privchk.h"

#include <cstring>

#include "host/host.h"
#include "store/dosfile.h"
#include "store/storepath.h"
#include "store/trail.h"

namespace {

// True when the caller's string equals the value of the n-character field.
bool fieldEquals(const char* s, const char* field, int n) {
  const size_t len = static_cast<size_t>(fieldLength(field, n));
  return std::strlen(s) == len && std::memcmp(s, field, len) == 0;
}

// Outcome of a group table scan.
enum class Scan { kMatch, kNone, kRead, kSeek };

// Scans the 10 group entries that follow the identity record just read:
// kPrvLevelGroup asks for the group, kPrvLevelUser (any level but the group
// level) also for the user. An empty group or user name matches nothing:
// unused records are blanks, whose value is the empty string too.
Scan scan(int16_t hdl, int16_t level, char* grpnm, char* usrnm) {
  int16_t st = 0;
  for (int e = 0; e < kPrvGroups; ++e) {
    PrvGrpRec grp;
    dmufir(hdl, &grp, sizeof grp, st);
    if (st != 0) return Scan::kRead;
    drmmgc(reinterpret_cast<char*>(&grp), sizeof grp, kUnscramble);
    upcaseText(grpnm);
    if (*grpnm == '\0' || !fieldEquals(grpnm, grp.grpnm, sizeof grp.grpnm)) {
      int32_t pos = 0;
      dmulsk(hdl, kSeekCurrent, kPrvUsers * 6, pos, st);
      if (st != 0 || pos < 0) return Scan::kSeek;
      continue;
    }
    if (level == kPrvLevelGroup) return Scan::kMatch;
    for (int u = 0; u < kPrvUsers; ++u) {
      char usr[6];
      dmufir(hdl, usr, sizeof usr, st);
      if (st != 0) return Scan::kRead;
      drmmgc(usr, sizeof usr, kUnscramble);
      upcaseText(usrnm);
      if (*usrnm != '\0' && fieldEquals(usrnm, usr, sizeof usr)) return Scan::kMatch;
    }
  }
  return Scan::kNone;
}

}  // namespace

int fieldLength(const char* field, int n) {
  int i = 0;
  while (i < n && field[i] != ' ') ++i;
  return i;
}

int16_t getdrv(char* drv) {
  drv[0] = driveLetter(static_cast<int16_t>(host::current().defaultDrive()));
  drv[1] = '\0';
  return 0;
}

namespace {

// The check of prpchk, without the trail's record of a refusal.
int16_t checkPrivilege(int16_t level, char* usrid, char* paswad, char* grpnm, char* usrnm) {
  char path[1 + sizeof kPrvPath];
  getdrv(path);
  std::memcpy(path + 1, kPrvPath, sizeof kPrvPath);
  int16_t hdl = static_cast<int16_t>(sizeof path - 1);
  int16_t st = 0;
  openReadOnly(path, hdl, st);
  if (st != 0) return kPrvNoFile;

  // Closes the file; a failing close turns an answer (0 or 5) into 4, while
  // the other failures keep their own result.
  auto fin = [hdl](int16_t result) -> int16_t {
    int16_t cst = 0;
    dmufic(hdl, cst);
    if (cst != 0 && (result == kPrvOk || result == kPrvDenied)) return kPrvClose;
    return result;
  };

  // The class byte; an empty file reads as class 2 (and holds no identity).
  char cls = 0;
  dmufir(hdl, &cls, 1, st);
  if (st != 0 && st != kDosEof) return fin(kPrvRead);
  const bool class1 = st == 0 && cls == kPrvClass1;

  int32_t pos = 0;
  dmulsk(hdl, kSeekStart, kPrvFirst, pos, st);
  if (st != 0 || pos < 0) return fin(kPrvSeek);

  // The result of a scan that ended the check.
  auto scanned = [&](Scan s) -> int16_t {
    if (s == Scan::kMatch) return fin(kPrvOk);
    if (s == Scan::kRead) return fin(kPrvRead);
    if (s == Scan::kSeek) return fin(kPrvSeek);
    return fin(kPrvDenied);
  };

  if (class1) {
    // Anybody passes the identity part: the record is read, not examined.
    PrvIdRec id;
    dmufir(hdl, &id, sizeof id, st);
    if (st != 0) return fin(kPrvRead);
    if (level == kPrvLevelKnown) return fin(kPrvOk);
    return scanned(scan(hdl, level, grpnm, usrnm));
  }

  for (int64_t k = 0;; ++k) {
    if (k > 0) {
      const int64_t off = kPrvFirst + kPrvBlkLen * k;
      if (off > INT32_MAX) return fin(kPrvDenied);
      dmulsk(hdl, kSeekStart, static_cast<int32_t>(off), pos, st);
      if (st != 0 || pos < 0) return fin(kPrvSeek);
    }
    PrvIdRec id;
    dmufir(hdl, &id, sizeof id, st);
    if (st != 0) return fin(kPrvDenied);  // end of the file: nobody matched
    drmmgc(reinterpret_cast<char*>(&id), sizeof id, 2);
    upcaseText(usrid);
    upcaseText(paswad);
    const bool match = fieldEquals(usrid, id.usrid, sizeof id.usrid) &&
                       fieldEquals(paswad, id.paswad, sizeof id.paswad);
    if (!match) continue;
    if (level == kPrvLevelKnown) return fin(kPrvOk);
    const Scan s = scan(hdl, level, grpnm, usrnm);
    if (s != Scan::kNone) return scanned(s);
  }
}

}  // namespace

int16_t prpchk(int16_t level, char* usrid, char* paswad, char* grpnm, char* usrnm) {
  const int16_t r = checkPrivilege(level, usrid, paswad, grpnm, usrnm);
  if (r != kPrvOk) trailRefused(r == kPrvNoFile ? "no privilege file" : "privilege refused", grpnm, usrnm);
  return r;
}
