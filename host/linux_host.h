// The Linux host's own declarations, shared by the files that implement it
// (one file per concern: errors, paths, directories, files, attributes,
// drives, console). Nothing outside host/ includes this header; the rest of
// the system sees only host::Host.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host/drives_conf.h"
#include "host/codepage.h"
#include "host/host.h"

namespace host::linuxhost {

// What an errno value means to the DOS side: its DOS error code, and whether
// it is a full disk (which a write reports as a short count, not an error).
struct ErrnoMeaning {
  int dos;
  bool diskFull;
};
// The one place where errno becomes a DOS error code.
ErrnoMeaning fromErrno(int e);
inline int dosError(int e) { return fromErrno(e).dos; }

// Runs a system call again while it is interrupted by a signal.
template <class F>
auto retry(F f) {
  for (;;) {
    auto r = f();
    if (r != -1 || errno != EINTR) return r;
  }
}

// Runs call (a removal or a rename, 0 or -1 with errno) again every 10 ms,
// for half a second at most, while it fails with EBUSY: a file share
// refuses to remove or replace a file that is still open, and through a
// FUSE mount a close reaches the server only after close() returns. 0, or
// -1 with errno.
int askedWhileOpen(const std::function<int()>& call);

// unlinkat of a file this process has just closed (dirfd may be AT_FDCWD),
// asked again while the share still sees it open.
int unlinkClosed(int dirfd, const char* name);

// A warning line on standard error, "<program>: warning: " and text (which
// ends in a newline); the screen (standard output) is left as it is.
void warn(const std::string& text);
// The terminal's character set (the locale's, as the screen's) when
// Japanese texts are converted between it and code page 932: UTF-8 or
// EUC-JP into cs; false when they pass as they are.
bool japaneseTerminal(codepage::Charset& cs);
// True when drives.conf says names=cp932: new names in a store are spelled
// in code page 932 bytes instead of UTF-8.
bool storeNamesInCp932();

// The value of an environment variable, nullptr when unset or empty.
const char* envNonEmpty(const char* name);
// The environment variable as a whole decimal number from lo to hi;
// fallback when it is unset, empty, not such a number or out of range.
long envNumber(const char* name, long lo, long hi, long fallback);
// Appends what fd holds from where it stands until its end, or until out
// holds most bytes or more (reading stops there); false on a read error.
bool readBeginning(int fd, size_t most, std::string& out);
// True when the host path (or "." for "") is a directory.
bool isDir(const std::string& p);

// A DOS path after resolution onto the host.
struct Resolved {
  std::string host;                // host path (may not exist as the last part)
  bool exists = false;             // the last component exists
  int drive = 0;                   // drive of a drive-relative path, else 0
  std::vector<std::string> comps;  // drive paths: components below the root, as found
  // Below a drive's store root (ZORVEN) no symbolic link is followed:
  // belowStore says the last component lies there, linkOnWay that a
  // directory on the way below the store root is a link, linkLast that the
  // last component itself is one.
  bool belowStore = false;
  bool linkOnWay = false;
  bool linkLast = false;
  // What the walk's lstat found of the last component when it exists: its
  // mode (S_IFLNK for a link, which is then not followed), so that a caller
  // need not ask again.
  mode_t mode = 0;
  // When the last component is missing: the errno with which the lookup of
  // its exact name failed (ENOENT, or EACCES and the like), which is what a
  // call on host would fail with.
  int lookupErrno = ENOENT;
  // The last component as the *at calls take it: the descriptor of its
  // directory that the run keeps open, and its name there (AT_FDCWD and
  // the whole host path where none is kept). Below a store root that
  // directory was opened without following a link, so a link put in its
  // place since cannot redirect a call made through it. The descriptor
  // lives until the run forgets what it knew of its directories, which a
  // later walk may do: valid() tells whether it still stands.
  int dirfd = AT_FDCWD;
  std::string leaf;
  unsigned keptGeneration = 0;
  bool valid() const;
  // A walk with Last::kProbe did not look the last component up: exists is
  // false as far as the run knows, unconfirmed.
  bool probed = false;
  // The whole of the walk's lstat where mode is set (its device, inode,
  // owner and change time too), so that a file service can tell a file it
  // has seen before without asking again.
  struct stat lastStat {};
  // That lstat looked at a file whose descriptor the run keeps and wrote
  // through since (dircache::findLast): its size is the one that handle
  // knew, its times were not asked.
  bool keptLook = false;
  // A drive path that names the drive's root directory itself.
  bool isRoot() const { return drive != 0 && comps.empty(); }
  // The path reaches its last component through a link below the store
  // root, or that component is one: opening, creating, renaming and the
  // attribute services refuse it (access denied).
  bool throughLink() const { return linkOnWay || linkLast; }
};

// The resolved path exists and is a directory (from the walk's mode; only a
// link, which outside a store root is followed, costs a call).
bool isDirectory(const Resolved& r);
// The resolved path's directory was forgotten since the walk (the next
// walk of that path opens it again): the calls name it by its host path
// from then on.
void byPath(Resolved& r);
// After a call made through r.dirfd failed with err: true when that may be
// because the directory held open has gone since the walk (ENOENT, where a
// path would reach the one there now). What the run knew is then
// forgotten; the caller walks the path again once and repeats the call.
bool walkAgain(const Resolved& r, int err);

// The flag that keeps open() from following a link in the last component
// of a path below the store root (0 elsewhere).
int noFollowFlag(const Resolved& r);
// The DOS error of an open that failed with e: a link refused by
// noFollowFlag (ELOOP) is access denied.
int openError(const Resolved& r, int e);
// Opens a host path that must be a regular file (a FIFO, device or socket
// is refused at once, without blocking): the descriptor, kNotRegular, or -1
// with errno set. flags: O_RDONLY, O_WRONLY or O_RDWR, and O_NOFOLLOW.
constexpr int kNotRegular = -2;
// seen, when given, receives the fstat of the opened file.
int openRegular(const std::string& hostPath, int flags, struct stat* seen = nullptr);
// The same of name in the directory dirfd (AT_FDCWD: name is a host path).
// identityOnly: seen receives only what tells the file (device, inode,
// kind, permissions, owner), not its size and times.
int openRegular(int dirfd, const std::string& name, int flags, struct stat* seen = nullptr,
                bool identityOnly = false);

// The installation's drives.conf as read once per process (drives_conf.h),
// nullptr when there is none that counts.
const DrivesConf* installationConf();

// Host directory configured for drive d (1 = A), "" when none.
std::string driveDir(int d);
// The same as text that stands until the drive map or the environment
// changes (the walk's way to it, with no copy).
const char* driveDirText(int d);

// The DOS attribute word that a user.DOSATTRIB value holds, in either form
// it takes: the text "0x..." (hex digits), or Samba's binary form (the
// NDR-encoded DOSATTRIB structure, versions 1 to 5, whose leading text is
// empty or the same word in hex). false when the value is neither.
bool parseDosAttrib(const unsigned char* value, size_t n, uint32_t& attrib);
// The DOS bits of a host file's user.DOSATTRIB, 0 when it has none or the
// file system keeps no extended attributes. follow = false reads a symbolic
// link's own attribute (a link has none).
uint32_t dosAttrBits(const std::string& hostPath, bool follow = true);
// The same of an open file.
uint32_t dosAttrBitsFd(int fd);
// Read-only as DOS sees it, the one rule: the owner-write bit of mode is
// clear, or the read-only bit of the file's user.DOSATTRIB is set (as a
// Windows client sets it through a Samba share). dosBits() gives the
// attribute's DOS bits and is asked only where the mode leaves it open.
// Checked by the host itself, so root is refused too.
template <class Bits>
bool readOnlyAsDos(mode_t mode, Bits dosBits) {
  return !(mode & S_IWUSR) || (dosBits() & kAttrReadOnly) != 0;
}
// The same of a host file whose mode is known.
bool dosReadOnly(const std::string& hostPath, mode_t mode, bool follow = true);
// The hidden bit of user.DOSATTRIB, written on an open descriptor or a
// host path. Where it cannot be set (a file system without user extended
// attributes) nothing else depends on it: the run says so once on
// standard error and goes on.
void setDosHiddenFd(int fd, bool hidden);
// The next hidden attribute that cannot be set is said again (the host
// starts again).
void sayHiddenFailureAgain();
void setDosHidden(const std::string& hostPath, bool hidden);

// A host file as a stat saw it: which file it is (device and inode) and
// what the kernel's checks of an open depend on (type and permissions,
// owner, and the change time, which moves with every change of its content
// or attributes).
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec ctime {};
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  static FileId of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_ctim, st.st_mode, st.st_uid, st.st_gid};
  }
};

