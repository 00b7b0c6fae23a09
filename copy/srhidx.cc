// Search of the destination index for a drawing of the same PN,FN.
#include <cstring>

#include "copy/copy.h"
#include "store/dosfile.h"
#include "store/index.h"
#include "store/listing.h"
#include "store/names.h"

namespace {

bool blank(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (s[i] != ' ') return false;
  }
  return true;
}

}  // namespace

int srhidx(int16_t idxhdl, const char* pnfn, char* entry, char* dosflg) {
  // The search of drmpsr on the destination index's own handle: every record
  // after the header in file order, live or free; free records carry a
  // blank name and match no drawing.
  IxEntry found{};
  int16_t recno = 0;
  int16_t st = 0;
  // A blank name is also the name of every freed entry: such a drawing is
  // looked for among the records that are not on the free chain.
  if (blank(pnfn, sizeof found.idxpfn)) {
    ixlive(idxhdl, pnfn, found, recno, st);
  } else {
    ixfind(idxhdl, pnfn, found, recno, st);
  }
  if (st == 99) return 1;
  if (st != 0) return -1;
  std::memcpy(entry, &found, sizeof found);
  std::memcpy(dosflg, found.idxdos, 6);
  std::memcpy(dosflg + 6, found.idxflg, 2);
  return 0;
}
