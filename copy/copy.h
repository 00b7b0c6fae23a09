// The copy command DGXFER: copies drawings of one user (BY=D, by pattern),
// all drawings of one user (BY=U) or every user of a group (BY=G) from a
// source drive, group and user to a destination drive, group and user,
// creating the destination group and user with their first drawing and
// deciding by OPT= what happens to a drawing of the same PN,FN there.
#pragma once

#include <cstddef>
#include <cstdint>

// The command's parameter record, one per run. Character fields hold
// upper-case text ended by a zero byte. A value longer than its field is
// refused with the usage text; the file names have room for a whole argument
// slot. The user fields hold one character more than a user name may have,
// so that such a name reaches cpyusr and fails there (index file name over
// 12 characters).
struct CpyRec {
  char fdrivn[2];   // source drive letter
  char tdrivn[2];   // destination drive letter
  char fgrpnm[5];   // source group
  char tgrpnm[5];   // destination group
  char fusrnm[8];   // source user
  char tusrnm[8];   // destination user
  char option[2];   // copy mode of "BY=": G, U or D
  char option2[2];  // existing-drawing rule of "OPT=": 1, 2 or 3
  char option3[2];  // the "DM=" character, replaced by a blank in pnfnm
  char usrid[7];    // user ID of "ID="
  char paswad[9];   // password of "ID="
  char pnfnm[25];   // drawing pattern of "DWG="
  char parnm[81];   // parameter file name of "PARM="
  char flnm[81];    // message file name of "MSG="
  char msopt[2];    // message file option: N or F
  int16_t flag;     // 1 once a "MSG=" keyword was seen
  int16_t flg2;     // output mode: 0 console, -1 console and file, -10 file
  int16_t cpycnt;   // drawings copied, reported at the end
};

extern CpyRec CPY;

// Outcomes of cpyusr and cpygrp.
inline constexpr int kCpyOk = 0;      // done
inline constexpr int kCpySame = 1;    // source and destination are one location
inline constexpr int kCpyStop = 2;    // the operator keyed 9 at the space prompt, or the
                                      // destination group cannot be locked
inline constexpr int kCpyNoPrv = 3;   // no privilege file
inline constexpr int kCpyNotReg = 4;  // refused by the privilege check
inline constexpr int kCpyFail = 5;    // any other failure

// Exit statuses of the command.
struct CpyExit {
  enum Code : int {
    kRan = 0,     // a copy run, whether drawings were copied or refused
    kOption = 1,  // bad "OPT=", or no parameter file
    kDevice = 2,  // bad "BY=", or "MSG=" names a reserved device
    kUsage = 5,   // usage text printed
    kBusy = 6,    // another run held the destination group until the wait ran out
  };
};

// The program: language, parameters, message file and echo, dispatch on
// BY=, the closing report. Returns the exit status (CpyExit).
int dgxfer_main(int argc, char* argv[]);

// Keyword parser over nslot filled slots of 81 characters; fills CPY.
// count receives the number of keywords understood (PARM= not counted);
// nslot changes when a parameter file replaces the slots. Result 0 every
// slot examined; 1 a malformed FROM=, TO= or ID= value, or both FROM= and
// TO= a drive alone; 2 a value too long for its field, or parameter files
// nested too deep; 3 the parameter file cannot be read (its message
// printed); -1 a device name as message file.
int cpysub(int16_t& count, int16_t& nslot, char slots[][81]);

// Writes the echo of the parameters into the message file (mode -10); the
// password is never written. Result 0.
int prmcpy(int16_t handle);

// The numbers of cpymsg's texts.
struct CpyMsg {
  enum No : int16_t {
    kSourceHeader = 1,         // the location header's source half
    kDestHeader = 2,           // the location header's destination half
    kDestDriveError = 3,       // the destination drive does not exist
    kSourceDriveError = 4,     // the source drive does not exist
    kSourceGroupNotFound = 5,  // the source group control file cannot be opened
    kSourceNotPrivileged = 6,  // the privilege check refused the source
    kDestNotPrivileged = 7,    // the privilege check refused the destination
    kSourceUserNotFound = 8,   // the source user's index cannot be opened
    kCopied = 9,               // after a name: the drawing was copied
    kNoMatch = 10,             // no drawing matched the pattern
    kMsgFileError = 11,        // the message file cannot be created
    kOptionError = 12,         // a bad "OPT=" rule or "BY=" mode
    kSameLocation = 13,        // closing: source and destination are one
    kNotCopied = 14,           // closing: the run failed
    kParamError = 15,          // first line of the usage text
    kUsageKey = 16,            // second line of the usage text
    kSameName = 17,            // after a name: refused, the drawing exists (OPT=1)
    kProtected = 18,           // after a name: refused, read-only or password (OPT=2)
  };
};

