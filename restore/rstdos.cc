// rstdos and rstrep: the restore loop over the drawings of one container,
// and the replacement of an existing drawing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "front/addprev.h"
#include "front/grouplock.h"
#include "front/oprmsg.h"
#include "front/privchk.h"
#include "front/report.h"
#include "host/host.h"
#include "restore/restore.h"
#include "store/dosfile.h"
#include "store/drawing.h"
#include "store/index.h"
#include "store/listing.h"
#include "store/names.h"
#include "store/records.h"
#include "store/registry.h"
#include "store/storepath.h"
#include "store/trail.h"

namespace {

// Bytes of the drawing header that the restore reads and rewrites: up to
// the end of the twelve bytes behind the flags.
constexpr int16_t kHdrPart = 64;

// The n characters of a and b are equal, ignoring the case of single-byte
// letters (n is at most a user name's 6).
bool equalIgnoringCase(const char* a, const char* b, size_t n) {
  char x[8], y[8];
  n = std::min(n, sizeof x);
  std::memcpy(x, a, n);
  std::memcpy(y, b, n);
  upcaseText(x, n);
  upcaseText(y, n);
  return std::memcmp(x, y, n) == 0;
}

// What rewriteHeaderPart did.
enum HeaderRewrite : int { kHdrDone = 0, kHdrSeekFailed = 1, kHdrWriteFailed = 2 };

// A step of rstdos and rstrep: rewrites the header part of the temporary
// file th, positioned behind the kHdrPart bytes read: the DOS name, the
// flags and the twelve bytes after them, and when owner is set also the
// owner field (the user name, "00" and blanks), in one write from the owner
// field on (the bytes between go back as they were read). HeaderRewrite.
int rewriteHeaderPart(int16_t th, DrmcmRec& hdr, bool owner, const char* usrnm, size_t ulen) {
  int16_t st = 0;
  int32_t pos = 0;
  if (owner) ownerField(usrnm, ulen, hdr.usernm);
  const int16_t from = owner ? int16_t(offsetof(DrmcmRec, usernm)) : int16_t(offsetof(DrmcmRec, idxdos));
  dmulsk(th, kSeekCurrent, -int32_t(kHdrPart - from), pos, st);
  if (st != 0 || pos < 0) return kHdrSeekFailed;
  dmufiw(th, reinterpret_cast<const char*>(&hdr) + from, int16_t(kHdrPart - from), st);
  return st != 0 ? kHdrWriteFailed : kHdrDone;
}

// The temporary file th at its start: the handle rstext kept open (open
// != 0), else opened afresh. False when it cannot be (a kept handle is then
// closed).
bool tempAtStart(char* tmp, int16_t tlen, int16_t open, int16_t& th) {
  int16_t st = 0;
  if (open != 0) {
    th = open;
    int32_t pos = -1;
    dmulsk(th, kSeekStart, 0, pos, st);
    if (st == 0 && pos == 0) return true;
    dmufic(th, st);
    return false;
  }
  th = tlen;
  dmufio(tmp, th, st);
  return st == 0;
}

// The header part of the temporary file th, which stands at its start:
// the bytes rstext wrote there (head) where it kept the file open, else
// read from the file; th then stands behind them. False when the read or
// the seek fails.
bool headerPart(int16_t th, const DrmcmRec* head, DrmcmRec& hdr) {
  int16_t st = 0;
  if (head == nullptr) {
    dmufir(th, &hdr, kHdrPart, st);
    return st == 0;
  }
  std::memcpy(&hdr, head, kHdrPart);
  int32_t pos = -1;
  dmulsk(th, kSeekStart, kHdrPart, pos, st);
  return st == 0 && pos == kHdrPart;
}

// Closes the temporary file's kept handle (0: none).
void closeKept(int16_t& open) {
  int16_t st = 0;
  if (open != 0) dmufic(open, st);
  open = 0;
}

// A new drawing that could not be given its data file: its fresh entry
// goes back onto the free chain (only while the tail still carries the
// drawing's name), and the temporary file is removed, so the index names no
// drawing without data.
void giveBackNewEntry(char* idx, int16_t ilen, const char* name, char* tmp, int16_t tlen) {
  returnFreshEntry(idx, ilen, name);
  int16_t st = 0;
  dmufdl(tmp, tlen, st);
}

// One step of rstdos, a drawing not yet in the index: a new entry, the temporary file's header
// rewritten, the file renamed to the new data file. Result kDone or
// rstdos's failure. open: the temporary file's handle that rstext kept, or
// 0 (closed here on every path).
int restoreNewDrawing(const char* name, const char* flags, const char* usrnm, size_t ulen,
                      char* tmp, int16_t tlen, int16_t handle, int16_t open, const DrmcmRec* head) {
  int16_t st = 0;
  char idx[kStorePathMax];
  int16_t ilen = indexPathAtHand(idx);
  IxEntry ent{};
  drmfih(idx, ilen, name, flags, ent, st);
  if (st != 0) {
    closeKept(open);
    return RstdosResult::kNoEntry;
  }
  char dat[kStorePathMax];
  if (dataFilePath(groupAtHand(), ent.idxdos, dat) < 0) {
    closeKept(open);
    giveBackNewEntry(idx, ilen, name, tmp, tlen);
    return RstdosResult::kRenameFailed;
  }

  int16_t th = 0;
  if (!tempAtStart(tmp, tlen, open, th)) {
    oprmsg(handle, RST.flg2, OprMsg::kDrawingNotFound);
    giveBackNewEntry(idx, ilen, name, tmp, tlen);
    return RstdosResult::kNoIndex;
  }
  DrmcmRec hdr{};
  if (!headerPart(th, open != 0 ? head : nullptr, hdr)) {
    oprmsg(handle, RST.flg2, OprMsg::kReadError);
    dmufic(th, st);
    giveBackNewEntry(idx, ilen, name, tmp, tlen);
    return RstdosResult::kHeaderReadFailed;
  }
  // A drawing marked "B" keeps its own flags in its header; the index has
  // "BD".
  if (RST.bflag == 1) std::memcpy(ent.idxflg, RST.bflgs, 2);
  std::memcpy(hdr.idxdos, ent.idxdos, sizeof hdr.idxdos);
  std::memcpy(hdr.idxflg, ent.idxflg, sizeof hdr.idxflg);
  bool owner = std::memcmp(hdr.usernm, usrnm, ulen) != 0;
  if (rewriteHeaderPart(th, hdr, owner, usrnm, ulen) != kHdrDone) {
    oprmsg(handle, RST.flg2, OprMsg::kCreateError);
    dmufic(th, st);
    giveBackNewEntry(idx, ilen, name, tmp, tlen);
    return RstdosResult::kHeaderWriteFailed;
  }
  // A new drawing replaces no data, so its file is not flushed on its own:
  // a crash of the machine can lose only what this run added.
  dmufic(th, st);
  if (st != 0) {
    giveBackNewEntry(idx, ilen, name, tmp, tlen);
    return RstdosResult::kCloseFailed;
  }
  // Another drawing's data file under the name dat stays as it is; a file
  // there that no other entry names is moved aside, kept whole.
  if (!renameNewDataFile(tmp, dat, ent.idxdos)) {
    giveBackNewEntry(idx, ilen, name, tmp, tlen);
    return RstdosResult::kRenameFailed;
  }
  trailDrawing(TrailAct::kAdded, name, ent.idxdos, usrnm);
  return RstdosResult::kDone;
}

}  // namespace

