// The host: the narrow layer through which the store library and the
// commands reach the operating system. Everything here speaks DOS: paths are
// DOS paths ("C:\ZORVEN\AB\JOE00.XXX", "\ZORVEN\..." on the default drive,
// "C:ZORVEN\..." from the drive's root, "ZORVEN\..." from the process's
// current directory, or a host absolute path starting with "/"; existing
// components are found without regard to case), outcomes are DOS error codes
// (0 = success, 2 file not found, 3 path not found, 4 too many open files,
// 5 access denied, 6 bad handle, 31 general failure), drives are numbers
// (1 = A:). One implementation maps this onto Linux (host/linux_host.cc and
// the files beside it, one per concern); tests may install a wrapper that
// fails chosen calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The DOS error codes, named once for the host that answers with them and
// the store and commands that tell them apart.
inline constexpr int16_t kDosNoFile = 2;       // file not found
inline constexpr int16_t kDosNoPath = 3;       // path not found
inline constexpr int16_t kDosTooManyOpen = 4;  // too many open files
inline constexpr int16_t kDosDenied = 5;       // access denied
inline constexpr int16_t kDosBadHandle = 6;    // invalid handle
inline constexpr int16_t kDosNoDrive = 15;     // invalid drive
inline constexpr int16_t kDosFailure = 31;     // general failure
inline constexpr int16_t kDosLockViolation = 33;  // another run holds the lock

namespace host {

// The name of the directory below a drive's root that holds its store
// (x:\ZORVEN). The store's path module names it for the store and checks
// that the two agree; the host knows it to tell a store's files from an
// operator's, to lock a group and to find the store roots.
inline constexpr char kStoreDirName[] = "ZORVEN";

// DOS file attributes as the get-attributes service reports them.
inline constexpr uint16_t kAttrReadOnly = 0x01;
inline constexpr uint16_t kAttrHidden = 0x02;
inline constexpr uint16_t kAttrDirectory = 0x10;
inline constexpr uint16_t kAttrArchive = 0x20;

// Free space of a drive in the four DOS values (all unsigned 16-bit).
struct DiskFree {
  uint16_t sectorsPerCluster;
  uint16_t freeClusters;
  uint16_t bytesPerSector;
  uint16_t totalClusters;
};

// Outcome of reading one word at an operator prompt. kNoCp932: the word
// was typed in the terminal's character set and holds a character that
// code page 932 lacks (see typedToCp932), an input error like kTooLong.
enum class WordRead { kOk, kEnd, kTooLong, kNoCp932 };

class Host {
 public:
  virtual ~Host() = default;

