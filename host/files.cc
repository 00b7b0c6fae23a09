// Open files: DOS handles onto host descriptors.
// A regular file is read and written at the position its handle knows, and
// its descriptor outlives the DOS close for the next open of the same path
// (keptfiles, linux_host.h): that open costs no call beyond the walk's
// lstat when the file there is the same and unchanged. Its change time
// tells whether it changed: where the kernel keeps that in clock ticks, a
// user.DOSATTRIB set within the same tick as the file's last change goes
// unseen (the owner-write bit never does). A file written through its
// handle keeps its descriptor on a local disk file system, whose close has
// no failed write to report, and elsewhere once the close of a duplicate
// has reported none.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "host/dircache.h"
#include "host/linux_host.h"
#include "host/syscalls.h"

namespace host::linuxhost {
namespace {

constexpr int kFirstHandle = 5;  // 0..4 are the DOS standard handles
constexpr int kMaxHandle = 32767;

// Runs an open again once, without the kept descriptors, when they are
// what leaves no descriptor free.
template <class F>
int openFreeing(F open) {
  int fd = open();
  if (fd < 0 && (errno == EMFILE || errno == ENFILE) && keptfiles::any()) {
    keptfiles::dropAll();
    fd = open();
  }
  return fd;
}

}  // namespace

int openRegular(const std::string& hostPath, int flags, struct stat* seen) {
  return openRegular(AT_FDCWD, hostPath, flags, seen);
}

int openRegular(int dirfd, const std::string& name, int flags, struct stat* seen, bool identityOnly) {
  // Without O_NONBLOCK the open itself of a FIFO would wait for a writer.
  int fd = openFreeing(
      [&] { return retry([&] { return ::openat(dirfd, name.c_str(), flags | O_CLOEXEC | O_NONBLOCK); }); });
  if (fd < 0) return -1;
  struct stat st;
  bool known = false;
  if (identityOnly) {
    // A file server's client answers these from what it holds; the size
    // and times that writes moved it would ask the server for again.
    struct statx x = {};
    known = statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO, &x) == 0;
    st = dircache::statOf(x);
  } else {
    known = fstat(fd, &st) == 0;
  }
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
  if (seen) {
    if (known) {
      *seen = st;
    } else {
      seen->st_mode = 0;  // no regular file as far as the caller can tell
    }
  }
  return fd;
}

int statResolved(const Resolved& r, struct stat& st) {
  // What the walk saw of the file serves, unless it was a link (outside a
  // store, where the services follow it).
  if (r.exists && r.mode != 0 && !S_ISLNK(r.mode)) {
    st = r.lastStat;
    return 0;
  }
  // A name that the walk looked up and found missing: the stat of that path
  // fails as its lstat did.
  if (!r.exists && r.mode == 0 && !r.probed) return r.lookupErrno;
  return stat(r.host.c_str(), &st) == 0 ? 0 : errno;
}

void LinuxHost::OpenFile::written() {
  if (!writtenHere && keep) keptfiles::sizeMoved(path);
  dircache::changedByRun(path, idKnown ? &id : nullptr);
  wrote = writtenHere = true;
}

int LinuxHost::newHandle(int fd, int16_t& handle) { return newHandle(fd, handle, OpenFile{}); }

int LinuxHost::newHandle(int fd, int16_t& handle, OpenFile file) {
  for (size_t i = 0; i < fds_.size(); ++i) {
    if (fds_[i] < 0) {
      fds_[i] = fd;
      pos_[i] = 0;  // a file opened or created stands at its start
      files_[i] = std::move(file);
      handle = static_cast<int16_t>(kFirstHandle + i);
      return 0;
    }
  }
  if (kFirstHandle + fds_.size() > static_cast<size_t>(kMaxHandle)) {
    ::close(fd);
    return kDosTooManyOpen;
  }
  fds_.push_back(fd);
  pos_.push_back(0);
  files_.push_back(std::move(file));
  handle = static_cast<int16_t>(kFirstHandle + fds_.size() - 1);
  return 0;
}

int LinuxHost::fdOf(int16_t handle) const {
  int i = handle - kFirstHandle;
  if (i < 0 || i >= static_cast<int>(fds_.size())) return -1;
  return fds_[i];
}

