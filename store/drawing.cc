#include "store/drawing.h"

#include <cstring>

#include "store/dosfile.h"
#include "store/index.h"
#include "store/records.h"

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
  int16_t attr = 0;
  int16_t st = 0;
  dmuchm(newp, static_cast<int16_t>(std::strlen(newp)), kAttrGet, attr, st);
  if (st == 0) return false;
  dmurnm(newp, tmp, st);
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
