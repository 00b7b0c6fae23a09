// Helper library of the tests: drives laid out in a temporary directory,
// small file helpers, little-endian byte builders for store-format fixtures,
// running a built program with a clean environment, and in-process set-up
// (records reset, Linux host pointed at a fixture's drives, screen capture).
//
//   dgt::Drives d("CD");                       // drives C and D in a temp dir
//   dgt::writeFile(d.path('C', "ZORVEN\\X.TXT"), "abc");
//   dgt::RunResult r = dgt::run("dgpurge", {"FROM=C", "GRP=AB"}, {.drives = &d});
//   EXPECT_EQ(r.status, 0); EXPECT_EQ(r.out, "...");
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"

namespace dgt {

// A fresh directory below $TMPDIR (or /tmp), removed with all its contents
// when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Drives in a temporary directory: drive L is the directory <root>/<L>
// (created empty). Use path() to reach a file of a drive by its DOS path.
class Drives {
 public:
  explicit Drives(const std::string& letters = "C");
  const std::string& root() const { return tmp_.path(); }
  const std::string& letters() const { return letters_; }
  // Adds drive L (creates its directory).
  void add(char letter);
  // Host directory of drive L.
  std::string dir(char letter) const;
  // Host path of rel (a DOS path below the drive's root, "\" or "/"
  // separated, e.g. "ZORVEN\\AB\\JOE00.XXX") on drive L.
  std::string path(char letter, const std::string& rel) const;
  // Points this process at the drives: removes every DG_* variable, sets
  // DG_DRIVE_<L> for each drive and DG_DEFAULT_DRIVE (0 = leave unset),
  // then resets the records (resetRecords) and the Linux host
  // (host::resetLinux). The Linux host reads the environment at every call.
  void useInProcess(char defaultDrive = 'C') const;

 private:
  TempDir tmp_;
  std::string letters_;
};

// --- files (host paths) ---
// Writes bytes to path, creating missing parent directories.
void writeFile(const std::string& path, const std::string& bytes);
// The whole file; "" when it cannot be read.
std::string readFile(const std::string& path);
bool exists(const std::string& path);
// Creates a directory and its missing parents.
void makeDirs(const std::string& path);
// Names in a directory (without "." and ".."), sorted.
std::vector<std::string> listDir(const std::string& dir);
// Clears (ro) or sets the owner-write bit: the DOS read-only attribute.
void setReadOnly(const std::string& path, bool ro = true);

// --- little-endian byte builders ---
void put16(std::string& b, int v);      // 16 bits, low byte first
void put32(std::string& b, int32_t v);  // 32 bits, low byte first
// s padded with pad (or cut) to exactly width bytes.
void putField(std::string& b, const std::string& s, size_t width, char pad = ' ');
void putZeros(std::string& b, size_t n);
int16_t get16(const std::string& b, size_t off);
int32_t get32(const std::string& b, size_t off);
void set16(std::string& b, size_t off, int v);
void set32(std::string& b, size_t off, int32_t v);

// --- texts ---
// A UTF-8 text as code page 932 (Shift-JIS) bytes, for comparing Japanese
// output byte for byte while the test source stays readable.
std::string toSjis(const std::string& utf8);

// --- process-wide records ---
// DRMCM and DRMDK zero-filled, ENG.msgflg = 1 (English).
void resetRecords();

// --- running a built program ---
struct RunOptions {
  const Drives* drives = nullptr;   // DG_DRIVE_<L> for each of its drives
  char defaultDrive = 0;            // DG_DEFAULT_DRIVE (0 = unset)
  std::string country;              // DG_COUNTRY ("" = unset)
  std::map<char, std::string> freeBytes;  // DG_FREE_<L>
  std::string lang = "C";           // LANG ("" = unset)
  std::string lcAll;                // LC_ALL ("" = unset)
  std::map<std::string, std::string> env;  // further variables (DG_TRACE ...)
  std::string input;                // bytes on standard input
  std::string cwd;                  // working directory ("" = the drives' root, else the test's)
  int timeoutSeconds = 60;          // the program is killed after this long
};
struct RunResult {
  int status = -1;  // exit status; 128 + signal when killed by a signal
  std::string out;  // every byte of standard output
  std::string err;  // every byte of standard error
  bool timedOut = false;  // killed after RunOptions::timeoutSeconds
};
// Runs DG_BIN_DIR/<program> with args (slot 0 is the program path), in an
// environment holding only PATH and what opt names.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& opt = {});

// --- in-process console ---
// Installed for its lifetime: records every screen() byte in `screen`
// (instead of writing it to stdout) and serves readWord() from `input`
// (blank-delimited words; kEnd when they run out).
class CaptureHost : public host::HostWrapper {
 public:
  CaptureHost();
  ~CaptureHost() override;
  void screen(const char* b, size_t n, bool sjis) override;
  host::WordRead readWord(char* b, size_t cap) override;
  std::string screenBytes;     // everything shown
  std::vector<bool> sjisFlags;  // the sjis flag of each screen() call
  std::string input;
  size_t inputPos = 0;
};

}  // namespace dgt