  // --- files and directories (each returns a DOS error code, 0 = success) ---
  // Open an existing file. access: 0 read only, 2 read and write.
  virtual int open(const char* path, int access, int16_t& handle) = 0;
  // Create (or truncate) a file; attr 0 normal, 2 hidden.
  virtual int create(const char* path, int attr, int16_t& handle) = 0;
  virtual int close(int16_t handle) = 0;
  // done receives the number of bytes moved (a short count is not an error).
  virtual int read(int16_t handle, void* buf, uint16_t count, uint16_t& done) = 0;
  // As read, but it stops at the end of the file as the run last knew it
  // (its open's look, its own writes) where asking past that end costs a
  // round trip of its own: a file server's client asks the server for the
  // size again. done short there tells nothing of whether the file goes
  // on; a caller that must see a file another program made longer asks on
  // with read where what it got says there is more. This one is read; the
  // Linux host stops there on file systems that are no known local disk.
  virtual int readToKnownEnd(int16_t handle, void* buf, uint16_t count, uint16_t& done) {
    return read(handle, buf, count, done);
  }
  virtual int write(int16_t handle, const void* buf, uint16_t count, uint16_t& done) = 0;
  // origin 0 start, 1 current, 2 end; pos receives the new position, or -1
  // when the seek fails.
  virtual int seek(int16_t handle, int origin, int32_t offset, int32_t& pos) = 0;
  // Push the file's written data to the disk.
  virtual int flush(int16_t handle) = 0;
  // Move up to count bytes from handle from's position to handle to's (each
  // position moves on by what it passed), stopping early where from ends or
  // to's disk is full. got receives the bytes taken from from, put those
  // written to to: put < got when the write side failed or the disk is full.
  // 0, or the DOS error code of the failing read (then put == got) or write.
  // This one reads and writes through read() and write() of this host in
  // blocks of kCopyBlock bytes, so that a wrapper sees every block as one
  // read and one write; the Linux host moves the bytes inside the kernel
  // where the file systems allow it.
  virtual int copy(int16_t from, int16_t to, uint32_t count, uint32_t& got, uint32_t& put);
  static constexpr uint16_t kCopyBlock = 32000;
  // Tells the host that up to count bytes from handle's position are about
  // to be read through, all of them (a copy's source). It changes nothing
  // that a read returns. This one does nothing; the Linux host asks a file
  // server's client to fetch them in one request, where every request is a
  // round trip and the reads would otherwise fetch them in pieces.
  virtual void readAhead(int16_t handle, uint32_t count) { (void)handle, (void)count; }
  // Whether handle's file lies on a file system known to be a local disk
  // (a failed write shows at the write or a flush, never only at the
  // close). It changes nothing. This one answers false; the Linux host
  // judges the file system's kind, once per device.
  virtual bool knownLocalDisk(int16_t handle) { return (void)handle, false; }
  virtual int remove(const char* path) = 0;
  // What remove(path) would answer now, removing nothing: 0, or its DOS
  // error code (2 or 3 missing, 5 a read-only file, a directory, a link on
  // the way below a store root, or a directory that may not be changed).
  // The preview of a delete asks it for each data file. This one judges by
  // getAttr alone; the Linux host makes remove's own checks.
  virtual int removable(const char* path);
  virtual int rename(const char* oldPath, const char* newPath) = 0;
  // Renames oldPath to newPath only where no file has the name newPath: 0,
  // kExists when one has (nothing moved, that file as it was), or rename's
  // DOS error. This one asks getAttr, then rename; the Linux host renames
  // without replacing, looking the new name up only where the file system
  // cannot rename so.
  virtual int renameToFreeName(const char* oldPath, const char* newPath);
  virtual int chdir(const char* path) = 0;
  virtual int mkdir(const char* path) = 0;
  virtual int rmdir(const char* path) = 0;
  virtual int getAttr(const char* path, uint16_t& attr) = 0;
  virtual int setAttr(const char* path, uint16_t attr) = 0;
  // getAttr and the file's size in bytes in one look, for the tools that
  // list the store. This one asks getAttr, then opens the file for reading,
  // moves to its end and closes it; the Linux host looks once.
  virtual int getAttrAndSize(const char* path, uint16_t& attr, int64_t& size);
  // The size alone, for the audit trail's records of the drawings a run
  // changes: 0, or getAttrAndSize's failure. This one asks getAttrAndSize;
  // the Linux host looks once, without the attributes.
  virtual int fileSize(const char* path, int64_t& size);
  // drive 0 = default drive. buf (64 bytes) receives the current directory
  // without drive letter and leading backslash, NUL-terminated.
  virtual int getCwd(int drive, char* buf64) = 0;
  // The names of the files and directories directly in the directory path,
  // as they are spelled on the disk ("." and ".." left out, in no particular
  // order). 0, or a DOS error code: 3 when the directory does not exist, 5
  // when it is reached through a link below a store root.
  virtual int listDir(const char* path, std::vector<std::string>& names) = 0;
  // The free space of the drive (0 = default drive) as the file system
  // that will hold a file in the DOS directory dir (on that drive) reports
  // it: the deepest of dir and the directories above it that exists (a
  // group directory, else the store root, else the drive's own directory),
  // which may be a mount of its own. dir nullptr: the drive's directory. A
  // file system that reports a total size of 0 (some FUSE and network
  // mounts) gives no figure: it has room enough. false when the drive does
  // not exist.
  virtual bool diskFree(int drive, const char* dir, DiskFree& out) = 0;
  // The logical-drive-map function; 0 = success, else a DOS error code.
  virtual int setDriveMap(int drive) = 0;
  // The current default drive (1 = A).
  virtual int defaultDrive() = 0;
  // True when the drive letter's drive exists.
  virtual bool driveExists(int drive) = 0;

