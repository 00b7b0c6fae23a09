// Drawing data file transfer: the byte copy into the temporary drawing file
// and the two ways of finishing it (new drawing, replaced drawing).
#include <cstdint>
#include <cstring>

#include "copy/copy.h"
#include "front/addprev.h"
#include "front/oprmsg.h"
#include "store/dosfile.h"
#include "store/drawing.h"
#include "store/records.h"
#include "store/storepath.h"
#include "store/trail.h"

namespace {

// Header offsets that the copy rewrites (the DRMCM fields of that meaning).
constexpr int32_t kOwnerAt = offsetof(DrmcmRec, usernm);  // 2, 8 bytes
constexpr int32_t kDosAt = offsetof(DrmcmRec, idxdos);    // 44, 6 bytes
// An index entry's DOS name: bytes 24 to 29.
constexpr int kEntDos = 24;

// A step of fixnew and fixrep: the temporary file tmp open as hdl at its
// start, the handle filcpy kept (open >= 0) or opened afresh. False when it
// cannot be.
bool openAtStart(char* tmp, int16_t open, int16_t& hdl) {
  int16_t st = 0;
  if (open >= 0) {
    hdl = open;
    int32_t pos = 0;
    dmulsk(hdl, kSeekStart, 0, pos, st);
    if (st == 0 && pos == 0) return true;
    dmufic(hdl, st);
    return false;
  }
  hdl = static_cast<int16_t>(std::strlen(tmp));
  dmufio(tmp, hdl, st);
  return st == 0;
}

// A step of fixnew and fixrep: writes the owner and the DOS name into the
// header of the open file hdl at its start: read bytes 0 to 63 (or take them
// from known, what the copy put there), then write 2 to 63 with the owner
// over 2 to 9 and the DOS name over 44 to 49 (the bytes between go back as
// they were). FixResult: kDone, kReadFailed, kSeekFailed or kWriteFailed.
int writeOwnerAndDosName(int16_t hdl, const char* usrnm, const char* dosnm, const char* known) {
  static_assert(kDosAt + 20 == kHeadFixedLen);
  char head[kHeadFixedLen];
  int16_t st = 0;
  int32_t pos = 0;
  if (known != nullptr) {
    std::memcpy(head, known, sizeof head);
  } else {
    dmufir(hdl, head, sizeof head, st);
    if (st != 0) return FixResult::kReadFailed;
  }
  ownerField(usrnm, std::strlen(usrnm), head + kOwnerAt);
  std::memcpy(head + kDosAt, dosnm, 6);
  dmulsk(hdl, kSeekStart, kOwnerAt, pos, st);
  if (st != 0 || pos != kOwnerAt) return FixResult::kSeekFailed;
  dmufiw(hdl, head + kOwnerAt, static_cast<int16_t>(sizeof head - kOwnerAt), st);
  if (st != 0) return FixResult::kWriteFailed;
  return FixResult::kDone;
}

}  // namespace

void filcpy(char* src, int16_t slen, char* dst, int16_t dlen, int16_t& status,
            int16_t handle, int16_t* keep, int16_t source, uint32_t* copied) {
  const int16_t dest = copyReportMode();
  status = FilcpyStatus::kCopied;
  int16_t in = slen;
  int16_t st = 0;
  if (source >= 0) {
    // Opened by the space check, read from its start.
    in = source;
    int32_t pos = -1;
    dmulsk(in, kSeekStart, 0, pos, st);
    if (st != 0 || pos != 0) {
      dmufic(in, st);
      status = FilcpyStatus::kReadFailed;
      return;
    }
  } else {
    // The source is only ever read: a read-only drawing still serves as one.
    openReadOnly(src, in, st);
  }
  if (st != 0) {
    status = FilcpyStatus::kNoSource;
    drwmsg(handle, dest, DrwMsg::kSourceNotFound);
    return;
  }
  int16_t out = dlen;
  dmufih(dst, out, st);
  if (st != 0) {
    dmufic(in, st);
    status = st != 0 ? FilcpyStatus::kCloseFailed : FilcpyStatus::kNoDest;
    return;
  }
  // The whole file in one service: the host moves it inside the kernel
  // where it can, else in blocks.
  uint32_t got = 0, put = 0;
  copyData(in, out, UINT32_MAX, got, put, st);
  if (copied != nullptr) *copied = put;
  if (st != 0) status = put < got ? FilcpyStatus::kWriteFailed : FilcpyStatus::kReadFailed;
  dmufic(in, st);
  if (st != 0) status = FilcpyStatus::kCloseFailed;
  // The data file's new size for the audit trail: what was put into dst.
  if (status == FilcpyStatus::kCopied) trailNoteNew(put);
  // Kept open, the header is finished without opening the file again.
  if (keep != nullptr && status == FilcpyStatus::kCopied) {
    *keep = out;
    return;
  }
  dmufic(out, st);
  if (st != 0) status = FilcpyStatus::kCloseFailed;
}

int fixnew(const char* usrnm, char* tmp, const char* entry, char* newp, int16_t open, const char* head) {
  int16_t hdl = -1;
  int16_t st = 0;
  if (!openAtStart(tmp, open, hdl)) return FixResult::kOpenFailed;
  if (int r = writeOwnerAndDosName(hdl, usrnm, entry + kEntDos, head); r != FixResult::kDone) {
    dmufic(hdl, st);
    return r;
  }
  dmufic(hdl, st);
  if (st != 0) return FixResult::kCloseFailed;
  // The data file of another drawing under the name newp stays as it is;
  // a file there that no other entry names is moved aside, kept whole.
  return renameNewDataFile(tmp, newp, entry + kEntDos) ? FixResult::kDone : FixResult::kRenameFailed;
}

int fixrep(char* tmp, const char* entry, const char* dosnm, int16_t glen,
           const char* usrnm, int16_t open, const char* head) {
  (void)entry;  // the existing entry stays as it is
  int16_t st = 0;
  // Every way out before the header is written closes a kept handle.
  const auto giveUp = [&](int r) {
    if (open >= 0) dmufic(open, st);
    return r;
  };
  // The existing data file of the destination group.
  char old[kStorePathMax];
  const int16_t n = dataFilePath(StoreGroup{DRMCM.drivno[0], DRMCM.grpnm, glen}, dosnm, old);
  if (n < 0) return giveUp(FixResult::kOpenFailed);

  // A read-only data file cannot be deleted on DOS, so the rename that
  // follows would find its name taken: the old drawing stays, and so here.
  AddPreview* const preview = addPreview();
  if (dosReadOnlyFile(old, n)) {
    if (preview != nullptr) preview->because("the destination's data file is read-only");
    return giveUp(FixResult::kReadOnly);
  }
  // A preview writes nothing: the rest cannot fail but where a file
  // service fails.
  if (preview != nullptr) return FixResult::kDone;

  int16_t hdl = -1;
  if (!openAtStart(tmp, open, hdl)) return FixResult::kOpenFailed;
  if (int r = writeOwnerAndDosName(hdl, usrnm, dosnm, head); r != FixResult::kDone) {
    dmufic(hdl, st);
    return r;
  }
  // The new data must be on the disk before its name replaces the old file.
  if (!flushAndClose(hdl)) return FixResult::kCloseFailed;
  // One rename puts the new data in place of the old: at every moment the
  // drawing has either its old or its new data file.
  trailNoteOld(dosnm);
  dmurnm(old, tmp, st);
  return st != 0 ? FixResult::kRenameFailed : FixResult::kDone;
}
