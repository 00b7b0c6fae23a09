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
#include <vector>

#include "host/linux_host.h"

namespace host::linuxhost {
namespace {

// The most descriptors kept after their DOS close: a drawing's index, its
// control file, data file and temporary file, with room to spare.
constexpr size_t kKeptMax = 8;


// A descriptor kept after its DOS close.
struct Kept {
  std::string path;  // host path it was opened by
  int flags;         // O_RDONLY, O_WRONLY or O_RDWR
  int fd;
  FileId id;         // the file as last seen
  bool wrote;        // written through since: the change time has moved
  bool attrChecked;  // its read-only attribute was read at id's change time
  bool outsideStores;  // judged to lie outside every store at id's change time
  uint64_t used;     // when it was closed last (the lowest goes first)
};
std::vector<Kept> kept;
uint64_t closes = 0;

void dropKept(size_t i) {
  ::close(kept[i].fd);
  kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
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
  size_t at = kept.size();
  for (size_t i = 0; i < kept.size(); ++i) {
    if (kept[i].path == path && kept[i].flags == flags && (at == kept.size() || kept[i].used > kept[at].used)) at = i;
  }
  if (at == kept.size()) return -1;
  const Kept k = kept[at];
  kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(at));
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
    if (!(now.st_mode & S_IWUSR) || (!attrChecked && (dosAttrBitsFd(k.fd) & kAttrReadOnly))) {
      ::close(k.fd);
      return 5;
    }
    attrChecked = true;
  }
  fd = k.fd;
  return 0;
}

bool any() { return !kept.empty(); }

void put(std::string path, int flags, int fd, const FileId& id, bool wrote, bool attrChecked, bool outsideStores) {
  if (kept.size() >= kKeptMax) {
    size_t oldest = 0;
    for (size_t k = 1; k < kept.size(); ++k) {
      if (kept[k].used < kept[oldest].used) oldest = k;
    }
    dropKept(oldest);
  }
  kept.push_back({std::move(path), flags, fd, id, wrote, attrChecked, outsideStores, ++closes});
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
  for (size_t i = kept.size(); i-- > 0;) {
    if (kept[i].path == hostPath) dropKept(i);
  }
}

void dropAll() {
  for (const Kept& k : kept) ::close(k.fd);
  kept.clear();
}

}  // namespace keptfiles
}  // namespace host::linuxhost
