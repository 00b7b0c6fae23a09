// Helper library of the tests: drives laid out in a temporary directory,
// small file helpers, little-endian byte builders for store-format fixtures,
// running a built program with a clean environment, and in-process set-up
// (records reset, Linux host pointed at a fixture's drives, screen capture,
// fault injection).
//
// End to end:
//   dgt::Drives d("CD");                       // drives C and D in a temp dir
//   dgt::writeFile(d.path('C', "ZORVEN\\X.TXT"), "abc");
//   dgt::RunOptions o;
//   o.drives = &d;
//   o.country = "81";
//   dgt::RunResult r = dgt::run("dgpurge", {"FROM=C:AB,JOE", "DWG=*"}, o);
//   EXPECT_EQ(r.status, 0); EXPECT_EQ(r.out, "...");
// In process (unit tests of the library routines):
//   dgt::Drives d("C");
//   d.useInProcess();             // DG_DRIVE_C etc. set, records and host reset
//   dgt::CaptureHost screen;      // screen bytes land in screen.screenBytes
//   dgt::FaultHost fault;         // fault.fail(dgt::FaultHost::kWrite, 2);
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/hostcalls.h"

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
  // Points this process at the drives: removes every DG_* variable and
  // SUDO_UID, sets DG_DRIVE_<L> for each drive and DG_DEFAULT_DRIVE (0 =
  // leave unset), then resets the records (resetRecords) and the Linux host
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
// The store's lock file (L:\ZORVEN\DGLOCK.LCK, empty and hidden), which
// every run that changes a group leaves beside the group directories. It
// holds no data, so listDir, snapshot and the delete tests' store tree
// leave it out; a test of the lock looks at it by name.
inline constexpr const char* kLockFile = "DGLOCK.LCK";
// Names in a directory (without "." and ".." and the lock file), sorted.
std::vector<std::string> listDir(const std::string& dir);
// Every file below dir, by its path relative to dir: its bytes, "-> " and
// the target for a symbolic link (not followed), "" for a directory (its
// path ends in "/"). Compare two of them to
// show that a run changed, added or removed nothing.
std::map<std::string, std::string> snapshot(const std::string& dir);
// The paths whose entries differ between two snapshots (added, removed or
// changed), one a line: a short failure message for large stores.
std::string snapshotChanges(const std::map<std::string, std::string>& before,
                            const std::map<std::string, std::string>& after);
// Clears (ro) or sets the owner-write bit: the DOS read-only attribute.
void setReadOnly(const std::string& path, bool ro = true);
// Writes the extended attribute user.DOSATTRIB with value, as setfattr
// does; false when the file system keeps no user extended attributes (the
// test then skips).
bool setDosAttrib(const std::string& path, const std::string& value);
// The two ways a file is read-only to the commands: its owner-write bit
// cleared, or the read-only bit of Samba's binary user.DOSATTRIB (a Windows
// client's "read-only" through a share, the owner-write bit left set).
enum class ReadOnlyBy { kMode, kSamba };
inline constexpr ReadOnlyBy kReadOnlyWays[] = {ReadOnlyBy::kMode, ReadOnlyBy::kSamba};
inline const char* nameOf(ReadOnlyBy by) { return by == ReadOnlyBy::kMode ? "chmod" : "Samba"; }
// Makes path read-only that way; false when the file system keeps no user
// extended attributes for the Samba way (the test then skips it).
bool makeReadOnly(const std::string& path, ReadOnlyBy by);
// What Samba 4.17 writes into user.DOSATTRIB when a client sets a file
// read-only and hidden through a share: the binary form, version 5, whose
// attribute word (offset 12) is 0x03.
inline const std::string kSambaReadOnlyHidden(
    "\x00\x00\x05\x00\x05\x00\x00\x00\x11\x00\x00\x00\x03\x00\x00\x00\x45\xdd\x13\xb2\x88\x93\xdd\x01", 24);

// Holds a file open for ms milliseconds, from another thread, as a file
// share does that has not yet seen a run's close of it: meanwhile the share
// refuses to remove or replace it. kThisFile: the file at path, opened now;
// kFirstMadeIn: the first file made in the directory path from now on,
// opened the moment it appears (watched by the changes this machine makes
// there, through a mount too). The destructor waits for the hold to end.
class HoldOpen {
 public:
  enum What { kThisFile, kFirstMadeIn };
  HoldOpen(What what, const std::string& path, int ms);
  ~HoldOpen();
  HoldOpen(const HoldOpen&) = delete;
  HoldOpen& operator=(const HoldOpen&) = delete;
  // Waits for the hold to end (stops watching where none began): the name
  // of the file held, "" when none was.
  std::string end();

 private:
  struct Hold;
  std::unique_ptr<Hold> h_;
};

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
// A UTF-8 text in another character set ("EUC-JP").
std::string fromUtf8(const std::string& utf8, const char* charset);
// A code page 932 text in UTF-8: the spelling on the disk of a new Japanese
// group directory or index name (Samba's), for finding what a run made.
std::string sjisToUtf8(const std::string& cp932);
// A directory holding the compiled locale name (e.g. "ja_JP.eucJP" from
// ja_JP and EUC-JP), for LOCPATH; made once per test program with
// localedef. "" when localedef is missing or fails.
std::string localeDir(const std::string& name, const std::string& source, const std::string& charset);
// prefix followed by the decimal digits of n ("U" and 7 give "U7"). Built by
// appending, which keeps GCC 12's -Wrestrict false positive about
// literal + std::to_string out of the build.
std::string numbered(const std::string& prefix, long n);

