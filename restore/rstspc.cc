// rstspc: room on the target drive for the drawing at hand, and the
// new-drive prompt when there is none.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "front/grouplock.h"
#include "front/newdrive.h"
#include "front/msgtab.h"
#include "front/oprmsg.h"
#include "front/report.h"
#include "restore/restore.h"
#include "store/dosfile.h"
#include "store/records.h"

namespace {

// The new target drive.
constexpr MsgText kChgLine = {
    "\r\nDESTINATION DRIVE %s CHENGED TO\r\n",
    // "\r\n複写先のドライブを %s に変更しました｡\r\n"
    "\r\n\x95\xa1\x8e\xca\x90\xe6\x82\xcc\x83\x68\x83\x89\x83\x43\x83\x75\x82\xf0 %s "
    "\x82\xc9\x95\xcf\x8d\x58\x82\xb5\x82\xdc\x82\xb5\x82\xbd\xa1\r\n"};
// The container and the target on the new drive.
constexpr MsgText kDosLine = {
    "\r\nDOS FILE--%s  %c:%s,%s  FILE\r\n",
    // "\r\nDOS FILE--%s を %c:%s,%s のファイル\r\n"
    "\r\nDOS FILE--%s \x82\xf0 %c:%s,%s \x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\r\n"};

// One step of rstspc: the two counts of the drawing's header, read at
// offset + 190 of the container. A record too short to hold them counts
// them as 0: its extraction refuses it. Result as rstspc (kFits to kEnd).
int readDrawingCounts(char* dosnm, int32_t offset, int16_t handle, uint16_t& nunint,
                      uint16_t& ndatao) {
  int16_t st = 0;
  int16_t h = int16_t(std::strlen(dosnm));
  openOwnFile(dosnm, h, st);
  if (st != 0) {
    oprmsg(handle, RST.flg2, OprMsg::kDosFileNotFound);
    return RstspcResult::kNoContainer;
  }
  // The drawings end only where the container ends.
  int32_t end = -1;
  dmulsk(h, kSeekEnd, 0, end, st);
  if (st != 0 || end < 0) {
    dmufic(h, st);
    return RstspcResult::kSeekFailed;
  }
  if (offset >= end) {
    dmufic(h, st);
    return st != 0 ? RstspcResult::kCloseFailed : RstspcResult::kEnd;
  }
  int32_t pos = -1;
  dmulsk(h, kSeekStart, offset, pos, st);
  if (st == 0 && pos >= 0) dmulsk(h, kSeekCurrent, offsetof(DrmcmRec, nunint), pos, st);
  if (st != 0 || pos < 0) {
    dmufic(h, st);
    return RstspcResult::kSeekFailed;
  }
  // Both counts in one read; what a short record lacks of them stays 0.
  unsigned char cnt[4] = {0, 0, 0, 0};
  dmufir(h, cnt, sizeof cnt, st);
  nunint = uint16_t(cnt[0] | (cnt[1] << 8));
  ndatao = uint16_t(cnt[2] | (cnt[3] << 8));
  dmufic(h, st);
  return st != 0 ? RstspcResult::kCloseFailed : RstspcResult::kFits;
}

}  // namespace

int rstspc(char* dosnm, int32_t offset, int16_t handle, int16_t count) {
  uint16_t nunint = 0;
  uint16_t ndatao = 0;
  int res = readDrawingCounts(dosnm, offset, handle, nunint, ndatao);
  if (res != RstspcResult::kFits) return res;

  if (drawingFits(groupAtHand(), nunint, ndatao)) return RstspcResult::kFits;

  if (count == 0) oprmsg(handle, RST.flg2, OprMsg::kCannotConvert);
  const char letter = askNewDrive(handle, RST.flg2);
  if (letter == 0) return RstspcResult::kStopped;
  // The group on the new drive is this run's too.
  const char drv[2] = {letter, '\0'};
  if (!lockGroupOf(drv, RST.grpnm, handle, RST.flg2)) return RstspcResult::kStopped;
  RST.drivn[0] = letter;
  RST.drivn[1] = '\0';
  DRMCM.drivno[0] = letter;
  DRMCM.drivno[1] = '\0';

  char line[256];
  std::snprintf(line, sizeof line, msgpick(kChgLine), RST.drivn);
  chrprt(line, handle, RST.flg2);
  std::snprintf(line, sizeof line, msgpick(kDosLine), RST.dosnm, letter, RST.grpnm,
                RST.usrnm);
  chrprt(line, handle, RST.flg2);
  return RstspcResult::kNewDrive;
}
