// Search of the destination index for a drawing of the same PN,FN.
#include <cstring>

#include "copy/copy.h"
#include "store/listing.h"

int srhidx(int16_t idxhdl, const char* pnfn, char* entry, char* dosflg) {
  // The search of drmpsr on the destination index's own handle: every record
  // after the header in file order, live or free; a blank name passes over
  // the free chain, whose records carry that name too.
  IxEntry found{};
  int16_t recno = 0;
  int16_t st = 0;
  searchOpenIndex(idxhdl, pnfn, found, recno, st);
  if (st == kPsrNotFound) return SrhidxResult::kNotFound;
  if (st != 0) return SrhidxResult::kFailed;
  std::memcpy(entry, &found, sizeof found);
  std::memcpy(dosflg, found.idxdos, 6);
  std::memcpy(dosflg + 6, found.idxflg, 2);
  return SrhidxResult::kFound;
}