class LinuxHost final : public Host {
 public:
  LinuxHost();

  // files and handles (files.cc; copy in copy.cc; the parameter file's reader
  // and the privilege file's writer in wholefiles.cc)
  int open(const char* path, int access, int16_t& handle) override;
  int create(const char* path, int attr, int16_t& handle) override;
  int close(int16_t handle) override;
  int read(int16_t handle, void* buf, uint16_t count, uint16_t& done) override;
  int readToKnownEnd(int16_t handle, void* buf, uint16_t count, uint16_t& done) override;
  int write(int16_t handle, const void* buf, uint16_t count, uint16_t& done) override;
  int seek(int16_t handle, int origin, int32_t offset, int32_t& pos) override;
  int flush(int16_t handle) override;
  int copy(int16_t from, int16_t to, uint32_t count, uint32_t& got, uint32_t& put) override;
  void readAhead(int16_t handle, uint32_t count) override;
  bool knownLocalDisk(int16_t handle) override;
  bool readTextFile(const char* path, std::string& text) override;
  int writePrivate(const char* path, const void* bytes, size_t n, bool groupRead) override;

  // directory entries and current directories (directories.cc)
  int remove(const char* path) override;
  int removable(const char* path) override;
  int crtRemove(const char* path) override;
  int rename(const char* oldPath, const char* newPath) override;
  int renameToFreeName(const char* oldPath, const char* newPath) override;
  int chdir(const char* path) override;
  int mkdir(const char* path) override;
  int rmdir(const char* path) override;
  int getCwd(int drive, char* buf64) override;
  int listDir(const char* path, std::vector<std::string>& names) override;