  // The operator's own files, the message file and the container: open
  // (access as open) or create (attr as create, an existing file emptied)
  // a file that lies outside every store. What the call opened is judged,
  // not its path: a file in or below the ZORVEN directory of any mapped
  // drive, whatever spelling, link or drive led there, is closed again and
  // the call answers kInStore; so does a path that cannot be opened and
  // would lead there (a missing name by its existing parent directory, a
  // dangling link by where it points). A store file is never changed by
  // it: the create empties a file only after the check, and a file it made
  // in a store is removed again. 0 and the handle, kInStore, or the DOS
  // error code of open or create.
  virtual int openOutsideStore(const char* path, int access, int16_t& handle) = 0;
  virtual int createOutsideStore(const char* path, int attr, int16_t& handle) = 0;
  // Under sudo (SUDO_UID set) the file must also belong to the operator who
  // invoked the command: owned by that user, or lying in a directory that
  // user owns; else the call answers kNotTheOperators.
  // What openOutsideStore and createOutsideStore answer for a file in a
  // store, and for a file that is not the invoking operator's: no DOS error
  // code, so that the caller can tell them from a file that cannot be
  // opened for another reason.
  static constexpr int kInStore = -5;
  static constexpr int kNotTheOperators = -6;

  // An operator's own file that takes its name only once it is whole (a
  // backup container). createReplacement makes the temporary file path +
  // ".TMP" as createOutsideStore makes a file (so it is judged to lie
  // outside every store, with every check of the operator's own files, and
  // a leftover of a stopped run is emptied, not removed) and holds open the
  // directory it was made and judged in. asTyped: path is a host path taken
  // exactly as typed, and the name it replaces is its last component as
  // spelled; else a DOS path whose name is found without regard to case.
  // Without replace a file of that name is refused at once (kExists, the
  // temporary file dropped). putReplacement closes the handle and renames
  // the temporary file onto the name through that very directory - with
  // replace the old file goes in the same rename, with no delete of its
  // own; without, a name taken meanwhile is never replaced (kExists).
  // dropReplacement closes the handle and removes the temporary file from
  // that directory where it is still the file the handle wrote. Nothing is
  // removed or replaced by a path looked up again. 0, kInStore, kExists or
  // a DOS error code; these defaults answer 5 (no such service).
  static constexpr int kExists = 80;  // DOS: the file exists
  virtual int createReplacement(const char* path, bool asTyped, bool replace, int16_t& handle);
  virtual int putReplacement(int16_t handle);
  virtual void dropReplacement(int16_t handle);

  // The C run time's remove(): 0, or the error number 2 (no such file) or
  // 13 (permission denied, also for a read-only file, a directory or a
  // read-only file system); any other failure is another nonzero number.
  virtual int crtRemove(const char* path) = 0;

  // Read a text file (the parameter file), for the caller to split into
  // lines; CR LF line ends arrive as LF, and the text ends at the first
  // 0x1A (the DOS end-of-file mark). Only its first 64 KiB are read,
  // far more than 20 lines need. false when it cannot be opened, and, as
  // for the operator's own files above, when it lies in a store or is not
  // the invoking operator's.
  virtual bool readTextFile(const char* path, std::string& text) = 0;

  // Write a whole file that only its owner may read and write, or with
  // groupRead that its group may read too (the privilege file's writer): the
  // bytes go into a new file of that mode beside it, which then replaces the
  // file (a read-only one too), so a failure leaves the old file as it was
  // and nothing beside it. 0, a DOS error code, or 100 when the disk is full.
  virtual int writePrivate(const char* path, const void* bytes, size_t n, bool groupRead) = 0;

