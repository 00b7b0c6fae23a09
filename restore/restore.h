// The restore command DGLOAD: takes every drawing of a drawing container (a
// DOS file of drawing records, each a 256-byte drawing header followed by
// its body) and registers it as a drawing of one target drive, group and
// user, under the existing-drawing rule of "OPT=".
#pragma once

#include <cstdint>
#include <functional>

#include "store/index.h"
#include "store/records.h"

// The command's parameter record, one per run. Character fields hold
// upper-case text ended by a zero byte. A value longer than its field is
// refused with the usage text; the file names have room for a whole argument
// slot. The user field holds one character more than a user name may have,
// so that such a name reaches rstdos and is refused there (result 2).
struct RstRec {
  char drivn[2];    // target drive letter
  char grpnm[5];    // target group
  char usrnm[8];    // target user
  char dosnm[81];   // container file name
  char usrid[7];    // user ID of "ID="
  char paswad[9];   // password of "ID="
  char option[2];   // existing-drawing rule "1", "2" or "3"
  char parnm[81];   // parameter file name
  char flnm[81];    // message file name
  char msopt[2];    // message file option "N" or "F"
  int16_t flg2;     // output mode: 0 console, -1 console and file, -10 file
  int16_t flag;     // 1 once a "MSG=" keyword was seen
  int16_t bflag;    // 1 while the drawing at hand carries the mark "B"
  char bflgs[2];    // that drawing's own flag characters
};

extern RstRec RST;


// Exit statuses of the command.
struct RstExit {
  enum Code : int {
    kRan = 0,     // the restore loop ran, whatever its outcome
    kOption = 1,  // bad "OPT=", or no parameter file
    kUsage = 3,   // usage text printed
    kDevice = 4,  // "MSG=" names a reserved device
    kBusy = 5,    // another run held the group until the wait ran out
  };
};

// The program: language, parameters, message file and echo, the restore
// loop, the closing report. Returns the exit status (RstExit).
int dgload_main(int argc, char* argv[]);

// Keyword parser over nslot filled slots of 81 characters. count receives
// the number of recognised keywords; nslot changes when a parameter file
// replaces the slots. Result 0 every slot examined, 1 a malformed "TO=" or
// "ID=" value, -1 a reserved device as message file name, 2 a value too long
// for its field or parameter files nested too deep (the entry gives the
// usage text for 1 and 2), 3 a parameter file that cannot be read (its
// message printed; exit status 1).
int rstsub(int16_t& count, int16_t& nslot, char slots[][81]);

// Writes the echo of the parameters into the message file (mode -10); the
// password is never written. Result 0.
int prmrst(int16_t handle);

// Results of rstdos.
struct RstdosResult {
  enum Code : int {
    kStopped = -1,           // the operator stopped, or no privilege file
    kDone = 0,               // every drawing of the container handled
    kRefused = 1,            // refused by the privilege check
    kBadName = 2,            // a group or user name that cannot be stored
    kNoDrive = 3,            // no such drive
    kNoIndex = 4,            // the index or the temporary file cannot be opened
    kNoGroup = 5,            // the group cannot be made
    kNoUser = 6,             // the user cannot be registered
    kNotExtracted = 7,       // a damaged record, or the container or the
                             // temporary file failing
    kCloseFailed = 8,        // a close failed
    kReplaceFailed = 9,      // the replacement failed
    kSearchFailed = 10,      // the index search failed
    kNoEntry = 11,           // no new index entry
    kHeaderWriteFailed = 12, // the temporary header cannot be rewritten
    kRenameFailed = 14,      // the temporary file cannot be renamed
    kHeaderReadFailed = 15,  // the temporary header cannot be read
    kSpaceFailed = 16,       // the space check failed
  };
};

// The restore loop: every drawing of the container dosnm into drive drivn,
// group grpnm, user usrnm, under rule option. Result RstdosResult.
int rstdos(char* drivn, char* grpnm, char* usrnm, char* dosnm, char* option,
           char* usrid, char* paswad, int16_t handle);