  // attributes (attributes.cc)
  int getAttr(const char* path, uint16_t& attr) override;
  int setAttr(const char* path, uint16_t attr) override;
  int getAttrAndSize(const char* path, uint16_t& attr, int64_t& size) override;
  int fileSize(const char* path, int64_t& size) override;

  // drives and free space (drives.cc)
  bool diskFree(int drive, const char* dir, DiskFree& out) override;
  int setDriveMap(int drive) override;
  int defaultDrive() override;
  bool driveExists(int drive) override;

  // country, console, keyboard (console.cc)
  int country() override;
  void screen(const char* bytes, size_t n, bool sjis) override;
  WordRead readWord(char* buf, size_t cap) override;
  bool traceOn() override;

  // two runs at once (lock.cc)
  int lockGroup(int drive, const char* group, const std::function<void()>& waiting,
                bool makeStore = false) override;
  void unlockGroups() override;

  // once per drawing (paths.cc)
  void beginStep() override;

  // The operator's own files, never a store's (ownfiles.cc).
  int openOutsideStore(const char* path, int access, int16_t& handle) override;
  int createOutsideStore(const char* path, int attr, int16_t& handle) override;
  // The own-file services' verdict on a file opened for reading by the DOS
  // path path as descriptor fd: 0, kInStore or kNotTheOperators.
  int judgeOwnFile(int fd, const char* path);
  // The operator's own file put in place whole (ownreplace.cc).
  int createReplacement(const char* path, bool asTyped, bool replace, int16_t& handle) override;
  int putReplacement(int16_t handle) override;
  void dropReplacement(int16_t handle) override;

  // How a walk looks at a last component that may be missing.
  enum class Last {
    // Looked up on the disk; a name missing there and in the kept listing
    // is missing once its directory is known to be there still.
    kChecked,
    // Not looked up at all when the kept listing of its directory has no
    // name like it (r.probed): the caller makes the name with a call that
    // fails with EEXIST where it is there after all (a rename that replaces
    // nothing, an exclusive create), and resolves again with a lookup then.
    // Its directory is checked as for every call (dircache.h).
    kProbe,
  };

  // Resolves a DOS path: 0, or 3 when the drive does not exist or a
  // directory on the way is missing (or the DOS error of reading one)
  // (paths.cc). Each call of a service starts with it (dircache::beginCall);
  // resolveInCall is a further path of the same call (a rename's new name),
  // for which the directories checked for the first still count.
  int resolve(const char* dos, Resolved& r, Last how = Last::kChecked);
  int resolveInCall(const char* dos, Resolved& r, Last how = Last::kChecked);

