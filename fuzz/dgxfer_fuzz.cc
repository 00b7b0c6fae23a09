// A whole copy from a user whose index is arbitrary bytes, with a fault from
// any write on: the destination loses nothing and the source is only read.
// The input is the existing-drawing rule (one byte), the fault (one byte:
// none, or every write from the n-th on fails, either with an error or as
// on a full disk), a pattern (up to a zero byte; empty copies every
// drawing), then the index of source user SRC of group AB. Every record of
// that index whose DOS name is letters and digits has a data file. The
// destination is user JOE of group XY with three drawings. The copy runs,
// then runs again without a fault. After each run every drawing of JOE is
// listed with its old data (or, under a rule that replaces, a whole new
// drawing), no record of JOE's index comes onto both chains, and no file of
// group AB and not the privilege file has changed.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "copy/copy.h"
#include "front/privchk.h"
#include "fuzz/fuzz.h"
#include "fuzz/ixview.h"

namespace {

const std::string kSource = "C:\\ZORVEN\\AB\\";
const std::string kPriv = std::string("C") + kPrvPath;

void copy(char rule, const std::string& pattern) {
  std::memset(&CPY, 0, sizeof CPY);
  std::strcpy(CPY.fdrivn, "C");
  std::strcpy(CPY.tdrivn, "C");
  std::strcpy(CPY.fgrpnm, "AB");
  std::strcpy(CPY.tgrpnm, "XY");
  std::strcpy(CPY.fusrnm, "SRC");
  std::strcpy(CPY.tusrnm, "JOE");
  CPY.option[0] = 'U';
  CPY.option2[0] = rule;
  std::strncpy(CPY.pnfnm, pattern.c_str(), sizeof CPY.pnfnm - 1);
  char usrid[] = "", paswad[] = "";
  DRMDK = DrmdkRec{};
  const int r = cpyusr("SRC", "JOE", pattern.empty() ? nullptr : CPY.pnfnm, usrid, paswad, 0);
  if (std::getenv("DG_FUZZ_TRACE")) {
    std::fprintf(stderr, "cpyusr OPT=%c -> %d (%d copied)\n", rule, r, CPY.cpycnt);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dgfuzz::MemHost& h = dgfuzz::fresh();
  dgfuzz::Bytes in(data, size);
  const char rule = in.rule();
  const uint8_t fault = in.u8();
  const std::string pattern = in.until('\0').substr(0, 24);
  const std::string index = in.rest();

  std::map<std::string, std::string> source;  // every file of group AB
  std::string ctl = dgfuzz::le16(1) + std::string(30, ' ') + dgfuzz::le16(0xAAAA) + dgfuzz::field("SRC", 6);
  source[kSource + "GROUPCTL.XXX"] = ctl;
  source[kSource + "SRC00.XXX"] = index;
  for (size_t n = 1; n <= 64 && (n + 1) * kIxRecLen <= index.size(); ++n) {
    std::string dos = index.substr(n * kIxRecLen + offsetof(IxEntry, idxdos), 6);
    bool plain = true;
    for (char& c : dos) {
      plain = plain && std::isalnum(static_cast<unsigned char>(c));
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Keyed as the store finds it, without regard to case: two records
    // whose DOS names differ only in case share one data file.
    if (plain) source[kSource + "QX" + dos + ".XXX"] = std::string(300, static_cast<char>('a' + n % 26));
  }
  for (const auto& [path, bytes] : source) h.put(path, bytes);
  const std::string priv = dgfuzz::privilegeFile({{"AB", "SRC"}, {"XY", "JOE"}});
  h.put(kPriv, priv);
  const std::vector<dgfuzz::Drawing> dest = dgfuzz::drawings(3, 1);
  const std::string destIndex = dgfuzz::putUser(h, "XY", "JOE", 1, dest);
  const std::string ixBefore = h.get(destIndex);

  for (int run = 0; run < 2; ++run) {
    if (run == 0 && fault != 0) h.stopAfterWrites(fault >> 1, (fault & 1) != 0);
    copy(rule, pattern);
    h.stopAfterWrites(-1);
    dgfuzz::expectKept(h, destIndex, dest, rule != '1');
    dgfuzz::expectNoneOntoBothChains(ixBefore, h.get(destIndex));
    for (const auto& [path, bytes] : source) {
      dgfuzz::expect(h.get(path) == bytes, "the source is only read");
    }
    dgfuzz::expect(h.get(kPriv) == priv, "the privilege file is only read");
  }
  return 0;
}
