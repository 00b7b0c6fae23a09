// DOS file services on the host layer: latch, NUL at len, drive mapping,
// floppy probe, statuses and trace lines of each service.
#include "store/dosfile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "store/records.h"

namespace {

// The carry flag of the last DOS call, shared by every service as the one
// register block is (a service stopped by the latch shows the old value).
int16_t carry = 0;

bool tracing() { return DRMDK.dkerrd == 1; }

// Stores the DOS outcome e (0 = success) as the carry flag and the status.
int16_t outcome(int e) {
  carry = e != 0 ? 1 : 0;
  return static_cast<int16_t>(e);
}

// The drive number of a path whose second character is ":" (the first
// character's low five bits, so "@:" gives 0), else -1.
int16_t pathDrive(const char* path) {
  // "C:" gives 67 & 31 = 3, and "c:" gives 99 & 31 = 3 as well. Testing the first character keeps
  // path[1] from being looked at when the path is empty.
  if (path[0] != 0 && path[1] == ':') return static_cast<int16_t>(path[0] & 0x1F);
  return -1;
}

// The hex fields of the trace lines show 16-bit registers.
unsigned hex16(int16_t v) { return static_cast<uint16_t>(v); }

// Every service runs its DOS work under the error latch: with the latch set
// the work is not done and status receives the latch value; a latch set
// during the work (it may stop part-way by returning) replaces the status
// it left.
template <class Work>
void underLatch(int16_t& status, Work work) {
  if (!latchSet()) work();
  if (latchSet()) status = DRMDK.dkerrc;
}

// The host's outcome e of opening or creating an own file, which comes
// before the DOS steps (drive mapping, diskette probe): for one that lies in
// a store or is not the invoking operator's, the status access denied and
// true, and the caller makes no DOS
// call, as if it had never reached the file.
bool ownFileRefused(int e, int16_t& status) {
  if (e != host::Host::kInStore && e != host::Host::kNotTheOperators) return false;
  status = outcome(kDosDenied);
  return true;
}

// Open with the given DOS access mode (dmufio, openReadOnly): NUL at len, drive
// mapping, probe of a diskette drive, then the open itself; an own file is
// opened before the drive mapping (ownFileRefused), and closed again when
// the latch is set by the probe.
void openFile(char* path, int16_t& len, int16_t& status, int access, bool own = false) {
  underLatch(status, [&] {
    path[len] = 0;
    int16_t h = 0;
    int e = 0;
    if (own && ownFileRefused(e = host::current().openOutsideStore(path, access, h), status)) return;
    if (int16_t d = pathDrive(path); d >= 0) {
      dmu44f(d);
      if (d == 1 || d == 2) {
        int16_t spc = 0, avail = 0, bps = 0, total = 0;
        dmugds(d, spc, avail, bps, total);
        if (latchSet()) {
          if (own && e == 0) host::current().close(h);
          return;
        }
      }
    }
    if (!own) e = host::current().open(path, access, h);
    status = outcome(e);
    if (e == 0 && !latchSet()) len = h;
  });
}

// Create with the given attribute (dmufig, dmufih); an own file is created
// before the drive mapping (ownFileRefused).
void createFile(char* path, int16_t& len, int16_t& status, int attr, bool own = false) {
  underLatch(status, [&] {
    path[len] = 0;
    int16_t h = 0;
    int e = 0;
    if (own && ownFileRefused(e = host::current().createOutsideStore(path, attr, h), status)) return;
    if (int16_t d = (len >= 2 ? pathDrive(path) : -1); d >= 0) dmu44f(d);
    if (!own) e = host::current().create(path, attr, h);
    status = outcome(e);
    if (e == 0 && !latchSet()) len = h;
  });
}

// Open for reading only (openReadOnly; openOwnFile with own) and create a normal
// file (dmufig; createOwnFile with own), each with its trace line. An own
// file that lies in a store fails as access denied before any DOS call.
void openRead(char* path, int16_t& len, int16_t& status, bool own) {
  openFile(path, len, status, 0, own);
  if (tracing()) {
    screenPrintf("\ndmufro flag->%6x ax->%6x hd->%6x\n", hex16(carry), hex16(status), hex16(len));
  }
}

void createNormal(char* path, int16_t& len, int16_t& status, bool own) {
  createFile(path, len, status, 0, own);
  if (tracing()) {
    screenPrintf("\ndmufig flag-> %6x ax-> %6x hd->%6x\n", hex16(carry), hex16(status), hex16(len));
  }
}

// The services that only hand a NUL-terminated path to one DOS call.
template <class Call>
void pathCall(char* path, int16_t len, int16_t& status, Call call) {
  underLatch(status, [&] {
    path[len] = 0;
    status = outcome(call(static_cast<const char*>(path)));
  });
}

}  // namespace

