// The group control file GROUPCTL.XXX and the user registry of a group.
// The file is a 32-byte header followed by 8-byte slots; the number of a
// user's slot (counted from 1) is the user's number, which the user's index
// keeps in ixusno and which gives the first two digits of the DOS names of
// the user's drawings. Every routine reads the file afresh on each call.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// Header, bytes 0..31.
struct GcHeader {
  int16_t gcucnt;    // number of registered users
  char gcfill[30];   // blanks
};

// A used slot: the mark 0xAAAA and the user name, upper case, blank-filled.
struct GcUsed {
  uint16_t gcmark;
  char gcuser[6];
};

// A free slot: the mark 0xFFFF, the slot's own number and four blanks. A
// slot whose mark is neither value (eight blanks) has never been used.
struct GcFree {
  uint16_t gcmark;
  int16_t gcslot;
  char gcfill[4];
};
#pragma pack(pop)

static_assert(offsetof(GcHeader, gcucnt) == 0);
static_assert(offsetof(GcHeader, gcfill) == 2);
static_assert(sizeof(GcHeader) == 32);
static_assert(offsetof(GcUsed, gcmark) == 0);
static_assert(offsetof(GcUsed, gcuser) == 2);
static_assert(sizeof(GcUsed) == 8);
static_assert(offsetof(GcFree, gcmark) == 0);
static_assert(offsetof(GcFree, gcslot) == 2);
static_assert(offsetof(GcFree, gcfill) == 4);
static_assert(sizeof(GcFree) == 8);

inline constexpr uint16_t kGcUsed = 0xAAAA;   // gcmark of a used slot
inline constexpr uint16_t kGcFree = 0xFFFF;   // gcmark of a free slot
inline constexpr int kGcHdrLen = 32;           // header length in bytes
inline constexpr int kGcSlotLen = 8;           // slot length in bytes
inline constexpr int kGcNewSlots = 96;         // free slots of a new file
inline constexpr int kGcMaxUser = 99;          // highest user number drmfiu gives

// Status of the registry routines but drmfgu when a file operation fails
// (or the user is not registered, or no slot is left).
inline constexpr int16_t kGcFailed = -1;
// Statuses of drmfgu.
inline constexpr int16_t kFguDosFailed = 10;    // a DOS-level failure
inline constexpr int16_t kFguDriveFailed = 11;  // a drive-level failure of a service
inline constexpr int16_t kFguAttrFailed = 12;   // a drive-level failure of the attribute query

// Makes sure that the store's root directory, the directory of the group in
// DRMCM (drivno, grpnm, igrpln, expnm) and its group control file exist,
// creating what is missing; a new file holds gcucnt 0 and 96 free slots.
// The drive's current directory is restored at the end. Status 0;
// kFguDosFailed; kFguDriveFailed a drive-level failure (kDriveLevel or
// below) of a directory, create, write or close service; kFguAttrFailed one
// of the attribute query.
// Uses drmwka. Only a group control file that the attribute query reports
// missing (isMissingFile) is made, and it appears whole or not at all: it is
// written as GROUPCTL.NEW beside it, flushed, and renamed into place (a
// GROUPCTL.NEW left by a stopped run is replaced the next time). Any other
// failure of the query gives kFguDosFailed and leaves the file as it is.
void drmfgu(int16_t& status);

// Whether a DOS status of opening or looking at an index or a group control
// file says that the file is not there: 2 (no such file) or 3 (a directory
// on the way is missing). Only then may the copy and the restore create it;
// any other failure is a failure of the drawing, and the file stays as it
// is.
bool isMissingFile(int16_t st);

// Registers user name[0..n) in the group control file of the index path's
// group (unless already registered), then creates the user's empty, hidden
// index path[0..len) with ixnext 1 and ixusno = the user number. Writes
// gcucnt + 1 first, then the slot (first free slot whose stored number is
// its position, or first never-used slot; else four slots are appended).
// Refuses with kGcFailed, writing nothing, a slot numbered above 99. The
// index appears whole or not at all, as the group control file of drmfgu
// (written as U00.NEW, flushed, renamed into place), and never replaces an
// index that is there: kGcFailed then. Status 0, kGcFailed.
void drmfiu(char* path, int16_t len, const char* name, int16_t n, int16_t& status);

// Looks user name[0..n) up in the group control file path[0..len) (case
// blind). usno (which the caller sets to 0 first) receives the user's number
// only when the user is found. Status 0 (found or not), kGcFailed when the
// file cannot be opened.
void drmfgd(char* path, int16_t len, const char* name, int16_t n, int16_t& usno,
            int16_t& status);

// Frees the slot of user name[0..n) in the group control file ctl[0..clen)
// (writing usno as the free slot's number) and counts gcucnt down; when no
// user is left, deletes the file and then removes the group directory
// gdir[0..glen) (failures of these two are not reported). Status 0;
// kGcFailed when the file cannot be read or written or the user is not
// registered.
void drmsdl(int16_t glen, char* gdir, int16_t usno, char* ctl, const char* name,
            int16_t n, int16_t clen, int16_t& status);

// Counts the used slots of the group control file path[0..len) and writes
// the count into gcucnt when it differs. Status: the count, or kGcFailed.
void drmuar(char* path, int16_t len, int16_t& status);

// How a walk of nextRegisteredUser ended.
enum class GcWalk {
  kUser,          // a used slot found: name holds its user
  kEnd,           // a read failed before a used slot came (the end of the file)
  kNoFile,        // the file cannot be opened
  kHeaderFailed,  // the header cannot be read
  kSeekFailed,    // the move to the slot failed
};

// The walk of the delete and copy commands over the users of a group: opens
// the group control file path[0..len) with a handle of its own, reads the
// header, moves to slot (counted from 0 after the header) and reads one slot
// per read until a used one; then closes the file, so that the caller may
// change or remove it before the next call. slot advances past every slot
// that is not used and stays on the used one; name (7 characters) receives
// its user name, cut at the first blank and ended by a zero byte. A slot is
// used when its mark is 0xAAAA, or, with eitherByte, when either byte of
// its mark is 0xAA. closeStatus receives the status of the close (0 when
// the file was not opened).
GcWalk nextRegisteredUser(char* path, int16_t len, int32_t& slot, bool eitherByte, char* name,
                          int16_t& closeStatus);
