// The defaults every host has (the removal question answered by the
// attributes, the rename onto a free name as a look then a rename, no
// replacement service, the copy's block loop, the look at a file's
// attributes and size) and the Linux host's copy inside the kernel, its
// read ahead for a copy's source on a file server, and whether a file lies
// on a known local disk.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>

#include "host/linux_host.h"

namespace host {

int Host::removable(const char* path) {
  uint16_t attr = 0;
  if (int e = getAttr(path, attr)) return e;
  return attr & (kAttrReadOnly | kAttrDirectory) ? 5 : 0;
}

int Host::renameToFreeName(const char* oldPath, const char* newPath) {
  uint16_t attr = 0;
  if (getAttr(newPath, attr) == 0) return kExists;
  return rename(oldPath, newPath);
}

int Host::createReplacement(const char*, bool, bool, int16_t&) { return kDosDenied; }
int Host::putReplacement(int16_t) { return kDosDenied; }
void Host::dropReplacement(int16_t) {}

int Host::copy(int16_t from, int16_t to, uint32_t count, uint32_t& got, uint32_t& put) {
  static char block[kCopyBlock];
  got = put = 0;
  while (got < count) {
    const auto want = static_cast<uint16_t>(std::min<uint32_t>(count - got, kCopyBlock));
    uint16_t in = 0, out = 0;
    if (int e = read(from, block, want, in)) return e;
    if (in == 0) break;
    got += in;
    const int e = write(to, block, in, out);
    put += out;
    if (e != 0 || out < in || in < want) return e;
  }
  return 0;
}

namespace linuxhost {
namespace {

// The block of the copy loop where the kernel refuses to copy itself: at
// least 64 KiB, so that a restore splits a container in big pieces.
constexpr size_t kBlock = 128 * 1024;
// The most that one copy_file_range call is asked for.
constexpr size_t kKernelMax = size_t{1} << 30;
// The most that readAhead asks for at once.
constexpr int64_t kAheadMax = int64_t{1} << 20;

// Reads up to n bytes at *at (moving it on), or from the descriptor's own
// offset when at is null.
ssize_t readSome(int fd, char* p, size_t n, off_t* at) {
  const ssize_t r = retry([&] { return at ? ::pread(fd, p, n, *at) : ::read(fd, p, n); });
  if (r > 0 && at) *at += r;
  return r;
}

// Writes n bytes at *at (moving it on; the descriptor's own offset when at
// is null); 0, or the DOS error code (a full disk is none). done receives
// the bytes written.
int writeAll(int fd, const char* p, size_t n, off_t* at, size_t& done) {
  done = 0;
  while (done < n) {
    const ssize_t w = retry([&] {
      return at ? ::pwrite(fd, p + done, n - done, *at) : ::write(fd, p + done, n - done);
    });
    if (w < 0) {
      const ErrnoMeaning m = fromErrno(errno);
      return m.diskFull ? 0 : m.dos;
    }
    if (w == 0) break;
    done += static_cast<size_t>(w);
    if (at) *at += w;
  }
  return 0;
}

}  // namespace

int LinuxHost::copy(int16_t from, int16_t to, uint32_t count, uint32_t& got, uint32_t& put) {
  got = put = 0;
  const int in = fdOf(from), out = fdOf(to);
  if (in < 0 || out < 0) return kDosBadHandle;
  // A regular file moves at its known position; any other through the
  // descriptor's own offset, which the next seek then asks the kernel for.
  OpenFile& fileIn = fileOf(from);
  OpenFile& fileOut = fileOf(to);
  const bool atIn = fileIn.seekable, atOut = fileOut.seekable;
  off_t posIn = atIn ? knownPos(from) : 0, posOut = atOut ? knownPos(to) : 0;
  if (!atIn) knownPos(from) = -1;
  if (!atOut) knownPos(to) = -1;
  const int e = copyBody(in, atIn ? &posIn : nullptr, out, atOut ? &posOut : nullptr, count, got, put,
                         atIn ? fileIn.size : -1);
  if (put > 0) fileOut.written();
  if (atIn) {
    knownPos(from) = posIn;
    if (posIn > fileIn.size) fileIn.size = -1;  // it has grown: unknown
  }
  if (atOut) {
    knownPos(to) = posOut;
    if (fileOut.size >= 0 && posOut > fileOut.size) fileOut.size = posOut;
  }
  return e;
}

bool LinuxHost::knownLocalDisk(int16_t handle) {
  const int fd = fdOf(handle);
  if (fd < 0) return false;
  const OpenFile& f = fileOf(handle);
  return f.idKnown && keptfiles::closeReportsNoWrite(fd, f.id.dev);
}

void LinuxHost::readAhead(int16_t handle, uint32_t count) {
  const int fd = fdOf(handle);
  if (fd < 0) return;
  const OpenFile& f = fileOf(handle);
  const int64_t at = knownPos(handle);
  if (!f.seekable || !f.idKnown || f.size < 0 || at < 0 || at >= f.size) return;
  // A local disk reads ahead well by itself; asking it would be a call more.
  if (knownLocalDisk(handle)) return;
  // The kernel fetches the range into its cache, where the reads that
  // follow find it: one request of the file server's client where the
  // reads' own look-ahead, starting small, would make three for a drawing.
  // No more than kAheadMax at once, so that a big file does not fill the
  // cache before its reads begin.
  const int64_t n = std::min<int64_t>({int64_t{count}, f.size - at, kAheadMax});
  (void)::posix_fadvise(fd, at, n, POSIX_FADV_WILLNEED);
}

int LinuxHost::copyBody(int in, off_t* posIn, int out, off_t* posOut, uint32_t count, uint32_t& got,
                        uint32_t& put, int64_t sizeIn) {
  // The kernel copies while it can; at the end of the file, or where it
  // refuses (another kind of file system, a full disk, an error of either
  // side), the read-and-write loop takes over at the same place and tells
  // which side stopped.
  for (;;) {
    if (got == count) return 0;
    const size_t asked = std::min<size_t>(count - got, kKernelMax);
    const ssize_t n = retry([&] { return ::copy_file_range(in, posIn, out, posOut, asked, 0); });
    // Once the kernel has copied, nothing at all means the end of the file
    // (a file system that cannot copy so says nothing from the start).
    if (n == 0 && got > 0) return 0;
    if (n <= 0) break;
    got += static_cast<uint32_t>(n);
    put += static_cast<uint32_t>(n);
    // Short exactly at the known end of the source: a further call would
    // only say so.
    if (posIn && sizeIn >= 0 && *posIn == sizeIn && static_cast<size_t>(n) < asked) return 0;
  }
  static char block[kBlock];
  while (got < count) {
    const size_t want = std::min<size_t>(count - got, kBlock);
    const ssize_t n = readSome(in, block, want, posIn);
    if (n < 0) return dosError(errno);
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
    size_t done = 0;
    const int e = writeAll(out, block, static_cast<size_t>(n), posOut, done);
    put += static_cast<uint32_t>(done);
    if (e != 0 || done < static_cast<size_t>(n)) return e;
  }
  return 0;
}

}  // namespace linuxhost

int Host::fileSize(const char* path, int64_t& size) {
  uint16_t attr = 0;
  return getAttrAndSize(path, attr, size);
}

int Host::getAttrAndSize(const char* path, uint16_t& attr, int64_t& size) {
  if (int e = getAttr(path, attr)) return e;
  size = 0;
  if (attr & kAttrDirectory) return 0;
  int16_t h = 0;
  if (int e = open(path, 0, h)) return e;
  int32_t end = -1;
  const int e = seek(h, 2, 0, end);
  close(h);
  if (e != 0) return e;
  size = end;
  return 0;
}

}  // namespace host
