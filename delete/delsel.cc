/*
 * Walks the drawings chosen by the delete parameters in DEL and passes each to a callback, making
 * no removal call itself. The option letter picks the path: one user with or without a pattern, or
 * a group walk that runs the one-user path for each user it meets. That path opens the user's
 * index through the shared deletion start, then steps the listing, which leaves each DOS name and
 * flag in DRMCM.
 */
#include "delete/delsel.h"

#include <cstring>

#include "delete/delcmd.h"
#include "delete/delmsg.h"
#include "delete/delutl.h"
#include "delete/delwork.h"
#include "front/privchk.h"
#include "front/wildcard.h"
#include "host/host.h"
#include "store/dosfile.h"
#include "store/layout.h"
#include "store/listing.h"
#include "store/names.h"
#include "store/records.h"
#include "store/registry.h"
#include "store/storepath.h"

namespace {

// The drawings of one user that match pattern (nullptr: every drawing), as
// delpnfn and delusr open and list them. A DelResult.
int16_t pickUser(char* drivn, char* grpnm, char* usrnm, const char* pattern, int16_t handle,
                 int16_t mode, const DelPickFn& pick) {
  char idx[kStorePathMax];
  int16_t idxlen = 0;
  if (int16_t r = openUserForDeletion(drivn, grpnm, usrnm, DEL.usrid, DEL.paswad, handle, mode,
                                      idx, idxlen);
      r != DelResult::kDone) {
    return r;
  }
  char image[20];
  int16_t pnlen = 0, fnlen = 0;
  if (pattern != nullptr) wilse(pattern, image, pnlen, fnlen);
  char name[21] = {};
  int16_t counter = 0, matched = 0, st = 0;
  for (;;) {
    host::current().beginStep();  // the next drawing
    drmpnp(counter, name, DRMCM.sgpnm, st);
    if (st == kPnpEnd) {
      closeListing(DelResult::kDone);
      if (pattern != nullptr && matched == 0) {
        delmsg(handle, mode, DelMsg::kNoMatch);
        return DelResult::kNoMatch;
      }
      return DelResult::kDone;
    }
    if (st != kPnpMore && st != kPnpLast) return closeListing(DelResult::kListFailed);
    // counter goes to drmpnp on each call, so it also counts the drawings that the pattern skips;
    // matched alone decides kNoMatch.
    ++counter;
    if (pattern != nullptr && wilchk(name, image, pnlen, fnlen) != kWilMatch) continue;
    ++matched;
    char dosflg[9] = {};
    std::memcpy(dosflg, DRMCM.sgpnm, 8);
    // The pointers lead to buffers reused for the next drawing, so pick must copy what it keeps.
    pick(DelPick{drivn[0], grpnm, usrnm, name, dosflg});
  }
}

// Every user of the group, as delgrp walks them. A DelgrpResult.
int16_t pickGroup(char* drivn, char* grpnm, int16_t handle, int16_t mode, const DelPickFn& pick) {
  return walkGroupUsers(drivn, grpnm, DEL.usrid, DEL.paswad, handle, mode,
                        [&](char* drv, char* grp, char* user) {
                          // The result is dropped, so a user that cannot be opened or listed does
                          // not end the group walk.
                          pickUser(drv, grp, user, nullptr, handle, mode, pick);
                        });
}

}  // namespace

int selectForDeletion(int16_t handle, int16_t mode, const DelPickFn& pick, int16_t& result) {
  result = 0;
  for (char* c = DEL.pnfnm; *c != '\0'; ++c) {
    // With '_' in option2, "A_1" becomes "A 1". An empty option2 changes nothing, since the loop
    // stops before the NUL.
    if (*c == DEL.option2[0]) *c = ' ';
  }
  switch (DEL.option[0]) {
    case 'U':
      if (DEL.drivn[0] == '\0') return DelSel::kUsage;
      result = pickUser(DEL.drivn, DEL.grpnm, DEL.usrnm, nullptr, handle, mode, pick);
      return DelSel::kRan;
    case 'D':
      if (DEL.drivn[0] == '\0' || DEL.pnfnm[0] == '\0') return DelSel::kUsage;
      result = pickUser(DEL.drivn, DEL.grpnm, DEL.usrnm, DEL.pnfnm, handle, mode, pick);
      return DelSel::kRan;
    case 'G':
      if (DEL.drivn[0] == '\0') return DelSel::kUsage;
      result = pickGroup(DEL.drivn, DEL.grpnm, handle, mode, pick);
      return DelSel::kRan;
    default:
      delmsg(handle, mode, DelMsg::kOptionError);
      return DelSel::kOption;
  }
}
