// Steps that the deletion routines delpnfn, delusr and delgrp share; their
// results are those of DelResult (delete/delwork.h): the
// output mode, the privilege check with its messages, the drive and the
// group and user of DRMCM. Their paths are built by store/storepath.h, only
// from names that passed the name checks of store/names.h.
#pragma once

#include <cstdint>
#include <functional>

// The output mode of a deletion routine: DEL.flg2 when a message file was
// named, else 0 (screen only).
int16_t deleteReportMode();

// The privilege check of level with its reports: kDone allowed;
// kNoPrivFile (msgerr's message shown); kRefused (DelMsg::kNotPrivileged
// written in mode).
int16_t checkDeletePrivilege(int16_t level, char* usrid, char* paswad, char* grpnm, char* usrnm,
               int16_t handle, int16_t mode);

// Upper-cases the drive, which must be one character, and sets
// DRMCM.drivno. kDone; kBadName not one character; kNoDrive no such drive
// (DelMsg::kDriveError written in mode).
int16_t takeDeleteDrive(char* drivn, int16_t handle, int16_t mode);

// Upper-cases group and user and sets DRMCM.grpnm, igrpln, usernm, sgppat
// (user + "00.XXX") and ipathl. kDone; kBadName when the group or the user
// is no name that may become part of a path (an index file name over 12
// characters included).
int16_t takeGroupAndUser(char* grpnm, char* usrnm);

// The user number of a drawing: the two decimal digits that begin its DOS
// name.
int16_t userNumberOf(const char* dosnm);

// The start that delpnfn and delusr share: writes the user's header line,
// then checks the names (before the privilege check: a user of more than
// six characters, which no privilege record can hold, cannot name an index
// file), the privilege (level 0) and the drive, and opens the user's index
// for the listing; idx (kStorePathMax characters) receives its path,
// idxlen its length. kDone the listing is open; otherwise the routine's
// result: kBadName, kNoPrivFile or kRefused of the privilege check, kNoDrive,
// kNoIndex the index cannot be opened (DelMsg::kUserNotFound written).
int16_t openUserForDeletion(char* drivn, char* grpnm, char* usrnm, char* usrid, char* paswad,
                            int16_t handle, int16_t mode, char* idx, int16_t& idxlen);

// Closes the listing (a failing close is not reported) and returns result:
// every way out of delpnfn and delusr once the listing is open, so that a
// later user's listing (delgrp) can open its index.
int16_t closeListing(int16_t result);

// A drawing that is protected by its flag (2 characters, protectionOf):
// writes the drawing's line and its message (read-only or password) in
// mode and gives true; any other drawing gives false, writing nothing. In
// the preview the drawing is refused there instead of reported.
bool reportProtected(const char* flag, const char* name, int16_t handle, int16_t mode);

// The report line of a deleted drawing (message 7 after its name); in the
// preview its verdict "delete" instead.
void reportDeleted(const char* name, int16_t handle, int16_t mode);

// Takes entry recno off the live chain of the index idx[0..idxlen) and
// onto the free chain; last tells whether it was the user's last entry.
// kDone; kUnlinkFailed; kFreeFailed. The preview frees nothing: kDone for
// a record number the chain routines take, last as the walk tells it.
int16_t unlinkEntry(char* idx, int16_t idxlen, int16_t recno, bool& last);

// After the user's last drawing went: closes the listing, removes the index
// idx and the user's slot (user number from the drawing's DOS name dosnm).
// kDone; kRemoveFailed the index cannot be removed; kSlotFailed the slot
// cannot be removed. The preview removes nothing and tells that the user
// goes.
int16_t removeEmptiedUser(const char* dosnm, const char* usrnm, char* idx, int16_t idxlen);

// A user of the group walk: the drive, group and user name, each a fresh
// NUL-terminated copy that the callee may change.
using DelGroupUserFn = std::function<void(char* drivn, char* grpnm, char* usrnm)>;

// The group selection of the delete command, which delgrp walks (and so
// its preview): upper-cases grpnm and refuses a group that
// cannot name a directory (kBadName, before the privilege check), checks
// the group privilege (the user is not compared) and the drive, sets the
// group in DRMCM, then hands every registered user of the group control
// file to each, in slot order; the file is opened afresh for every user,
// since each may change or remove it. Either byte 0xAA of a slot's mark
// marks a used slot. A DelgrpResult: kDone at the end of the slots (also
// when the file went with the last user), kNoControlFile
// (DelMsg::kGroupNotFound written), kHeaderUnreadable, kSeekFailed,
// kCloseFailed, or the result of the checks.
int16_t walkGroupUsers(char* drivn, char* grpnm, char* usrid, char* paswad, int16_t handle,
                       int16_t mode, const DelGroupUserFn& each);