// --- process-wide records ---
// DRMCM and DRMDK zero-filled, ENG.msgflg = 1 (English).
void resetRecords();
// The group at hand in DRMCM as the commands fill it: the drive letter,
// the group name blank-padded (at most its 4 characters) with its length,
// and the extension "XXX".
void setGroupAtHand(char drive, const std::string& grp);
// The user's index name "<user>00.XXX" at hand in DRMCM (sgppat,
// blank-padded, and ipathl).
void setIndexNameAtHand(const std::string& user);

// --- running a built program ---
struct RunOptions {
  const Drives* drives = nullptr;   // DG_DRIVE_<L> for each of its drives
  char defaultDrive = 0;            // DG_DEFAULT_DRIVE (0 = unset)
  std::string country{};            // DG_COUNTRY ("" = unset)
  std::map<char, std::string> freeBytes{};  // DG_FREE_<L>
  std::string lang = "C";           // LANG ("" = unset)
  std::string lcAll{};              // LC_ALL ("" = unset)
  std::map<std::string, std::string> env{};  // further variables (DG_TRACE ...)
  std::string input{};              // bytes on standard input
  std::string cwd{};                // working directory ("" = the drives' root, else the test's)
  int timeoutSeconds = 60;          // the program is killed after this long
  std::vector<int> closedFds{};     // standard streams (0, 1, 2) the program starts
                                    // with closed, as after "dgxfer ... >&-"
  bool stdoutGone = false;          // standard output is a pipe nobody reads (closed,
                                    // SIGPIPE at its default, as after "| head")
  // Called once with the running program's process id as soon as its
  // standard output holds whileOut (e.g. a prompt the program now waits at);
  // standard input stays open, and `input` unfed, until then.
  std::string whileOut{};
  std::function<void(int pid)> whileRunning{};
};
struct RunResult {
  int status = -1;  // exit status; 128 + signal when killed by a signal
  std::string out;  // every byte of standard output
  std::string err;  // every byte of standard error
  bool timedOut = false;  // killed after RunOptions::timeoutSeconds
};
// Runs DG_BIN_DIR/<program> with args (slot 0 is the program path), in an
// environment holding only PATH and what opt names. A program given with a
// "/" is run from that path instead (an installed copy, a system tool).
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& opt = {});
// The path of a program found on PATH, "" when there is none.
std::string onPath(const std::string& name);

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

// Installed for its lifetime over the current host: counts the calls of
// each kind and fails the chosen ones, so a test can show what a failing
// DOS call at any point leaves behind. Any call of the host interface can
// fail (the outcomes are InterceptHost's); a rule picks it by kind, by
// count (the nth matching call from now, once or from then on) and by path.
//   dgt::FaultHost f;
//   f.fail(dgt::FaultHost::kWrite, 3);             // the third write fails with 31
//   f.fail(dgt::FaultHost::kOpen, 2, 5).onPath("GROUPCTL.XXX");
//   f.fail(dgt::FaultHost::kWrite, 4).fullDisk();  // the fourth write moves nothing
//   f.fail(dgt::FaultHost::kClose, 1, 6, true);    // every close fails with 6
//   f.diskRoom = 100;                              // or: writes stop after 100 bytes
class FaultHost : public InterceptHost {
 public:
  class Rule {
   public:
    // Only calls whose path (either path of a rename; for a call on a
    // handle, the path it was opened by) contains part, without regard to
    // case, are counted and failed.
    Rule& onPath(const std::string& part);
    // A failing write moves nothing and reports no error, as on a full
    // disk (writePrivate answers 100).
    Rule& fullDisk();

   private:
    friend class FaultHost;
    bool matches(const Call& c) const;
    Op op_;
    int nth_;
    int code_;
    bool forGood_;
    std::string path_;  // upper case; "" = any
    int seen_ = 0;
  };

  FaultHost();
  ~FaultHost() override;
  // The nth call (1-based, counted from now) of op that the rule matches
  // fails with code; with forGood every later one too. Rules add up; the
  // first whose turn it is fails the call.
  Rule& fail(Op op, int nth = 1, int code = 31, bool forGood = false);
  // Drops every rule.
  void clear();

  int open(const char* p, int a, int16_t& h) override;
  int create(const char* p, int a, int16_t& h) override;
  int write(int16_t h, const void* b, uint16_t c, uint16_t& d) override;
  bool diskFree(int d, const char* dir, host::DiskFree& o) override;
  int setDriveMap(int d) override;

  int calls[kOpCount] = {};  // calls of each kind so far
  int total() const;         // all counted calls
  long diskRoom = -1;        // >= 0: bytes the disk still takes (short writes after)
  int driveMapAnswer = 0;    // what setDriveMap answers when it does not fail
  std::vector<int> freeSpaceDrives;  // drive of every diskFree call
  std::vector<int> driveMaps;        // drive of every setDriveMap call
  int lastAccess = -1, lastAttr = -1;  // of the last open / create
  std::string lastPath;                // of the last call with a path

 protected:
  int onCall(const Call& c) override;

 private:
  std::list<Rule> rules_;
};

}  // namespace dgt
