// What the Linux host keeps between its calls, and the one contract that
// all of it follows. Read this first.
//
// The host keeps six things, so that a run that opens the same few files
// again and again asks the disk little:
//
//   1. Known directories (this file): one record per host path of a
//      directory that the run walked through: that it is a directory (and
//      whether a symbolic link), the descriptor that holds it open (O_PATH,
//      at most kMaxHeld of them) with its device and inode, its listing
//      (names upper-cased as the commands upper-case them, code page 932
//      trail bytes kept, each with the spellings there) once it
//      was read, or, for a path asked in another spelling, the spelling
//      found. An exact name is always looked up on the disk first; the
//      listing only answers for other spellings.
//   2. Walked directories (paths.cc): where the walk of a drive path stood
//      before its last component, so that the next path in that directory
//      costs one lookup. Each carries generation() and counts only while it
//      is the current one.
//   3. Kept descriptors (keptfiles.cc): the few files most recently closed,
//      by host path and open flags, with the file as last seen.
//   4. Store roots (ownfiles.cc): each drive's ZORVEN with every link
//      followed, for judging the operator's own files.
//   5. The per-device answers: whether a close can report a failed write
//      (keptfiles.cc), whether the file system lacks the rename that
//      replaces nothing (directories.cc). What a device is does not change
//      during a run.
//   6. Each handle's known size and position (files.cc), which only the
//      handle's own calls move.
//   (Beside them, whether the run has said that a hidden attribute cannot
//   be set, attributes.cc: said once until the host starts again.)
//
// What makes them stale, and who says so: another program may change
// anything at any time; the run's own changes are told through
// invalidate() below, by the service that made them, after it made them
// (and kLetGo just before a file goes).
// Nothing else drops what is kept (apart from giving descriptors back when
// the process runs out of them, and closing a file's or a directory's kept
// descriptors before it is removed, which a file server refuses while they
// are open).
//
// The check every call makes before it trusts what is kept:
//   - A held directory: every call by path (open, create, remove, rename,
//     mkdir, rmdir, the attributes, a listing) reaches its file through the
//     descriptor of the directory that holds it, and only after dirThere()
//     has found, once in that call, that the directory at its path now is
//     the one held (same device and inode); once a command has begun the
//     steps of a drawing (Host::beginStep), once in that drawing's steps
//     instead. Where it is not (another
//     program renamed it aside and made a new one, or put a link in its
//     place), everything known of directories is forgotten and the path is
//     walked again, so that the call reaches what the path names now. A
//     directory opened during the call counts as checked.
//   - A name the kept listing lacks counts as missing only in a directory
//     so checked; a spelling the listing names but that has gone is looked
//     up afresh.
//   - A walked directory counts only while generation() is the one it was
//     kept under; every forget moves it on.
//   - A kept descriptor is taken back only when the lstat of the path that
//     the walk just made shows the same file, unchanged but by the run's
//     own writes through it (keptfiles::take). Once a command has begun
//     the steps of a drawing, a kept file is looked at once in that
//     drawing's steps: its further opens in them take the same look, until
//     the run changes that file (an invalidate() of it or of a directory,
//     a write to it under any name). Of a file written through
//     it, the lstat asks what tells the same file (kind, permissions,
//     owner, inode), not what the run's writes moved (size and times).
//   - A call that fails through a held directory with ENOENT forgets and
//     walks once more (walkAgain, linux_host.h).
#pragma once

#include <sys/stat.h>

#include <string>

namespace host::linuxhost {

struct FileId;

// The run's own changes, each told once after it is made, so that every
// cache above that depends on it follows.
enum class Change {
  kLetGo,     // the file at path is about to be removed or replaced: its
              // kept descriptor is closed first, so that no descriptor
              // outlives the file's last name (a file server refuses to
              // remove an open file; a local disk frees it only at the close)
  kMade,      // a file or directory made at path
  kRemoved,   // the file at path removed, or renamed away from path
  kReplaced,  // the file at path replaced or its attributes changed in place
  kMovedDir,  // a directory renamed or removed: every path below it changed
  kGoneDir,   // a directory known to the run found gone or replaced
  kRestart,   // the host starts again (other drives, a test's new start)
};
void invalidate(Change what, const std::string& path = {});

namespace dircache {

// Outcomes of the lookups beside 0 (found) and DOS error codes (> 0).
inline constexpr int kMissing = -1;  // no such name
inline constexpr int kNotDir = -2;   // findDir: the name is there but no directory
inline constexpr int kStale = -3;    // dir itself has gone or is not the one held: walk again

// Starts a host call: the checks that dirThere() made count no longer;
// after a beginStep(), only the next beginStep() starts anew (until the
// host starts again).
void beginCall();
void beginStep();
// The run changed the file at path (or the file id names, under any
// name): a look at it made earlier in the drawing's steps serves no
// longer. forgetKeptLooks: none serves.
void changedByRun(const std::string& path, const FileId* id);
void forgetKeptLooks();
// A statx's answer as a stat gives it (the fields it did not ask as the
// answer holds them).
struct stat statOf(const struct statx& x);
// The host call now, or the drawing's steps now once a command has begun
// them: moves on where beginCall() or beginStep() starts anew.
unsigned callId();

// The directory name in dir (a host path, "" for the process's current
// directory) under the spelling that exists: the exact one, else the
// lowest that equals it without regard to case. found receives it, link
// whether that is a symbolic link (to a directory). A directory found is
// held open for the run (dirFd), opened through its parent's descriptor;
// noFollow: below a store root, where it is opened without following a
// link, so that no link put in its place later can redirect a call.
int findDir(const std::string& dir, const std::string& name, std::string& found, bool& link,
            bool noFollow);
// The same for the last component of a path, which may be a file or not
// exist at all; st receives its lstat when it is there (looked up through
// the directory held open for dir where there is one, the directory that
// the calls on the file then name; the caller has checked it with
// dirThere). A name that neither the disk nor the kept listing knows is
// missing once dir is known to be there still (kStale when dir has gone).
// On kMissing and kStale errno holds the error of the exact name's lstat.
// The lstat asks all but the access time; of a file that the run keeps a
// descriptor of and wrote through since, only its kind, permissions, owner
// and inode (keptLook: st's size is then the kept handle's, its times are
// not asked).
int findLast(const std::string& dir, const std::string& name, std::string& found, struct stat& st,
             bool& keptLook);
// True when a listing of dir is kept and names nothing that equals name
// without regard to case (as far as this run knows, no such name is there).
bool listingLacks(const std::string& dir, const std::string& name);
// True when the host path is a directory, known from this run or looked up
// (and then held open like the directories that findDir finds).
bool isKnownDir(const std::string& path);
// The descriptor of a directory that this run holds open (O_PATH), -1 when
// none is kept for that host path. It stays valid until the next forget,
// which closes every one and moves generation() on.
int dirFd(const std::string& dir);
unsigned generation();
// The check before a held directory is trusted: the host path is a
// directory, and the one held open for it where one is (not another put in
// its place since). Made once per call (beginCall) for a held directory.
bool dirThere(const std::string& dir);
// The descriptor of a directory held open that dirThere() has found at its
// path in this call (or this drawing's steps) already; -1 otherwise. Asks
// the disk nothing.
int checkedDirFd(const std::string& dir);

}  // namespace dircache
}  // namespace host::linuxhost