int64_t& LinuxHost::knownPos(int16_t handle) { return pos_[handle - kFirstHandle]; }

LinuxHost::OpenFile& LinuxHost::fileOf(int16_t handle) { return files_[handle - kFirstHandle]; }

void LinuxHost::closeAll() {
  for (int& fd : fds_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  for (auto& c : cwd_) c.clear();
  unlockGroups();
  invalidate(Change::kRestart);
}

int LinuxHost::open(const char* path, int access, int16_t& handle) {
  for (bool again = false;; again = true) {
    Resolved r;
    if (int e = resolve(path, r)) return e;
    if (r.throughLink()) return kDosDenied;
    struct stat st;
    if (int e = statResolved(r, st)) return dosError(e);
    if (S_ISDIR(st.st_mode)) return kDosDenied;
    int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    OpenFile file;
    file.seekable = file.keep = file.idKnown = true;
    file.path = r.host;
    file.flags = flags;
    keptfiles::Taken kept;
    switch (keptfiles::take(r.host, flags, st, r.keptLook, access != 0, kept)) {
      case 0:
        file.id = kept.id;
        file.wrote = kept.wrote;
        file.size = kept.size;
        file.attrChecked = kept.attrChecked;
        file.outsideStores = kept.outsideStores;
        return newHandle(kept.fd, handle, std::move(file));
      case kDosDenied: return kDosDenied;
      default: break;
    }
    // Read-only as DOS sees it; root would pass the kernel's check.
    if (access != 0 && dosReadOnly(r.host, st.st_mode)) return kDosDenied;
    // Opened in the directory the walk holds open, so that a directory on
    // the way swapped for a link since cannot lead elsewhere; a link put in
    // place of the file since the check above is refused all the same.
    if (!r.valid()) byPath(r);
    // A file that the run wrote through a descriptor it kept, the look
    // found with the same inode (r.keptLook: it asked only what tells the
    // same file), is opened afresh all the same where that descriptor is not
    // taken back: its size is the one that the run's writes left, and its
    // times, which those writes moved, are not asked here either.
    struct stat seen;
    const int fd = openRegular(r.dirfd, r.leaf, flags | noFollowFlag(r), &seen, r.keptLook);
    if (fd == kNotRegular) return kDosDenied;
    if (fd < 0) {
      // The directory held open may have gone since the walk: once more
      // from what is on the disk now.
      if (!again && walkAgain(r, errno)) continue;
      return openError(r, errno);
    }
    if (!S_ISREG(seen.st_mode)) return newHandle(fd, handle);
    file.id = FileId::of(seen);
    file.size = r.keptLook ? st.st_size : seen.st_size;
    file.wrote = r.keptLook;
    file.attrChecked = access != 0;
    return newHandle(fd, handle, std::move(file));
  }
}

int LinuxHost::create(const char* path, int attr, int16_t& handle) {
  // A name that the kept listing of its directory lacks is not looked up:
  // the exclusive create below tells whether it is there after all, and
  // the walk then looks at it as at a name it found.
  Last how = Last::kProbe;
  for (bool again = false;;) {
    Resolved r;
    if (int e = resolve(path, r, how)) return e;
    // A link, dangling or not, would create or truncate a file elsewhere.
    if (r.throughLink()) return kDosDenied;
    if (!r.valid()) byPath(r);
    OpenFile file;
    file.path = r.host;
    file.flags = O_RDWR;
    // Made in the directory the walk holds open, as open opens.
    auto openIn = [&](int how) {
      return openFreeing([&] {
        return retry([&] { return ::openat(r.dirfd, r.leaf.c_str(), how | noFollowFlag(r) | O_CLOEXEC, 0666); });
      });
    };
    // A create that failed with err: true to walk once more, when the
    // directory held open may have gone since the walk.
    auto walkOnceMore = [&](int err) {
      if (again || !walkAgain(r, err)) return false;
      again = true;
      return true;
    };
    int fd = -1;
    if (!r.exists) {
      // The walk found no such name: the file is made new (a name that has
      // come meanwhile is treated below as one that was there).
      fd = openIn(O_RDWR | O_CREAT | O_EXCL);
      if (fd < 0 && errno == EEXIST && r.probed) {
        how = Last::kChecked;
        continue;
      }
      if (fd < 0 && errno != EEXIST) {
        if (walkOnceMore(errno)) continue;
        return openError(r, errno);
      }
      file.seekable = file.keep = fd >= 0;  // a regular file, seen at its close
    }
    if (fd < 0) {
      // An existing file is truncated, unless it is a directory or read-only.
      // (A name that the walk found missing and that is there now is looked
      // at afresh.)
      struct stat st;
      const bool there = (r.exists ? statResolved(r, st) : stat(r.host.c_str(), &st)) == 0;
      if (there && (S_ISDIR(st.st_mode) || dosReadOnly(r.host, st.st_mode))) return kDosDenied;
      fd = openIn(O_RDWR | O_CREAT | O_TRUNC);
      if (fd < 0) {
        if (walkOnceMore(errno)) continue;
        return openError(r, errno);
      }
      file.seekable = file.keep = there && S_ISREG(st.st_mode);
    }
    invalidate(r.exists ? Change::kReplaced : Change::kMade, r.host);
    setDosHiddenFd(fd, attr & kAttrHidden);
    if (file.seekable) file.size = 0;  // made or emptied just now
    if (file.keep) {
      // What the file is, seen now, while the file system's answer to the
      // create is fresh (a file server's client asks the server again once
      // the writes have moved its size and times).
      struct stat st;
      file.idKnown = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
      if (file.idKnown) file.id = FileId::of(st);
      file.keep = file.idKnown;
    }
    return newHandle(fd, handle, std::move(file));
  }
}

int LinuxHost::close(int16_t handle) {
  int fd = fdOf(handle);
  if (fd < 0) return kDosBadHandle;
  const size_t i = static_cast<size_t>(handle - kFirstHandle);
  fds_[i] = -1;
  OpenFile& f = files_[i];
  // A network file system may report a write that failed only at the
  // close (its flush, which every close of any descriptor of the file
  // makes): there a file written through this handle is asked by the close
  // of a duplicate, and keeps its descriptor only when that reports
  // nothing; a failure is the DOS close's, and the file is closed for real.
  // Without a descriptor left for the duplicate it is closed for real.
  const bool onLocalDisk = !f.keep || !f.idKnown || !f.wrote || keptfiles::closeReportsNoWrite(fd, f.id.dev);
  if (f.writtenHere && !onLocalDisk) {
    const int dup = sys::calls().dup(fd);
    if (dup < 0) {
      f.keep = false;
    } else if (sys::calls().close(dup) != 0 && errno != EINTR) {
      const int e = errno;
      f = OpenFile{};
      ::close(fd);
      return dosError(e);
    }
  }
  // The size this handle knows goes with a written file's descriptor where
  // the next look at it asks only what tells the same file (on a file
  // server, whose client asks the server again for what the writes moved;
  // a local disk answers the whole look at the same cost), unless another
  // handle of the run open on the same path has written: the writes of
  // either may have moved it unknown to the other. (A handle that writes
  // later makes the kept size count no longer: OpenFile::written.)
  int64_t size = onLocalDisk ? -1 : f.size;
  if (f.keep) {
    for (size_t j = 0; j < fds_.size(); ++j) {
      if (fds_[j] < 0 || !files_[j].keep || files_[j].path != f.path) continue;
      if (files_[j].writtenHere) size = -1;
      if (f.writtenHere) files_[j].size = -1;
    }
  }
  if (f.keep && f.idKnown) {
    keptfiles::put(std::move(f.path), f.flags, fd, f.id, f.wrote, f.attrChecked && !f.wrote,
                   f.outsideStores && !f.wrote, size);
    f = OpenFile{};
    return 0;
  }
  f = OpenFile{};
  // A close interrupted by a signal has still released the descriptor.
  if (::close(fd) != 0 && errno != EINTR) return dosError(errno);
  return 0;
}

int LinuxHost::read(int16_t handle, void* buf, uint16_t count, uint16_t& done) {
  done = 0;
  int fd = fdOf(handle);
  if (fd < 0) return kDosBadHandle;
  char* p = static_cast<char*>(buf);
  int64_t& pos = knownPos(handle);
  OpenFile& f = fileOf(handle);
  if (f.seekable) {
    // At the known position: the descriptor's own offset is never used.
    while (done < count) {
      ssize_t n = retry([&] { return ::pread(fd, p + done, count - done, pos + done); });
      if (n < 0) {
        pos += done;
        return dosError(errno);
      }
      if (n == 0) break;
      done = static_cast<uint16_t>(done + n);
      // Short exactly at the known end of the file: a further read would
      // only say so.
      if (f.size >= 0 && pos + done == f.size) break;
      if (pos + done > f.size) f.size = -1;  // it has grown: unknown
    }
    pos += done;
    return 0;
  }
  while (done < count) {
    ssize_t n = retry([&] { return ::read(fd, p + done, count - done); });
    if (n < 0) {
      pos = -1;
      return dosError(errno);
    }
    if (n == 0) break;
    done = static_cast<uint16_t>(done + n);
  }
  if (pos >= 0) pos += done;
  return 0;
}

int LinuxHost::readToKnownEnd(int16_t handle, void* buf, uint16_t count, uint16_t& done) {
  done = 0;
  const int fd = fdOf(handle);
  if (fd < 0) return kDosBadHandle;
  const OpenFile& f = fileOf(handle);
  const int64_t at = knownPos(handle);
  // A file server's client asks the server for the file's size again
  // whenever a read reaches past the size it holds: a round trip beside
  // the reads. The bytes up to the known end come as read brings them. A
  // local disk answers either way at no cost: read as it is.
  if (f.seekable && f.idKnown && f.size >= 0 && at >= 0 && at + count > f.size && !knownLocalDisk(handle)) {
    count = static_cast<uint16_t>(std::max<int64_t>(0, f.size - at));
  }
  return count == 0 ? 0 : read(handle, buf, count, done);
}

int LinuxHost::write(int16_t handle, const void* buf, uint16_t count, uint16_t& done) {
  done = 0;
  int fd = fdOf(handle);
  if (fd < 0) return kDosBadHandle;
  const char* p = static_cast<const char*>(buf);
  int64_t& pos = knownPos(handle);
  OpenFile& f = fileOf(handle);
  while (done < count) {
    ssize_t n = f.seekable ? retry([&] { return ::pwrite(fd, p + done, count - done, pos + done); })
                           : retry([&] { return ::write(fd, p + done, count - done); });
    if (n < 0) {
      const ErrnoMeaning m = fromErrno(errno);
      if (!f.seekable) pos = -1;
      // A full disk is no DOS error: the caller sees the short count.
      if (m.diskFull) break;
      if (f.seekable) pos += done;
      return m.dos;
    }
    if (n == 0) break;
    done = static_cast<uint16_t>(done + n);
    f.written();
    if (f.seekable && f.size >= 0 && pos + done > f.size) f.size = pos + done;
  }
  if (pos >= 0) pos += done;
  return 0;
}

int LinuxHost::seek(int16_t handle, int origin, int32_t offset, int32_t& pos) {
  pos = -1;
  int fd = fdOf(handle);
  if (fd < 0) return kDosBadHandle;
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
  if (whence < 0) return 1;
  int64_t& known = knownPos(handle);
  int64_t to = 0;
  if (fileOf(handle).seekable && whence != SEEK_END) {
    // Only the known position moves; the next read or write starts there.
    to = (whence == SEEK_SET ? 0 : known) + offset;
    if (to < 0) return dosError(EINVAL);
  } else if (known >= 0 && whence != SEEK_END && known <= INT32_MAX &&
             (whence == SEEK_SET ? offset : known + offset) == known) {
    // A seek to where the file stands already (the store routines often
    // seek to the record they have just reached) leaves it there without a
    // call.
    pos = static_cast<int32_t>(known);
    return 0;
  } else {
    // The end of the file needs its size: the kernel's lseek tells it.
    off_t r = lseek(fd, offset, whence);
    if (r < 0) return dosError(errno);
    to = r;
  }
  known = to;
  if (to > INT32_MAX) return kDosFailure;
  pos = static_cast<int32_t>(to);
  return 0;
}

int LinuxHost::flush(int16_t handle) {
  int fd = fdOf(handle);
  if (fd < 0) return kDosBadHandle;
  if (retry([&] { return ::fsync(fd); }) != 0 && errno != EINVAL) return dosError(errno);
  return 0;
}

}  // namespace host::linuxhost
