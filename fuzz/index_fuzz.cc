// Every chain operation on arbitrary index bytes: the input is a number of
// operations (1 to 4), each an operation byte and a record number, then the
// index file of user JOE in group AB. An operation that finds links that
// do not agree writes nothing; after the operations, a listing of what they
// left must still end.
#include <cstring>
#include <string>

#include "fuzz/fuzz.h"
#include "store/index.h"
#include "store/listing.h"

namespace {

const char kPath[] = "C:\\ZORVEN\\AB\\JOE00.XXX";
constexpr int16_t kLen = 22;

IxEntry newEntry(int k) {
  IxEntry e{};
  std::memset(e.idxpfn, ' ', sizeof e.idxpfn);
  std::memcpy(e.idxpfn, "FUZZ-", 5);
  e.idxpfn[5] = static_cast<char>('0' + k);
  std::memcpy(e.idxdos, "010001", 6);
  std::memcpy(e.idxflg, "  ", 2);
  return e;
}

void listAll() {
  char buf[40];
  std::memcpy(buf, kPath, sizeof kPath);
  int16_t st = 0;
  drmgop(buf, kLen, st);
  if (st != 0) return;
  int16_t counter = 0;
  for (int calls = 0;; ++calls) {
    char got[20], dos[8];
    drmpnp(counter, got, dos, st);
    if (st != 0) break;
    dgfuzz::expect(calls <= kIxMaxRec + 1, "a listing ends");
    ++counter;
  }
  drmgcl(st);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dgfuzz::MemHost& h = dgfuzz::fresh();
  dgfuzz::Bytes in(data, size);
  const int ops = in.u8() % 4 + 1;
  uint8_t kind[4];
  int16_t recno[4];
  for (int i = 0; i < ops; ++i) {
    kind[i] = in.u8();
    recno[i] = in.i16();
  }
  h.put(kPath, in.rest());

  for (int i = 0; i < ops; ++i) {
    const std::string before = h.get(kPath);
    int16_t st = 0;
    IxEntry got{};
    switch (kind[i] % 6) {
      case 0:
        ixichn(kPath, kLen, recno[i], newEntry(i), st);
        break;
      case 1:
        ixochn(kPath, kLen, recno[i], got, st);
        break;
      case 2:
        idichn(kPath, kLen, recno[i], st);
        break;
      case 3:
        idochn(kPath, kLen, recno[i], got, st);
        break;
      case 4: {
        char pnfn[20];
        std::memcpy(pnfn, newEntry(i).idxpfn, 20);
        drmfih(kPath, kLen, pnfn, "  ", got, st);
        break;
      }
      default:
        drmfid(kPath, kLen, recno[i], "N3", st);
        break;
    }
    dgfuzz::expect(st == 0 || st == kIxFailed || st == kIxBadLinks || st == kIxEmpty,
                   "a chain operation gives one of its statuses");
    // Links that do not agree are found before the first write.
    dgfuzz::expect(st != kIxBadLinks || h.get(kPath) == before, "a refusal with kIxBadLinks writes nothing");
    // The latch holds a failure for the rest of the run; this run goes on.
    DRMDK.dkerrc = 0;
  }
  listAll();
  return 0;
}
