// A listing and the index searches on arbitrary index bytes: the input is a
// 20-character name to search for, then the index file of user JOE in group
// AB. A listing must end (with an entry count the index can hold) whatever
// the links say.
#include <cstring>
#include <string>

#include "fuzz/fuzz.h"
#include "store/listing.h"

namespace {

char path[] = "C:\\ZORVEN\\AB\\JOE00.XXX";
constexpr int16_t kLen = 22;

void search(const char* name) {
  IxEntry entry{};
  char dos[8];
  int16_t recno = 0, st = 0;
  drmpsr(entry, name, dos, recno, st);
  dgfuzz::expect(st != 0 || (recno >= 1 && recno <= kIxMaxRec), "a found record is a record of the index");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dgfuzz::MemHost& h = dgfuzz::fresh();
  dgfuzz::Bytes in(data, size);
  std::string name = in.take(20);
  name.resize(20, ' ');
  h.put(path, in.rest());

  char buf[40];
  std::memcpy(buf, path, sizeof path);
  int16_t st = 0;
  drmgop(buf, kLen, st);
  if (st != 0) return 0;
  int16_t counter = 0;
  int calls = 0;
  for (;;) {
    char got[20], dos[8];
    drmpnp(counter, got, dos, st);
    if (st != 0 && st != 1) break;
    // More than the records an index holds: the listing runs in a cycle.
    dgfuzz::expect(++calls <= kIxMaxRec + 1, "a listing ends");
    ++counter;
    if (st == 1) {
      drmpnp(counter, got, dos, st);
      dgfuzz::expect(st == 2, "after the last entry the listing ends");
      break;
    }
  }
  search(name.c_str());
  search(std::string(20, ' ').c_str());
  drmgcl(st);
  return 0;
}
