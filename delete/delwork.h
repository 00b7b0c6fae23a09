// The deletion routines of the delete command: the matching drawings of one
// user (delpnfn), all drawings of one user (delusr), all users of one group
// (delgrp). Each receives its values as upper-case NUL-terminated strings and
// the message file handle, reads DEL.flnm and DEL.flg2 for its output mode,
// reports as it goes and returns a result code; the entry does not act on it.
#pragma once

#include <cstdint>

// Deletes the drawings of user usrnm (group grpnm, drive drivn) whose PN,FN
// matches the pattern pnfnm, after the privilege check of usrid/paswad.
int16_t delpnfn(char* drivn, char* grpnm, char* usrnm, char* pnfnm, char* usrid,
                char* paswad, int16_t handle);

// Deletes every drawing of user usrnm that is not protected; an emptied user
// loses its index and its slot.
int16_t delusr(char* drivn, char* grpnm, char* usrnm, char* usrid, char* paswad,
               int16_t handle);

// Runs delusr for every user registered in group grpnm.
int16_t delgrp(char* drivn, char* grpnm, char* usrid, char* paswad, int16_t handle);
