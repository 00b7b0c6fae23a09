// A host that keeps its drives in memory, for the fuzz targets: files and
// directories live in maps, so one input runs without touching the disk and
// the next starts on a clean store. Paths are resolved as the Linux host
// resolves them (drive letter, root, the drive's current directory, case
// blind); drives C: and D: exist, C: is the default. Writes stop (a short
// count, as on a full disk) once a file would pass kMemFileMax bytes. The
// screen is thrown away; the keyboard answers with the words it was given
// and then is at its end.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "host/host.h"

namespace dgfuzz {

inline constexpr size_t kMemFileMax = 1 << 20;

class MemHost : public host::Host {
 public:
  // Empties every drive and closes every handle.
  void clear();
  // Puts a file (and the directories above it) at the DOS path.
  void put(const std::string& path, const std::string& bytes, uint16_t attr = 0);
  // A directory and the directories above it.
  void makeDirs(const std::string& path);
  // The bytes of a file, or "" when there is none.
  std::string get(const std::string& path) const;
  // Free clusters (of 4 KiB) that every drive reports; 0xFFFF after clear().
  void setFreeClusters(uint16_t n) { freeClusters_ = n; }
  // Blank-separated words the keyboard delivers, one per readWord.
  void setKeyboard(const std::string& words) { keys_ = words; }
  // A stop: after n more writes every write fails (DOS error 29, nothing
  // written), as if the program had ended there, or with diskFull writes
  // nothing and reports a short count, as on a full disk; -1 (after
  // clear()) never.
  void stopAfterWrites(int n, bool diskFull = false) {
    writesLeft_ = n;
    diskFull_ = diskFull;
  }

  int open(const char* path, int access, int16_t& handle) override;
  int create(const char* path, int attr, int16_t& handle) override;
  int close(int16_t handle) override;
  int read(int16_t handle, void* buf, uint16_t count, uint16_t& done) override;
  int write(int16_t handle, const void* buf, uint16_t count, uint16_t& done) override;
  int seek(int16_t handle, int origin, int32_t offset, int32_t& pos) override;
  int flush(int16_t handle) override;
  int remove(const char* path) override;
  int rename(const char* oldPath, const char* newPath) override;
  int chdir(const char* path) override;
  int mkdir(const char* path) override;
  int rmdir(const char* path) override;
  int getAttr(const char* path, uint16_t& attr) override;
  int setAttr(const char* path, uint16_t attr) override;
  int getCwd(int drive, char* buf64) override;
  int listDir(const char* path, std::vector<std::string>& names) override;
  bool diskFree(int drive, const char* dir, host::DiskFree& out) override;
  int setDriveMap(int drive) override;
  int defaultDrive() override { return 3; }
  bool driveExists(int drive) override { return drive == 3 || drive == 4; }
  // The operator's own files are not judged here: they open and are
  // created as any file.
  int openOutsideStore(const char* path, int access, int16_t& handle) override {
    return open(path, access, handle);
  }
  int createOutsideStore(const char* path, int attr, int16_t& handle) override {
    return create(path, attr, handle);
  }
  int crtRemove(const char* path) override;
  bool readTextFile(const char* path, std::string& text) override;
  int writePrivate(const char* path, const void* bytes, size_t n, bool groupRead) override;
  int country() override { return 81; }
  void screen(const char*, size_t, bool) override {}
  host::WordRead readWord(char* buf, size_t cap) override;
  bool traceOn() override { return false; }
  // One run at a time: nothing to wait for.
  int lockGroup(int, const char*, const std::function<void()>&, bool = false) override { return 0; }
  void unlockGroups() override {}

 private:
  struct File {
    std::string bytes;
    uint16_t attr = 0;
  };
  struct Open {
    std::shared_ptr<File> file;
    int64_t pos = 0;
    bool writable = false;
  };
  // The key of a DOS path ("C:\ZORVEN\AB"), 0 when the path names no drive
  // that exists; parent receives the key of the directory it lies in.
  int resolve(const char* path, std::string& key, std::string& parent) const;
  Open* handleOf(int16_t h);

  std::map<std::string, std::shared_ptr<File>> files_;
  std::set<std::string> dirs_;
  std::map<int16_t, Open> open_;
  std::string cwd_[26];  // per drive, without the drive and the root
  int16_t nextHandle_ = 5;
  uint16_t freeClusters_ = 0xFFFF;
  int writesLeft_ = -1;
  bool diskFull_ = false;
  std::string keys_;
};

// The host of the fuzz targets, installed as the current host on first use.
MemHost& memHost();

}  // namespace dgfuzz
