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

// The owner usrnm over bytes 2 to 9 of head and the DOS name dosnm over 44
// to 49.
void fixHeader(char* head, const char* usrnm, const char* dosnm) {
  ownerField(usrnm, std::strlen(usrnm), head + kOwnerAt);
  std::memcpy(head + kDosAt, dosnm, 6);
}

// Whether filcpy wrote owner usrnm and DOS name dosnm into the header.
bool fixedByCopy(const HeaderFix* fix, const char* usrnm, const char* dosnm) {
  return fix != nullptr && fix->written && std::strcmp(fix->usrnm, usrnm) == 0 &&
         std::memcmp(fix->dosnm, dosnm, 6) == 0;
}

// filcpy's first page: page (len bytes of in from its start) written to
// out in one write, with fix's owner and DOS name in its header where the
// page holds the header's first kHeadFixedLen bytes (fix.written). put
// receives the bytes written. A DOS status of the write: 0, 100 for a
// short one, or its error.
int16_t writeFirstPage(int16_t out, SourcePage& page, HeaderFix& fix, uint32_t& put) {
  int16_t st = 0;
  put = 0;
  if (page.len >= kHeadFixedLen) {
    fixHeader(page.bytes, fix.usrnm, fix.dosnm);
    fix.written = true;
  }
  if (page.len == 0) return 0;
  dmufiw(out, page.bytes, page.len, st);
  if (st == 0) put = static_cast<uint32_t>(page.len);
  return st;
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
  fixHeader(head, usrnm, dosnm);
  dmulsk(hdl, kSeekStart, kOwnerAt, pos, st);
  if (st != 0 || pos != kOwnerAt) return FixResult::kSeekFailed;
  dmufiw(hdl, head + kOwnerAt, static_cast<int16_t>(sizeof head - kOwnerAt), st);
  if (st != 0) return FixResult::kWriteFailed;
  return FixResult::kDone;
}

}  // namespace

void filcpy(char* src, int16_t slen, char* dst, int16_t dlen, int16_t& status,
            int16_t handle, int16_t* keep, int16_t source, HeaderFix* fix, SourcePage* first) {
  const int16_t dest = copyReportMode();
  status = FilcpyStatus::kCopied;
  int16_t in = slen;
  int16_t st = 0;
  SourcePage own;
  SourcePage& page = first != nullptr ? *first : own;
  page.len = 0;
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
  // The whole file in one service (after the first page, where the header
  // is fixed on the way): the host moves it inside the kernel where it
  // can, else in blocks.
  uint32_t got = 0, put = 0;
  bool more = true;
  if (fix != nullptr) {
    fix->written = false;
    dmufir(in, page.bytes, kSourcePage, st);
    if (st == 0 || st >= kDosEof) page.len = st == 0 ? kSourcePage : static_cast<int16_t>(st - kDosEof);
    if (st >= kDosEof) st = 0;
    if (st == 0) {
      got = static_cast<uint32_t>(page.len);
      st = writeFirstPage(out, page, *fix, put);
      // A page shorter than whole was the end of the file.
      more = page.len == kSourcePage;
    }
  }
  if (st == 0 && more) {
    uint32_t got2 = 0, put2 = 0;
    copyData(in, out, UINT32_MAX, got2, put2, st);
    got += got2;
    put += put2;
  }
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

int fixnew(const char* usrnm, char* tmp, const char* entry, char* newp, int16_t open, const char* head,
           const HeaderFix* fix) {
  int16_t hdl = -1;
  int16_t st = 0;
  if (fixedByCopy(fix, usrnm, entry + kEntDos)) {
    if (open >= 0) dmufic(open, st);
  } else {
    if (!openAtStart(tmp, open, hdl)) return FixResult::kOpenFailed;
    if (int r = writeOwnerAndDosName(hdl, usrnm, entry + kEntDos, head); r != FixResult::kDone) {
      dmufic(hdl, st);
      return r;
    }
    dmufic(hdl, st);
  }
  if (st != 0) return FixResult::kCloseFailed;
  // The data file of another drawing under the name newp stays as it is;
  // a file there that no other entry names is moved aside, kept whole.
  return renameNewDataFile(tmp, newp, entry + kEntDos) ? FixResult::kDone : FixResult::kRenameFailed;
}

int fixrep(char* tmp, const char* entry, const char* dosnm, int16_t glen,
           const char* usrnm, int16_t open, const char* head, const HeaderFix* fix) {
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

  // Written by the copy, the header is pushed to the disk on the handle
  // the copy kept; without that handle the file is opened and written.
  int16_t hdl = open;
  if (open < 0 || !fixedByCopy(fix, usrnm, dosnm)) {
    if (!openAtStart(tmp, open, hdl)) return FixResult::kOpenFailed;
    if (int r = writeOwnerAndDosName(hdl, usrnm, dosnm, head); r != FixResult::kDone) {
      dmufic(hdl, st);
      return r;
    }
  }
  // The new data must be on the disk before its name replaces the old file.
  if (!flushAndClose(hdl)) return FixResult::kCloseFailed;
  // One rename puts the new data in place of the old: at every moment the
  // drawing has either its old or its new data file.
  trailNoteOld(dosnm);
  dmurnm(old, tmp, st);
  return st != 0 ? FixResult::kRenameFailed : FixResult::kDone;
}
