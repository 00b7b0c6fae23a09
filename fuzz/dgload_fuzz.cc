// A whole restore on an arbitrary container, with a fault from any write
// on: the promise that no drawing is lost. The store holds user JOE of
// group AB with three drawings; the input is the existing-drawing rule (one
// byte), the fault (one byte: none, or every write from the n-th on fails,
// either with an error or as on a full disk), then the container. The
// restore runs, then runs again without a fault, as an operator would. After
// each run every drawing of the store is listed, its data file is its old
// one (or, under a rule that replaces, a whole new drawing), no record
// comes onto both chains, and the container and the privilege file are as
// they were.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz.h"
#include "fuzz/ixview.h"
#include "front/privchk.h"
#include "restore/restore.h"
#include "store/records.h"

namespace {

const std::string kIndex = "C:\\ZORVEN\\AB\\JOE00.XXX";
const std::string kBox = "C:\\BOX.DAT";
const std::string kPriv = std::string("C") + kPrvPath;

void restore(const char* rule) {
  char drivn[] = "C", grpnm[] = "AB", usrnm[] = "JOE", usrid[] = "", paswad[] = "";
  char option[2] = {rule[0], '\0'};
  char dosnm[81] = {};
  std::memcpy(dosnm, kBox.data(), kBox.size());
  std::memset(&RST, 0, sizeof RST);
  std::strcpy(RST.dosnm, dosnm);
  std::strcpy(RST.drivn, drivn);
  std::strcpy(RST.grpnm, grpnm);
  std::strcpy(RST.usrnm, usrnm);
  DRMDK = DrmdkRec{};
  const int r = rstdos(drivn, grpnm, usrnm, dosnm, option, usrid, paswad, 0);
  if (std::getenv("DG_FUZZ_TRACE")) std::fprintf(stderr, "rstdos OPT=%s -> %d\n", option, r);
}

void check(dgfuzz::MemHost& h, const std::vector<dgfuzz::Drawing>& store, char rule,
           const std::string& box, const std::string& priv, const std::string& ixBefore) {
  dgfuzz::expectKept(h, kIndex, store, rule != '1');
  dgfuzz::expectNoneOntoBothChains(ixBefore, h.get(kIndex));
  dgfuzz::expect(h.get(kBox) == box && h.get(kPriv) == priv, "nothing outside the store changes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dgfuzz::MemHost& h = dgfuzz::fresh();
  dgfuzz::Bytes in(data, size);
  const char rule = in.rule();
  const uint8_t fault = in.u8();
  const std::string box = in.rest();
  const std::string priv = dgfuzz::privilegeFile({{"AB", "JOE"}});
  h.put(kBox, box);
  h.put(kPriv, priv);
  const std::vector<dgfuzz::Drawing> store = dgfuzz::drawings(3, 1);
  dgfuzz::putUser(h, "AB", "JOE", 1, store);
  const std::string ix = h.get(kIndex);

  if (fault != 0) h.stopAfterWrites(fault >> 1, (fault & 1) != 0);
  restore(&rule);
  h.stopAfterWrites(-1);
  check(h, store, rule, box, priv, ix);
  restore(&rule);
  check(h, store, rule, box, priv, ix);
  return 0;
}