  // --- country, console, keyboard ---
  // The system's country code (81 = Japan).
  virtual int country() = 0;
  // Write bytes to the screen. sjis: the bytes are a code page 932 text and
  // are shown converted to the locale's character set when that is UTF-8
  // or EUC-JP; in any other locale they go out as they are.
  virtual void screen(const char* bytes, size_t n, bool sjis) = 0;
  // Read one blank-delimited word from the keyboard into buf (NUL-terminated,
  // at most cap - 1 characters), as code page 932 (typedToCp932).
  virtual WordRead readWord(char* buf, size_t cap) = 0;
  // True when DG_TRACE is 1; read afresh at every call.
  virtual bool traceOn() = 0;

  // --- two runs at once ---
  // Takes the exclusive lock of group `group` (1 to 4 characters, case
  // blind) of the store on drive `drive` (0 = default), which every run that
  // changes the group holds while it does. When another run holds it,
  // waiting() is called once and the call waits for it up to DG_LOCK_WAIT
  // seconds (60 when unset). 0 when taken, or already held by this run
  // through whatever drive letter or path (held until unlockGroups or the
  // end of the process); 3 when the drive has no L:\ZORVEN (nothing to
  // lock), 15 for a drive that
  // is not there, 33 (lock violation) when the wait ran out, 5 when the
  // lock file cannot be opened for writing, else a DOS error code. The lock
  // is the kernel's, so a run that is killed leaves none behind.
  // makeStore: a drive without L:\ZORVEN gets it first, so that the run
  // makes the store and the group under the lock; a store so made that
  // holds nothing but the lock file when the run lets go is removed again,
  // so a run that ends without a change leaves the drive as it was.
  virtual int lockGroup(int drive, const char* group, const std::function<void()>& waiting,
                        bool makeStore = false) = 0;
  // Lets go of every group lock this process holds.
  virtual void unlockGroups() = 0;