  // resolve's walk; again: the second walk after a directory this run knew
  // had gone.
  int walk(const char* dos, Resolved& r, bool again, Last how);
  // The walk from the host directory cur down the components raw, which
  // lie depth components below the drive's root (onDrive); memoKey, when
  // not empty, keeps where the walk stands before the last component for
  // the next walk of a path in the same directory.
  int walkFrom(Resolved& r, std::string cur, std::span<const std::string> raw, size_t depth, bool onDrive,
               bool again, Last how, const char* dos, const std::string& memoKey);

  // Closes every handle and puts every drive back at its root.
  void closeAll();

 private:
  // What a handle knows of its file beside the descriptor.
  struct OpenFile {
    // A regular file: read and written at the known position (pread and
    // pwrite); else (a device, a FIFO) through the descriptor's own offset.
    bool seekable = false;
    // Its descriptor may be kept at the DOS close (keptfiles): the host
    // path it was opened by, the open flags, the file as last seen (idKnown)
    // and whether it was written through since.
    bool keep = false;
    std::string path;
    int flags = 0;
    bool idKnown = false;
    FileId id;
    bool wrote = false;
    // Written through this handle (since its open or create).
    bool writtenHere = false;
    // A write through the handle made (files.cc).
    void written();
    // The read-only attribute was read (by the open) at id's change time.
    bool attrChecked = false;
    // Judged by the own-file services to lie outside every store (ownfiles.cc).
    bool outsideStores = false;
    // A regular file's size as a stat made by this open (or the create that
    // made or emptied it) saw it, moved on by the handle's own writes and by
    // reads that went beyond it; -1 unknown. A read or copy that comes back
    // short exactly there has met the end of the file: it asks no more.
    int64_t size = -1;
  };
  // A new handle onto fd (a file that is not kept nor seekable without file).
  int newHandle(int fd, int16_t& handle);
  int newHandle(int fd, int16_t& handle, OpenFile file);
  int fdOf(int16_t handle) const;
  // What an open handle knows of its file.
  OpenFile& fileOf(int16_t handle);
  // copy's move of up to count bytes between two descriptors, each at
  // *pos (moved on) or, when null, at its own offset (copy.cc); sizeIn:
  // the source's known size (OpenFile::size), -1 unknown.
  int copyBody(int in, off_t* posIn, int out, off_t* posOut, uint32_t count, uint32_t& got, uint32_t& put,
               int64_t sizeIn);
  // Removes the file that path resolved to as r (walked again when its
  // directory has gone meanwhile): 0 or a DOS error code.
  int removeResolved(const char* path, Resolved& r);
  // The host directory whose file system would hold a file in the DOS
  // directory dir of drive (drives.cc): dir or the nearest existing one
  // above it; "" for the drive's own directory.
  std::string holdingDir(int drive, const char* dir);
  // rename and mkdir; again: the second try, after the first met a
  // directory on the way that had gone since this run looked. replace:
  // rename's way (a file at newPath is replaced after its checks), else
  // renameToFreeName's.
  int renameOnce(const char* oldPath, const char* newPath, bool again, bool replace);
  int mkdirOnce(const char* path, bool again);

  // The file position of a handle as this host last set or moved it (-1
  // unknown), so that a seek to where the file already stands needs no
  // system call.
  int64_t& knownPos(int16_t handle);

  // A group lock the run holds: the lock file (device and inode, whatever
  // drive letter or path reached it), the group's byte in it, and the
  // descriptor that holds the lock; madeStore: the store directory (host
  // path) when this run made it for the lock, else empty.
  struct HeldLock {
    dev_t dev;
    ino_t ino;
    off_t offset;
    int fd;
    std::string madeStore;
  };
  std::vector<HeldLock> heldLocks_;
  std::vector<int> fds_;              // handle - kFirstHandle -> fd, -1 free
  std::vector<int64_t> pos_;          // handle - kFirstHandle -> known position
  std::vector<OpenFile> files_;       // handle - kFirstHandle -> what it knows of its file
  std::vector<std::string> cwd_[27];  // per drive: current directory below the root
};

// Forgets which file systems were found to lack the rename that replaces
// nothing, or hard links (directories.cc), when the host starts again.
void forgetRenameSupport();
// Forgets which file systems were found to answer a lock file's mode
// without keeping it (lock.cc), when the host starts again.
void forgetModesNotKept();

// Renames o's last component to n's, never onto a file that is there: 0,
// EEXIST when a file is there (nothing moved), or the errno of the failure
// (directories.cc). lookedUp: the caller has looked n up in this call and
// found no file there, so that where the file system can only rename by
// replacing, the name is not looked up once more.
int renameNoReplace(const Resolved& o, const Resolved& n, bool lookedUp = false);

