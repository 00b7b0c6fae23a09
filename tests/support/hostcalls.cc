/*
 * Puts an observer between the code under test and the host it runs on. Each overridden call is
 * packed into a Call by see() and given to onCall(), whose answer decides whether the base host is
 * reached: 0 forwards the call, anything else is turned into a failure in the form that method's
 * caller expects. The opening calls and close() share the map of handles to paths, so that a call
 * on a bare handle can still be reported by file.
 */
#include "tests/support/hostcalls.h"

#include <string>

namespace dgt {

const char* InterceptHost::name(Op op) {
  // Indexed by Op, so the strings must stand in the order of the enum. A kind added without its
  // word here would shift the later names or leave a null pointer at the end.
  static const char* const kNames[kOpCount] = {
      "open",     "create",    "close",    "read",       "write",        "seek",     "flush",
      "remove",   "rename",    "chdir",    "mkdir",      "rmdir",        "getattr",  "setattr",
      "getcwd",   "diskfree",  "drivemap", "defaultdrive", "driveexists", "crtremove", "readtext",
      "writeprivate", "country", "screen",   "readword",   "trace",
      "lock",       "unlock",    "listdir",  "openoutside", "createoutside"};
  return op >= 0 && op < kOpCount ? kNames[op] : "?";
}

std::string InterceptHost::Call::text() const {
  std::string s = name(op);
  if (!path.empty()) s += " " + path;
  if (!target.empty()) s += " -> " + target;
  if (!detail.empty()) s += " " + detail;
  return s;
}

// The host current at this moment becomes the base, so wrappers stack: one built later sees a call
// first.
InterceptHost::InterceptHost() : host::HostWrapper(host::current()) { host::install(this); }

// Puts back the host found at construction, whatever is installed by now; stacked wrappers must
// therefore end in the reverse order of their making.
InterceptHost::~InterceptHost() { host::install(&base_); }

int InterceptHost::see(Op op, std::string path, std::string target, std::string detail) {
  return onCall(Call{op, std::move(path), std::move(target), std::move(detail)});
}

// A handle that was not opened through this wrapper has no entry and is shown by number, such as
// "handle 5".
std::string InterceptHost::handlePath(int16_t h) const {
  auto it = paths_.find(h);
  return it != paths_.end() ? it->second : "handle " + std::to_string(h);
}

int InterceptHost::open(const char* p, int a, int16_t& h) {
  // The lambda fills h by reference, and opening() reads h as the map key only after the base call
  // has returned 0.
  return opening(kOpen, p, h, [&] { return base_.open(p, a, h); });
}

int InterceptHost::create(const char* p, int a, int16_t& h) {
  return opening(kCreate, p, h, [&] { return base_.create(p, a, h); });
}

int InterceptHost::openOutsideStore(const char* p, int a, int16_t& h) {
  return opening(kOpenOutsideStore, p, h, [&] { return base_.openOutsideStore(p, a, h); });
}

int InterceptHost::createOutsideStore(const char* p, int a, int16_t& h) {
  return opening(kCreateOutsideStore, p, h, [&] { return base_.createOutsideStore(p, a, h); });
}

int InterceptHost::close(int16_t h) {
  // Asked before the entry is erased below, while the path can still be looked up.
  const int failed = see(kClose, handlePath(h));
  const int e = base_.close(h);  // the handle goes back either way
  // Dropped whatever the result, since the host may give the same number to another file.
  paths_.erase(h);
  return failed ? failed : e;
}

int InterceptHost::read(int16_t h, void* b, uint16_t c, uint16_t& d) {
  // Cleared first, so that an injected failure leaves a count of 0 and not the caller's old value.
  d = 0;
  if (int e = see(kRead, handlePath(h), {}, std::to_string(c))) return e;
  return base_.read(h, b, c, d);
}

int InterceptHost::write(int16_t h, const void* b, uint16_t c, uint16_t& d) {
  d = 0;
  // With kFullDisk the caller gets 0 as its result and d = 0, so only comparing d with c shows
  // that nothing was written.
  if (int e = see(kWrite, handlePath(h), {}, std::to_string(c))) return e == kFullDisk ? 0 : e;
  return base_.write(h, b, c, d);
}

int InterceptHost::seek(int16_t h, int o, int32_t off, int32_t& pos) {
  if (int e = see(kSeek, handlePath(h), {}, std::to_string(o) + "," + std::to_string(off))) {
    pos = -1;
    return e;
  }
  return base_.seek(h, o, off, pos);
}

int InterceptHost::flush(int16_t h) {
  if (int e = see(kFlush, handlePath(h))) return e;
  return base_.flush(h);
}

int InterceptHost::remove(const char* p) {
  if (int e = see(kRemove, p)) return e;
  return base_.remove(p);
}

int InterceptHost::rename(const char* o, const char* n) {
  // The map is left alone: a handle open across a rename is still reported under the path it was
  // opened by.
  if (int e = see(kRename, o, n)) return e;
  return base_.rename(o, n);
}

int InterceptHost::chdir(const char* p) {
  if (int e = see(kChdir, p)) return e;
  return base_.chdir(p);
}

int InterceptHost::mkdir(const char* p) {
  if (int e = see(kMkdir, p)) return e;
  return base_.mkdir(p);
}

int InterceptHost::rmdir(const char* p) {
  if (int e = see(kRmdir, p)) return e;
  return base_.rmdir(p);
}

int InterceptHost::getAttr(const char* p, uint16_t& a) {
  if (int e = see(kGetAttr, p)) return e;
  return base_.getAttr(p, a);
}

int InterceptHost::setAttr(const char* p, uint16_t a) {
  if (int e = see(kSetAttr, p)) return e;
  return base_.setAttr(p, a);
}

int InterceptHost::getCwd(int d, char* b) {
  if (int e = see(kGetCwd, {}, {}, std::to_string(d))) return e;
  return base_.getCwd(d, b);
}

int InterceptHost::listDir(const char* p, std::vector<std::string>& n) {
  if (int e = see(kListDir, p)) return e;
  return base_.listDir(p, n);
}

bool InterceptHost::diskFree(int d, const char* dir, host::DiskFree& o) {
  // Any nonzero outcome gives the same false, and o is left unwritten.
  if (see(kDiskFree, {}, {}, std::to_string(d))) return false;
  return base_.diskFree(d, dir, o);
}

int InterceptHost::setDriveMap(int d) {
  if (int e = see(kSetDriveMap, {}, {}, std::to_string(d))) return e;
  return base_.setDriveMap(d);
}

int InterceptHost::defaultDrive() {
  // The outcome stands in for the drive number; 0 cannot be injected, as it means let through.
  if (int e = see(kDefaultDrive, {})) return e;
  return base_.defaultDrive();
}

bool InterceptHost::driveExists(int d) {
  if (see(kDriveExists, {}, {}, std::to_string(d))) return false;
  return base_.driveExists(d);
}

int InterceptHost::crtRemove(const char* p) {
  if (int e = see(kCrtRemove, p)) return e;
  return base_.crtRemove(p);
}

bool InterceptHost::readTextFile(const char* p, std::string& t) {
  if (see(kReadTextFile, p)) {
    // Emptied so that no text from an earlier read passes for this file's.
    t.clear();
    return false;
  }
  return base_.readTextFile(p, t);
}

int InterceptHost::writePrivate(const char* p, const void* b, size_t n, bool g) {
  // There is no byte count to fall short here, so a full disk has to appear as an error code,
  // unlike in write().
  if (int e = see(kWritePrivate, p, {}, std::to_string(n))) return e == kFullDisk ? 100 : e;
  return base_.writePrivate(p, b, n, g);
}

int InterceptHost::country() {
  if (int e = see(kCountry, {})) return e;
  return base_.country();
}

void InterceptHost::screen(const char* b, size_t n, bool sjis) {
  if (see(kScreen, {}, {}, std::to_string(n))) return;
  base_.screen(b, n, sjis);
}

host::WordRead InterceptHost::readWord(char* b, size_t cap) {
  if (see(kReadWord, {})) {
    // Leaves an empty word for a caller that looks at the buffer; with cap 0 there is no room even
    // for the terminator.
    if (cap > 0) b[0] = '\0';
    return host::WordRead::kEnd;
  }
  return base_.readWord(b, cap);
}

bool InterceptHost::traceOn() {
  if (see(kTraceOn, {})) return false;
  return base_.traceOn();
}

int InterceptHost::lockGroup(int d, const char* g, const std::function<void()>& w, bool make) {
  // On an injected outcome w is not called from here and no lock is requested below.
  if (int e = see(kLockGroup, g, {}, std::to_string(d))) return e;
  return base_.lockGroup(d, g, w, make);
}

void InterceptHost::unlockGroups() {
  // The answer is dropped: onCall() can observe this call but not fail it.
  see(kUnlockGroups, {});
  base_.unlockGroups();
}

}  // namespace dgt
