#include "tests/support/copyfix.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/ixfile.h"

namespace dgt {

std::string fixName(const std::string& pn, const std::string& fn) { return dwg(pn, fn); }

std::string fixDos(int usno, int rec) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d%04d", usno % 100, rec % 10000);
  return b;
}

std::string fixData(const std::string& owner, const std::string& dos, const FixDwg& d, int seed) {
  std::string h;
  for (int i = 0; i < 256; ++i) h += static_cast<char>((i * 7 + seed * 13 + 1) & 0xFF);
  std::string own = owner + "00";
  own.resize(8, ' ');
  h.replace(2, 8, own);
  h.replace(44, 6, dos);
  h.replace(50, 2, d.flag);
  set16(h, 190, d.a);
  set16(h, 192, d.b);
  return h + d.body;
}

std::string fixPatch(std::string data, const std::string& owner, const std::string& dos) {
  std::string own = owner + "00";
  own.resize(8, ' ');
  data.replace(2, 8, own);
  data.replace(44, 6, dos);
  return data;
}

std::string fixGroupCtl(const std::vector<std::pair<int, std::string>>& used) {
  std::string b;
  put16(b, static_cast<int>(used.size()));
  putField(b, "", 30);
  for (int k = 1; k <= 96; ++k) {
    std::string slot;
    for (const auto& [n, name] : used) {
      if (n == k) {
        slot = "\xAA\xAA";
        putField(slot, name, 6);
      }
    }
    if (slot.empty()) {
      slot = "\xFF\xFF";
      put16(slot, k);
      putField(slot, "", 4);
    }
    b += slot;
  }
  return b;
}

std::string storePath(const Drives& d, char drive, const std::string& rel) {
  return d.path(drive, "ZORVEN\\" + rel);
}

void putGroup(const Drives& d, char drive, const std::string& group,
              const std::vector<std::pair<int, std::string>>& used) {
  writeFile(storePath(d, drive, group + "\\GROUPCTL.XXX"), fixGroupCtl(used));
}

std::vector<std::string> putUser(const Drives& d, char drive, const std::string& group,
                                 const std::string& user, int usno,
                                 const std::vector<FixDwg>& dwgs) {
  const int n = static_cast<int>(dwgs.size());
  std::string idx = ixHeader(n ? 1 : 0, n, 0, 0, n + 1, n, usno);
  std::vector<std::string> data;
  for (int r = 1; r <= n; ++r) {
    const FixDwg& w = dwgs[static_cast<size_t>(r - 1)];
    const std::string dos = fixDos(usno, r);
    idx += ixEntry(r < n ? r + 1 : 0, r - 1, dwg(w.pn, w.fn), dos, w.flag);
    data.push_back(fixData(user, dos, w, r + 10 * usno));
    writeFile(storePath(d, drive, group + "\\QX" + dos + ".XXX"), data.back());
  }
  writeFile(storePath(d, drive, group + "\\" + user + "00.XXX"), idx);
  return data;
}

void putPriv(const Drives& d, char drive, const std::string& text) {
  RunOptions o;
  o.input = text;
  RunResult r = run("dgpriv", {"write", "-", storePath(d, drive, "PRPRPRPR.PRP")}, o);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
}

FixEnt fixEntry(const std::string& index, int n) {
  const size_t at = static_cast<size_t>(n) * 32;
  if (index.size() < at + 32) return {-1, -1, "", "", ""};
  return {get16(index, at), get16(index, at + 2), index.substr(at + 4, 20), index.substr(at + 24, 6),
          index.substr(at + 30, 2)};
}

}  // namespace dgt
