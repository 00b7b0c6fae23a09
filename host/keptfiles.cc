// Descriptors kept across a DOS close: the few most recently closed, by
// host path and open flags, each with what its file was when last seen, so
// that an open of the same path takes one back when the file there is the
// same and unchanged but by the run's own writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "host/dircache.h"
#include "host/linux_host.h"

namespace host::linuxhost {
namespace {

// The most descriptors kept after their DOS close: a drawing's index, its
// control file, data file and temporary file, with room to spare.
constexpr size_t kKeptMax = 8;


// A descriptor kept after its DOS close.
struct Kept {
  std::string path;            // host path it was opened by
  int flags = 0;               // O_RDONLY, O_WRONLY or O_RDWR
  int fd = -1;
  FileId id;                   // the file as last seen
  bool wrote = false;          // written through since: the change time has moved
  bool attrChecked = false;    // its read-only attribute was read at id's change time
  bool outsideStores = false;  // judged to lie outside every store at id's change time
  int64_t size = -1;           // its size as the handle knew it at the close, -1 unknown
  uint64_t used = 0;           // when it was closed last (the lowest goes first)
  unsigned call = 0;           // the host call or drawing's steps of that close (dircache::callId)
  bool onlyInCall = false;     // written on a file system whose close may report a failed write
};
// The places: a place whose fd is -1 is free. Taking one back leaves its
// place free where it is, so that no other moves.
Kept kept[kKeptMax];
size_t keptCount = 0;  // places in use
uint64_t closes = 0;

void freePlace(Kept& k) {
  k.fd = -1;
  k.path.clear();
  --keptCount;
}

void dropKept(Kept& k) {
  ::close(k.fd);
  freePlace(k);
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The most recently closed descriptor kept for path (opened with flags,
// where flags is not -1), nullptr when none.
Kept* latest(const std::string& path, int flags = -1) {
  Kept* at = nullptr;
  for (Kept& c : kept) {
    if (c.fd >= 0 && c.path == path && (flags < 0 || c.flags == flags) && (!at || c.used > at->used)) at = &c;
  }
  return at;
}

}  // namespace

namespace keptfiles {

int take(const std::string& path, int flags, const struct stat& now, bool narrow, bool forWrite, Taken& out) {
  Kept* at = latest(path, flags);
  if (!at) return -1;
  Kept k = std::move(*at);
  freePlace(*at);
  const FileId cur = FileId::of(now);
  // Written through on a file system whose close may report a failed write
  // (a file server's client): there the look cannot tell the file from one
  // that another program put in its place on the server (a FUSE client's
  // inode numbers follow the path), nor does the client's cache of the
  // descriptor see another machine's writes. Taken back only within the
  // host call or the drawing's steps it was kept in; later the file is
  // opened afresh by its path.
  if (k.onlyInCall && k.call != dircache::callId()) {
    ::close(k.fd);
    return -1;
  }
  // Another file at the path (replaced, renamed, removed and made anew),
  // other permissions or owner, or a change the run did not make: the file
  // is opened afresh. A look that did not ask the times tells no change
  // but the file's kind, permissions and owner: it serves only a file that
  // the run's own writes have changed since.
  const bool same = k.id.dev == cur.dev && k.id.ino == cur.ino && k.id.mode == cur.mode &&
                    k.id.uid == cur.uid && k.id.gid == cur.gid &&
                    (k.wrote || (!narrow && sameTime(k.id.ctime, cur.ctime)));
  if (!same || !S_ISREG(now.st_mode)) {
    ::close(k.fd);
    return -1;
  }
  // Read-only as DOS sees it: the owner-write bit as the stat shows it now;
  // the attribute as an open read it while the change time has not moved
  // since (a new attribute moves it), else read from the file itself.
  const bool unchanged = !narrow && sameTime(k.id.ctime, cur.ctime);
  out.attrChecked = k.attrChecked && unchanged;
  out.outsideStores = k.outsideStores && unchanged;
  if (forWrite) {
    if (readOnlyAsDos(now.st_mode, [&] { return out.attrChecked ? 0u : dosAttrBitsFd(k.fd); })) {
      ::close(k.fd);
      return kDosDenied;
    }
    out.attrChecked = true;
  }
  out.fd = k.fd;
  // The file as last seen: as the look saw it now, or, where the look did
  // not ask the times and the size, as the kept handle knew it.
  out.id = narrow ? k.id : cur;
  out.wrote = narrow;
  out.size = narrow ? k.size : now.st_size;
  return 0;
}

bool writtenThrough(const std::string& path, FileId& id, int64_t& size) {
  const Kept* k = latest(path);
  if (!k || !k->wrote || k->size < 0) return false;
  id = k->id;
  size = k->size;
  return true;
}

bool any() { return keptCount != 0; }

bool isKept(const std::string& path) { return latest(path) != nullptr; }

void sizeMoved(const std::string& path) {
  for (Kept& c : kept) {
    if (c.fd >= 0 && c.path == path) c.size = -1;
  }
}

void put(std::string path, int flags, int fd, const FileId& id, bool wrote, bool attrChecked, bool outsideStores,
         int64_t size) {
  // Another descriptor of the path kept: where either was written through,
  // the other's size is not known.
  for (Kept& c : kept) {
    if (c.fd < 0 || c.path != path) continue;
    if (c.wrote) size = -1;
    if (wrote) c.size = -1;
  }
  Kept* place = nullptr;
  for (Kept& c : kept) {
    if (c.fd < 0) {
      place = &c;
      break;
    }
  }
  if (!place) {
    place = &kept[0];
    for (Kept& c : kept) {
      if (c.used < place->used) place = &c;
    }
    dropKept(*place);
  }
  place->path = std::move(path);
  place->flags = flags;
  place->fd = fd;
  place->id = id;
  place->wrote = wrote;
  place->attrChecked = attrChecked;
  place->outsideStores = outsideStores;
  place->size = size;
  place->used = ++closes;
  place->call = dircache::callId();
  place->onlyInCall = wrote && !closeReportsNoWrite(fd, id.dev);
  ++keptCount;
}

// A local disk file system reports a failed write at the write or at a
// flush, never at the close. Looked up once per device.
bool closeReportsNoWrite(int fd, dev_t dev) {
  static std::unordered_map<dev_t, bool> local;
  auto it = local.find(dev);
  if (it != local.end()) return it->second;
  struct statfs fs;
  bool yes = false;
  if (fstatfs(fd, &fs) == 0) {
    switch (static_cast<unsigned long>(fs.f_type)) {
      case 0xEF53UL:      // ext2, ext3, ext4
      case 0x58465342UL:  // xfs
      case 0x9123683EUL:  // btrfs
      case 0x01021994UL:  // tmpfs
      case 0xF2F52010UL:  // f2fs
      case 0x2FC12FC1UL:  // zfs
        yes = true;
        break;
      default: break;
    }
  }
  local.emplace(dev, yes);
  return yes;
}

void dropPath(const std::string& hostPath) {
  for (Kept& k : kept) {
    if (k.fd >= 0 && k.path == hostPath) dropKept(k);
  }
}

void dropAll() {
  for (Kept& k : kept) {
    if (k.fd >= 0) dropKept(k);
  }
}

}  // namespace keptfiles
}  // namespace host::linuxhost
