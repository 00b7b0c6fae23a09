// The deletion routines of the delete command: the matching drawings of one
// user (delpnfn), all drawings of one user (delusr), all users of one group
// (delgrp), and their helpers. Each deletion routine receives its values as
// upper-case NUL-terminated strings and the message file handle, reads
// DEL.flnm and DEL.flg2 for its output mode, reports as it goes and returns a
// result code; the entry does not act on it.
#pragma once

#include <cstdint>

// Results of delpnfn and delusr, and of the steps they share.
struct DelResult {
  enum Code : int16_t {
    kNoPrivFile = -1,    // the privilege file cannot be opened
    kDone = 0,
    kRefused = 1,        // refused by the privilege check
    kBadName = 2,        // bad drive, group or user
    kNoDrive = 3,        // no such drive
    kNoIndex = 4,        // the user's index cannot be opened
    kListFailed = 5,     // the listing failed
    kCloseFailed = 6,    // closing the listing failed
    kRemoveFailed = 7,   // deleting a data file or the index failed
    kUnlinkFailed = 8,   // taking the entry off the live chain failed
    kFreeFailed = 9,     // putting the entry on the free chain failed
    kSlotFailed = 10,    // removing the user from the group control file failed
    kRecordUnknown = 11, // finding an entry's record number failed (delusr)
    kNoMatch = 12,       // no drawing matched the pattern (delpnfn)
    kBusy = 13,          // the group's lock cannot be had (see GroupLock)
  };
};

// Results of delgrp.
struct DelgrpResult {
  enum Code : int16_t {
    kNoPrivFile = DelResult::kNoPrivFile,
    kDone = 0,
    kRefused = DelResult::kRefused,
    kBadName = DelResult::kBadName,  // bad drive or group
    kNoDrive = DelResult::kNoDrive,
    kNoControlFile = 4,              // the group control file cannot be opened
    kHeaderUnreadable = 5,           // its header cannot be read
    kSeekFailed = 6,
    kCloseFailed = 7,
    kBusy = DelResult::kBusy,
  };
};

// Deletes the drawings of user usrnm (group grpnm, drive drivn) whose PN,FN
// matches the pattern pnfnm, after the privilege check of usrid/paswad.
// Result DelResult, any but kRecordUnknown.
int16_t delpnfn(char* drivn, char* grpnm, char* usrnm, char* pnfnm, char* usrid,
                char* paswad, int16_t handle);

// Results of cunidx.
inline constexpr int16_t kCunFound = 0;
inline constexpr int16_t kCunNotFound = 1;

// Record number (from 1, file order) of the first entry of the index at the
// NUL-terminated path whose 20-character name equals name: kCunFound and
// recno set, or kCunNotFound and recno 0 when none has it or a read fails. With dosnm (6
// characters) a record must carry that DOS name too, so that a drawing with
// a blank name is not taken for a freed entry (whose name is blank) before it.
int16_t cunidx(const char* path, const char* name, int16_t& recno, const char* dosnm = nullptr);

// Deletes every drawing of user usrnm that is not protected; an emptied user
// loses its index and its slot. Result DelResult, any but kNoMatch.
int16_t delusr(char* drivn, char* grpnm, char* usrnm, char* usrid, char* paswad,
               int16_t handle);

// Runs delusr for every user registered in group grpnm. Result
// DelgrpResult.
int16_t delgrp(char* drivn, char* grpnm, char* usrid, char* paswad, int16_t handle);

// Removes the drawing data file at the NUL-terminated DOS path with the run
// time's remove; status 0, or kDeldwgFailed after printing why (read-only,
// not found).
void deldwg(const char* path, int16_t& status);
inline constexpr int16_t kDeldwgFailed = -1;

// Record number (from 1, file order) of the first entry of user usrnm's index
// (drive drivn, group grpnm) whose DOS name equals dosnm (6 characters);
// recno 0 when none has it. Result as scanIndexRecords: kScanDone,
// kScanNoIndex (also when the names build no index path), kScanSeekFailed,
// kScanCloseFailed.
int16_t sekno(const char* drivn, const char* grpnm, const char* usrnm, const char* dosnm,
              int16_t& recno);