  // --- what the host checks once per drawing ---
  // Starts the steps of one drawing (a command calls it as it turns to the
  // next drawing, under the group's lock). Before a file service trusts a
  // directory that the host holds open, it checks that the directory is
  // still the one at its path: once per call, and once such a step has
  // begun, once per step, so that another program's change between two
  // drawings is seen at the next drawing.
  virtual void beginStep() {}
};

// The host every service uses. Defaults to the Linux host.
Host& current();
// Install another host (tests); nullptr restores the Linux host.
void install(Host* h);
// The Linux host reads DG_DRIVE_<L>, DG_DEFAULT_DRIVE, DG_FREE_<L>,
// DG_COUNTRY, DG_TRACE and the locale afresh at every call; only the
// per-drive current directories and the open handles live in the process.
// resetLinux() closes its handles and puts every drive back at its root, so
// a test can start again on new drives (after setenv).
void resetLinux();

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file the program opens later can receive screen output or be read
// as an operator's answer. Every program calls it first, before it opens
// anything; a program that cannot do it ends at once with status 1.
void openClosedStandardStreams();

// The code page 932 text bytes[0..n) in UTF-8, by the conversion the
// screen uses (a byte that is no code page 932 character becomes U+FFFD),
// for output that must be UTF-8 whatever the locale (JSON).
std::string cp932ToUtf8(const char* bytes, size_t n);

// Text typed in the terminal, as the commands read it: code page 932. Where
// the locale's character set (as the screen's) is UTF-8 or EUC-JP, a text
// that is valid in it and holds characters beyond ASCII is converted to
// code page 932 (kConverted), or, when one of them has no code page 932
// form, left as it is (kNoCp932: the caller refuses it). Anything else is
// code page 932 already and stays as it is (kAsIs): plain ASCII, any text
// in another locale, and bytes that are not valid in the locale's set, as
// old batch files hold them.
enum class Typed { kAsIs, kConverted, kNoCp932 };
Typed typedToCp932(std::string& text);
// The same for the command-line arguments argv[1..argc), each converted in
// place (code page 932 is never longer than UTF-8 or EUC-JP; the rest of
// the argument's bytes become NULs). Every program calls it where its
// arguments enter, before anything reads them: the commands' takeArguments,
// the tools' mains for their arguments that are names or descriptions. 0,
// or the index of the first argument that has no code page 932 form (left
// as it is, with those after it).
int typedArgumentsToCp932(int argc, char* argv[]);

// Forwards every call to another host, so a test can override just the
// calls it wants to fail.
class HostWrapper : public Host {
 public:
  explicit HostWrapper(Host& base) : base_(base) {}
  int open(const char* p, int a, int16_t& h) override { return base_.open(p, a, h); }
  int create(const char* p, int a, int16_t& h) override { return base_.create(p, a, h); }
  int close(int16_t h) override { return base_.close(h); }
  int read(int16_t h, void* b, uint16_t c, uint16_t& d) override { return base_.read(h, b, c, d); }
  // readToKnownEnd() is not forwarded: it runs as read() of this wrapper.
  int write(int16_t h, const void* b, uint16_t c, uint16_t& d) override { return base_.write(h, b, c, d); }
  int seek(int16_t h, int o, int32_t off, int32_t& pos) override { return base_.seek(h, o, off, pos); }
  int flush(int16_t h) override { return base_.flush(h); }
  void readAhead(int16_t h, uint32_t c) override { base_.readAhead(h, c); }
  bool knownLocalDisk(int16_t h) override { return base_.knownLocalDisk(h); }
  // copy() is not forwarded: it runs as read and write calls of this
  // wrapper, so a test that fails or counts reads and writes meets the
  // bytes of a copy too.
  int remove(const char* p) override { return base_.remove(p); }
  int removable(const char* p) override { return base_.removable(p); }
  int rename(const char* o, const char* n) override { return base_.rename(o, n); }
  // renameToFreeName() is not forwarded either: it runs as getAttr and
  // rename calls of this wrapper.
  int chdir(const char* p) override { return base_.chdir(p); }
  int mkdir(const char* p) override { return base_.mkdir(p); }
  int rmdir(const char* p) override { return base_.rmdir(p); }
  int getAttr(const char* p, uint16_t& a) override { return base_.getAttr(p, a); }
  int setAttr(const char* p, uint16_t a) override { return base_.setAttr(p, a); }
  int getAttrAndSize(const char* p, uint16_t& a, int64_t& n) override {
    return base_.getAttrAndSize(p, a, n);
  }
  int fileSize(const char* p, int64_t& n) override { return base_.fileSize(p, n); }
  int getCwd(int d, char* b) override { return base_.getCwd(d, b); }
  int listDir(const char* p, std::vector<std::string>& n) override { return base_.listDir(p, n); }
  bool diskFree(int d, const char* dir, DiskFree& o) override { return base_.diskFree(d, dir, o); }
  int setDriveMap(int d) override { return base_.setDriveMap(d); }
  int defaultDrive() override { return base_.defaultDrive(); }
  bool driveExists(int d) override { return base_.driveExists(d); }
  int openOutsideStore(const char* p, int a, int16_t& h) override { return base_.openOutsideStore(p, a, h); }
  int createOutsideStore(const char* p, int a, int16_t& h) override {
    return base_.createOutsideStore(p, a, h);
  }
  int createReplacement(const char* p, bool t, bool r, int16_t& h) override {
    return base_.createReplacement(p, t, r, h);
  }
  int putReplacement(int16_t h) override { return base_.putReplacement(h); }
  void dropReplacement(int16_t h) override { base_.dropReplacement(h); }
  int crtRemove(const char* p) override { return base_.crtRemove(p); }
  bool readTextFile(const char* p, std::string& t) override { return base_.readTextFile(p, t); }
  int writePrivate(const char* p, const void* b, size_t n, bool g) override {
    return base_.writePrivate(p, b, n, g);
  }
  int country() override { return base_.country(); }
  void screen(const char* b, size_t n, bool s) override { base_.screen(b, n, s); }
  WordRead readWord(char* b, size_t c) override { return base_.readWord(b, c); }
  bool traceOn() override { return base_.traceOn(); }
  int lockGroup(int d, const char* g, const std::function<void()>& w, bool make = false) override {
    return base_.lockGroup(d, g, w, make);
  }
  void unlockGroups() override { base_.unlockGroups(); }
  void beginStep() override { base_.beginStep(); }

 protected:
  Host& base_;
};

}  // namespace host
