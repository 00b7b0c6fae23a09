// The files of the store as the store checker reads them (store/check_pass.h):
// every path the checker uses is built here from the store's fixed names,
// and every file is opened for reading only.
#include <cstring>

#include "host/host.h"
#include "store/check_pass.h"
#include "store/dosfile.h"
#include "store/registry.h"
#include "store/storepath.h"

namespace chk {

std::string storeRootPath(char drive) { return std::string(1, drive) + ":\\" + kStoreRootName; }
std::string groupPath(char drive, const std::string& g) { return storeRootPath(drive) + "\\" + g; }
std::string inGroup(char drive, const std::string& g, const std::string& file) {
  return groupPath(drive, g) + "\\" + file;
}
std::string indexName(const std::string& user) { return user + kIndexNameEnd; }
// Exactly six characters are read from dos, so it needs no terminator; checkGroup takes the same
// six back from a listed name with substr(2, 6).
std::string dataName(const char* dos) { return kDataNameStart + std::string(dos, 6) + kStoreExtension; }

bool listNames(const std::string& dir, std::vector<std::string>& names) {
  return host::current().listDir(dir.c_str(), names) == 0;
}

// Nonzero comes back only when the open fails, and head then still holds n zero bytes, so test the
// status before using head.
int16_t readFileHead(const std::string& path, std::string& head, size_t n, int32_t& length) {
  Dpath d(path);
  int16_t h = d.n(), st = 0;
  head.assign(n, '\0');
  length = -1;
  openReadOnly(d.p(), h, st);
  if (st != 0) return st;
  dmufir(h, head.data(), static_cast<int16_t>(n), st);
  // A status of 100 or more carries the count of a short read: 140 leaves 40 bytes in head. Other
  // failures empty it, so callers must check its size.
  if (st >= 100) head.resize(static_cast<size_t>(st - 100));
  else if (st != 0) head.clear();
  int16_t sst = 0;
  dmulsk(h, kSeekEnd, 0, length, sst);
  dmufic(h, sst);
  return 0;
}

int16_t attributesOf(const std::string& path, int16_t& attr) {
  Dpath d(path);
  int16_t st = 0;
  attr = 0;
  dmuchm(d.p(), d.n(), kAttrGet, attr, st);
  return st;
}

// 0 is there, 1 is missing, -1 is undecided; compare with the exact value, so that an unreadable
// path is not reported as missing.
int fileThere(const std::string& path) {
  int16_t attr = 0;
  const int16_t st = attributesOf(path, attr);
  return st == 0 ? 0 : isMissingFile(st) ? 1 : -1;
}

// Unreadable attributes also give false, and checkGroup then skips the group without a finding.
bool isDir(const std::string& path) {
  int16_t attr = 0;
  return attributesOf(path, attr) == 0 && (attr & 0x10) != 0;
}

void Found::add(ChkCode code, const std::string& file, int rec, const std::string& text) {
  out.push_back(ChkProblem{file, rec, problemInfo(code).kind, text, false, code});
}

}  // namespace chk
