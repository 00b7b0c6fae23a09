/*
 * Lets the deletion routines run while their findings go to an observer instead of changing the
 * store. A DelPreview registers itself in underWay, where the routines find it; they start each
 * user with beginUser, pass each listing status to listed, then report the outcome. The reports
 * take drive, group, user and DOS name from DRMCM, so they must be made while it still describes
 * that drawing. previewPurge fills DEL from the arguments, runs the chosen routine under such an
 * object and prints lines and totals.
 */
#include "delete/delprev.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "delete/delcmd.h"
#include "delete/delmsg.h"
#include "delete/delwork.h"
#include "front/params.h"
#include "front/report.h"
#include "host/host.h"
#include "store/dosfile.h"
#include "store/listing.h"
#include "store/records.h"
#include "store/storepath.h"
#include "store/trail.h"

namespace {

// Plain global without locking: previews must nest and end in reverse order, on one thread.
DelPreview* underWay = nullptr;

// DRMCM's drive, group and user of the walk, NUL-terminated.
struct WalkNames {
  char drive;
  char group[5] = {};
  char user[7] = {};
  WalkNames() : drive(DRMCM.drivno[0]) {
    // Clamped to 0..4 so that the copy stays inside group and its fifth byte remains the ending
    // zero.
    const int g = DRMCM.igrpln < 0 ? 0 : DRMCM.igrpln > 4 ? 4 : DRMCM.igrpln;
    std::memcpy(group, DRMCM.grpnm, static_cast<size_t>(g));
    std::memcpy(user, DRMCM.usernm, 6);
    // Only trailing padding goes: "AB    " becomes "AB", while a blank inside the name stays.
    for (int i = 5; i >= 0 && (user[i] == ' ' || user[i] == '\0'); --i) user[i] = '\0';
  }
};

}  // namespace

DelPreview* deletePreview() { return underWay; }

// outer_ takes the previous pointer before the body replaces it, so the destructor can restore it.
DelPreview::DelPreview(DelObserver observer) : observer_(std::move(observer)), outer_(underWay) {
  underWay = this;
}

DelPreview::~DelPreview() { underWay = outer_; }

// Without this reset, a drawing kept for one user of a group would keep lastOfUser false for the
// next user.
void DelPreview::beginUser() {
  lastListed_ = false;
  keptAny_ = false;
}

void DelPreview::listed(int16_t st) { lastListed_ = st == kPnpLast; }

// The pointers handed to the observer lead to local buffers and end with the call; an observer
// that keeps a drawing must copy the texts. name must have 20 readable bytes.
void DelPreview::tell(const char* name, DelVerdict v, const char* why, bool deletedAnyway) {
  if (!observer_.drawing) return;
  const WalkNames w;
  char dosflg[9] = {};
  std::memcpy(dosflg, DRMCM.sgpnm, 8);
  char nm[21] = {};
  std::memcpy(nm, name, 20);
  observer_.drawing(DelSeen{w.drive, w.group, w.user, nm, dosflg, v, why, deletedAnyway});
}

void DelPreview::refuse(const char* name, const char* why) {
  kept();
  tell(name, DelVerdict::kRefuse, why, false);
}

int DelPreview::removable(const char* dat, std::string& why) const {
  const int e = host::current().removable(dat);
  uint16_t attr = 0;
  if (e == 0) {
    why.clear();
  } else if (e == kDosNoFile || e == kDosNoPath) {
    why = "its data file is missing";
  } else if (e == kDosDenied && host::current().getAttr(dat, attr) == 0 && (attr & host::kAttrReadOnly)) {
    why = "its data file is read-only";
  } else {
    why = "its data file cannot be removed (DOS error " + std::to_string(e) + ")";
  }
  return e;
}

void DelPreview::deleted(const char* name) { tell(name, DelVerdict::kDelete, "", false); }

// The stopping drawing is told first, because drmpnp then overwrites the DRMCM.sgpnm that tell
// reads. counter must already be past it: a stop at the third of five drawings enters with 3, and
// the walk looks at the remaining two. kPnpLast still delivers an entry, so the loop ends on the
// status after it, or on a failure.
void DelPreview::stop(const char* name, const char* why, bool deletedAnyway, int16_t& counter,
                      const std::function<bool(const char*)>& matches) {
  tell(name, DelVerdict::kStop, why, deletedAnyway);
  char rest[21] = {};
  for (int16_t st = 0;;) {
    host::current().beginStep();  // the next drawing
    drmpnp(counter, rest, DRMCM.sgpnm, st);
    if (st != kPnpMore && st != kPnpLast) return;
    ++counter;
    if (!matches || matches(rest)) tell(rest, DelVerdict::kNotReached, "", false);
  }
}

void DelPreview::userGoes(const char* user) {
  // Calling an empty std::function would throw, so an observer may leave this member unset.
  if (observer_.userGoes) observer_.userGoes(user);
}

const char* verdictWord(DelVerdict v) {
  switch (v) {
    case DelVerdict::kDelete: return "delete";
    case DelVerdict::kRefuse: return "refuse";
    case DelVerdict::kStop: return "stop";
    case DelVerdict::kNotReached: return "not reached";
  }
  return "";
}

