// The operator's own file that takes its name only once it is whole (the
// backup container of dgsave): written as a temporary file beside the name,
// then renamed onto it through the directory the temporary file was made and
// judged in, held open from the create to the rename. A directory on the
// path that is swapped for a link meanwhile cannot lead the rename, or the
// removal of the temporary file, anywhere else: nothing is looked up by its
// path again, and nothing is removed but the temporary file the run wrote.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <map>

#include "host/dircache.h"
#include "host/linux_host.h"

namespace host::linuxhost {
namespace {

// What a replacement under way knows: the directory held open, the
// temporary file's name in it and which file it is, and the name it
// replaces.
struct Replacement {
  int dirfd = -1;
  std::string dirHost;  // the directory's host path, for the caches
  std::string tmpLeaf;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string leaf;
  bool replace = false;
};

std::map<int16_t, Replacement> underWay;

// A host path as typed, made absolute (the commands never change the
// process's directory), with its "." components and doubled slashes left
// out; ".." stays for the kernel to follow.
std::string absoluteAsTyped(const std::string& typed) {
  std::string p = typed;
  if (p.empty() || p[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return "";
    p = joinPath(cwd, p);
  }
  std::string out;
  size_t i = 0;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    const std::string comp = p.substr(i, j - i);
    if (!comp.empty() && comp != ".") {
      out += '/';
      out += comp;
    }
    i = j + 1;
  }
  return out.empty() ? "/" : out;
}

// True when the directory dirfd holds, under name, the file of dev and ino.
bool holds(int dirfd, const std::string& name, dev_t dev, ino_t ino) {
  struct stat st;
  return fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == dev && st.st_ino == ino;
}

// Takes the temporary file out of its directory where it is still the one
// the run wrote, and lets the directory go. The file was closed just
// before, which a file share may not have seen yet.
void dropTemporary(Replacement& r) {
  if (holds(r.dirfd, r.tmpLeaf, r.dev, r.ino)) {
    invalidate(Change::kLetGo, joinPath(r.dirHost, r.tmpLeaf));
    unlinkClosed(r.dirfd, r.tmpLeaf.c_str());
    invalidate(Change::kRemoved, joinPath(r.dirHost, r.tmpLeaf));
  }
  ::close(r.dirfd);
}

}  // namespace

int LinuxHost::createReplacement(const char* path, bool asTyped, bool replace, int16_t& handle) {
  const std::string name = asTyped ? absoluteAsTyped(path) : std::string(path);
  if (name.empty() || name.back() == '/') return kDosNoPath;
  const std::string tmp = name + ".TMP";
  int16_t h = 0;
  if (int e = createOutsideStore(tmp.c_str(), 0, h)) return e;
  Replacement r;
  r.replace = replace;
  struct stat mine;
  Resolved t;
  int e = fstat(fdOf(h), &mine) == 0 && resolve(tmp.c_str(), t) == 0 && t.exists ? 0 : kDosFailure;
  if (e == 0) {
    r.dirHost = parentPath(t.host);
    r.tmpLeaf = leafName(t.host);
    r.dev = mine.st_dev;
    r.ino = mine.st_ino;
    r.dirfd = retry([&] { return ::open(r.dirHost.empty() ? "." : r.dirHost.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    // The directory opened is the one the file was made in.
    if (r.dirfd < 0) {
      e = dosError(errno);
    } else if (!holds(r.dirfd, r.tmpLeaf, r.dev, r.ino)) {
      e = kDosDenied;
    }
  }
  if (e == 0) {
    if (asTyped) {
      r.leaf = leafName(name);
    } else {
      // A DOS path's name as the walk finds it (or as spelled when missing).
      Resolved n;
      e = resolve(path, n);
      if (e == 0 && parentPath(n.host) != r.dirHost) e = kDosDenied;
      if (e == 0) r.leaf = leafName(n.host);
    }
  }
  struct stat there;
  if (e == 0 && !replace && fstatat(r.dirfd, r.leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) e = kExists;
  if (e != 0) {
    close(h);
    if (r.dirfd >= 0) dropTemporary(r);
    return e;
  }
  underWay[h] = r;
  handle = h;
  return 0;
}

int LinuxHost::putReplacement(int16_t handle) {
  auto it = underWay.find(handle);
  if (it == underWay.end()) return kDosBadHandle;
  Replacement r = it->second;
  underWay.erase(it);
  int e = close(handle);
  if (e == 0 && !holds(r.dirfd, r.tmpLeaf, r.dev, r.ino)) e = kDosDenied;  // not the file written
  struct stat old;
  const bool existed = fstatat(r.dirfd, r.leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  const std::string target = joinPath(r.dirHost, r.leaf);
  // As a rename onto a store's file: a read-only file or a directory is
  // not replaced.
  if (e == 0 && existed && (S_ISDIR(old.st_mode) || (!S_ISLNK(old.st_mode) && dosReadOnly(target, old.st_mode, false)))) {
    e = kDosDenied;
  }
  if (e == 0) {
    invalidate(Change::kLetGo, joinPath(r.dirHost, r.tmpLeaf));
    invalidate(Change::kLetGo, target);
    if (r.replace) {
      if (retry([&] { return ::renameat(r.dirfd, r.tmpLeaf.c_str(), r.dirfd, r.leaf.c_str()); }) != 0) {
        e = dosError(errno);
      }
    } else {
      Resolved o, n;
      o.dirfd = n.dirfd = r.dirfd;
      o.leaf = r.tmpLeaf;
      n.leaf = r.leaf;
      o.mode = S_IFREG;
      o.lastStat.st_dev = r.dev;
      const int err = renameNoReplace(o, n);
      e = err == 0 ? 0 : err == EEXIST ? kExists : dosError(err);
    }
  }
  if (e != 0) {
    dropTemporary(r);
    return e;
  }
  invalidate(Change::kRemoved, joinPath(r.dirHost, r.tmpLeaf));
  invalidate(existed ? Change::kReplaced : Change::kMade, target);
  ::close(r.dirfd);
  return 0;
}

void LinuxHost::dropReplacement(int16_t handle) {
  auto it = underWay.find(handle);
  if (it == underWay.end()) return;
  Replacement r = it->second;
  underWay.erase(it);
  close(handle);
  dropTemporary(r);
}

}  // namespace host::linuxhost