int rstrep(const char* option, char* tmppath, IxEntry& ent, const char* existing,
           const char* flags, int16_t recno, const char* usrnm, int16_t handle, int16_t open,
           const DrmcmRec* head) {
  int16_t st = 0;
  int16_t tlen = int16_t(std::strlen(tmppath));
  // A preview has extracted nothing, so it removes nothing either.
  AddPreview* const preview = addPreview();
  const auto dropTemp = [&] {
    closeKept(open);
    if (preview == nullptr) dmufdl(tmppath, tlen, st);
  };
  if (option[0] == '1') {
    dropTemp();
    return RstrepResult::kExists;
  }
  if (option[0] == '2' && isProtected(existing + 6)) {
    dropTemp();
    return RstrepResult::kProtected;
  }
  // The old data file is not deleted first: the finished temporary file
  // takes its name in one rename, so the drawing never lacks its data.
  char dat[kStorePathMax];
  const int16_t dlen = dataFilePath(groupAtHand(), existing, dat);
  if (preview != nullptr) {
    // The rename onto a read-only data file fails; nothing else is asked.
    // A drawing only the preview added has no DOS name yet, and no file.
    if (dlen >= 0 && dosReadOnlyFile(dat, dlen)) {
      preview->because("the destination's data file is read-only");
      return RstrepResult::kRenameFailed;
    }
    return RstrepResult::kReplaced;
  }
  if (dlen < 0) {
    dropTemp();
    return RstrepResult::kRenameFailed;
  }

  int16_t th = 0;
  if (!tempAtStart(tmppath, tlen, open, th)) {
    oprmsg(handle, RST.flg2, OprMsg::kDrawingNotFound);
    return RstrepResult::kNoTemp;
  }
  int res = RstrepResult::kReplaced;
  DrmcmRec hdr{};
  if (!headerPart(th, open != 0 ? head : nullptr, hdr)) {
    oprmsg(handle, RST.flg2, OprMsg::kReplaceReadError);
    res = RstrepResult::kHeaderRead;
  } else {
    std::memcpy(ent.idxflg, flags, sizeof ent.idxflg);
    std::memcpy(hdr.idxdos, ent.idxdos, sizeof hdr.idxdos);
    std::memcpy(hdr.idxflg, ent.idxflg, sizeof hdr.idxflg);
    size_t ulen = std::strlen(usrnm);
    size_t hlen = 0;
    while (hlen < 6 && hdr.usernm[hlen] != '\0') ++hlen;
    bool owner = hlen != ulen || !equalIgnoringCase(hdr.usernm, usrnm, ulen);
    int hr = rewriteHeaderPart(th, hdr, owner, usrnm, ulen);
    if (hr != kHdrDone) {
      oprmsg(handle, RST.flg2, OprMsg::kReplaceCreateError);
      res = hr == kHdrSeekFailed ? RstrepResult::kSeekFailed : RstrepResult::kWriteFailed;
    }
  }
  if (res != RstrepResult::kReplaced) {
    dmufic(th, st);
    dmufdl(tmppath, tlen, st);
    return res;
  }
  if (!flushAndClose(th)) {
    dmufdl(tmppath, tlen, st);
    return RstrepResult::kCloseFailed;
  }
  // A read-only data file is not replaced: the rename fails as on DOS,
  // where its name stays taken.
  trailNoteOld(existing);
  dmurnm(dat, tmppath, st);
  if (st != 0) {
    dmufdl(tmppath, tlen, st);
    return RstrepResult::kRenameFailed;
  }
  trailDrawing(TrailAct::kReplaced, ent.idxpfn, existing, usrnm);
  // The entry takes the restored drawing's flags only once its data is in
  // place: a replacement that fails leaves the drawing as it was, flags
  // included. What this step says does not undo the replacement.
  char idx[kStorePathMax];
  int16_t ilen = indexPathAtHand(idx);
  drmfid(idx, ilen, recno, flags, st);
  return RstrepResult::kReplaced;
}

