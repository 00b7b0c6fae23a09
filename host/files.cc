// Open files: DOS handles onto host descriptors, and the two whole-file
// services (the parameter file's reader, the privilege file's writer).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "host/dircache.h"
#include "host/linux_host.h"

namespace host::linuxhost {
namespace {

constexpr int kFirstHandle = 5;  // 0..4 are the DOS standard handles
constexpr int kMaxHandle = 32767;
constexpr size_t kTextMax = 65536;  // bytes of a text file that are read

}  // namespace

int openRegular(const std::string& hostPath, int flags) {
  // Without O_NONBLOCK the open itself of a FIFO would wait for a writer.
  int fd = retry([&] { return ::open(hostPath.c_str(), flags | O_CLOEXEC | O_NONBLOCK); });
  if (fd < 0) return -1;
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  if (known && !S_ISREG(st.st_mode)) {
    ::close(fd);
    return kNotRegular;
  }
  // A regular file keeps O_NONBLOCK: its reads and writes never wait
  // anyway, so two more calls per open would change nothing. A file the
  // fstat could not tell loses it.
  if (!known) {
    const int fl = fcntl(fd, F_GETFL);
    if (fl == -1 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
      const int e = errno;
      ::close(fd);
      errno = e;
      return -1;
    }
  }
  return fd;
}

int LinuxHost::newHandle(int fd, int16_t& handle) {
  for (size_t i = 0; i < fds_.size(); ++i) {
    if (fds_[i] < 0) {
      fds_[i] = fd;
      pos_[i] = 0;  // a file opened or created stands at its start
      handle = static_cast<int16_t>(kFirstHandle + i);
      return 0;
    }
  }
  if (kFirstHandle + fds_.size() > static_cast<size_t>(kMaxHandle)) {
    ::close(fd);
    return 4;
  }
  fds_.push_back(fd);
  pos_.push_back(0);
  handle = static_cast<int16_t>(kFirstHandle + fds_.size() - 1);
  return 0;
}

int LinuxHost::fdOf(int16_t handle) const {
  int i = handle - kFirstHandle;
  if (i < 0 || i >= static_cast<int>(fds_.size())) return -1;
  return fds_[i];
}

int64_t& LinuxHost::knownPos(int16_t handle) { return pos_[handle - kFirstHandle]; }

void LinuxHost::closeAll() {
  for (int& fd : fds_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  for (auto& c : cwd_) c.clear();
  unlockGroups();
  dircache::forget();
}

int LinuxHost::open(const char* path, int access, int16_t& handle) {
  Resolved r;
  if (int e = resolve(path, r)) return e;
  if (r.throughLink()) return 5;
  struct stat st;
  if (stat(r.host.c_str(), &st) != 0) return dosError(errno);
  if (S_ISDIR(st.st_mode)) return 5;
  // Read-only as DOS sees it; root would pass the kernel's check.
  if (access != 0 && dosReadOnly(r.host, st.st_mode)) return 5;
  int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
  // A link put in place since the check above is refused all the same.
  int fd = openRegular(r.host, flags | noFollowFlag(r));
  if (fd < 0) return fd == kNotRegular ? 5 : openError(r, errno);
  return newHandle(fd, handle);
}

int LinuxHost::create(const char* path, int attr, int16_t& handle) {
  Resolved r;
  if (int e = resolve(path, r)) return e;
  // A link, dangling or not, would create or truncate a file elsewhere.
  if (r.throughLink()) return 5;
  struct stat st;
  if (stat(r.host.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || dosReadOnly(r.host, st.st_mode)) return 5;
  }
  int fd = retry([&] {
    return ::open(r.host.c_str(), O_RDWR | O_CREAT | O_TRUNC | noFollowFlag(r) | O_CLOEXEC, 0666);
  });
  if (fd < 0) return openError(r, errno);
  if (!r.exists) dircache::added(r.host);
  setDosHiddenFd(fd, attr & kAttrHidden);
  return newHandle(fd, handle);
}

int LinuxHost::close(int16_t handle) {
  int fd = fdOf(handle);
  if (fd < 0) return 6;
  fds_[handle - kFirstHandle] = -1;
  // A close interrupted by a signal has still released the descriptor.
  if (::close(fd) != 0 && errno != EINTR) return dosError(errno);
  return 0;
}

int LinuxHost::read(int16_t handle, void* buf, uint16_t count, uint16_t& done) {
  done = 0;
  int fd = fdOf(handle);
  if (fd < 0) return 6;
  char* p = static_cast<char*>(buf);
  while (done < count) {
    ssize_t n = retry([&] { return ::read(fd, p + done, count - done); });
    if (n < 0) {
      knownPos(handle) = -1;
      return dosError(errno);
    }
    if (n == 0) break;
    done = static_cast<uint16_t>(done + n);
  }
  if (knownPos(handle) >= 0) knownPos(handle) += done;
  return 0;
}

int LinuxHost::write(int16_t handle, const void* buf, uint16_t count, uint16_t& done) {
  done = 0;
  int fd = fdOf(handle);
  if (fd < 0) return 6;
  const char* p = static_cast<const char*>(buf);
  while (done < count) {
    ssize_t n = retry([&] { return ::write(fd, p + done, count - done); });
    if (n < 0) {
      knownPos(handle) = -1;
      const ErrnoMeaning m = fromErrno(errno);
      // A full disk is no DOS error: the caller sees the short count.
      if (m.diskFull) break;
      return m.dos;
    }
    if (n == 0) break;
    done = static_cast<uint16_t>(done + n);
  }
  if (knownPos(handle) >= 0) knownPos(handle) += done;
  return 0;
}

int LinuxHost::seek(int16_t handle, int origin, int32_t offset, int32_t& pos) {
  pos = -1;
  int fd = fdOf(handle);
  if (fd < 0) return 6;
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
  if (whence < 0) return 1;
  int64_t& known = knownPos(handle);
  // A seek to where the file stands already (the store routines often seek
  // to the record they have just reached) leaves it there without a call.
  if (known >= 0 && whence != SEEK_END && known <= INT32_MAX &&
      (whence == SEEK_SET ? offset : known + offset) == known) {
    pos = static_cast<int32_t>(known);
    return 0;
  }
  off_t r = lseek(fd, offset, whence);
  if (r < 0) return dosError(errno);
  known = r;
  if (r > INT32_MAX) return 31;
  pos = static_cast<int32_t>(r);
  return 0;
}

int LinuxHost::flush(int16_t handle) {
  int fd = fdOf(handle);
  if (fd < 0) return 6;
  if (retry([&] { return ::fsync(fd); }) != 0 && errno != EINVAL) return dosError(errno);
  return 0;
}

bool LinuxHost::readTextFile(const char* path, std::string& text) {
  text.clear();
  Resolved r;
  if (resolve(path, r) != 0 || !r.exists || isDir(r.host)) return false;
  int fd = openRegular(r.host, O_RDONLY);
  if (fd < 0) return false;
  std::string raw;
  char buf[4096];
  // Only the beginning counts (a parameter file is at most 20 short
  // lines), so a huge file cannot exhaust the memory.
  while (raw.size() < kTextMax) {
    ssize_t n = retry([&] { return ::read(fd, buf, sizeof buf); });
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    raw.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  // DOS text mode: CR LF reads as LF.
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return true;
}

int LinuxHost::writePrivate(const char* path, const void* bytes, size_t n, bool groupRead) {
  Resolved r;
  if (int e = resolve(path, r)) return e;
  if (r.throughLink()) return 5;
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
  if (e == 0 && retry([&] { return ::rename(tmp.data(), r.host.c_str()); }) != 0) e = dosError(errno);
  if (e != 0) ::unlink(tmp.data());
  if (e == 0 && !r.exists) dircache::added(r.host);
  return e;
}

}  // namespace host::linuxhost
