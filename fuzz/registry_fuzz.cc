// The registry routines on arbitrary group control bytes: the input is a
// user name (made of letters and digits, as the commands accept it), then
// the group control file of group AB. The routines run as a copy, a
// restore and a delete use them: make sure of the group, look the user up,
// register the user, recount, look up again, remove the user.
#include <cstring>
#include <string>

#include "fuzz/fuzz.h"
#include "store/records.h"
#include "store/registry.h"
#include "tests/support/dospath.h"

namespace {

using dgt::DosPath;

const std::string kGroup = "C:\\ZORVEN\\AB";
const std::string kCtl = kGroup + "\\GROUPCTL.XXX";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dgfuzz::MemHost& h = dgfuzz::fresh();
  dgfuzz::Bytes in(data, size);
  const std::string user = dgfuzz::storeName(in.take(in.u8() % 6 + 1), 6);
  h.put(kCtl, in.rest());
  const int16_t n = static_cast<int16_t>(user.size());

  dgfuzz::atGroupAB();
  int16_t st = 0;
  drmfgu(st);

  DosPath ctl(kCtl);
  int16_t usno = 0;
  drmfgd(ctl.b, ctl.n, user.c_str(), n, usno, st);
  dgfuzz::expect(usno >= 0, "a user number is not negative");
  if (usno == 0) {
    const std::string index = kGroup + "\\" + user + "00.XXX";
    DosPath idx(index);
    drmfiu(idx.b, idx.n, user.c_str(), n, st);
    if (st == 0) {
      // The new index names the user's number, which the lookup now finds.
      const std::string ix = h.get(index);
      dgfuzz::expect(ix.size() >= 32, "a registered user has an index with its header");
      int16_t got = 0;
      DosPath again(kCtl);
      drmfgd(again.b, again.n, user.c_str(), n, got, st);
      dgfuzz::expect(st == 0 && got > 0 && got <= kGcMaxUser,
                     "a registered user is found under a user number");
      usno = got;
    }
  }
  DosPath count(kCtl);
  drmuar(count.b, count.n, st);
  DosPath gdir(kGroup), del(kCtl);
  drmsdl(gdir.n, gdir.b, usno, del.b, user.c_str(), n, del.n, st);
  return 0;
}