void initTraceSwitch() { DRMDK.dkerrd = host::current().traceOn() ? 1 : 0; }

void dmufio(char* path, int16_t& len, int16_t& status) {
  openFile(path, len, status, 2);
  if (tracing()) {
    screenPrintf("\ndmufio flag->%6x ax->%6x hd->%6x\n", hex16(carry), hex16(status), hex16(len));
  }
}

void openReadOnly(char* path, int16_t& len, int16_t& status) { openRead(path, len, status, false); }

void dmufig(char* path, int16_t& len, int16_t& status) { createNormal(path, len, status, false); }

void createOwnFile(char* path, int16_t& len, int16_t& status) { createNormal(path, len, status, true); }

void openOwnFile(char* path, int16_t& len, int16_t& status) { openRead(path, len, status, true); }

int16_t readWholeFile(const std::string& path, std::string& bytes, bool own, size_t limit) {
  std::vector<char> p(path.begin(), path.end());
  p.push_back('\0');
  int16_t h = static_cast<int16_t>(path.size()), st = 0;
  bytes.clear();
  openRead(p.data(), h, st, own);
  if (st != 0) return st;
  // In chunks small enough for a 16-bit short-read status.
  constexpr int16_t kChunk = 16384;
  char buf[kChunk];
  int16_t rst = 0;
  while (bytes.size() < limit) {
    dmufir(h, buf, kChunk, rst);
    if (rst == 0) {
      bytes.append(buf, kChunk);
      continue;
    }
    if (rst >= 100) {
      bytes.append(buf, static_cast<size_t>(rst - 100));
      rst = 0;
    }
    break;
  }
  dmufic(h, st);
  if (bytes.size() > limit) bytes.resize(limit);
  return rst;
}

void dmufih(char* path, int16_t& len, int16_t& status) {
  createFile(path, len, status, 2);
  if (tracing()) screenPrintf("\ndmufih cflag--> %6x ax--> %6x", hex16(carry), hex16(status));
}

void dmufic(int16_t handle, int16_t& status) {
  underLatch(status, [&] { status = outcome(host::current().close(handle)); });
  if (tracing()) screenPrintf("\ndmufic cflag--> %6d ax--> %6d", carry, status);
}

void dmufir(int16_t handle, void* buf, int16_t count, int16_t& status) {
  underLatch(status, [&] {
    uint16_t asked = static_cast<uint16_t>(count), done = 0;
    int e = host::current().read(handle, buf, asked, done);
    status = outcome(e);
    if (e == 0 && done != asked) status = static_cast<int16_t>(100 + done);
  });
  if (tracing()) screenPrintf("\ndmufir cflag--> %6d iret--> %6d", carry, status);
}

void dmufiw(int16_t handle, const void* buf, int16_t count, int16_t& status) {
  underLatch(status, [&] {
    uint16_t asked = static_cast<uint16_t>(count), done = 0;
    int e = host::current().write(handle, buf, asked, done);
    status = outcome(e);
    if (e == 0 && done != asked) status = 100;
  });
  if (tracing()) screenPrintf("\ndmufiw cflag--> %6d ax--> %6d", carry, status);
}

