// Search of the destination index for a drawing of the same PN,FN.
#include <cstring>

#include "copy/copy.h"
#include "store/dosfile.h"
#include "store/index.h"
#include "store/listing.h"
#include "store/names.h"

namespace {

// The records of one index, record n at recs[n].
IxEntry recs[kIxMaxRec + 1];

bool blank(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (s[i] != ' ') return false;
  }
  return true;
}

// A blank name is also the name of every freed entry: the drawing is the
// first record in file order with a blank name that is not on the free
// chain. 0 found (entry receives it), 1 none, -1 a positioning or read
// failure or a free chain that leaves the records of the file.
int blnk(int16_t hdl, IxEntry& entry) {
  int32_t pos = -1;
  int16_t st = 0;
  dmulsk(hdl, 0, 0, pos, st);
  if (st != 0 || pos != 0) return -1;
  IxHeader head{};
  dmufir(hdl, &head, sizeof head, st);
  if (st != 0) return -1;
  int n = 0;
  while (n < kIxMaxRec) {
    dmufir(hdl, &recs[n + 1], kIxRecLen, st);
    if (st == 100) break;
    if (st != 0) return -1;
    ++n;
  }
  bool freed[kIxMaxRec + 1] = {};
  int steps = 0;
  for (int r = head.idhead; r != 0; r = recs[r].idxfor) {
    if (r < 1 || r > n || freed[r] || ++steps > n) return -1;
    freed[r] = true;
  }
  for (int r = 1; r <= n; ++r) {
    if (freed[r] || !blank(recs[r].idxpfn, sizeof recs[r].idxpfn)) continue;
    if (!dosnam(recs[r].idxdos, sizeof recs[r].idxdos)) return -1;
    entry = recs[r];
    return 0;
  }
  return 1;
}

}  // namespace

int srhidx(int16_t idxhdl, const char* pnfn, char* entry, char* dosflg) {
  // The search of drmpsr on the destination index's own handle: every record
  // after the header in file order, live or free; free records carry a
  // blank name and match no drawing.
  IxEntry found{};
  int16_t recno = 0;
  int16_t st = 0;
  ixfind(idxhdl, pnfn, found, recno, st);
  if (st == 99) return 1;
  if (st != 0) return -1;
  if (blank(pnfn, sizeof found.idxpfn)) {
    if (const int r = blnk(idxhdl, found); r != 0) return r;
  }
  std::memcpy(entry, &found, sizeof found);
  std::memcpy(dosflg, found.idxdos, 6);
  std::memcpy(dosflg + 6, found.idxflg, 2);
  return 0;
}