// The drives' store roots by device and inode (storeroots.cc).
struct DirId {
  dev_t dev;
  ino_t ino;
};
// The identity of drive d's store root (its ZORVEN in any case, links
// followed): false for a drive without one.
bool storeRootId(int d, DirId& out);
// Whether the directory dirfd, or a directory above it, is the store root
// of a mapped drive other than except (0: of any drive): 1 yes, 0 no, -1
// cannot tell (a directory on the way up cannot be looked at).
int dirInAStore(int dirfd, int except = 0);
// True when a store root on device dev, or a directory in it, names inode
// ino: a second name of a store file.
bool inodeNamedInAStore(dev_t dev, ino_t ino);
// True when drive d's directory is another drive's store root or lies
// below one: such a drive does not exist. Known once per run for a drive
// whose directory is there.
bool driveInsideAStore(int d);
// Forgets the store roots and the drives' verdicts, when the host starts
// again on other drives.
void forgetStoreRoots();

// Host paths as the walk builds them, "" naming the process's current
// directory (paths.cc): name joined to dir, the directory that holds a host
// path, and its last component.
std::string joinPath(const std::string& dir, const std::string& name);
std::string parentPath(const std::string& hostPath);
std::string leafName(const std::string& hostPath);

// The resolved file's stat with links followed: the walk's own where it
// met no link, the walk's lookup error where it looked the name up and found
// it missing, else one stat. 0, or the errno of that stat (files.cc).
int statResolved(const Resolved& r, struct stat& st);

// Descriptors kept across a DOS close (keptfiles.cc). The store routines
// close and open the same files again and again; the host keeps a few closed
// descriptors (the most recently used, by host path and open flags), and an
// open of the same path takes one back when a stat of the path shows the
// same file, unchanged but by the run's own writes. The run's own removes
// and renames drop what is kept for a path first.
namespace keptfiles {
// What an open takes back with a kept descriptor.
struct Taken {
  int fd = -1;
  FileId id;                   // the file as last seen
  bool wrote = false;          // written through since id
  int64_t size = -1;           // its size, -1 unknown
  bool attrChecked = false;    // the read-only attribute is known at id's change time
  bool outsideStores = false;  // judged to lie outside every store, unchanged since
};
// The kept descriptor of path opened with flags, when the file there (now:
// a stat of the path) is the same and unchanged but by the run's own writes
// through it: 0 and out. 5 when it is the same but may not be opened for
// writing (forWrite) any more. -1 when there is none to take (a stale one
// is closed). narrow: the look that made now asked only the file's kind,
// permissions, owner and inode (writtenThrough), so that its size and times
// are not known: only a file that the run wrote through since serves, with
// the size its handle knew. outsideStores: the file was judged to lie
// outside every store when it was last opened as an operator's own file,
// and has not changed since (a rename or a new link moves its change time).
int take(const std::string& path, int flags, const struct stat& now, bool narrow, bool forWrite, Taken& out);
// True when the run wrote through the descriptor most recently kept for
// path since it last saw the file (its size and times then moved by the
// run's own writes only) and its handle knew the size at its close: id
// the file as last seen, size that size. A look at such a file need ask
// only what tells that it is the same file.
bool writtenThrough(const std::string& path, FileId& id, int64_t& size);
// Keeps a descriptor at its DOS close (the least recently closed goes when
// the few places are full): the file as last seen, whether it was written
// through since, whether its read-only attribute was read at id's change
// time, and the size its handle knew (-1 unknown; unknown as well where
// another descriptor of the path written through is kept).
void put(std::string path, int flags, int fd, const FileId& id, bool wrote, bool attrChecked, bool outsideStores,
         int64_t size);
// A handle of path (not one of those kept) writes: the sizes that the
// handles of the descriptors kept for it knew count no longer.
void sizeMoved(const std::string& path);
// True while any descriptor is kept.
bool any();
// True when a descriptor of path is kept.
bool isKept(const std::string& path);
// True when fd's file (on device dev) lies on a local disk file system,
// whose close has no failed write to report: there a written file's
// descriptor outlives its DOS close without asking the file system.
bool closeReportsNoWrite(int fd, dev_t dev);
void dropPath(const std::string& hostPath);
void dropAll();
}  // namespace keptfiles

}  // namespace host::linuxhost