void copyData(int16_t in, int16_t out, uint32_t count, uint32_t& got, uint32_t& put,
              int16_t& status) {
  got = put = 0;
  underLatch(status, [&] {
    const int e = host::current().copy(in, out, count, got, put);
    status = outcome(e);
    if (e == 0 && put < got) status = 100;
  });
  if (tracing()) screenPrintf("\ncopyData cflag--> %6d iret--> %6d", carry, status);
}

void readAhead(int16_t in, uint32_t count) {
  if (!latchSet()) host::current().readAhead(in, count);
}

bool knownLocalDisk(int16_t handle) { return !latchSet() && host::current().knownLocalDisk(handle); }

void dmulsk(int16_t handle, int16_t origin, int32_t offset, int32_t& pos, int16_t& status) {
  underLatch(status, [&] {
    // The run time's seek: a failure shows only as the position -1.
    int32_t p = -1;
    host::current().seek(handle, origin, offset, p);
    pos = p;
    status = 0;
  });
  if (tracing()) screenPrintf("\ndmulsk rp--> %ld iret--> %6d", static_cast<long>(pos), status);
}

void dmufdl(char* path, int16_t len, int16_t& status) {
  underLatch(status, [&] {
    if (int16_t d = (len >= 2 ? pathDrive(path) : -1); d >= 0) dmu44f(d);
    pathCall(path, len, status, [](const char* p) { return host::current().remove(p); });
  });
  if (tracing()) screenPrintf("\ndmufdl cflag--> %6x ax--> %6x", hex16(carry), hex16(status));
}

void dmurnm(const char* newp, const char* oldp, int16_t& status) {
  underLatch(status, [&] { status = host::current().rename(oldp, newp) == 0 ? 0 : -1; });
  if (tracing()) screenPrintf("\ndmurnm (*r)-> %6d", status);
}

void renameToFreeName(const char* newp, const char* oldp, int16_t& status) {
  underLatch(status, [&] { status = host::current().renameToFreeName(oldp, newp) == 0 ? 0 : -1; });
  if (tracing()) screenPrintf("\ndmurnm (*r)-> %6d", status);
}

void dmuchd(char* path, int16_t len, int16_t& status) {
  pathCall(path, len, status, [](const char* p) { return host::current().chdir(p); });
  if (tracing()) screenPrintf("\ndmuchd cflag--> %6x ax--> %6x", hex16(carry), hex16(status));
}

void dmumkd(char* path, int16_t len, int16_t& status) {
  pathCall(path, len, status, [](const char* p) { return host::current().mkdir(p); });
  if (tracing()) screenPrintf("\ndmumkd cflag--> %6x ax--> %6x", hex16(carry), hex16(status));
}

void dmurmd(char* path, int16_t len, int16_t& status) {
  pathCall(path, len, status, [](const char* p) { return host::current().rmdir(p); });
  if (tracing()) screenPrintf("\ndmurmd cflag--> %6x ax--> %6x", hex16(carry), hex16(status));
}

void dmuchm(char* path, int16_t len, int16_t mode, int16_t& attr, int16_t& status) {
  pathCall(path, len, status, [&](const char* p) {
    if (mode == kAttrGet) {
      uint16_t a = 0;
      int e = host::current().getAttr(p, a);
      if (e == 0) attr = static_cast<int16_t>(a);
      return e;
    }
    if (mode == kAttrSet) return host::current().setAttr(p, static_cast<uint16_t>(attr));
    return 1;  // invalid function
  });
  if (tracing()) screenPrintf("\ndmuchm cflag--> %6x ax--> %6x", hex16(carry), hex16(status));
}

bool dosReadOnlyFile(char* path, int16_t len) {
  int16_t attr = 0;
  int16_t st = 0;
  dmuchm(path, len, kAttrGet, attr, st);
  return st == 0 && (static_cast<uint16_t>(attr) & host::kAttrReadOnly) != 0;
}

