// The delete command DGPURGE: its parameter record DEL, the keyword parser,
// the parameter echo and the entry. The entry chooses the message language,
// parses the arguments into DEL, creates the message file and writes the
// echo, and hands the work to exactly one of delpnfn, delusr and delgrp
// according to "BY=".
#pragma once

#include <cstdint>

#include "front/params.h"

// The parameter record of one run. Character fields are zero-filled before
// parsing and hold upper-case text ended by a zero byte; a value longer than
// its field is refused with the usage text. The file names have room for a
// whole argument slot. The user field holds one character more than a user
// name may have, so that such a name reaches the deletion routines and is
// refused there.
struct DelRec {
  char drivn[2];    // drive letter of "FROM="
  char grpnm[5];    // group of "FROM=", up to 4 characters
  char usrnm[8];    // user of "FROM="
  char pnfnm[25];   // PN,FN pattern of "DWG=", up to 24 characters
  char parnm[81];   // parameter file name of "PARM="
  char flnm[81];    // message file name of "MSG=", without its option
  char usrid[7];    // user id of "ID=", up to 6 characters
  char paswad[9];   // password of "ID=", up to 8 characters
  char option[2];   // selection of "BY=": D (default), U or G
  char option2[2];  // the character of "DM=" that stands for a blank
  char msopt[2];    // message file option: N (default) or F
  int16_t flg2;     // output mode: 0 screen, -1 screen and file, -10 file
  int16_t flag;     // 1 once a "MSG=" argument was seen
};

extern DelRec DEL;

// Exit statuses of the command.
struct DelExit {
  enum Code : int {
    kRan = 0,     // the deletion routine ran
    kOption = 1,  // bad "BY=" letter, or no parameter file
    kDevice = 2,  // "MSG=" names a reserved device
    kUsage = 3,   // usage text printed
    kBusy = 4,    // another run held the group until the wait ran out
  };
};

// The delete command's keywords (PARM=, FROM=, ID=, BY=, DWG=, MSG=, DM=),
// which fill DEL; the tools that select as the delete does (dgdir, dgsave)
// scan with them too.
extern const PrmKey kDelKeys[];
extern const int kDelKeyCount;

// Keyword parser of the delete command over nslot filled slots of 81
// characters; fills DEL. count receives the number of keywords recognised
// ("PARM=" not counted); nslot changes when a parameter file replaces the
// slots. Result 0 every slot examined; 1 a malformed "FROM=" or "ID="
// value; 2 a value too long for its field, or parameter files nested too
// deep; 3 the parameter file cannot be read (its message printed); -1 the
// "MSG=" name is a reserved device.
int delsub(int16_t& count, int16_t& nslot, char slots[][81]);

// Writes the echo of the parameters into the message file (mode -10 only).
// The password is never written. Result 0.
int prmdel(int16_t handle);

// Writes message 11, message 12 and the seven usage lines through chrprt in
// the given mode.
void printDeleteUsage(int16_t handle, int16_t mode);

// Hands the run to the deletion routine that DEL.option names, as the entry
// does after the message file and the lock: DelExit::kRan (result receives
// the routine's result), kUsage when "FROM=" (or "DWG=" for D) is missing,
// with nothing written, or kOption after message 10 in DEL.flg2.
int runDeletion(int16_t handle, int16_t& result);

// The program: returns the exit status (DelExit). Never ends the process
// itself.
int dgpurge_main(int argc, char* argv[]);
