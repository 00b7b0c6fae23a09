// Destination space check and the operator prompt for a new destination
// drive.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "copy/copy.h"
#include "front/addprev.h"
#include "front/grouplock.h"
#include "front/newdrive.h"
#include "front/oprmsg.h"
#include "front/report.h"
#include "store/dosfile.h"
#include "store/records.h"

namespace {

// Offset of the two counts of a drawing header (DRMCM.nunint, ndatao).
constexpr int32_t kCountsAt = offsetof(DrmcmRec, nunint);

}  // namespace

int chkspc(char* src, int16_t handle, int16_t* keep) {
  const int16_t dest = copyReportMode();
  // The source is only ever read.
  int16_t hdl = static_cast<int16_t>(std::strlen(src));
  int16_t st = 0;
  openReadOnly(src, hdl, st);
  if (st != 0) {
    oprmsg(handle, dest, OprMsg::kSourceNotFound);
    if (AddPreview* p = addPreview()) p->because("its source data file cannot be opened");
    return ChkspcResult::kNoSource;
  }
  // A source that fits is copied whole on this open: its bytes are asked
  // for in one go (through a file share one request, not three), the
  // counts' read among them.
  if (keep != nullptr && addPreview() == nullptr) readAhead(hdl, UINT32_MAX);
  int32_t pos = 0;
  dmulsk(hdl, kSeekStart, kCountsAt, pos, st);
  if (st != 0 || pos != kCountsAt) {
    dmufic(hdl, st);
    return ChkspcResult::kSeekFailed;
  }
  // Both counts in one read: a header too short for either fails alike.
  unsigned char counts[4] = {0, 0, 0, 0};
  dmufir(hdl, counts, sizeof counts, st);
  const uint16_t a = static_cast<uint16_t>(counts[0] | (counts[1] << 8));
  const uint16_t b = static_cast<uint16_t>(counts[2] | (counts[3] << 8));
  if (st != 0) {
    dmufic(hdl, st);
    return ChkspcResult::kReadFailed;
  }
  const bool fits = drawingFits(groupAtHand(), a, b);
  // A source that fits stays open for the copy where the caller keeps it.
  if (fits && keep != nullptr) {
    *keep = hdl;
    return ChkspcResult::kEnough;
  }
  dmufic(hdl, st);
  if (st != 0) return ChkspcResult::kCloseFailed;

  if (fits) return ChkspcResult::kEnough;
  const char letter = askNewDrive(handle, dest);
  if (letter == 0) return ChkspcResult::kStopped;
  // The destination group on the new drive is this run's too.
  const char drv[2] = {letter, '\0'};
  if (!lockGroupOf(drv, CPY.tgrpnm, handle, dest)) return ChkspcResult::kStopped;
  if (ENG.msgflg == kMsgEnglish) {
    char line[40];
    std::snprintf(line, sizeof line, "\nNEW DESTINATION DRIVE --> '%c'\n", letter);
    chrprt(line, handle, dest);
  }
  DRMCM.drivno[0] = letter;
  CPY.tdrivn[0] = letter;
  CPY.tdrivn[1] = '\0';
  cpyhdr(handle, CPY.fusrnm, CPY.tusrnm, dest);
  return ChkspcResult::kNewDrive;
}
