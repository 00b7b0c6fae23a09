// The two whole-file services: the parameter file's reader and the
// privilege file's writer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/dircache.h"
#include "host/linux_host.h"

namespace host::linuxhost {
namespace {

constexpr size_t kTextMax = 65536;  // bytes of a text file that are read

}  // namespace

bool LinuxHost::readTextFile(const char* path, std::string& text) {
  text.clear();
  Resolved r;
  if (resolve(path, r) != 0 || !r.exists || isDirectory(r)) return false;
  int fd = openRegular(r.host, O_RDONLY);
  if (fd < 0) return false;
  if (judgeOwnFile(fd, path) != 0) {
    ::close(fd);
    return false;
  }
  std::string raw;
  // Only the beginning counts (a parameter file is at most 20 short
  // lines), so a huge file cannot exhaust the memory.
  const bool read = readBeginning(fd, kTextMax, raw);
  ::close(fd);
  if (!read) return false;
  // DOS text mode: CR LF reads as LF, and a Ctrl-Z (0x1A, as DOS editors
  // and COPY CON leave at the end) ends the file. It can be no second byte
  // of a code page 932 character, so it always means the end.
  const size_t eof = raw.find('\x1a');
  if (eof != std::string::npos) raw.resize(eof);
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return true;
}

int LinuxHost::writePrivate(const char* path, const void* bytes, size_t n, bool groupRead) {
  Resolved r;
  if (int e = resolve(path, r)) return e;
  if (r.throughLink()) return kDosDenied;
  std::string tmpl = r.host + ".XXXXXX";
  std::vector<char> tmp(tmpl.begin(), tmpl.end());
  tmp.push_back(0);
  int fd = mkostemp(tmp.data(), O_CLOEXEC);  // a new file, owner-only
  if (fd < 0) return dosError(errno);
  int e = 0;
  // The mode is set outright, whatever the umask says.
  if (fchmod(fd, S_IRUSR | S_IWUSR | (groupRead ? S_IRGRP : 0)) != 0) e = dosError(errno);
  const char* p = static_cast<const char*>(bytes);
  while (e == 0 && n > 0) {
    ssize_t w = retry([&] { return ::write(fd, p, n); });
    if (w < 0) {
      const ErrnoMeaning m = fromErrno(errno);
      if (!m.diskFull) e = m.dos;
    }
    if (w <= 0 && e == 0) e = 100;  // the disk is full
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
    }
  }
  if (e == 0 && retry([&] { return ::fsync(fd); }) != 0) e = dosError(errno);
  if (::close(fd) != 0 && e == 0 && errno != EINTR) e = dosError(errno);
  if (e == 0) invalidate(Change::kLetGo, r.host);
  // Through a file share the old file cannot be replaced while a run reads
  // it, nor the new one removed while the share still sees it open.
  if (e == 0 && askedWhileOpen([&] { return ::rename(tmp.data(), r.host.c_str()); }) != 0) e = dosError(errno);
  if (e != 0) unlinkClosed(AT_FDCWD, tmp.data());
  if (e == 0) invalidate(r.exists ? Change::kReplaced : Change::kMade, r.host);
  return e;
}

}  // namespace host::linuxhost
