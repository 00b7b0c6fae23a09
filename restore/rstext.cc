// rstext: one drawing record of the container into the temporary drawing
// file of the target group.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "front/addprev.h"
#include "front/oprmsg.h"
#include "restore/restore.h"
#include "store/dosfile.h"
#include "store/drawing.h"
#include "store/records.h"
#include "store/trail.h"

namespace {

// The last step of a failed rstext: closes what is open (handles of 0 are
// not open) and removes the temporary file, so nothing of the refused record
// is left in the group.
int failExtraction(int result, int16_t dosh, int16_t tmph, char* tmppath, int16_t tlen) {
  int16_t st = 0;
  if (dosh != 0) dmufic(dosh, st);
  if (tmph != 0) dmufic(tmph, st);
  // A preview made no temporary file: one that is there is not its own.
  if (addPreview() == nullptr) dmufdl(tmppath, tlen, st);
  return result;
}

// A preview's step in place of the body's copy: moves the container's
// position past the body as the copy would read it; got receives the bytes
// the container holds of it.
void skipBody(int16_t dosh, uint32_t bodyln, uint32_t& got) {
  int32_t here = -1, end = -1, pos = -1;
  int16_t st = 0;
  dmulsk(dosh, kSeekCurrent, 0, here, st);
  dmulsk(dosh, kSeekEnd, 0, end, st);
  got = here < 0 || end < here ? 0 : std::min<uint32_t>(bodyln, static_cast<uint32_t>(end - here));
  dmulsk(dosh, kSeekStart, here + static_cast<int32_t>(got), pos, st);
}

}  // namespace

int rstext(char* dosnm, int16_t dlen, char* tmppath, int16_t tlen, int32_t& bodyln,
           int32_t offset, char* name, char* flags, int16_t handle, int16_t* keep, DrmcmRec* written) {
  int16_t st = 0;
  // The container is only ever read: it may lie on a read-only medium.
  int16_t dosh = dlen;
  openOwnFile(dosnm, dosh, st);
  if (st != 0) {
    drwmsg(handle, RST.flg2, DrwMsg::kNotFound);
    return RstextResult::kNoContainer;
  }
  int32_t pos = 0;
  dmulsk(dosh, kSeekStart, offset, pos, st);
  if (st != 0 || pos != offset) {
    return failExtraction(RstextResult::kSeekFailed, dosh, 0, tmppath, tlen);
  }

  // A preview writes no temporary file; what it would write is skipped.
  AddPreview* const preview = addPreview();
  int16_t tmph = tlen;
  if (preview != nullptr) {
    tmph = 0;
  } else {
    dmufih(tmppath, tmph, st);
  }
  if (st != 0) {
    drwmsg(handle, RST.flg2, DrwMsg::kCannotCreate);
    dmufic(dosh, st);
    return st != 0 ? RstextResult::kCloseFailed : RstextResult::kNoTemp;
  }

  // The header and the body's first 8 bytes, which hold the counts A and B
  // (the body is 4 * (A + B) bytes long, those 8 included), in one read.
  // Nothing at all at the offset is the end of the container; a header cut
  // short is a damaged record, and so are counts cut short.
  unsigned char rec[kHeaderSize + 8];
  dmufir(dosh, rec, sizeof rec, st);
  if (st == kDosEof) return failExtraction(RstextResult::kNoRecord, dosh, tmph, tmppath, tlen);
  const bool wholeHeader = st == 0 || st - kDosEof >= kHeaderSize;
  if (!wholeHeader) {
    drwmsg(handle, RST.flg2, DrwMsg::kReadError);
    return failExtraction(RstextResult::kNoRecord, dosh, tmph, tmppath, tlen);
  }
  const bool wholeLead = st == 0;
  DrmcmRec hdr{};
  std::memcpy(&hdr, rec, kHeaderSize);

  // The mark "B": the index gets "BD", the copy a blank in place of the
  // mark, and the drawing's own flags are kept for a new data file's header.
  if (hdr.drmmy2[3] == 'B') {
    flags[0] = 'B';
    flags[1] = 'D';
    hdr.drmmy2[3] = ' ';
    RST.bflgs[0] = hdr.idxflg[0];
    RST.bflgs[1] = hdr.idxflg[1];
    RST.bflag = 1;
  } else {
    flags[0] = hdr.idxflg[0];
    flags[1] = hdr.idxflg[1];
  }
  drmupp(hdr.idxpfn, sizeof hdr.idxpfn, name, st);
  name[sizeof hdr.idxpfn] = '\0';
  std::memcpy(rec, &hdr, kHeaderSize);

  // Header and counts in one write; where the counts were cut short, the
  // header alone goes first, as it would before they were read.
  if (preview == nullptr) dmufiw(tmph, rec, wholeLead ? int16_t(sizeof rec) : int16_t(kHeaderSize), st);
  if (st != 0) {
    drwmsg(handle, RST.flg2, DrwMsg::kCreateError);
    return failExtraction(RstextResult::kWriteFailed, dosh, tmph, tmppath, tlen);
  }
  if (!wholeLead) {
    drwmsg(handle, RST.flg2, DrwMsg::kReadError);
    return failExtraction(RstextResult::kNoRecord, dosh, tmph, tmppath, tlen);
  }
  const unsigned char* lead = rec + kHeaderSize;
  uint32_t cnta = lead[0] | (uint32_t(lead[1]) << 8);
  uint32_t cntb = lead[2] | (uint32_t(lead[3]) << 8);
  if (cnta + cntb < 2) {
    // A body shorter than its own leading bytes: not a drawing.
    drwmsg(handle, RST.flg2, DrwMsg::kReadError);
    return failExtraction(RstextResult::kNoRecord, dosh, tmph, tmppath, tlen);
  }
  bodyln = int32_t(drawingLength(cnta, cntb) - kHeaderSize - 8);

  // The body in one service (the host moves it inside the kernel where it
  // can, else in blocks of at least 64 KiB); a body shorter than its counts
  // say fails as a read error.
  uint32_t got = 0, put = 0;
  if (preview != nullptr) {
    skipBody(dosh, static_cast<uint32_t>(bodyln), got);
    put = got;
  } else {
    copyData(dosh, tmph, static_cast<uint32_t>(bodyln), got, put, st);
  }
  if (st != 0 && put < got) {
    drwmsg(handle, RST.flg2, DrwMsg::kCreateError);
    return failExtraction(RstextResult::kWriteFailed, dosh, tmph, tmppath, tlen);
  }
  if (st != 0 || got < static_cast<uint32_t>(bodyln)) {
    drwmsg(handle, RST.flg2, DrwMsg::kReadError);
    return failExtraction(RstextResult::kNoRecord, dosh, tmph, tmppath, tlen);
  }

  dmufic(dosh, st);
  if (st != 0) return failExtraction(RstextResult::kCloseFailed, 0, tmph, tmppath, tlen);
  // The data file's new size for the audit trail: the whole record written.
  if (preview == nullptr) trailNoteNew(drawingLength(cnta, cntb));
  if (keep != nullptr) {
    *keep = tmph;
    if (written != nullptr) *written = hdr;
    return RstextResult::kDone;
  }
  if (tmph != 0) dmufic(tmph, st);
  if (st != 0) return failExtraction(RstextResult::kCloseFailed, 0, 0, tmppath, tlen);
  return RstextResult::kDone;
}
