// Destination space check and the operator prompt for a new destination
// drive.
#include <cstdio>
#include <cstring>

#include "copy/copy.h"
#include "front/oprmsg.h"
#include "front/report.h"
#include "host/host.h"
#include "store/dosfile.h"
#include "store/records.h"
#include "store/storepath.h"

namespace {

// Offset of the two counts of a drawing header (DRMCM.nunint, ndatao).
constexpr int32_t kCountsAt = offsetof(DrmcmRec, nunint);
// Bytes always left free on the destination.
constexpr int64_t kReserve = 8000;

// Free bytes of the drive: the product of the first three values of the
// free-space service, each taken as an unsigned 16-bit number; 0 for a drive
// that does not exist.
int64_t freeof(int16_t drive) {
  int16_t spc = 0, avail = 0, bps = 0, total = 0;
  dmugds(drive, spc, avail, bps, total);
  if (spc == kNoSuchDrive) return 0;
  return static_cast<int64_t>(static_cast<uint16_t>(spc)) * static_cast<uint16_t>(avail) *
         static_cast<uint16_t>(bps);
}

bool exists(int16_t drive) {
  int16_t spc = 0, avail = 0, bps = 0, total = 0;
  dmugds(drive, spc, avail, bps, total);
  return spc != kNoSuchDrive;
}

}  // namespace

int chkspc(char* src, int16_t handle) {
  const int16_t dest = cpymod();
  // The source is only ever read.
  int16_t hdl = static_cast<int16_t>(std::strlen(src));
  int16_t st = 0;
  dmufro(src, hdl, st);
  if (st != 0) {
    oprmsg(handle, dest, OprMsg::kSourceNotFound);
    return 1;
  }
  int32_t pos = 0;
  dmulsk(hdl, 0, kCountsAt, pos, st);
  if (st != 0 || pos != kCountsAt) {
    dmufic(hdl, st);
    return 2;
  }
  uint16_t a = 0;
  uint16_t b = 0;
  dmufir(hdl, &a, 2, st);
  if (st == 0) dmufir(hdl, &b, 2, st);
  if (st != 0) {
    dmufic(hdl, st);
    return 4;
  }
  dmufic(hdl, st);
  if (st != 0) return 3;

  const int64_t need = 256 + 4 * (static_cast<int64_t>(a) + b);
  const int64_t avail = freeof(letterDrive(DRMCM.drivno[0]));
  if (avail >= kReserve && avail - kReserve >= need) return 0;

  oprmsg(handle, dest, OprMsg::kNoSpace);
  oprmsg(handle, dest, OprMsg::kNewDrivePrompt);
  for (;;) {
    // Redirected input ends in the same decisions as typed input; its end
    // is the answer 9.
    char word[kCpyAnswer];
    const host::WordRead got = host::current().readWord(word, sizeof word);
    if (got == host::WordRead::kEnd) return -1;
    if (got == host::WordRead::kOk && word[0] == '9') return -1;
    if (got == host::WordRead::kTooLong || std::strlen(word) != 1) {
      oprmsg(handle, dest, OprMsg::kPromptInputError);
      continue;
    }
    const int16_t drive = letterDrive(word[0]);
    if (drive == 0 || !exists(drive)) {
      oprmsg(handle, dest, OprMsg::kPromptInvalidDrive);
      continue;
    }
    const char letter = static_cast<char>(word[0] & 0xDF);
    if (ENG.msgflg == 1) {
      char line[40];
      std::snprintf(line, sizeof line, "\nNEW DESTINATION DRIVE --> '%c'\n", letter);
      chrprt(line, handle, dest);
    }
    DRMCM.drivno[0] = letter;
    CPY.tdrivn[0] = letter;
    CPY.tdrivn[1] = '\0';
    cpyhdr(handle, CPY.fusrnm, CPY.tusrnm, dest);
    return -2;
  }
}
