/*
 * Answers the host's file calls from maps instead of a disk, with DOS error numbers as results and
 * 0 for success. Calls that take a path first turn it into an upper-case absolute key, which
 * files_ and dirs_ are searched with. Drive roots are never entered in dirs_, so checks for a
 * directory must also ask isRoot. A handle shares the file object with the map, so bytes written
 * through it are seen by later opens, and an object taken out of the map lives on until its last
 * handle is closed.
 */
#include "fuzz/memhost.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "host/codepage.h"

namespace dgfuzz {

namespace {

// Names fold as the Linux host folds them (code page 932 trail bytes kept).
std::string upper(std::string s) { return host::codepage::upcased(s); }

// A drive's root directory ("C:\\").
bool isRoot(const std::string& key) { return key.size() == 3; }

// "C:\ZORVEN\AB" gives "C:\ZORVEN"; "C:\ZORVEN" has its last backslash at index 2 and gives "C:\",
// with the backslash kept. A root is its own parent, so loops that climb must stop at length 3.
std::string parentOf(const std::string& key) {
  size_t cut = key.rfind('\\');
  if (cut == std::string::npos || cut <= 2) return key.substr(0, 3);
  return key.substr(0, cut);
}

}  // namespace

MemHost& memHost() {
  // The lambda runs on the first call alone; a later call returns the same host but does not
  // install it again. The object is never deleted.
  static MemHost* h = [] {
    auto* m = new MemHost;
    host::install(m);
    return m;
  }();
  return *h;
}

void MemHost::clear() {
  files_.clear();
  dirs_.clear();
  open_.clear();
  for (auto& c : cwd_) c.clear();
  nextHandle_ = 5;
  freeClusters_ = 0xFFFF;
  // With -1 no write is stopped, so diskFull_ needs no reset: it is read only when writesLeft_ is
  // 0, and stopAfterWrites sets both.
  writesLeft_ = -1;
  keys_.clear();
}

// Works on the text alone and does not check that the file or its directory exists; callers do
// that with key and parent. On error 15 both strings are left as they were. A null path counts as
// empty and so names the current directory of C:.
int MemHost::resolve(const char* path, std::string& key, std::string& parent) const {
  std::string p = path ? path : "";
  std::replace(p.begin(), p.end(), '/', '\\');
  int drive = 3;
  if (p.size() >= 2 && p[1] == ':') {
    drive = std::toupper(static_cast<unsigned char>(p[0])) - 'A' + 1;
    p = p.substr(2);
  }
  if (drive < 1 || drive > 26 || !const_cast<MemHost*>(this)->driveExists(drive)) return 15;
  std::vector<std::string> parts;
  auto split = [&parts](const std::string& s) {
    size_t i = 0;
    // The bound includes s.size() so that the last part is taken too; i then passes the end and
    // the loop stops. Empty parts, from doubled or trailing backslashes, are dropped.
    while (i <= s.size()) {
      size_t j = s.find('\\', i);
      if (j == std::string::npos) j = s.size();
      std::string part = upper(s.substr(i, j - i));
      if (part == "..") {
        // At the root ".." has nothing to remove and stays there.
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      i = j + 1;
    }
  };
  // The current directory's parts go in first, so that a ".." in the path can climb out of it.
  // With "ZORVEN" current, "AB\JOE00.XXX" becomes "C:\ZORVEN\AB\JOE00.XXX".
  if (p.empty() || p[0] != '\\') split(cwd_[drive - 1]);
  split(p);
  key = std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
  for (size_t i = 0; i < parts.size(); ++i) key += (i ? "\\" : "") + parts[i];
  parent = parentOf(key);
  return 0;
}

MemHost::Open* MemHost::handleOf(int16_t h) {
  auto it = open_.find(h);
  return it == open_.end() ? nullptr : &it->second;
}

void MemHost::makeDirs(const std::string& path) {
  std::string key, parent;
  if (resolve(path.c_str(), key, parent) != 0) return;
  while (key.size() > 3) {
    dirs_.insert(key);
    key = parentOf(key);
  }
}

void MemHost::put(const std::string& path, const std::string& bytes, uint16_t attr) {
  std::string key, parent;
  if (resolve(path.c_str(), key, parent) != 0) return;
  makeDirs(parent);
  // A new object replaces the old one, so a handle opened earlier keeps the old bytes.
  auto f = std::make_shared<File>();
  f->bytes = bytes.substr(0, kMemFileMax);
  f->attr = attr;
  files_[key] = f;
}

std::string MemHost::get(const std::string& path) const {
  std::string key, parent;
  if (resolve(path.c_str(), key, parent) != 0) return "";
  auto it = files_.find(key);
  return it == files_.end() ? "" : it->second->bytes;
}

int MemHost::open(const char* path, int access, int16_t& handle) {
  std::string key, parent;
  if (int e = resolve(path, key, parent)) return e;
  if (dirs_.count(key) || isRoot(key)) return 5;
  auto it = files_.find(key);
  // 2 when only the file is missing, 3 when its directory is missing too.
  if (it == files_.end()) return isRoot(parent) || dirs_.count(parent) ? 2 : 3;
  if (access != 0 && (it->second->attr & host::kAttrReadOnly)) return 5;
  handle = nextHandle_++;
  open_[handle] = Open{it->second, 0, access != 0};
  return 0;
}

int MemHost::create(const char* path, int attr, int16_t& handle) {
  std::string key, parent;
  if (int e = resolve(path, key, parent)) return e;
  if (dirs_.count(key) || isRoot(key)) return 5;
  if (!isRoot(parent) && !dirs_.count(parent)) return 3;
  auto it = files_.find(key);
  if (it != files_.end() && (it->second->attr & host::kAttrReadOnly)) return 5;
  auto f = std::make_shared<File>();
  // Of the attributes asked for, only hidden is kept. An existing file is replaced by an empty
  // object, while handles already open stay on the old one.
  f->attr = static_cast<uint16_t>(attr & host::kAttrHidden);
  files_[key] = f;
  handle = nextHandle_++;
  open_[handle] = Open{f, 0, true};
  return 0;
}

int MemHost::close(int16_t handle) { return open_.erase(handle) ? 0 : 6; }

int MemHost::read(int16_t handle, void* buf, uint16_t count, uint16_t& done) {
  done = 0;
  Open* o = handleOf(handle);
  if (!o) return 6;
  const std::string& b = o->file->bytes;
  // At or past the end the read succeeds with done 0, which is how callers see the end of the
  // file.
  if (o->pos < static_cast<int64_t>(b.size())) {
    size_t n = std::min<size_t>(count, b.size() - static_cast<size_t>(o->pos));
    std::memcpy(buf, b.data() + o->pos, n);
    done = static_cast<uint16_t>(n);
    o->pos += static_cast<int64_t>(n);
  }
  return 0;
}

int MemHost::write(int16_t handle, const void* buf, uint16_t count, uint16_t& done) {
  done = 0;
  Open* o = handleOf(handle);
  if (!o) return 6;
  if (!o->writable) return 5;
  // The stop is tested before the count goes down: after stopAfterWrites(2) two writes pass and
  // the third fails. A negative count is never lowered, so it never reaches 0.
  if (writesLeft_ == 0) return diskFull_ ? 0 : 29;
  if (writesLeft_ > 0) --writesLeft_;
  if (o->pos >= static_cast<int64_t>(kMemFileMax)) return 0;
  // Cuts the write at the size limit: 4 bytes at kMemFileMax - 2 store 2 and report done 2 with
  // result 0. Callers must compare done with count.
  size_t n = std::min<size_t>(count, kMemFileMax - static_cast<size_t>(o->pos));
  std::string& b = o->file->bytes;
  // Grows the file over a gap left by a seek past the end; the gap is filled with zero bytes.
  if (b.size() < static_cast<size_t>(o->pos) + n) b.resize(static_cast<size_t>(o->pos) + n, '\0');
  std::memcpy(b.data() + o->pos, buf, n);
  o->pos += static_cast<int64_t>(n);
  done = static_cast<uint16_t>(n);
  return 0;
}

int MemHost::seek(int16_t handle, int origin, int32_t offset, int32_t& pos) {
  pos = -1;
  Open* o = handleOf(handle);
  if (!o) return 6;
  const int64_t end = static_cast<int64_t>(o->file->bytes.size());
  // An unknown origin yields -1 and is refused below. A refused seek reports pos -1 and leaves the
  // handle where it was.
  const int64_t base = origin == 0 ? 0 : origin == 1 ? o->pos : origin == 2 ? end : -1;
  if (base < 0) return 1;
  int64_t to = base + offset;
  if (to < 0) return 1;
  if (to > INT32_MAX) return 31;
  o->pos = to;
  pos = static_cast<int32_t>(to);
  return 0;
}

int MemHost::flush(int16_t handle) { return handleOf(handle) ? 0 : 6; }

int MemHost::remove(const char* path) {
  std::string key, parent;
  if (int e = resolve(path, key, parent)) return e;
  if (dirs_.count(key) || isRoot(key)) return 5;
  auto it = files_.find(key);
  if (it == files_.end()) return isRoot(parent) || dirs_.count(parent) ? 2 : 3;
  if (it->second->attr & host::kAttrReadOnly) return 5;
  files_.erase(it);
  return 0;
}

int MemHost::rename(const char* oldPath, const char* newPath) {
  std::string from, fromParent, to, toParent;
  if (int e = resolve(oldPath, from, fromParent)) return e;
  if (int e = resolve(newPath, to, toParent)) return e;
  auto it = files_.find(from);
  // Only files can be renamed; a directory as the source gives 5.
  if (it == files_.end()) return dirs_.count(from) ? 5 : 2;
  if (!isRoot(toParent) && !dirs_.count(toParent)) return 3;
  if (dirs_.count(to) || isRoot(to)) return 5;
  if (from == to) return 0;
  auto f = it->second;
  files_.erase(it);
  // The same object moves to the new key, so attributes and open handles go with it.
  files_[to] = f;
  return 0;
}

int MemHost::chdir(const char* path) {
  std::string key, parent;
  if (int e = resolve(path, key, parent)) return e;
  if (!isRoot(key) && !dirs_.count(key)) return 3;
  // Stored without drive and root, the form resolve splits; the root itself becomes "". The
  // default drive does not change.
  cwd_[key[0] - 'A'] = key.substr(3);
  return 0;
}

int MemHost::mkdir(const char* path) {
  std::string key, parent;
  if (int e = resolve(path, key, parent)) return e;
  if (isRoot(key) || dirs_.count(key) || files_.count(key)) return 5;
  if (!isRoot(parent) && !dirs_.count(parent)) return 3;
  dirs_.insert(key);
  return 0;
}

int MemHost::rmdir(const char* path) {
  std::string key, parent;
  if (int e = resolve(path, key, parent)) return e;
  if (isRoot(key)) return 5;
  if (!dirs_.count(key)) return 3;
  // The backslash keeps a neighbour such as "C:\ZORVEN\ABC" from counting as content of
  // "C:\ZORVEN\AB". Keys are sorted, so the first one not below this prefix tells whether there
  // are others under it.
  std::string below = key + "\\";
  auto f = files_.lower_bound(below);
  auto d = dirs_.lower_bound(below);
  if ((f != files_.end() && f->first.compare(0, below.size(), below) == 0) ||
      (d != dirs_.end() && d->compare(0, below.size(), below) == 0))
    return 5;
  dirs_.erase(key);
  return 0;
}

int MemHost::getAttr(const char* path, uint16_t& attr) {
  std::string key, parent;
  if (int e = resolve(path, key, parent)) return e;
  if (isRoot(key) || dirs_.count(key)) {
    attr = host::kAttrDirectory;
    return 0;
  }
  auto it = files_.find(key);
  if (it == files_.end()) return isRoot(parent) || dirs_.count(parent) ? 2 : 3;
  // Files report the archive bit in addition to the stored ones; setAttr does not store it.
  attr = static_cast<uint16_t>(it->second->attr | host::kAttrArchive);
  return 0;
}

int MemHost::setAttr(const char* path, uint16_t attr) {
  std::string key, parent;
  if (int e = resolve(path, key, parent)) return e;
  if (isRoot(key) || dirs_.count(key)) return 5;
  auto it = files_.find(key);
  if (it == files_.end()) return isRoot(parent) || dirs_.count(parent) ? 2 : 3;
  it->second->attr = static_cast<uint16_t>(attr & (host::kAttrReadOnly | host::kAttrHidden));
  return 0;
}

int MemHost::listDir(const char* path, std::vector<std::string>& names) {
  names.clear();
  std::string key, parent;
  if (int e = resolve(path, key, parent)) return e;
  if (!isRoot(key) && !dirs_.count(key)) return 3;
  const std::string in = isRoot(key) ? key : key + "\\";
  auto child = [&in, &names](const std::string& k) {
    // A direct child has no further backslash after the prefix, which leaves out entries of deeper
    // directories.
    if (k.size() > in.size() && k.compare(0, in.size(), in) == 0 && k.find('\\', in.size()) == std::string::npos) {
      names.push_back(k.substr(in.size()));
    }
  };
  for (const auto& f : files_) child(f.first);
  for (const std::string& d : dirs_) child(d);
  return 0;
}

int MemHost::getCwd(int drive, char* buf64) {
  if (drive == 0) drive = defaultDrive();
  if (!driveExists(drive)) return 15;
  // 63 characters and the closing zero fill the caller's 64 bytes.
  std::string c = cwd_[drive - 1].substr(0, 63);
  std::memcpy(buf64, c.c_str(), c.size() + 1);
  return 0;
}

bool MemHost::diskFree(int drive, const char*, host::DiskFree& out) {
  if (drive == 0) drive = defaultDrive();
  if (!driveExists(drive)) return false;
  // 8 sectors of 512 bytes make the 4096-byte cluster.
  out = {8, freeClusters_, 512, 0xFFFF};
  return true;
}

int MemHost::setDriveMap(int drive) { return driveExists(drive) ? 0 : 15; }

int MemHost::crtRemove(const char* path) {
  int e = remove(path);
  // Turns DOS errors into C runtime errno values: 5 becomes 13 (access denied), the rest 2 (no
  // such file).
  return e == 0 ? 0 : e == 5 ? 13 : 2;
}

bool MemHost::readTextFile(const char* path, std::string& text) {
  text.clear();
  std::string key, parent;
  if (resolve(path, key, parent) != 0) return false;
  auto it = files_.find(key);
  if (it == files_.end()) return false;
  const std::string raw = it->second->bytes.substr(0, 65536);
  for (size_t i = 0; i < raw.size(); ++i) {
    // Drops a carriage return only before a line feed; a lone one stays in the text.
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return true;
}

int MemHost::writePrivate(const char* path, const void* bytes, size_t n, bool) {
  std::string key, parent;
  if (int e = resolve(path, key, parent)) return e;
  if (!isRoot(parent) && !dirs_.count(parent)) return 3;
  // Refused before the map is touched, so an older file at the path keeps its bytes.
  if (n > kMemFileMax) return 100;
  auto f = std::make_shared<File>();
  f->bytes.assign(static_cast<const char*>(bytes), n);
  files_[key] = f;
  return 0;
}

host::WordRead MemHost::readWord(char* buf, size_t cap) {
  if (cap) buf[0] = '\0';
  size_t from = keys_.find_first_not_of(' ');
  if (from == std::string::npos || cap == 0) return host::WordRead::kEnd;
  size_t to = keys_.find(' ', from);
  if (to == std::string::npos) to = keys_.size();
  const std::string word = keys_.substr(from, to - from);
  // The word is consumed before its length is checked, so one that is too long is skipped and the
  // next call goes on behind it. A word fits when it is shorter than cap, which leaves room for
  // the closing zero.
  keys_.erase(0, to);
  if (word.size() >= cap) return host::WordRead::kTooLong;
  std::memcpy(buf, word.c_str(), word.size() + 1);
  return host::WordRead::kOk;
}

}  // namespace dgfuzz