// Writes the copy command's message no (CpyMsg::No) through chrprt in the
// language of ENG.msgflg; any other number writes nothing.
void cpymsg(int16_t handle, int16_t dest, int16_t no);

// Copies the drawings of source user fusr (group CPY.fgrpnm, drive
// CPY.fdrivn) to destination user tusr (CPY.tgrpnm, CPY.tdrivn): all of them
// when pattern is null, else those whose PN,FN matches it. Leaves the number
// copied in CPY.cpycnt and returns one of the outcomes kCpy*.
int cpyusr(const char* fusr, const char* tusr, const char* pattern, char* usrid,
           char* paswad, int16_t handle);

// Prints the location header (source and destination drive, group, user).
// Returns 1 when source and destination are the same location, else 0.
int cpyhdr(int16_t handle, const char* fusr, const char* tusr, int16_t dest);

// Results of srhidx.
struct SrhidxResult {
  enum Code : int { kFailed = -1, kFound = 0, kNotFound = 1 };
};

// Looks for the 20-character pnfn in the open index idxhdl, in file order
// over every record after the header; a blank pnfn never finds a freed entry
// (whose name is blank too). Found: 0, entry receives the 32-byte record and
// dosflg its bytes 24 to 31. Result SrhidxResult; kFailed a positioning or
// read failure, a found record whose DOS name cannot name a file, or (for a
// blank pnfn) a free chain that leaves the file's records.
int srhidx(int16_t idxhdl, const char* pnfn, char* entry, char* dosflg);

// What became of one drawing, as cpyres reports it.
struct CpyresResult {
  enum Code : int16_t {
    kCopied = 0,     // " COPY COMPLETED"
    kSameName = 1,   // refused by OPT=1: the destination has the drawing
    kProtected = 2,  // refused by OPT=2: the destination's drawing is protected
  };
};

// Finishes a drawing's report line with the text of result (CpyresResult);
// any other result writes nothing.
void cpyres(int16_t handle, int16_t dest, int16_t result);

// Statuses of filcpy.
struct FilcpyStatus {
  enum Code : int16_t {
    kCopied = 0,
    kNoSource = 1,     // the source cannot be opened (DrwMsg::kSourceNotFound
                       // reported)
    kNoDest = 2,       // the destination cannot be created
    kReadFailed = 4,   // a read error
    kWriteFailed = 5,  // a write error, or the disk is full
    kCloseFailed = 6,  // a close error (also: kNoDest and closing the
                       // source fails too)
  };
};

// The first bytes of a drawing header that fixnew and fixrep rewrite: the
// owner field (2 to 9), the DOS name (44 to 49) and what lies between.
inline constexpr int kHeadFixedLen = 64;

// A source data file's first page as the copy read it: one page of the
// kernel's cache, which a file server's client writes in one request, so
// that the copy writes the new file's owner and DOS name with the rest of
// that page. len: the bytes read, the whole page or the whole file where
// it is shorter.
inline constexpr int16_t kSourcePage = 4096;
struct SourcePage {
  char bytes[kSourcePage] = {};
  int16_t len = 0;
};

// The owner (usrnm) and DOS name (dosnm, 6 characters) that filcpy writes
// into the header of the new file as it copies, so that fixnew or fixrep,
// given the same two, need not write them afterwards. written: filcpy did
// (the source held the header's first kHeadFixedLen bytes).
struct HeaderFix {
  const char* usrnm = nullptr;
  char dosnm[6] = {};
  bool written = false;
};

// Copies the source data file src (slen characters) byte for byte into the
// hidden file dst (dlen characters; an existing one is replaced). status
// FilcpyStatus. With keep, a copied dst stays open and *keep receives its
// handle, for fixnew or fixrep to finish (they close it); on any failure it
// is closed as without. source: src's handle that chkspc kept open, copied
// from its start instead of opening src again, and closed here. With fix,
// the first page is read from the source as it is at the copy (never as
// the space check saw it: another program may have changed it since) and
// goes out in one write with fix's owner and DOS name in its header; first,
// where given, receives that page as written (len 0 where none was read).
void filcpy(char* src, int16_t slen, char* dst, int16_t dlen, int16_t& status,
            int16_t handle, int16_t* keep = nullptr, int16_t source = -1, HeaderFix* fix = nullptr,
            SourcePage* first = nullptr);

