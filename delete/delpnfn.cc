// Selection D of the delete command: the drawings of one user whose PN,FN
// matches a pattern.
#include <cstdio>
#include <cstring>
#include <string>

#include "delete/delmsg.h"
#include "delete/delprev.h"
#include "delete/delutl.h"
#include "delete/delwork.h"
#include "front/report.h"
#include "front/wildcard.h"
#include "host/host.h"
#include "store/dosfile.h"
#include "store/index.h"
#include "store/listing.h"
#include "store/records.h"
#include "store/storepath.h"
#include "store/trail.h"

int16_t cunidx(const char* path, const char* name, int16_t& recno, const char* dosnm) {
  // The scan puts its NUL behind the path: it works on a copy.
  char p[kIxPathMax];
  std::snprintf(p, sizeof p, "%s", path);
  recno = 0;
  const int16_t r = scanIndexRecords(p, static_cast<int16_t>(std::strlen(p)), name, dosnm, recno);
  // A close that fails after the entry was found does not undo the find.
  return (r == kScanDone || r == kScanCloseFailed) && recno != 0 ? kCunFound : kCunNotFound;
}

int16_t delpnfn(char* drivn, char* grpnm, char* usrnm, char* pnfnm, char* usrid,
                char* paswad, int16_t handle) {
  const int16_t mode = deleteReportMode();
  char idx[kStorePathMax];
  int16_t idxlen = 0;
  if (int16_t r =
          openUserForDeletion(drivn, grpnm, usrnm, usrid, paswad, handle, mode, idx, idxlen);
      r != DelResult::kDone) {
    return r;
  }
  int16_t st = 0;

  char image[20];
  int16_t pnlen = 0, fnlen = 0;
  wilse(pnfnm, image, pnlen, fnlen);

  char name[21] = {};
  int16_t counter = 0;
  int16_t matched = 0;
  DelPreview* const preview = deletePreview();
  // Every way out at a drawing: in the preview the drawing that stops the
  // walk is named, with the matching drawings after it that it keeps.
  const auto stop = [&](int16_t result, const char* why) {
    if (preview != nullptr) {
      preview->stop(name, why, false, counter,
                    [&](const char* n) { return wilchk(const_cast<char*>(n), image, pnlen, fnlen) == kWilMatch; });
    }
    return closeListing(result);
  };
  for (;;) {
    host::current().beginStep();  // the next drawing
    drmpnp(counter, name, DRMCM.sgpnm, st);
    if (st == kPnpEnd) {
      drmgcl(st);
      if (st != 0) return DelResult::kCloseFailed;
      if (matched == 0) {
        delmsg(handle, mode, DelMsg::kNoMatch);
        return DelResult::kNoMatch;
      }
      return DelResult::kDone;
    }
    if (st != kPnpMore && st != kPnpLast) {
      drmgcl(st);
      return st != 0 ? DelResult::kCloseFailed : DelResult::kListFailed;
    }
    ++counter;
    if (preview != nullptr) preview->listed(st);
    if (wilchk(name, image, pnlen, fnlen) != kWilMatch) {
      if (preview != nullptr) preview->kept();
      continue;
    }
    ++matched;

    char dos[6];
    std::memcpy(dos, DRMCM.sgpnm, sizeof dos);
    // The index is opened once for the search and both chain steps.
    IndexHold hold(idx, idxlen);
    int16_t recno = 0;
    const int16_t found = cunidx(idx, name, recno, dos);
    if (reportProtected(DRMCM.sgpnm + 6, name, handle, mode)) continue;
    char dat[kStorePathMax];
    const int16_t datlen = dataFilePath(groupAtHand(), dos, dat);
    if (datlen < 0) return stop(DelResult::kListFailed, "its DOS name names no data file");
    // Without its record number the entry cannot be unlinked: keep the
    // drawing rather than leave an entry without its data file.
    if (found != kCunFound) return stop(DelResult::kUnlinkFailed, "its entry is not found by its name");
    std::string why;
    if (preview != nullptr) {
      st = static_cast<int16_t>(preview->removable(dat, why));
    } else {
      trailNoteOld(dos);
      dmufdl(dat, datlen, st);
    }
    if (st != 0) return stop(DelResult::kRemoveFailed, why.c_str());
    trailDrawing(TrailAct::kDeleted, name, dos, usrnm);
    bool last = false;
    int16_t r = unlinkEntry(idx, idxlen, recno, last);
    if (r == DelResult::kDone && !hold.close()) r = DelResult::kFreeFailed;
    if (r != DelResult::kDone) return stop(r, "its entry cannot be freed");
    reportDeleted(name, handle, mode);

    if (last) {
      // The user's last drawing: the index and the user's slot go with it.
      return removeEmptiedUser(dos, usrnm, idx, idxlen);
    }
  }
}
