// Copying the drawings of one user: the location header, the walk over the
// source index, the existing-drawing rule and the report line per drawing.
#include <cstdio>
#include <cstring>
#include <optional>

#include "copy/copy.h"
#include "front/addprev.h"
#include "front/grouplock.h"
#include "front/msgtab.h"
#include "front/privchk.h"
#include "front/report.h"
#include "front/wildcard.h"
#include "host/host.h"
#include "store/dosfile.h"
#include "store/drawing.h"
#include "store/index.h"
#include "store/layout.h"
#include "store/listing.h"
#include "store/names.h"
#include "store/records.h"
#include "store/registry.h"
#include "store/storepath.h"
#include "store/trail.h"

namespace {

// Reports a drawing: its name, then the result text; in a preview its
// verdict (found: the destination has a drawing of its name).
void reportDrawing(int16_t handle, const char* name, int16_t result, bool found) {
  if (AddPreview* p = addPreview()) {
    p->verdict(name,
               result == CpyresResult::kSameName    ? AddVerdict::kKeep
               : result == CpyresResult::kProtected ? AddVerdict::kRefuse
               : found                              ? AddVerdict::kReplace
                                                    : AddVerdict::kNew,
               result == CpyresResult::kSameName    ? "the destination has it, OPT=1"
               : result == CpyresResult::kProtected ? "the destination's drawing is protected, OPT=2"
                                                    : "");
    return;
  }
  ReportLine line;  // the name and the verdict in one write
  char work[80];
  pnfnset(work, handle, copyReportMode(), name);
  cpyres(handle, copyReportMode(), result);
}

// Closes an index handle opened with dmufio.
void closeIndex(int16_t hdl) {
  int16_t st = 0;
  dmufic(hdl, st);
}

// The source data file's handle that chkspc kept open for filcpy, closed
// on every way out that does not hand it on.
struct KeptSource {
  int16_t handle = -1;
  KeptSource() = default;
  KeptSource(const KeptSource&) = delete;
  KeptSource& operator=(const KeptSource&) = delete;
  ~KeptSource() { close(); }
  void close() {
    int16_t st = 0;
    if (handle >= 0) dmufic(handle, st);
    handle = -1;
  }
  int16_t handOn() {
    const int16_t h = handle;
    handle = -1;
    return h;
  }
};

// Sentinel of copyOneDrawing: go on with the next entry.
constexpr int kNext = -1;

// One step of cpyusr: copies one selected drawing (name, DOS name and flags
// of the source entry) to the destination user tusr: space check, creation of the
// destination, the existing-drawing rule, the transfer. kNext to go on, or
// the outcome that ends the walk.
int copyOneDrawing(char* name, const char* dosflg, const char* tusr, int16_t handle) {
  host::current().beginStep();
  AddPreview* const preview = addPreview();
  char src[kStorePathMax];
  const int16_t slen = dataFilePath(groupNamed(CPY.fdrivn, CPY.fgrpnm), dosflg, src);
  if (slen < 0) return kCpyFail;
  char idx[kStorePathMax];
  char tmp[kStorePathMax];
  int16_t ilen = 0;
  int16_t tlen = 0;
  int16_t hdl = 0;
  int16_t st = 0;
  bool checked = false;
  KeptSource source;  // opened by the space check, copied from by filcpy
  bool noFile = false;  // a user only the preview made: no index file
  for (;;) {
    noFile = false;
    ilen = indexPathAtHand(idx);
    hdl = ilen;
    dmufio(idx, hdl, st);
    // An index that is there but cannot be opened is never made anew.
    if (st != 0 && !isMissingFile(st)) {
      if (preview != nullptr) preview->because("the destination's index cannot be opened");
      return kCpyFail;
    }
    // A preview's own new user has no index to open.
    if (st != 0 && preview != nullptr && preview->madeIndex(idx)) noFile = true;
    if (st != 0 && !noFile) {
      // No index yet: check the space, then create group and user.
      const int r = chkspc(src, handle, &source.handle);
      if (r == ChkspcResult::kNewDrive) continue;
      if (r == ChkspcResult::kStopped) return kCpyStop;
      if (r != ChkspcResult::kEnough) return kCpyFail;
      checked = true;
      if (preview != nullptr) {
        // What drmfgu and drmfiu would make, noted instead.
        if (preview->makeUser(idx, tusr) != 0) return kCpyFail;
        noFile = true;
      } else {
        drmfgu(st);
        if (st != 0) return kCpyFail;
        ilen = indexPathAtHand(idx);
        drmfiu(idx, ilen, tusr, static_cast<int16_t>(std::strlen(tusr)), st);
        if (st != 0) return kCpyFail;
        ilen = indexPathAtHand(idx);
        hdl = ilen;
        dmufio(idx, hdl, st);
        if (st != 0) return kCpyFail;
      }
    }
    tlen = tempFilePath(groupAtHand(), tmp);
    if (checked) break;
    const int r = chkspc(src, handle, &source.handle);
    if (r == ChkspcResult::kEnough) break;
    if (!noFile) closeIndex(hdl);
    if (r == ChkspcResult::kStopped) return kCpyStop;
    if (r != ChkspcResult::kNewDrive) return kCpyFail;
  }

  // The destination index held open from the search to the new entry, so
  // that the entry's reads of what the search read come from that read.
  std::optional<IndexHold> hold;
  if (!noFile && preview == nullptr) {
    closeIndex(hdl);
    hold.emplace(idx, ilen);
    if (heldIndex(idx, ilen, hdl) <= 0) return kCpyFail;
  }
  char exent[32] = {};
  char exdos[8] = {};
  int found = noFile ? SrhidxResult::kNotFound : srhidx(hdl, name, exent, exdos);
  // The index's file system is the new data file's (one group directory).
  const bool localDest = !noFile && knownLocalDisk(hdl);
  if (hold.has_value()) {
    if (found != SrhidxResult::kNotFound) hold.reset();
  } else if (!noFile) {
    closeIndex(hdl);
  }
  if (found == SrhidxResult::kFailed) {
    if (preview != nullptr) preview->because("the destination's index cannot be searched");
    return kCpyFail;
  }
  // A preview sees the destination as the run would have left it by now.
  bool previewed = false;
  if (preview != nullptr) {
    bool there = found == SrhidxResult::kFound;
    preview->lookUp(idx, name, there, exdos + 6, previewed);
    if (there) found = SrhidxResult::kFound;
  }
  if (found == SrhidxResult::kFound) {
    if (CPY.option2[0] == '1') {
      reportDrawing(handle, name, CpyresResult::kSameName, true);
      return kNext;
    }
    if (CPY.option2[0] == '2' && isProtected(exdos + 6)) {
      reportDrawing(handle, name, CpyresResult::kProtected, true);
      return kNext;
    }
  }

  if (preview != nullptr) {
    // The source opened for the space check; the copy's writes are not
    // made. What would make them fail is asked instead.
    if (found == SrhidxResult::kFound) {
      if (!previewed && fixrep(nullptr, exent, exdos, DRMCM.igrpln, tusr) != FixResult::kDone) {
        return kCpyFail;
      }
    } else {
      if (!preview->roomFor(idx)) return kCpyFail;
      preview->added(idx, name, dosflg + 6);
    }
    ++CPY.cpycnt;
    reportDrawing(handle, name, CpyresResult::kCopied, found == SrhidxResult::kFound);
    return kNext;
  }
  // The temporary file stays open from the copy to its header's owner and
  // DOS name (fixnew, fixrep close it). Off a local disk the copy writes
  // them with its first page where it knows the DOS name: the replaced
  // drawing's, or the one the new entry gets as the held index tells it
  // (fixnew checks it against the entry made, and writes the header itself
  // where they differ); a file server's client sends them with that page.
  // On a local disk the kernel copies the whole file first and the finish
  // writes the header: a page written ahead of the kernel's copy costs
  // more there than the finish's read and write.
  HeaderFix fix;
  fix.usrnm = tusr;
  bool fixKnown = !localDest && found == SrhidxResult::kFound;
  if (fixKnown) {
    std::memcpy(fix.dosnm, exdos, sizeof fix.dosnm);
  } else if (!localDest && hold.has_value()) {
    fixKnown = heldNewDrawingDosName(idx, ilen, fix.dosnm);
  }
  int16_t out = -1;
  SourcePage first;
  filcpy(src, slen, tmp, tlen, st, handle, &out, source.handOn(), fixKnown ? &fix : nullptr, &first);
  if (st != FilcpyStatus::kCopied) return kCpyFail;
  // What the copy put at the temporary file's start is the header of the
  // first page it read, written whole as the copy succeeded. Without that
  // page (on a local disk, or a source shorter than that part) the header
  // is read back from the file, and a source cut short fails there.
  const char* head = first.len >= kHeadFixedLen ? first.bytes : nullptr;
  if (found == SrhidxResult::kFound) {
    if (fixrep(tmp, exent, exdos, DRMCM.igrpln, tusr, out, head, &fix) != FixResult::kDone) return kCpyFail;
    trailDrawing(TrailAct::kReplaced, name, exdos, tusr);
  } else {
    IxEntry ent{};
    ilen = indexPathAtHand(idx);
    drmfih(idx, ilen, name, dosflg + 6, ent, st);
    // The hold's close reports a failed write of the entry, as the close
    // of drmfih's own open would.
    if (hold.has_value() && !hold->close() && st == 0) st = kIxFailed;
    if (st != 0) {
      dmufic(out, st);
      return kCpyFail;
    }
    char newp[kStorePathMax];
    if (dataFilePath(groupAtHand(), ent.idxdos, newp) < 0) {
      dmufic(out, st);
      returnFreshEntry(idx, ilen, nullptr);
      return kCpyFail;
    }
    if (fixnew(tusr, tmp, reinterpret_cast<const char*>(&ent), newp, out, head, &fix) != FixResult::kDone) {
      returnFreshEntry(idx, ilen, nullptr);
      return kCpyFail;
    }
    trailDrawing(TrailAct::kAdded, name, ent.idxdos, tusr);
  }
  // Counted once the drawing is in place under its name.
  ++CPY.cpycnt;
  reportDrawing(handle, name, CpyresResult::kCopied, found == SrhidxResult::kFound);
  return kNext;
}

}  // namespace