// Results of fixnew and fixrep: the step that failed.
struct FixResult {
  enum Code : int {
    kDone = 0,
    kOpenFailed = 1,
    kReadFailed = 2,
    kSeekFailed = 3,
    kWriteFailed = 4,
    kCloseFailed = 5,
    kRenameFailed = 6,
    kReadOnly = 7,  // fixrep: the old data file is read-only
  };
};

// Writes owner usrnm ("00", blank-filled to 8) and the DOS name of entry
// (bytes 24 to 29) into the header of the temporary file tmp and renames it
// to newp (both NUL-terminated); a file of the name newp is never replaced.
// Result FixResult, any but kReadOnly; kRenameFailed also when newp is taken.
// open: tmp's handle when filcpy kept it open (closed here on every path),
// else -1 and tmp is opened. head: the first kHeadFixedLen bytes of tmp as
// the copy put them there (filcpy's first page), so that they are not read
// back from tmp; nullptr, and they are read from it. fix:
// what filcpy wrote into the header; where it wrote this owner and DOS
// name, the header is not written again.
int fixnew(const char* usrnm, char* tmp, const char* entry, char* newp, int16_t open = -1,
           const char* head = nullptr, const HeaderFix* fix = nullptr);

// Puts the temporary file tmp in place of the destination's existing data
// file "drivno:\ZORVEN\grpnm\QX" dosnm ".XXX" (glen characters of grpnm):
// writes owner and DOS name into its header, pushes it to the disk and
// renames it over the old data file in one step, so that the drawing always
// has its old or its new data. A read-only old data file is kept and the
// replacement fails. Result FixResult. In a preview (front/addprev.h) only
// the read-only test is made, tmp is not used, and nothing is written.
// open, head and fix as for fixnew.
int fixrep(char* tmp, const char* entry, const char* dosnm, int16_t glen,
           const char* usrnm, int16_t open = -1, const char* head = nullptr,
           const HeaderFix* fix = nullptr);

// Results of chkspc.
struct ChkspcResult {
  enum Code : int {
    kNewDrive = -2,    // the operator named a new destination drive (now in
                       // DRMCM.drivno and CPY.tdrivn)
    kStopped = -1,     // the operator keyed 9
    kEnough = 0,
    kNoSource = 1,     // the source cannot be opened (OprMsg::kSourceNotFound
                       // reported)
    kSeekFailed = 2,
    kCloseFailed = 3,
    kReadFailed = 4,   // the counts cannot be read
  };
};

// Space check of the destination drive DRMCM.drivno for the source data file
// src (NUL-terminated). Result ChkspcResult. With keep, a source that fits
// (kEnough) stays open and *keep receives its handle, for filcpy to copy
// from; on every other result it is closed as without.
int chkspc(char* src, int16_t handle, int16_t* keep = nullptr);

// Copies every registered user of group CPY.fgrpnm to the user of the same
// name in group CPY.tgrpnm. Leaves the total copied in CPY.cpycnt and
// returns kCpyOk, kCpyStop, kCpyNoPrv, kCpyNotReg or kCpyFail.
int cpygrp(char* usrid, char* paswad, int16_t handle);

// Steps that the copy routines share.
// The output mode of the reports: CPY.flg2 when a message file was named,
// else the screen alone.
int16_t copyReportMode();
// Copies at most n - 1 characters of s into the n-character field f, ended
// by a zero byte.
void copyField(char* f, size_t n, const char* s);
// True when the drive value is one letter of a drive that exists.
bool namesExistingDrive(const char* drv);
// The privilege check of level on the source group CPY.fgrpnm with user
// fusr, then on the destination group CPY.tgrpnm with user tusr ("" for the
// group-wide check). kCpyOk both allowed; kCpyNotReg with
// CpyMsg::kSourceNotPrivileged or kDestNotPrivileged written to dest;
// kCpyNoPrv when the privilege file cannot be opened (msgerr's message
// shown).
int checkCopyPrivileges(int16_t level, char* usrid, char* paswad, const char* fusr,
                        const char* tusr, int16_t handle, int16_t dest);
