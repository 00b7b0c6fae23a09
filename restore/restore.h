// The restore command DGLOAD: takes every drawing of a drawing container (a
// DOS file of drawing records, each a 256-byte drawing header followed by
// its body) and registers it as a drawing of one target drive, group and
// user, under the existing-drawing rule of "OPT=".
#pragma once

#include <cstdint>

#include "store/index.h"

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

// Size of the answer buffer of the new-drive prompt.
inline constexpr int kRstAnswer = 70;

// The program: language, parameters, message file and echo, the restore
// loop, the closing report. Returns the exit status (0, 1, 3 or 4).
int rstmai(int argc, char* argv[]);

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

// The restore loop: every drawing of the container dosnm into drive drivn,
// group grpnm, user usrnm, under rule option. Results: -1 operator stop or
// no privilege file; 0 done; 1 refused by the privilege check; 2 a group or
// user name that cannot be stored; 3 no such drive; 4 index or temporary
// file cannot be opened; 5 group cannot be made; 6 user cannot be
// registered; 7 a drawing cannot be extracted (a damaged record, or the
// container or the temporary file failing); 8 a
// close failed; 9 the replacement failed; 10 the index search failed; 11 no
// new index entry; 12 the temporary header cannot be rewritten; 14 the
// temporary file cannot be renamed; 15 its header cannot be read; 16 the
// space check failed.
int rstdos(char* drivn, char* grpnm, char* usrnm, char* dosnm, char* option,
           char* usrid, char* paswad, int16_t handle);

// Puts the drawing in the temporary file tmppath (NUL-terminated) in place
// of the user's existing drawing (entry, its record number recno; existing =
// its DOS name and flag), or refuses it by rule. The finished file replaces
// the old data file in one rename, so the drawing is never without data;
// only then does the entry take the restored drawing's flags.
// Results: 0 replaced; 2 temporary file cannot be opened; 3 its header
// cannot be read; 4 a seek failed; 5 a write failed; 6 it cannot be closed;
// 7 the rename failed (also when the old data file is read-only); 101
// refused, the drawing exists (rule 1); 102 refused, the existing drawing is
// read-only or has a password (rule 2).
int rstrep(const char* option, char* tmppath, IxEntry& entry, const char* existing,
           const char* flags, int16_t recno, const char* usrnm, int16_t handle);

// Copies the drawing record at offset of the container dosnm (length dlen)
// into the temporary file tmppath (length tlen), through one fixed buffer.
// bodyln receives the body length less 8, name the upper-case PN,FN (21
// bytes with the terminator), flags the two index flag characters ("BD" for
// a drawing marked "B"). Results: 0 done; 1 container cannot be opened; 2
// seek failed; 3 a close failed; 4 no record at offset, or a record cut
// short or with a body shorter than its own 8 leading bytes; 5 a write to
// the temporary file failed; 6 the temporary file cannot be created. The
// temporary file is removed after a failed extraction.
int rstext(char* dosnm, int16_t dlen, char* tmppath, int16_t tlen, int32_t& bodyln,
           int32_t offset, char* name, char* flags, int16_t handle);

// Space check for the drawing at offset of the container: 0 it fits on the
// target drive (DRMCM.drivno) with 8000 bytes to spare; 1 container cannot
// be opened; 2 a seek failed; 3 a close failed; 4 offset is the end of the
// container; -1 the operator ended the run at the new-drive prompt; -2 the
// operator named another drive, which is now the target.
int rstspc(char* dosnm, int32_t offset, int16_t handle, int16_t count);
