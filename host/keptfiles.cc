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
  uint64_t used = 0;           // when it was closed last (the lowest goes first)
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

}  // namespace

namespace keptfiles {

// The kept descriptor of path opened with flags, when the file there (now:
// a stat of the path, links followed where the open follows them) is the
// same and unchanged but by the run's own writes through it: 0 and fd. 5
// when it is the same but may not be opened for writing (forWrite) any
// more. -1 when there is none to take (a stale one is closed).
int take(const std::string& path, int flags, const struct stat& now, bool forWrite, int& fd, bool& attrChecked,
         bool& outsideStores) {
  Kept* at = nullptr;
  for (Kept& c : kept) {
    if (c.fd >= 0 && c.flags == flags && c.path == path && (!at || c.used > at->used)) at = &c;
  }
  if (!at) return -1;
  const Kept k{std::string(), at->flags, at->fd, at->id, at->wrote, at->attrChecked, at->outsideStores, at->used};
  freePlace(*at);
  const FileId cur = FileId::of(now);
  // Another file at the path (replaced, renamed, removed and made anew),
  // other permissions or owner, or a change the run did not make: the file
  // is opened afresh.
  const bool same = k.id.dev == cur.dev && k.id.ino == cur.ino && k.id.mode == cur.mode &&
                    k.id.uid == cur.uid && k.id.gid == cur.gid && (k.wrote || sameTime(k.id.ctime, cur.ctime));
  if (!same || !S_ISREG(now.st_mode)) {
    ::close(k.fd);
    return -1;
  }
  // Read-only as DOS sees it: the owner-write bit as the stat shows it now;
  // the attribute as an open read it while the change time has not moved
  // since (a new attribute moves it), else read from the file itself.
  attrChecked = k.attrChecked && sameTime(k.id.ctime, cur.ctime);
  outsideStores = k.outsideStores && sameTime(k.id.ctime, cur.ctime);
  if (forWrite) {
    if (readOnlyAsDos(now.st_mode, [&] { return attrChecked ? 0u : dosAttrBitsFd(k.fd); })) {
      ::close(k.fd);
      return kDosDenied;
    }
    attrChecked = true;
  }
  fd = k.fd;
  return 0;
}

bool any() { return keptCount != 0; }

void put(std::string path, int flags, int fd, const FileId& id, bool wrote, bool attrChecked, bool outsideStores) {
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
  place->used = ++closes;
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