int cpyhdr(int16_t handle, const char* fusr, const char* tusr, int16_t dest) {
  char line[kMsgBuf];
  cpymsg(handle, dest, CpyMsg::kSourceHeader);
  std::snprintf(line, sizeof line, "%c:%s,%s\r\n", CPY.fdrivn[0], CPY.fgrpnm, fusr);
  chrprt(line, handle, dest);
  cpymsg(handle, dest, CpyMsg::kDestHeader);
  std::snprintf(line, sizeof line, "%c:%s,%s\r\n\r\n", CPY.tdrivn[0], CPY.tgrpnm, tusr);
  chrprt(line, handle, dest);
  return std::strcmp(CPY.tdrivn, CPY.fdrivn) == 0 && std::strcmp(CPY.tgrpnm, CPY.fgrpnm) == 0 &&
                 std::strcmp(tusr, fusr) == 0
             ? 1
             : 0;
}

void cpyres(int16_t handle, int16_t dest, int16_t result) {
  if (result == CpyresResult::kCopied) cpymsg(handle, dest, CpyMsg::kCopied);
  if (result == CpyresResult::kSameName) cpymsg(handle, dest, CpyMsg::kSameName);
  if (result == CpyresResult::kProtected) cpymsg(handle, dest, CpyMsg::kProtected);
}

