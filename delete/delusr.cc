// Selection U of the delete command: every drawing of one user, then the
// user; and the two helpers deldwg and sekno.
#include <cstdio>
#include <cstring>
#include <string>

#include "delete/delmsg.h"
#include "delete/delprev.h"
#include "delete/delutl.h"
#include "delete/delwork.h"
#include "front/report.h"
#include "host/host.h"
#include "store/dosfile.h"
#include "store/index.h"
#include "store/listing.h"
#include "store/records.h"
#include "store/storepath.h"
#include "store/trail.h"

namespace {

// Error numbers of the run time's remove.
constexpr int kErrNoFile = 2;
constexpr int kErrAccess = 13;

}  // namespace

void deldwg(const char* path, int16_t& status) {
  const int e = host::current().crtRemove(path);
  status = e == 0 ? 0 : kDeldwgFailed;
  if (e == kErrAccess) screenPrintf("DRAWING FILE IS READ ONLY...error:%d\n", kErrAccess);
  if (e == kErrNoFile) screenPrintf("FILE NOT FOUND...error:%d\n", kErrNoFile);
}

int16_t sekno(const char* drivn, const char* grpnm, const char* usrnm, const char* dosnm,
              int16_t& recno) {
  char p[kStorePathMax];
  const int ulen = static_cast<int>(std::strlen(usrnm));
  const int16_t len = indexFilePath(groupNamed(drivn, grpnm), usrnm, ulen, p);
  if (len < 0) return kScanNoIndex;
  return scanIndexRecords(p, len, nullptr, dosnm, recno);
}

int16_t delusr(char* drivn, char* grpnm, char* usrnm, char* usrid, char* paswad,
               int16_t handle) {
  const int16_t mode = deleteReportMode();
  char idx[kStorePathMax];
  int16_t idxlen = 0;
  if (int16_t r =
          openUserForDeletion(drivn, grpnm, usrnm, usrid, paswad, handle, mode, idx, idxlen);
      r != DelResult::kDone) {
    return r;
  }
  int16_t st = 0;

  char name[21];
  std::memset(name, ' ', 20);
  name[20] = '\0';
  int16_t counter = 0;
  DelPreview* const preview = deletePreview();
  // Every way out at a drawing: in the preview the drawing that stops the
  // walk is named, with the drawings after it that it keeps.
  const auto stop = [&](int16_t result, const char* why, bool deletedAnyway) {
    if (preview != nullptr) preview->stop(name, why, deletedAnyway, counter, nullptr);
    return closeListing(result);
  };
  for (;;) {
    host::current().beginStep();  // the next drawing
    drmpnp(counter, name, DRMCM.sgpnm, st);
    if (st == kPnpEnd) return closeListing(DelResult::kDone);
    if (st != kPnpMore && st != kPnpLast) {
      drmgcl(st);
      return st != 0 ? DelResult::kCloseFailed : DelResult::kListFailed;
    }
    ++counter;
    if (preview != nullptr) preview->listed(st);

    char dos[6];
    std::memcpy(dos, DRMCM.sgpnm, sizeof dos);
    if (reportProtected(DRMCM.sgpnm + 6, name, handle, mode)) continue;
    char dat[kStorePathMax];
    const int16_t datlen = dataFilePath(groupAtHand(), dos, dat);
    if (datlen < 0) return stop(DelResult::kListFailed, "its DOS name names no data file", false);
    std::string why;
    if (preview != nullptr) {
      st = static_cast<int16_t>(preview->removable(dat, why));
    } else {
      trailNoteOld(dos);
      deldwg(dat, st);
    }
    if (st != 0) return stop(DelResult::kRemoveFailed, why.c_str(), false);
    trailDrawing(TrailAct::kDeleted, name, dos, usrnm);
    reportDeleted(name, handle, mode);
    // The index is opened once for the search and both chain steps.
    IndexHold hold(idx, idxlen);
    int16_t recno = 0;
    if (sekno(drivn, grpnm, usrnm, dos, recno) != kScanDone) {
      return stop(DelResult::kRecordUnknown, "its data file goes, but its entry is not found", true);
    }
    bool last = false;
    int16_t r = unlinkEntry(idx, idxlen, recno, last);
    if (r == DelResult::kDone && !hold.close()) r = DelResult::kFreeFailed;
    if (r != DelResult::kDone) return stop(r, "its data file goes, but its entry cannot be freed", true);

    if (last) {
      // The user's last drawing: the index and the user's slot go with it.
      return removeEmptiedUser(dos, usrnm, idx, idxlen);
    }
  }
}