void dmusta(int16_t drive, char* buf64, int16_t& status) {
  underLatch(status, [&] { status = outcome(host::current().getCwd(drive, buf64)); });
  if (tracing()) screenPrintf("\ndmusta cflag--> %6x ax--> %6x", hex16(carry), hex16(status));
}

void dmugds(int16_t drive, int16_t& spc, int16_t& avail, int16_t& bps, int16_t& total, const char* dir) {
  // The latch value, like the -1 of an invalid drive, arrives in spc.
  underLatch(spc, [&] {
    dmu44f(drive);
    host::DiskFree f{};
    if (!host::current().diskFree(drive, dir, f)) {
      carry = 1;
      spc = -1;
    } else {
      carry = 0;
      spc = static_cast<int16_t>(f.sectorsPerCluster);
      avail = static_cast<int16_t>(f.freeClusters);
      bps = static_cast<int16_t>(f.bytesPerSector);
      total = static_cast<int16_t>(f.totalClusters);
    }
  });
  if (tracing()) {
    screenPrintf("\ndmugds ax<dec>->%6dbx<dec>->%6dcx<dec>->%6ddx<dec>->%6d", spc, avail, bps,
                 total);
  }
}

bool dosDriveExists(int16_t drive) {
  if (drive == 0) return false;
  int16_t spc = kNoSuchDrive, avail = 0, bps = 0, total = 0;
  dmugds(drive, spc, avail, bps, total);
  return spc != kNoSuchDrive;
}

int16_t dmu44f(int16_t drive) {
  int e = host::current().setDriveMap(drive);
  carry = e != 0 ? 1 : 0;
  int16_t r = (e == 0 || e == 1) ? 0 : static_cast<int16_t>(-1000 - e);
  if (tracing()) screenPrintf("\ndmu44f i->%6d", r);
  return r;
}

void flushToDisk(int16_t handle, int16_t& status) {
  underLatch(status, [&] { status = outcome(host::current().flush(handle)); });
  if (tracing()) screenPrintf("\ndmufsy cflag--> %6x ax--> %6x", hex16(carry), hex16(status));
}

void drmupp(const char* src, int16_t len, char* dst, int16_t& status) {
  if (len < 1 || len > 80) {
    status = -1;
    return;
  }
  if (dst != src) std::memmove(dst, src, static_cast<size_t>(len));
  upcaseText(dst, static_cast<size_t>(len));
  status = 0;
}

void drmmgc(char* data, int16_t len, int16_t mode) {
  if (mode != kScramble && mode != kUnscramble) return;
  for (int i = 0; i < len; ++i) {
    unsigned b = static_cast<unsigned char>(data[i]);
    // kScramble rotates each byte's bits left by 3, kUnscramble right by 3.
    b = mode == kScramble ? ((b << 3) | (b >> 5)) : ((b >> 3) | (b << 5));
    data[i] = static_cast<char>(b & 0xFF);
  }
}

namespace {

ScreenLineEnds screenEnds = kScreenAsWritten;

// The bytes to the screen, with the line ends of screenEnds.
void show(const char* bytes, size_t n, bool sjisText) {
  if (screenEnds == kScreenAsWritten) {
    host::current().screen(bytes, n, sjisText);
    return;
  }
  std::string lf;
  lf.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] == '\r' && (i + 1 == n || bytes[i + 1] == '\n')) continue;
    lf += bytes[i];
  }
  if (!lf.empty()) host::current().screen(lf.data(), lf.size(), sjisText);
}

}  // namespace

void setScreenLineEnds(ScreenLineEnds how) { screenEnds = how; }

void screenPrintf(const char* fmt, ...) {
  char small[512];
  va_list ap;
  va_start(ap, fmt);
  va_list again;
  va_copy(again, ap);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    va_end(again);
    show(small, static_cast<size_t>(n), false);
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), fmt, again);
  va_end(again);
  show(big.data(), static_cast<size_t>(n), false);
}

void screenWrite(const char* bytes, int n, bool sjisText) {
  if (n > 0) show(bytes, static_cast<size_t>(n), sjisText);
}
