// Every path of the store and every drive number, built in one place. The
// store of drive x lies below x:\ZORVEN: a directory per group G, in it the
// group control file GROUPCTL.XXX, per user U the index U00.XXX, per drawing
// the data file QX<DOS name>.XXX and, while a copy or restore writes a
// drawing, the temporary file QXTMPDRW.XXX.
//
// The names that go into a path pass the name rule of store/names.h here,
// before anything is built: a group of 1 to 4 and a user of 1 to 6
// characters, a DOS name of 6, each of characters that DOS allows in a file
// name and none of ".", blank, "\" or "/". A builder that meets a name
// breaking the rule builds nothing and returns -1; the commands check their
// names earlier, where their own results for a bad name belong, so for them
// this never happens.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/host.h"

// Room for any path of the store (the longest, an index path with a
// four-character group and a six-character user, has 27 characters) and the
// NUL that the file services put behind it.
inline constexpr int kStorePathMax = 40;

// The drive number of a drive letter: (letter AND 0xDF) - 0x40, so that A
// (or a) is 1. Any character gives a number; only a letter names a drive.
int16_t driveNumber(char letter);
// The drive number of a letter A to Z of either case; 0 for any other
// character (which no drive number 1 to 26 belongs to).
int16_t letterDrive(char c);
// The letter of drive number 1 to 26: 'A' + drive - 1.
char driveLetter(int16_t drive);

// The fixed names of the store's directory and files, for code that meets
// them as a store holds them (the store checker lists directories with
// them); every path is built by the builders below.
inline constexpr char kStoreRootName[] = "ZORVEN";          // x:\ZORVEN
static_assert(std::string_view(kStoreRootName) == host::kStoreDirName);
inline constexpr char kControlFileName[] = "GROUPCTL.XXX";  // in each group
inline constexpr char kTempFileName[] = "QXTMPDRW.XXX";     // in a group while a drawing is written
inline constexpr char kIndexNameEnd[] = "00.XXX";           // user U's index U00.XXX
inline constexpr char kDataNameStart[] = "QX";              // data file QX<DOS name>.XXX
inline constexpr char kStoreExtension[] = ".XXX";
// The privilege file's path after its drive letter: ":\ZORVEN\PRPRPRPR.PRP".
inline constexpr char kPrivilegePathTail[] = ":\\ZORVEN\\PRPRPRPR.PRP";
inline constexpr char kNewFileExtension[] = ".NEW";         // a new index or control file being written

// What a file of a group directory is, decided from its name (as the
// directory lists it, in any case) and the store's real naming: the control
// file, the temporary drawing file, a new index or control file not yet
// renamed into place (*.NEW), a data file (QX, six digits, .XXX), the index
// of a user (the user's name and 00.XXX). A name that could be both a data
// file and an index (a user QX0101 and QX010100.XXX) is the index when that
// user is registered, else the data file.
enum class StoreFileKind {
  kControl,
  kTemp,
  kNewFile,
  kIndex,              // the index of a registered user
  kUnregisteredIndex,  // a name ending in 00.XXX that is no registered user's index
  kData,
  kOther,
};
// registered(user): whether user (upper case) is a registered user of the
// group; an empty function: no user is.
StoreFileKind storeFileKind(std::string_view name,
                            const std::function<bool(std::string_view user)>& registered);

// A group of the store: the drive letter and the group name (len
// characters, not terminated).
struct StoreGroup {
  char drive;
  const char* name;
  int len;
};
// The group at hand: DRMCM.drivno[0], grpnm and igrpln (held to 0..4, the
// width of grpnm).
StoreGroup groupAtHand();
// The group of a command's NUL-terminated drive and group values.
StoreGroup groupNamed(const char* drivn, const char* grpnm);

// Each writes its NUL-terminated path into out (kStorePathMax characters)
// and returns the length, or -1, building nothing, when a name breaks the
// name rule.
// x:\ZORVEN\G
int16_t groupDirPath(const StoreGroup& g, char* out);
// x:\ZORVEN\G\GROUPCTL.XXX
int16_t controlFilePath(const StoreGroup& g, char* out);
// x:\ZORVEN\G\U00.XXX of user[0..ulen)
int16_t indexFilePath(const StoreGroup& g, const char* user, int ulen, char* out);
// QX<dosnm>.XXX, the data file's own name, of the six characters of dosnm
// (fewer where a NUL ends them), as every listing shows it.
std::string dataFileName(const char* dosnm);
// x:\ZORVEN\G\QX<dosnm>.XXX of the six characters of dosnm
int16_t dataFilePath(const StoreGroup& g, const char* dosnm, char* out);
// x:\ZORVEN\G\QXTMPDRW.XXX
int16_t tempFilePath(const StoreGroup& g, char* out);

// The DOS name of an index record used for the first time: the last two
// digits of the user number usno and the last four of the record number
// recno, as numdg5 writes them, into out[0..6) (not terminated).
void newDosName(int16_t usno, int16_t recno, char* out);

// The name under which a new index or group control file path[0..len) is
// written before it is renamed into place: its own path with NEW in place
// of its extension XXX (JOE00.NEW, GROUPCTL.NEW), so in the same directory,
// into out (kStorePathMax characters, NUL-terminated, the same length).
// false when the path has no such extension or does not fit.
bool newFilePath(const char* path, int16_t len, char* out);

// The group control file of the group that the index path[0..len) lies in:
// the path up to and including its third backslash, then GROUPCTL.XXX. -1
// when the path has fewer than three backslashes or the result would not
// fit.
int16_t controlFileOfIndex(const char* path, int16_t len, char* out);

// The index path of the user at hand, built by crtidx in the path work area
// and copied out of it into out with a NUL behind it; returns its length.
int16_t indexPathAtHand(char* out);

// Fills the index file name of the user at hand: DRMCM.sgppat := user
// followed by "00.XXX", blank-filled, and ipathl := its length. False,
// changing nothing, when the user name breaks the name rule (so the name
// never has more than 12 characters).
bool setIndexName(const char* user, int ulen);

// The path builders of the path work area DRMCM.drmwka (positions counted
// from 1, paths not terminated, each with its length):
// Writes the root prefix "x:\ZORVEN\" (x = DRMCM.drivno[0]) into positions
// 1..10 of drmwka; nothing else changes.
void drmsdr();
// Builds the index path x:\ZORVEN\G\U00.XXX of the user at hand in drmwka
// from drivno, grpnm/igrpln and sgppat/ipathl, followed by one blank (where
// the file services put their NUL), and sets len to its length.
void crtidx(int16_t& len);
// Sets len to the length of the index path: igrpln + ipathl + 11.
void lenidx(int16_t& len);
// Writes the group directory path x:\ZORVEN\G into drmwka; len = igrpln + 10.
void grppth(int16_t& len);
// Writes the group control file path x:\ZORVEN\G\GROUPCTL.XXX (the extension
// from expnm) into drmwka; len = igrpln + 23.
void ctlpth(int16_t& len);
// The length of the group directory path, igrpln + 10; writes nothing.
void grplen(int16_t& len);
// The length of the group control file path, igrpln + 23; writes nothing.
void ctllen(int16_t& len);