int rstdos(char* drivn, char* grpnm, char* usrnm, char* dosnm, char* option,
           char* usrid, char* paswad, int16_t handle) {
  char line[300];
  if (ENG.msgflg == kMsgEnglish) {
    std::snprintf(line, sizeof line, "\r\nSource DOS file: %s\nTarget Drive/Group/User --> %c:%s,%s",
                  dosnm, drivn[0], grpnm, usrnm);
    chrprt(line, handle, RST.flg2);
  }
  int16_t prv = prpchk(kPrvLevelUser, usrid, paswad, grpnm, usrnm);
  if (prv == kPrvNoFile) {
    msgerr();
    return RstdosResult::kStopped;
  }
  if (prv != kPrvOk) {
    oprmsg(handle, RST.flg2, OprMsg::kNotPrivileged);
    return RstdosResult::kRefused;
  }
  size_t glen = std::strlen(grpnm);
  size_t ulen = std::strlen(usrnm);
  std::memset(DRMCM.drivno, 0, sizeof DRMCM.drivno);
  std::memset(DRMCM.grpnm, 0, sizeof DRMCM.grpnm);
  std::memset(DRMCM.usernm, 0, sizeof DRMCM.usernm);
  std::memset(DRMCM.expnm, 0, sizeof DRMCM.expnm);
  DRMCM.drivno[0] = drivn[0];
  // Over-long names are refused below; until then they are only cut here.
  std::memcpy(DRMCM.grpnm, grpnm, std::min(glen, sizeof DRMCM.grpnm));
  std::memcpy(DRMCM.usernm, usrnm, std::min(ulen, sizeof DRMCM.usernm));
  std::memcpy(DRMCM.expnm, "XXX", 3);

  if (!dosDriveExists(letterDrive(drivn[0]))) {
    oprmsg(handle, RST.flg2, OprMsg::kDriveError);
    return RstdosResult::kNoDrive;
  }
  // Names that are joined into paths, the user's index file name among
  // them (at most 12 characters): checked before anything is built from
  // them.
  if (!isGroupName(grpnm, int(glen)) || !isUserName(usrnm, int(ulen))) {
    return RstdosResult::kBadName;
  }
  DRMCM.igrpln = int16_t(glen);
  setIndexName(usrnm, int(ulen));
  if (holdRunGroup() == GroupHold::kRefused) return RstdosResult::kStopped;

  int32_t offset = 0;
  int16_t count = 0;
  int16_t st = 0;
  chrprt("\r\n", handle, RST.flg2);
  AddPreview* const preview = addPreview();
  for (;;) {
    host::current().beginStep();
    bool tested = false;
    bool noFile = false;  // a user only the preview made: no index file
    RST.bflag = 0;
    char tmp[kStorePathMax];
    int16_t tlen = tempFilePath(groupAtHand(), tmp);
    char idx[kStorePathMax];
    int16_t ilen = indexPathAtHand(idx);
    drmgop(idx, ilen, st);
    // An index that is there but cannot be opened (read-only, or no file)
    // is no missing user and is never made anew: the run ends as when the
    // user's index cannot be made.
    if (st != 0 && !isMissingFile(st)) {
      if (preview != nullptr) preview->because("the user's index cannot be opened");
      return RstdosResult::kNoUser;
    }
    if (st != 0 && preview != nullptr && preview->madeIndex(idx)) noFile = true;
    if (st != 0 && !noFile) {
      // The group or the user does not exist yet on this drive: made once
      // there is room for the first drawing.
      int r = rstspc(dosnm, offset, handle, count);
      if (r == RstspcResult::kNewDrive) continue;
      if (r == RstspcResult::kStopped) return RstdosResult::kStopped;
      if (r == RstspcResult::kEnd) return RstdosResult::kDone;
      if (r != RstspcResult::kFits) return RstdosResult::kSpaceFailed;
      tested = true;
      if (preview != nullptr) {
        // What drmfgu and drmfiu would make, noted instead.
        if (preview->makeUser(idx, usrnm) != 0) return RstdosResult::kNoUser;
        noFile = true;
      } else {
        drmfgu(st);
        if (st != 0) return RstdosResult::kNoGroup;
        ilen = indexPathAtHand(idx);
        drmfiu(idx, ilen, usrnm, int16_t(ulen), st);
        if (st != 0) return RstdosResult::kNoUser;
        ilen = indexPathAtHand(idx);
        drmgop(idx, ilen, st);
        if (st != 0) {
          oprmsg(handle, RST.flg2, OprMsg::kUserNotFound);
          return RstdosResult::kNoIndex;
        }
      }
    }
    // The listing index, when one is open.
    const auto closeListing = [&] {
      st = 0;
      if (!noFile) drmgcl(st);
    };
    if (!tested) {
      int r = rstspc(dosnm, offset, handle, count);
      if (r != RstspcResult::kFits) {
        closeListing();
        if (r == RstspcResult::kNewDrive) continue;
        if (r == RstspcResult::kStopped) return RstdosResult::kStopped;
        return r == RstspcResult::kEnd ? RstdosResult::kDone : RstdosResult::kSpaceFailed;
      }
    }

    int32_t bodyln = 0;
    char name[21];
    std::memset(name, ' ', 20);
    name[20] = '\0';
    char flags[2];
    // The extracted temporary file stays open until its header is
    // finished (restoreNewDrawing, rstrep close it).
    int16_t kept = 0;
    DrmcmRec head{};  // the temporary file's header as written
    int r = rstext(dosnm, int16_t(std::strlen(dosnm)), tmp, tlen, bodyln, offset, name, flags,
                   handle, &kept, &head);
    // In a preview, the drawing at which the run fails gets its verdict.
    const auto fail = [&](int result) {
      if (preview != nullptr) preview->verdict(name, AddVerdict::kFail, "");
      return result;
    };
    if (r != RstextResult::kDone) {
      closeListing();
      if (preview != nullptr) {
        char why[120];
        std::snprintf(why, sizeof why, "the container's record at byte %ld is damaged or cut short",
                      static_cast<long>(offset));
        preview->because(why);
      }
      return fail(st != 0 ? RstdosResult::kCloseFailed : RstdosResult::kNotExtracted);
    }
    offset += bodyln + 264;
    if (count == 0) chrprt("\nDrawings being restored:\n", handle, RST.flg2);
    // A preview's lines end themselves.
    if (count == 0 || preview == nullptr) chrprt("\r\n", handle, RST.flg2);

    IxEntry ent{};
    char exist[9] = {};
    int16_t recno = 0;
    st = kPsrNotFound;
    if (!noFile) drmpsr(ent, name, exist, recno, st);
    if (st != 0 && st != kPsrNotFound) {
      closeKept(kept);
      drmgcl(st);
      if (preview != nullptr) preview->because("the user's index cannot be searched");
      return fail(RstdosResult::kSearchFailed);
    }
    bool found = st == 0;
    closeListing();
    if (st != 0) {
      closeKept(kept);
      return fail(RstdosResult::kCloseFailed);
    }
    // A preview sees the user's index as the run would have left it by now.
    if (preview != nullptr) {
      bool previewed = false;
      preview->lookUp(idx, name, found, exist + 6, previewed);
    }
    int rr = 0;
    if (!found) {
      if (preview != nullptr) {
        // The entry a new drawing would take: a "B" drawing's own flags.
        if (!preview->roomFor(idx)) return fail(RstdosResult::kNoEntry);
        preview->added(idx, name, RST.bflag == 1 ? RST.bflgs : flags);
      } else {
        rr = restoreNewDrawing(name, flags, usrnm, ulen, tmp, tlen, handle, kept, &head);
        if (rr != RstdosResult::kDone) return rr;
      }
    } else {
      rr = rstrep(option, tmp, ent, exist, flags, recno, usrnm, handle, kept, &head);
      if (rr != RstrepResult::kReplaced && rr != RstrepResult::kExists &&
          rr != RstrepResult::kProtected) {
        return fail(RstdosResult::kReplaceFailed);
      }
      if (preview != nullptr && rr == RstrepResult::kReplaced) preview->replaced(idx, name, flags);
    }
    ++count;
    if (preview != nullptr) {
      preview->verdict(name,
                       !found                           ? AddVerdict::kNew
                       : rr == RstrepResult::kExists    ? AddVerdict::kKeep
                       : rr == RstrepResult::kProtected ? AddVerdict::kRefuse
                                                        : AddVerdict::kReplace,
                       rr == RstrepResult::kExists      ? "the user has it, OPT=1"
                       : rr == RstrepResult::kProtected ? "the user's drawing is protected, OPT=2"
                                                        : "");
      continue;
    }
    char buf[80];
    pnfnset(buf, handle, RST.flg2, name);
    if (rr == RstrepResult::kExists) oprmsg(handle, RST.flg2, OprMsg::kExists);
    if (rr == RstrepResult::kProtected) oprmsg(handle, RST.flg2, OprMsg::kProtected);
  }
}

void closingLine(int16_t handle, int result) {
  oprmsg(handle, RST.flg2,
         result == RstdosResult::kStopped ? OprMsg::kConvertStopped
         : result == RstdosResult::kDone  ? OprMsg::kConverted
                                          : OprMsg::kNotConverted);
}