namespace {

// The size of a drawing's data file, -1 when it cannot be opened.
long dataSize(char drive, const char* group, const char* dos) {
  char path[kStorePathMax];
  const char drv[2] = {drive, '\0'};
  // len goes in as the path length and serves as the file handle after the open.
  int16_t len = dataFilePath(groupNamed(drv, group), dos, path);
  if (len < 0) return -1;
  int16_t st = 0;
  openReadOnly(path, len, st);
  if (st != 0) return -1;
  int32_t end = -1;
  dmulsk(len, kSeekEnd, 0, end, st);
  dmufic(len, st);
  return end;
}

int usage(const char* program, const std::string& why) {
  std::cerr << program << ": " << why << "\nTry '" << program << " --help' for more information.\n";
  return 2;
}

}  // namespace

int previewPurge(const char* program, int argc, char* argv[]) {
  setScreenLineEnds(kScreenLf);
  static char slots[kPrmSlots][kPrmSlotLen];
  int16_t nslot = 0;
  if (const int t = takeArguments(argc, argv, slots, nslot); t != 0) {
    return usage(program, t == kArgNoCp932 ? "an argument has a character that code page 932 lacks"
                                           : "too many arguments, or one too long");
  }
  std::memset(&DEL, 0, sizeof DEL);
  // Defaults go in after the clearing and before the scan, so that a given keyword overrides them.
  DEL.option[0] = 'D';
  DEL.msopt[0] = 'N';
  static char typed[kPrmSlots][kPrmSlotLen];
  // A parameter file can replace the slots during the scan; this copy keeps the typed arguments
  // for naming the bad one.
  std::memcpy(typed, slots, sizeof typed);
  const int16_t ntyped = nslot;
  int16_t count = 0;
  const int r = scanKeywords(kDelKeys, kDelKeyCount, count, nslot, slots);
  if (r == kPrmNoFile) return 1;
  if (r == kPrmDevice) return usage(program, "MSG= names a device");
  // Every slot but one must be a recognised keyword: with nslot 4, count must be 3.
  if (r != kPrmOk || count != nslot - 1) {
    const std::string which = unusableKeyword(kDelKeys, kDelKeyCount, typed, ntyped);
    return usage(program, "a keyword or its value is not dgpurge's: " +
                              (which.empty() ? std::string("a line of the parameter file") : which));
  }
  DEL.flnm[0] = '\0';  // the preview writes no message file
  DEL.flg2 = kOutScreen;
  trailLooks(program, argc, argv, DEL.usrid, DEL.drivn, DEL.grpnm, DEL.usrnm);
  // Runs after the whole scan, since DM= may follow DWG=. With DM=_ the pattern "AB_C" becomes "AB
  // C"; without DM= the character is zero and nothing matches.
  for (char* c = DEL.pnfnm; *c != '\0'; ++c) {
    if (*c == DEL.option2[0]) *c = ' ';
  }

  // Indexed by DelVerdict, whose order the totals line relies on.
  long counts[4] = {};
  long drawings = 0, bytes = 0;
  DelObserver show;
  show.drawing = [&](const DelSeen& s) {
    char work[80];
    pnfnset(work, 0, kOutScreen, s.name);
    const long size = dataSize(s.drive, s.group, s.dosflg);
    char line[200];
    // The eight characters split 6 and 2: "A00001XY" prints as QXA00001.XXX and "XY".
    std::snprintf(line, sizeof line, "  QX%.6s.XXX  \"%.2s\" %10ld  %s%s%s\n", s.dosflg, s.dosflg + 6, size, s.why,
                  s.why[0] != '\0' ? ": " : "", verdictWord(s.verdict));
    chrprt(line, 0, kOutScreen);
    ++counts[static_cast<int>(s.verdict)];
    // A stop after the data file went is the second line of a drawing
    // already counted.
    if (s.deletedAnyway) return;
    ++drawings;
    // A size of -1, for a file that cannot be opened, is left out of the sum.
    if (size > 0) bytes += size;
  };
  show.userGoes = [&](const char* user) {
    char line[120];
    std::snprintf(line, sizeof line, "   user %s goes with its last drawing (its index and slot)\n", user);
    chrprt(line, 0, kOutScreen);
  };
  int16_t result = 0;
  int how = 0;
  {
    // The inner block ends the preview before the totals; the lambdas refer to the counters above,
    // which must outlive it.
    const DelPreview preview(show);
    how = runDeletion(0, result);
  }
  if (how == DelExit::kUsage) return usage(program, "FROM= is missing, or DWG= for BY=D");
  if (how == DelExit::kOption) return 1;
  char total[240];
  std::snprintf(total, sizeof total, "\n%s: %ld drawings, %ld bytes: %ld delete, %ld refuse, %ld stop, %ld not reached\n",
                program, drawings, bytes, counts[0], counts[1], counts[2], counts[3]);
  chrprt(total, 0, kOutScreen);
  // No match is a preview's answer, not a failure.
  // A run that would stop is not one to start without a look.
  if (counts[static_cast<int>(DelVerdict::kStop)] > 0) return 1;
  // For BY=G this result does not reveal a stopped user, as delgrp ignores what delusr returns;
  // the stop count does.
  return result == DelResult::kDone || result == DelResult::kNoMatch ? 0 : 1;
}