int cpyusr(const char* fusr, const char* tusr, const char* pattern, char* usrid,
           char* paswad, int16_t handle) {
  const int16_t dest = copyReportMode();
  CPY.cpycnt = 0;
  copyField(CPY.fusrnm, sizeof CPY.fusrnm, fusr);
  copyField(CPY.tusrnm, sizeof CPY.tusrnm, tusr);
  if (cpyhdr(handle, CPY.fusrnm, CPY.tusrnm, dest) != 0) return kCpySame;

  if (int r =
          checkCopyPrivileges(kPrvLevelUser, usrid, paswad, CPY.fusrnm, CPY.tusrnm, handle, dest);
      r != kCpyOk) {
    return r;
  }

  if (!namesExistingDrive(CPY.fdrivn)) {
    if (std::strlen(CPY.fdrivn) == 1 && letterDrive(CPY.fdrivn[0]) != 0) {
      cpymsg(handle, dest, CpyMsg::kSourceDriveError);
    }
    return kCpyFail;
  }
  if (std::strlen(CPY.tdrivn) != 1 || letterDrive(CPY.tdrivn[0]) == 0) return kCpyFail;
  CPY.tdrivn[0] = static_cast<char>(CPY.tdrivn[0] & 0xDF);
  DRMCM.drivno[0] = CPY.tdrivn[0];
  DRMCM.drivno[1] = '\0';
  if (!namesExistingDrive(CPY.tdrivn)) {
    cpymsg(handle, dest, CpyMsg::kDestDriveError);
    return kCpyFail;
  }

  // Names that go into paths; a user name of 7 characters (an index file
  // name over 12) is refused here too.
  const int16_t ulen = static_cast<int16_t>(std::strlen(CPY.tusrnm));
  const int16_t glen = static_cast<int16_t>(std::strlen(CPY.tgrpnm));
  if (!isGroupName(CPY.fgrpnm, static_cast<int>(std::strlen(CPY.fgrpnm))) ||
      !isUserName(CPY.fusrnm, static_cast<int>(std::strlen(CPY.fusrnm))) ||
      !isGroupName(CPY.tgrpnm, glen) || !isUserName(CPY.tusrnm, ulen)) {
    return kCpyFail;
  }
  DRMCM.igrpln = glen;
  txtcpy(DRMCM.grpnm, sizeof DRMCM.grpnm, CPY.tgrpnm, glen);
  txtcpy(DRMCM.usernm, sizeof DRMCM.usernm, CPY.tusrnm, ulen);
  txtcpy(DRMCM.expnm, sizeof DRMCM.expnm, "XXX", 3);
  setIndexName(CPY.tusrnm, ulen);
  if (holdRunGroup() == GroupHold::kRefused) return kCpyStop;

  char image[20];
  int16_t pnl = 0;
  int16_t fnl = 0;
  if (pattern != nullptr) {
    wilse(pattern, image, pnl, fnl);
    upcaseText(image, 16);
    upcaseText(image + 16, 4);
  }

  char sidx[kStorePathMax];
  const int16_t silen =
      indexFilePath(groupNamed(CPY.fdrivn, CPY.fgrpnm), CPY.fusrnm,
                    static_cast<int>(std::strlen(CPY.fusrnm)), sidx);
  int16_t st = 0;
  if (silen >= 0) drmgop(sidx, silen, st);
  if (silen < 0 || st != 0) {
    cpymsg(handle, dest, CpyMsg::kSourceUserNotFound);
    return kCpyFail;
  }
  // The walk in chain order. The destination user is the caller's tusr as
  // kept in CPY.tusrnm (the header is printed again from it).
  char tuser[sizeof CPY.tusrnm];
  copyField(tuser, sizeof tuser, CPY.tusrnm);
  int16_t seq = 1;
  bool matched = false;
  int out = kCpyOk;
  for (;;) {
    char name[20];
    char dosflg[8];
    drmpnp(seq, name, dosflg, st);
    if (st == kPnpEnd) {
      if (pattern != nullptr && !matched) {
        cpymsg(handle, dest, CpyMsg::kNoMatch);
        out = kCpyFail;
      }
      break;
    }
    if (st != kPnpMore && st != kPnpLast) {
      out = kCpyFail;
      break;
    }
    if (pattern == nullptr || wilchk(name, image, pnl, fnl) == kWilMatch) {
      matched = true;
      const int r1 = copyOneDrawing(name, dosflg, tuser, handle);
      // In a preview, the drawing at which the run fails gets its verdict.
      if (r1 == kCpyFail && addPreview() != nullptr) addPreview()->verdict(name, AddVerdict::kFail, "");
      if (r1 != kNext) {
        out = r1;
        break;
      }
    }
    ++seq;
  }
  drmgcl(st);
  return out;
}
