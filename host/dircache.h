// What this run knows of the host directories it walks, as a DOS
// emulator's drive cache keeps it: the directories found on the way to a
// file, and each directory's listing (names upper-cased as the commands
// upper-case them, code page 932 trail bytes kept, each with
// the spellings that exist), read once per run and kept up to date by the
// run's own creates, renames and removes. An exact name is always looked up
// on the disk first; the listing only answers for other spellings, and a
// spelling that it names but that has gone is looked up afresh.
#pragma once

#include <sys/stat.h>

#include <string>

namespace host::linuxhost::dircache {

// Outcomes of the lookups beside 0 (found) and DOS error codes (> 0).
inline constexpr int kMissing = -1;  // no such name
inline constexpr int kNotDir = -2;   // findDir: the name is there but no directory
inline constexpr int kStale = -3;    // findLast: dir itself has gone; forget() and walk again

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
// the calls on the file then name). A name that neither
// the disk nor the kept listing knows is missing once dir is known to be
// there still: checkDir looks that up (kStale when dir has gone), while a
// caller whose own operation on the path would fail on a gone directory
// (ENOENT from a create or rename) passes false and saves the call. On
// kMissing and kStale errno holds the error of the exact name's lstat.
int findLast(const std::string& dir, const std::string& name, std::string& found, struct stat& st,
             bool checkDir = true);
// True when a listing of dir is kept and names nothing that equals name
// without regard to case (as far as this run knows, no such name is there).
bool listingLacks(const std::string& dir, const std::string& name);
// True when the host path is a directory, known from this run or looked up
// (and then held open like the directories that findDir finds).
bool isKnownDir(const std::string& path);
// The descriptor of a directory that this run holds open (O_PATH), -1 when
// none is kept for that host path. It stays valid until forget(), which
// closes every one and moves keptGeneration() on.
int dirFd(const std::string& dir);
unsigned keptGeneration();
// The host path is a directory, and the one held open for it where one is
// (not another put in its place since): the check that a directory this
// run knows is still there.
bool dirThere(const std::string& dir);

// The run's own changes: a file or directory made at path, one removed.
void added(const std::string& path);
void removed(const std::string& path);
// Drops everything known and closes the kept directories (after a
// directory is removed or renamed, when one has gone, and when the host
// starts again).
void forget();

}  // namespace host::linuxhost::dircache
