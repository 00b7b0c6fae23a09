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
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz.h"
#include "fuzz/ixview.h"
#include "front/privchk.h"
#include "restore/restore.h"
#include "store/dosfile.h"
#include "store/records.h"

namespace {

const std::string kGroup = "C:\\ZORVEN\\AB\\";
const std::string kIndex = kGroup + "JOE00.XXX";
const std::string kBox = "C:\\BOX.DAT";
const std::string kPriv = std::string("C") + kPrvPath;

std::string le16(int v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

std::string field(const std::string& s, size_t n) {
  std::string f = s.substr(0, n);
  f.resize(n, ' ');
  return f;
}

// A class 1 privilege file that lets anybody work on user JOE of group AB.
std::string privilegeFile() {
  std::string f(kPrvFirst + kPrvBlkLen, ' ');
  f[0] = kPrvClass1;
  std::string grp = field("AB", 4) + field("", 4);
  std::string usr = field("JOE", 6);
  drmmgc(grp.data(), static_cast<int16_t>(grp.size()), 1);
  drmmgc(usr.data(), static_cast<int16_t>(usr.size()), 1);
  const size_t at = kPrvFirst + offsetof(PrvBlock, grps);
  f.replace(at, grp.size(), grp);
  f.replace(at + sizeof(PrvGrpRec), usr.size(), usr);
  return f;
}

struct Drawing {
  std::string name, dos, data;
};

// Group AB with user JOE (number 1) and his three drawings D1, D2, D3.
std::vector<Drawing> makeStore(dgfuzz::MemHost& h) {
  std::vector<Drawing> d;
  for (int n = 1; n <= 3; ++n) {
    char name[8], dos[8];
    std::snprintf(name, sizeof name, "D%d", n);
    std::snprintf(dos, sizeof dos, "01%04d", n);
    d.push_back({field(name, 20), dos, std::string(256 + 16 * n, char('0' + n))});
  }
  std::string ctl = le16(1) + std::string(30, ' ') + le16(0xAAAA) + field("JOE", 6);
  for (int k = 2; k <= 96; ++k) ctl += le16(0xFFFF) + le16(k) + "    ";
  h.put(kGroup + "GROUPCTL.XXX", ctl);
  std::string ix;
  for (int v : {1, 3, 0, 0, 4, 3, 1}) ix += le16(v);  // live 1..3, user number 1
  ix += "CT" + std::string(16, '\0');
  for (int n = 1; n <= 3; ++n) {
    ix += le16(n < 3 ? n + 1 : 0) + le16(n - 1) + d[n - 1].name + d[n - 1].dos + "  ";
    h.put(kGroup + "QX" + d[n - 1].dos + ".XXX", d[n - 1].data);
  }
  h.put(kIndex, ix, host::kAttrHidden);
  return d;
}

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

void check(dgfuzz::MemHost& h, const std::vector<Drawing>& store, char rule, const std::string& box,
           const std::string& priv, const std::string& ixBefore) {
  DRMDK = DrmdkRec{};
  const auto listed = dgfuzz::ixListing(kIndex);
  for (const Drawing& d : store) {
    const std::string* dos = nullptr;
    for (const auto& l : listed) {
      if (l.first == d.name) dos = &l.second;
    }
    dgfuzz::expect(dos != nullptr, "every drawing of the store is listed");
    const std::string data = h.get(kGroup + "QX" + *dos + ".XXX");
    dgfuzz::expect(data == d.data || (rule != '1' && data.size() >= 256),
                   "every drawing keeps its old data or has whole new data");
  }
  const std::string ix = h.get(kIndex);
  const std::set<int> was = dgfuzz::ixOnBoth(ixBefore);
  for (int n : dgfuzz::ixOnBoth(ix)) {
    dgfuzz::expect(was.count(n) != 0, "no record comes onto both chains");
  }
  dgfuzz::expect(h.get(kBox) == box && h.get(kPriv) == priv, "nothing outside the store changes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dgfuzz::MemHost& h = dgfuzz::fresh();
  dgfuzz::Bytes in(data, size);
  const char rule = static_cast<char>('1' + in.u8() % 3);
  const uint8_t fault = in.u8();
  const std::string box = in.rest();
  const std::string priv = privilegeFile();
  h.put(kBox, box);
  h.put(kPriv, priv);
  const std::vector<Drawing> store = makeStore(h);
  const std::string ix = h.get(kIndex);

  if (fault != 0) h.stopAfterWrites(fault >> 1, (fault & 1) != 0);
  restore(&rule);
  h.stopAfterWrites(-1);
  check(h, store, rule, box, priv, ix);
  restore(&rule);
  check(h, store, rule, box, priv, ix);
  return 0;
}
