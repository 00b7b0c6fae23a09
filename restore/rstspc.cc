// rstspc: room on the target drive for the drawing at hand, and the
// new-drive prompt when there is none.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "front/oprmsg.h"
#include "front/report.h"
#include "host/host.h"
#include "restore/restore.h"
#include "store/dosfile.h"
#include "store/records.h"
#include "store/storepath.h"

namespace {

// Bytes always kept free on the target drive.
constexpr uint32_t kReserve = 8000;

// "\r\nDESTINATION DRIVE %s CHENGED TO\r\n"; Japanese:
// "\r\n複写先のドライブを %s に変更しました｡\r\n"
const char kChgEn[] = "\r\nDESTINATION DRIVE %s CHENGED TO\r\n";
const char kChgJa[] =
    "\r\n\x95\xa1\x8e\xca\x90\xe6\x82\xcc\x83\x68\x83\x89\x83\x43\x83\x75\x82\xf0 %s "
    "\x82\xc9\x95\xcf\x8d\x58\x82\xb5\x82\xdc\x82\xb5\x82\xbd\xa1\r\n";
// "\r\nDOS FILE--%s  %c:%s,%s  FILE\r\n"; Japanese:
// "\r\nDOS FILE--%s を %c:%s,%s のファイル\r\n"
const char kDosEn[] = "\r\nDOS FILE--%s  %c:%s,%s  FILE\r\n";
const char kDosJa[] =
    "\r\nDOS FILE--%s \x82\xf0 %c:%s,%s \x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\r\n";

// The two counts of the drawing's header, read at offset + 190 of the
// container. A record too short to hold them counts them as 0: its
// extraction refuses it. Result as rstspc (kFits to kEnd).
int rstcnt(char* dosnm, int32_t offset, int16_t handle, uint16_t& nunint,
           uint16_t& ndatao) {
  int16_t st = 0;
  int16_t h = int16_t(std::strlen(dosnm));
  dmufro(dosnm, h, st);
  if (st != 0) {
    oprmsg(handle, RST.flg2, OprMsg::kDosFileNotFound);
    return RstspcResult::kNoContainer;
  }
  // The drawings end only where the container ends.
  int32_t end = -1;
  dmulsk(h, 2, 0, end, st);
  if (st != 0 || end < 0) {
    dmufic(h, st);
    return RstspcResult::kSeekFailed;
  }
  if (offset >= end) {
    dmufic(h, st);
    return st != 0 ? RstspcResult::kCloseFailed : RstspcResult::kEnd;
  }
  int32_t pos = -1;
  dmulsk(h, 0, offset, pos, st);
  if (st == 0 && pos >= 0) dmulsk(h, 1, offsetof(DrmcmRec, nunint), pos, st);
  if (st != 0 || pos < 0) {
    dmufic(h, st);
    return RstspcResult::kSeekFailed;
  }
  unsigned char cnt[4] = {0, 0, 0, 0};
  dmufir(h, cnt, 2, st);
  if (st == 0) dmufir(h, cnt + 2, 2, st);
  nunint = uint16_t(cnt[0] | (cnt[1] << 8));
  ndatao = uint16_t(cnt[2] | (cnt[3] << 8));
  dmufic(h, st);
  return st != 0 ? RstspcResult::kCloseFailed : RstspcResult::kFits;
}

}  // namespace

int rstspc(char* dosnm, int32_t offset, int16_t handle, int16_t count) {
  uint16_t nunint = 0;
  uint16_t ndatao = 0;
  int res = rstcnt(dosnm, offset, handle, nunint, ndatao);
  if (res != RstspcResult::kFits) return res;

  uint32_t need = 256u + 4u * (uint32_t(nunint) + uint32_t(ndatao));
  int16_t spc = 0, avail = 0, bps = 0, total = 0;
  dmugds(driveNumber(DRMCM.drivno[0]), spc, avail, bps, total);
  uint32_t free = 0;
  if (spc != kNoSuchDrive)
    free = uint32_t(uint16_t(spc)) * uint32_t(uint16_t(avail)) * uint32_t(uint16_t(bps));
  if (free >= kReserve && need <= free - kReserve) return RstspcResult::kFits;

  if (count == 0) oprmsg(handle, RST.flg2, OprMsg::kCannotConvert);
  oprmsg(handle, RST.flg2, OprMsg::kNoSpace);
  oprmsg(handle, RST.flg2, OprMsg::kNewDrivePrompt);

  char answer[kRstAnswer];
  for (;;) {
    std::memset(answer, ' ', sizeof answer);
    host::WordRead got = host::current().readWord(answer, sizeof answer);
    // End of input is the operator's "9": nobody is left to answer.
    if (got == host::WordRead::kEnd) return RstspcResult::kStopped;
    if (got == host::WordRead::kOk && answer[0] == '9') return RstspcResult::kStopped;
    if (got != host::WordRead::kOk || std::strlen(answer) != 1) {
      oprmsg(handle, RST.flg2, OprMsg::kPromptInputError);
      continue;
    }
    char letter = answer[0];
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    // Only a drive letter names a drive; any other character would put a
    // character that is no drive into the store's paths.
    int16_t dspc = -1, davail = 0, dbps = 0, dtotal = 0;
    if (letter >= 'A' && letter <= 'Z')
      dmugds(driveNumber(letter), dspc, davail, dbps, dtotal);
    if (dspc == kNoSuchDrive) {
      oprmsg(handle, RST.flg2, OprMsg::kPromptInvalidDrive);
      continue;
    }
    RST.drivn[0] = letter;
    RST.drivn[1] = '\0';
    DRMCM.drivno[0] = letter;
    DRMCM.drivno[1] = '\0';

    char line[256];
    bool en = ENG.msgflg == 1;
    std::snprintf(line, sizeof line, en ? kChgEn : kChgJa, RST.drivn);
    chrprt(line, handle, RST.flg2);
    std::snprintf(line, sizeof line, en ? kDosEn : kDosJa, RST.dosnm, letter, RST.grpnm,
                  RST.usrnm);
    chrprt(line, handle, RST.flg2);
    return RstspcResult::kNewDrive;
  }
}