// The closing line of a container's restore, after rstdos's result:
// stopped, converted or not converted.
void closingLine(int16_t handle, int result);

// The group form of the command: true when dosnm names a folder (a group
// backup that dgsave wrote); the entry takes it so only with a "TO=" that
// names no user.
bool isGroupBackupFolder(const char* dosnm);
// Restores every user of the group backup folder RST.dosnm into drive
// RST.drivn, group RST.grpnm, each into the user the folder's list names,
// with its closing line where closing is set; a folder without a list gets
// a line that says so. It ends early where busy() tells that another run
// holds the group. The last user's RstdosResult.
int rstgrp(int16_t handle, bool closing, const std::function<bool()>& busy);

// Results of rstrep.
struct RstrepResult {
  enum Code : int {
    kReplaced = 0,
    kNoTemp = 2,          // the temporary file cannot be opened
    kHeaderRead = 3,      // its header cannot be read
    kSeekFailed = 4,      // a seek in it failed
    kWriteFailed = 5,     // a write to it failed
    kCloseFailed = 6,     // it cannot be closed
    kRenameFailed = 7,    // the rename failed (also: the old data file is read-only)
    kExists = 101,        // refused, the drawing exists (rule 1)
    kProtected = 102,     // refused, the existing drawing is read-only or has a
                          // password (rule 2)
  };
};

// Puts the drawing in the temporary file tmppath (NUL-terminated) in place
// of the user's existing drawing (entry, its record number recno; existing =
// its DOS name and flag), or refuses it by rule. The finished file replaces
// the old data file in one rename, so the drawing is never without data;
// only then does the entry take the restored drawing's flags.
// Result RstrepResult. open: the temporary file's handle when rstext kept
// it open (closed here on every path), else 0 and tmppath is opened; head:
// with open, the header rstext wrote there, which is then not read back.
int rstrep(const char* option, char* tmppath, IxEntry& entry, const char* existing,
           const char* flags, int16_t recno, const char* usrnm, int16_t handle,
           int16_t open = 0, const DrmcmRec* head = nullptr);

// Results of rstext.
struct RstextResult {
  enum Code : int {
    kDone = 0,
    kNoContainer = 1,  // the container cannot be opened
    kSeekFailed = 2,
    kCloseFailed = 3,
    kNoRecord = 4,     // no record at offset, or a record cut short or with a
                       // body shorter than its own 8 leading bytes
    kWriteFailed = 5,  // a write to the temporary file failed
    kNoTemp = 6,       // the temporary file cannot be created
  };
};

// Copies the drawing record at offset of the container dosnm (length dlen)
// into the temporary file tmppath (length tlen), through one fixed buffer.
// bodyln receives the body length less 8, name the upper-case PN,FN (21
// bytes with the terminator), flags the two index flag characters ("BD" for
// a drawing marked "B"). Result RstextResult. The temporary file is removed
// after a failed extraction. In a preview (front/addprev.h) the record is
// read and judged the same way and nothing is written or removed. With
// keep, an extracted temporary file stays open and *keep receives its
// handle (0 in a preview), for the header's last fields without opening
// it again; the caller closes it. written, with keep, receives the header
// as written to the temporary file.
int rstext(char* dosnm, int16_t dlen, char* tmppath, int16_t tlen, int32_t& bodyln,
           int32_t offset, char* name, char* flags, int16_t handle, int16_t* keep = nullptr,
           DrmcmRec* written = nullptr);

// Results of rstspc.
struct RstspcResult {
  enum Code : int {
    kNewDrive = -2,    // the operator named another drive, now the target
    kStopped = -1,     // the operator ended the run at the new-drive prompt
    kFits = 0,         // it fits on the target drive with 8000 bytes to spare
    kNoContainer = 1,  // the container cannot be opened
    kSeekFailed = 2,
    kCloseFailed = 3,
    kEnd = 4,          // offset is the end of the container
  };
};

// Space check for the drawing at offset of the container on the target
// drive (DRMCM.drivno). Result RstspcResult.
int rstspc(char* dosnm, int32_t offset, int16_t handle, int16_t count);
