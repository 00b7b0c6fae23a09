/*
 * Builds the in-memory store that the fuzz targets run against and checks it afterwards. fresh
 * empties the shared host and resets the global records, so it has to come before any file is put.
 * drawings makes the model, putUser writes it out as group control file, index and data files, and
 * expectKept later compares the listing and the data with that same model.
 */
#include "fuzz/fuzz.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "front/privchk.h"
#include "fuzz/ixview.h"
#include "store/dosfile.h"
#include "store/records.h"

namespace dgfuzz {

MemHost& fresh() {
  MemHost& h = memHost();
  h.clear();
  DRMCM = DrmcmRec{};
  DRMDK = DrmdkRec{};
  ENG.msgflg = kMsgEnglish;
  return h;
}

void atGroupAB() {
  DRMCM.drivno[0] = 'C';
  std::memcpy(DRMCM.grpnm, "AB  ", 4);
  DRMCM.igrpln = 2;
  std::memcpy(DRMCM.expnm, "XXX ", 4);
}

std::string storeName(const std::string& raw, size_t max) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const size_t n = raw.empty() ? 1 : raw.size() < max ? raw.size() : max;
  std::string s(n, 'A');
  for (size_t i = 0; i < raw.size() && i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    // Other bytes are mapped, not dropped: '-' is 45, 45 % 36 is 9, so it becomes 'J' and "a-1"
    // gives "AJ1".
    s[i] = std::isalnum(c) ? static_cast<char>(std::toupper(c)) : kChars[c % (sizeof kChars - 1)];
  }
  return s;
}

std::string le16(int v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

std::string field(const std::string& s, size_t n) {
  std::string f = s.substr(0, n);
  f.resize(n, ' ');
  return f;
}

std::string privilegeFile(const std::vector<std::pair<std::string, std::string>>& users) {
  std::string f(kPrvFirst + kPrvBlkLen, ' ');
  f[0] = kPrvClass1;
  size_t at = kPrvFirst + offsetof(PrvBlock, grps);
  // Each pair takes a group entry of its own, even when groups repeat; pairs beyond kPrvGroups are
  // left out.
  for (size_t g = 0; g < users.size() && g < kPrvGroups; ++g, at += sizeof(PrvGrpEnt)) {
    std::string grp = field(users[g].first, 4) + field("", 4);
    std::string usr = field(users[g].second, 6);
    drmmgc(grp.data(), static_cast<int16_t>(grp.size()), 1);
    drmmgc(usr.data(), static_cast<int16_t>(usr.size()), 1);
    f.replace(at, grp.size(), grp);
    f.replace(at + sizeof(PrvGrpRec), usr.size(), usr);
  }
  return f;
}

std::vector<Drawing> drawings(int n, int usno) {
  std::vector<Drawing> d;
  for (int k = 1; k <= n; ++k) {
    char name[16], dos[16];
    std::snprintf(name, sizeof name, "D%d", k % 1000);
    std::snprintf(dos, sizeof dos, "%02d%04d", usno % 100, k % 10000);
    // Length and fill differ between neighbours, so files that get mixed up show: drawing 3 has
    // 304 bytes of '3'.
    const std::string data(256 + 16 * k, static_cast<char>('0' + k % 10));
    d.push_back({field(name, 20), std::string(dos, 6), data});
  }
  return d;
}

std::string putUser(MemHost& h, const std::string& group, const std::string& user, int usno,
                    const std::vector<Drawing>& d) {
  const std::string dir = "C:\\ZORVEN\\" + group + "\\";
  std::string ctl = le16(1) + std::string(30, ' ');
  for (int k = 1; k <= 96; ++k) {
    ctl += k == usno ? le16(0xAAAA) + field(user, 6) : le16(0xFFFF) + le16(k) + "    ";
  }
  h.put(dir + "GROUPCTL.XXX", ctl);
  const int n = static_cast<int>(d.size());
  std::string ix;
  // Three drawings give 1, 3, 0, 0, 4, 3 and usno: live head and tail, empty free chain, next
  // record, live count. These 14 bytes and the 18 below make a 32-byte header.
  for (int v : {n ? 1 : 0, n, 0, 0, n + 1, n, usno}) ix += le16(v);
  ix += "CT" + std::string(16, '\0');
  for (int k = 1; k <= n; ++k) {
    // Links run in file order with 0 at either end. name must be 20 characters and dos 6 for the
    // record to fill 32 bytes.
    ix += le16(k < n ? k + 1 : 0) + le16(k - 1) + d[k - 1].name + d[k - 1].dos + "  ";
    h.put(dir + "QX" + d[k - 1].dos + ".XXX", d[k - 1].data);
  }
  const std::string path = dir + user + "00.XXX";
  h.put(path, ix, host::kAttrHidden);
  return path;
}

void expectKept(MemHost& h, const std::string& path, const std::vector<Drawing>& d, bool replaced) {
  DRMDK = DrmdkRec{};
  const auto listed = ixListing(path);
  const std::string dir = path.substr(0, path.rfind('\\') + 1);
  for (const Drawing& w : d) {
    const std::string* dos = nullptr;
    for (const auto& l : listed) {
      if (l.first == w.name) dos = &l.second;
    }
    // Has to stand before *dos is read below.
    expect(dos != nullptr, "every drawing of the store is listed");
    const std::string data = h.get(dir + "QX" + *dos + ".XXX");
    expect(data == w.data || (replaced && data.size() >= 256),
           "every drawing keeps its old data or has whole new data");
  }
}

}  // namespace dgfuzz
