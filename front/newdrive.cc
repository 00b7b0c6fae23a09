#include "front/newdrive.h"

#include <cstring>

#include "front/addprev.h"
#include "front/oprmsg.h"
#include "host/host.h"
#include "store/dosfile.h"
#include "store/drawing.h"
#include "store/storepath.h"
#include "store/trail.h"

namespace {

// Size of the operator's answer buffer.
constexpr int kAnswer = 70;

// Free bytes of drive number drive for a file in its DOS directory dir; 0
// for a drive that does not exist.
int64_t freeBytes(int16_t drive, const char* dir) {
  int16_t spc = 0, avail = 0, bps = 0, total = 0;
  dmugds(drive, spc, avail, bps, total, dir);
  if (spc == kNoSuchDrive) return 0;
  return int64_t{static_cast<uint16_t>(spc)} * static_cast<uint16_t>(avail) *
         static_cast<uint16_t>(bps);
}

}  // namespace

bool drawingFits(const StoreGroup& dest, uint16_t a, uint16_t b) {
  const int64_t need = drawingLength(a, b);
  char dir[kStorePathMax];
  const int64_t avail = freeBytes(driveNumber(dest.drive), groupDirPath(dest, dir) >= 0 ? dir : nullptr);
  if (AddPreview* p = addPreview()) p->space(dest.drive, need, avail);
  return avail >= kDriveReserve && avail - kDriveReserve >= need;
}

char askNewDrive(int16_t handle, int16_t dest) {
  // A preview asks nobody: it says where the run would ask and ends there.
  if (AddPreview* p = addPreview()) {
    p->askedForDrive();
    return 0;
  }
  oprmsg(handle, dest, OprMsg::kNoSpace);
  oprmsg(handle, dest, OprMsg::kNewDrivePrompt);
  for (;;) {
    // Redirected input ends in the same decisions as typed input; its end
    // is the answer 9: nobody is left to answer.
    char answer[kAnswer];
    std::memset(answer, ' ', sizeof answer);
    const host::WordRead got = host::current().readWord(answer, sizeof answer);
    if (got == host::WordRead::kEnd || (got == host::WordRead::kOk && answer[0] == '9')) {
      trailStopped(TrailStop::kPromptEnded);
    }
    if (got == host::WordRead::kEnd) return 0;
    if (got == host::WordRead::kOk && answer[0] == '9') return 0;
    if (got != host::WordRead::kOk || std::strlen(answer) != 1) {
      oprmsg(handle, dest, OprMsg::kPromptInputError);
      continue;
    }
    // Only a letter names a drive; any other character would put a
    // character that is no drive into the store's paths.
    const int16_t drive = letterDrive(answer[0]);
    if (!dosDriveExists(drive)) {
      oprmsg(handle, dest, OprMsg::kPromptInvalidDrive);
      continue;
    }
    return driveLetter(drive);
  }
}
