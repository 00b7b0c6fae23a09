#include "store/drawing.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host/host.h"
#include "store/dosfile.h"
#include "store/index.h"
#include "store/records.h"
#include "store/registry.h"
#include "store/storepath.h"

void ownerField(const char* user, size_t n, char* out) {
  if (n > 6) n = 6;
  std::memset(out, ' ', 8);
  std::memcpy(out, user, n);
  out[n] = '0';
  out[n + 1] = '0';
}

bool flushAndClose(int16_t h) {
  int16_t st = 0;
  int16_t cst = 0;
  flushToDisk(h, st);
  dmufic(h, cst);
  return st == 0 && cst == 0;
}

bool renameWithoutReplacing(char* tmp, char* newp) {
  int16_t st = 0;
  renameToFreeName(newp, tmp, st);
  return st == 0;
}

void returnFreshEntry(char* path, int16_t len, const char* name) {
  int16_t h = len;
  int16_t st = 0;
  dmufio(path, h, st);
  if (st != 0) return;
  IxHeader head{};
  dmufir(h, &head, sizeof head, st);
  bool ours = st == 0 && head.ixtail > 0;
  if (ours && name != nullptr) {
    IxEntry tail{};
    int32_t pos = 0;
    dmulsk(h, kSeekStart, recordOffset(head.ixtail), pos, st);
    if (st == 0 && pos >= 0) dmufir(h, &tail, sizeof tail, st);
    ours = st == 0 && std::memcmp(tail.idxpfn, name, sizeof tail.idxpfn) == 0;
  }
  int16_t cst = 0;
  dmufic(h, cst);
  if (!ours) return;
  IxEntry old{};
  ixochn(path, len, head.ixtail, old, st);
  if (st == 0) idichn(path, len, head.ixtail, st);
}

int64_t drawingLength(uint32_t a, uint32_t b) { return kHeaderSize + 4 * (int64_t{a} + b); }

long long drawingRecordLength(const char* head, size_t n) {
  if (n < size_t{kHeaderSize} + 4) return -1;
  const auto count = [&](size_t off) {
    return static_cast<uint32_t>(static_cast<unsigned char>(head[off]) |
                                 (static_cast<unsigned char>(head[off + 1]) << 8));
  };
  return drawingLength(count(kHeaderSize), count(kHeaderSize + 2));
}

bool moveAsideStray(const char* path, char* aside) {
  const size_t n = std::strlen(path);
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr || n + 1 > static_cast<size_t>(kStorePathMax)) return false;
  for (char d = '0'; d <= '9'; ++d) {
    std::memcpy(aside, path, n + 1);
    char* ext = aside + (dot - path);
    if (std::strlen(ext) != 4) return false;
    ext[1] = 'S';
    ext[2] = 'V';
    ext[3] = d;
    int16_t attr = 0, st = 0;
    dmuchm(aside, static_cast<int16_t>(n), kAttrGet, attr, st);
    if (st == 0) continue;
    if (!isMissingFile(st)) return false;
    dmurnm(aside, path, st);
    return st == 0;
  }
  return false;
}

namespace {

// How many entries holding a drawing in the index path have the DOS name
// dos (6 characters); -1 when the index cannot be read.
int entriesNaming(const std::string& index, const char* dos) {
  std::vector<char> path(index.begin(), index.end());
  path.push_back('\0');
  int16_t h = static_cast<int16_t>(index.size()), st = 0;
  openReadOnly(path.data(), h, st);
  if (st != 0) return -1;
  int count = 0;
  IxEntry e{};
  dmufir(h, &e, sizeof e, st);  // the header
  while (st == 0) {
    dmufir(h, &e, sizeof e, st);
    if (st != 0) break;
    const bool freed = std::memcmp(e.idxflg, "N1", 2) == 0 &&
                       std::all_of(std::begin(e.idxpfn), std::end(e.idxpfn), [](char c) { return c == ' '; });
    if (!freed && std::memcmp(e.idxdos, dos, sizeof e.idxdos) == 0) ++count;
  }
  const bool ended = st >= 100 || st == 0;
  int16_t cst = 0;
  dmufic(h, cst);
  return ended ? count : -1;
}

// How many entries holding a drawing in every index of the group directory
// of the data file path have the DOS name dos; -1 when the directory or an
// index cannot be read. Every index counts, registered or not: two users
// whose numbers end alike share DOS names.
int groupEntriesNaming(const char* path, const char* dos) {
  const std::string p(path);
  const size_t cut = p.rfind('\\');
  if (cut == std::string::npos) return -1;
  const std::string dir = p.substr(0, cut);
  std::vector<std::string> names;
  if (host::current().listDir(dir.c_str(), names) != 0) return -1;
  int count = 0;
  for (const std::string& n : names) {
    const StoreFileKind k = storeFileKind(n, nullptr);
    if (k != StoreFileKind::kIndex && k != StoreFileKind::kUnregisteredIndex) continue;
    const int c = entriesNaming(dir + "\\" + n, dos);
    if (c < 0) return -1;
    count += c;
  }
  return count;
}

}  // namespace

bool leftoverAtNewName(const char* newp, const char* dos, int own) {
  int16_t attr = 0, st = 0;
  dmuchm(const_cast<char*>(newp), static_cast<int16_t>(std::strlen(newp)), kAttrGet, attr, st);
  return st == 0 && (attr & 0x10) == 0 && groupEntriesNaming(newp, dos) == own;
}

bool renameNewDataFile(char* tmp, char* newp, const char* dos) {
  if (renameWithoutReplacing(tmp, newp)) return true;
  // The new entry is the one entry of the group naming the file: no
  // drawing owns the file that is there, a stopped run's leftover.
  if (!leftoverAtNewName(newp, dos, 1)) return false;
  char aside[kStorePathMax];
  return moveAsideStray(newp, aside) && renameWithoutReplacing(tmp, newp);
}
