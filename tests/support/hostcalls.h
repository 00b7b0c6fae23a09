// The calls of the host interface by kind, and a wrapper that sees each one
// before it reaches the host below: the ground of the tests' fault host
// (support.h) and crash host (crashfix.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "host/host.h"

namespace dgt {

// Installed for its lifetime over the current host. Every call of the
// host interface goes first to onCall(), which lets it through (0) or
// fails it with the outcome it returns:
//   - calls with a DOS error code return it (a failed close still gives the
//     handle back; a failed read or write moves no byte, a failed seek
//     leaves the position -1);
//   - kFullDisk on a write moves no byte and reports no error, as a full
//     disk does; on writePrivate it is the full disk's 100;
//   - diskFree, driveExists and readTextFile answer false; readWord reads
//     end of input; screen shows nothing; traceOn answers false;
//   - country and defaultDrive answer the outcome itself;
//   - lockGroup returns the outcome (33: another run holds the lock);
//     unlockGroups lets go all the same.
//   - openOutsideStore and createOutsideStore return it too, which may be
//     host::Host::kInStore (the file lies in a store).
class InterceptHost : public host::HostWrapper {
 public:
  enum Op {
    kOpen, kCreate, kClose, kRead, kWrite, kSeek, kFlush, kRemove, kRename, kChdir, kMkdir, kRmdir,
    kGetAttr, kSetAttr, kGetCwd, kDiskFree, kSetDriveMap, kDefaultDrive, kDriveExists, kCrtRemove,
    kReadTextFile, kWritePrivate, kCountry, kScreen, kReadWord, kTraceOn, kLockGroup, kUnlockGroups,
    kListDir, kOpenOutsideStore, kCreateOutsideStore,
    kOpCount
  };
  static constexpr int kFullDisk = -1;

  // One call as onCall() sees it.
  struct Call {
    Op op;
    std::string path;    // the path it names; for a call on a handle, the
                         // path the handle was opened or created by
    std::string target;  // rename: the new path
    std::string detail;  // the other arguments, as text ("32", "0,4", "3")
    // "write C:\ZORVEN\AB\JOE00.XXX 32", "rename A -> B", "getcwd 3".
    std::string text() const;
  };
  // The call's kind as a word ("open", "getattr", "writeprivate").
  static const char* name(Op op);

  InterceptHost();
  ~InterceptHost() override;
  InterceptHost(const InterceptHost&) = delete;
  InterceptHost& operator=(const InterceptHost&) = delete;

  int open(const char* p, int a, int16_t& h) override;
  int create(const char* p, int a, int16_t& h) override;
  int openOutsideStore(const char* p, int a, int16_t& h) override;
  int createOutsideStore(const char* p, int a, int16_t& h) override;
  int close(int16_t h) override;
  int read(int16_t h, void* b, uint16_t c, uint16_t& d) override;
  int write(int16_t h, const void* b, uint16_t c, uint16_t& d) override;
  int seek(int16_t h, int o, int32_t off, int32_t& pos) override;
  int flush(int16_t h) override;
  int remove(const char* p) override;
  int rename(const char* o, const char* n) override;
  int chdir(const char* p) override;
  int mkdir(const char* p) override;
  int rmdir(const char* p) override;
  int getAttr(const char* p, uint16_t& a) override;
  int setAttr(const char* p, uint16_t a) override;
  int getCwd(int d, char* b) override;
  int listDir(const char* p, std::vector<std::string>& n) override;
  bool diskFree(int d, const char* dir, host::DiskFree& o) override;
  int setDriveMap(int d) override;
  int defaultDrive() override;
  bool driveExists(int d) override;
  int crtRemove(const char* p) override;
  bool readTextFile(const char* p, std::string& t) override;
  int writePrivate(const char* p, const void* b, size_t n, bool g) override;
  int country() override;
  void screen(const char* b, size_t n, bool sjis) override;
  host::WordRead readWord(char* b, size_t cap) override;
  bool traceOn() override;
  int lockGroup(int d, const char* g, const std::function<void()>& w, bool make = false) override;
  void unlockGroups() override;

 protected:
  // 0 lets the call through; anything else is its outcome (see above).
  virtual int onCall(const Call& c) = 0;

 private:
  int see(Op op, std::string path, std::string target = {}, std::string detail = {});
  std::string handlePath(int16_t h) const;
  // A call that opens or makes path p (see op first, then call the base
  // host): the new handle's path is remembered.
  template <class Call>
  int opening(Op op, const char* p, int16_t& h, Call call) {
    if (int e = see(op, p)) return e;
    const int e = call();
    if (e == 0) paths_[h] = p;
    return e;
  }
  std::map<int16_t, std::string> paths_;  // path of each open handle
};

}  // namespace dgt
