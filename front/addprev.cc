#include "front/addprev.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "front/newdrive.h"
#include "front/report.h"
#include "store/dosfile.h"
#include "store/drawing.h"
#include "store/index.h"
#include "store/names.h"
#include "store/records.h"
#include "store/registry.h"
#include "store/storepath.h"

namespace {

AddPreview* underWay = nullptr;

// A store path as the preview keys it: the host finds names without regard
// to case, so the key is upper case.
std::string key(const char* path) {
  std::string k = path;
  upcaseText(k.data(), k.size());
  return k;
}

// A line of the preview on the screen.
void say(const std::string& line) { chrprt(line.c_str(), 0, kOutScreen); }

// The drive and group of DRMCM as "D:CD".
std::string groupAtHandText() {
  std::string s(1, DRMCM.drivno[0]);
  s += ':';
  const int n = DRMCM.igrpln < 0 ? 0 : DRMCM.igrpln > 4 ? 4 : DRMCM.igrpln;
  s.append(DRMCM.grpnm, static_cast<size_t>(n));
  return s;
}

// Reads n bytes at pos of the open file h; false when they cannot be read.
bool readAt(int16_t h, int32_t pos, void* buf, int16_t n) {
  int32_t at = -1;
  int16_t st = 0;
  dmulsk(h, kSeekStart, pos, at, st);
  if (st != 0 || at != pos) return false;
  dmufir(h, buf, n, st);
  return st == 0;
}

// The slots a new user of the group control file ctl would take, in the
// order drmfiu gives them: each free slot that carries its own number or
// slot never used, then the four slots appended each time none is left.
// Empty when the file cannot be read; a file that is missing gives a new
// file's slots.
std::vector<int> freeSlots(char* ctl, int16_t len) {
  std::vector<int> out;
  int16_t h = len;
  int16_t st = 0;
  openReadOnly(ctl, h, st);
  if (st != 0) {
    if (!isMissingFile(st)) return out;
    for (int k = 1; k <= kGcNewSlots; ++k) out.push_back(k);
    return out;
  }
  int k = 0;
  for (;; ++k) {
    GcFree s{};
    if (!readAt(h, kGcHdrLen + k * kGcSlotLen, &s, sizeof s)) break;
    if ((s.gcmark == kGcFree && s.gcslot == k + 1) || (s.gcmark != kGcFree && s.gcmark != kGcUsed)) {
      out.push_back(k + 1);
    }
  }
  dmufic(h, st);
  for (int n = k + 1; n <= kGcMaxUser + 1; ++n) out.push_back(n);
  return out;
}

// What an existing index idx holds for the drawings to be added: the DOS
// names of its free entries in the order drmfih reuses them, the user
// number and ixnext. False when it cannot be read or its free chain is
// damaged.
bool readEntriesToCome(const char* idx, std::vector<std::string>& freeDos, int16_t& usno,
                       int16_t& next) {
  char path[kStorePathMax + 1] = {};
  std::strncpy(path, idx, kStorePathMax);
  int16_t h = static_cast<int16_t>(std::strlen(path));
  int16_t st = 0;
  openReadOnly(path, h, st);
  if (st != 0) return false;
  IxHeader hd{};
  bool sound = readAt(h, 0, &hd, sizeof hd);
  for (int16_t r = sound ? hd.idhead : 0; r != 0 && sound;) {
    IxEntry e{};
    sound = r > 0 && r < hd.ixnext && r <= kIxMaxRec && freeDos.size() < kIxMaxRec &&
            readAt(h, recordOffset(r), &e, sizeof e);
    if (sound) freeDos.emplace_back(e.idxdos, sizeof e.idxdos);
    r = e.idxfor;
  }
  usno = hd.ixusno;
  next = hd.ixnext;
  dmufic(h, st);
  return sound;
}

}  // namespace

const char* addVerdictWord(AddVerdict v) {
  switch (v) {
    case AddVerdict::kNew: return "new";
    case AddVerdict::kReplace: return "replace";
    case AddVerdict::kKeep: return "keep";
    case AddVerdict::kRefuse: return "refuse";
    case AddVerdict::kFail: return "fail";
  }
  return "";
}

AddPreview* addPreview() { return underWay; }

bool takeDryRunOption(int& argc, char** argv) {
  bool found = false;
  int to = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dry-run") == 0) {
      found = true;
    } else {
      argv[to++] = argv[i];
    }
  }
  if (found) {
    argc = to;
    argv[argc] = nullptr;
  }
  return found;
}

AddPreview::AddPreview(const char* program) : program_(program), outer_(underWay) {
  underWay = this;
}

AddPreview::~AddPreview() { underWay = outer_; }

AddPreview::Index& AddPreview::at(const char* idx) { return indexes_[key(idx)]; }

const AddPreview::Index* AddPreview::find(const char* idx) const {
  const auto i = indexes_.find(key(idx));
  return i == indexes_.end() ? nullptr : &i->second;
}

int16_t AddPreview::makeUser(const char* idx, const char* user) {
  char ctl[kStorePathMax];
  const int16_t clen =
      controlFileOfIndex(idx, static_cast<int16_t>(std::strlen(idx)), ctl);
  if (clen < 0) return kGcFailed;
  const std::string group = groupAtHandText();
  if (groups_.insert(key(ctl)).second) {
    int16_t attr = 0;
    int16_t st = 0;
    dmuchm(ctl, clen, kAttrGet, attr, st);
    if (isMissingFile(st)) say("   create group " + group + " (its directory and group control file)\n");
  }
  // A user registered already (a slot without its index) keeps its slot;
  // a new one takes the next slot this preview has not given away yet.
  int16_t usno = 0, st = 0;
  drmfgd(ctl, clen, user, static_cast<int16_t>(std::strlen(user)), usno, st);
  if (st != 0 || usno == 0) {
    std::vector<int> slots = freeSlots(ctl, clen);
    size_t& given = slotsGiven_[key(ctl)];
    if (given >= slots.size() || slots[given] > kGcMaxUser) {
      because("the group control file of " + group + " has no slot left for another user");
      return kGcFailed;
    }
    usno = static_cast<int16_t>(slots[given++]);
  }
  Index& ix = at(idx);
  ix.made = true;
  ix.usno = usno;
  ix.next = 1;
  say("   create user " + group + "," + user + " (its slot and index)\n");
  return 0;
}

bool AddPreview::madeIndex(const char* idx) const {
  const Index* ix = find(idx);
  return ix != nullptr && ix->made;
}

void AddPreview::lookUp(const char* idx, const char* name, bool& found, char* flags,
                        bool& previewed) const {
  previewed = false;
  const Index* ix = find(idx);
  if (ix == nullptr) return;
  const auto n = ix->names.find(std::string(name, 20));
  if (n == ix->names.end()) return;
  found = true;
  std::memcpy(flags, n->second.data(), 2);
  previewed = ix->previewed.count(n->first) != 0;
}

bool AddPreview::roomFor(const char* idx) {
  Index& ix = at(idx);
  if (!ix.read) {
    ix.read = true;
    ix.sound = ix.made || readEntriesToCome(idx, ix.freeDos, ix.usno, ix.next);
  }
  if (!ix.sound) {
    because("the destination's index cannot be read or its free chain is damaged");
    return false;
  }
  // The entry drmfih would take: the oldest free one, else record ixnext.
  char dos[6];
  if (ix.adds < ix.freeDos.size()) {
    std::memcpy(dos, ix.freeDos[ix.adds].data(), sizeof dos);
  } else {
    const long rec = ix.next + static_cast<long>(ix.adds - ix.freeDos.size());
    if (ix.next < 1 || rec > kIxMaxRec) {
      because("the destination's index holds 1023 drawings and no free entry");
      return false;
    }
    newDosName(ix.usno, static_cast<int16_t>(rec), dos);
  }
  // Its data file name must be free: the rename never replaces a file; a
  // stopped run's leftover there, which no entry names, is moved aside.
  char dat[kStorePathMax];
  const int16_t n = isDosName(dos, 6) ? dataFilePath(groupAtHand(), dos, dat) : -1;
  int16_t attr = 0, st = 0;
  if (n >= 0) dmuchm(dat, n, kAttrGet, attr, st);
  if (n < 0 || (st == 0 && !leftoverAtNewName(dat, dos, 0))) {
    because(n < 0 ? "the destination's index is damaged"
                  : "the data file " + dataFileName(dos) + " that its new entry names is there already");
    return false;
  }
  return true;
}

void AddPreview::added(const char* idx, const char* name, const char* flags) {
  Index& ix = at(idx);
  ++ix.adds;
  const std::string n(name, 20);
  ix.names[n] = std::string(flags, 2);
  ix.previewed.insert(n);
}

void AddPreview::replaced(const char* idx, const char* name, const char* flags) {
  at(idx).names[std::string(name, 20)] = std::string(flags, 2);
}

void AddPreview::verdict(const char* name, AddVerdict v, const std::string& why) {
  std::string w = why;
  if (v == AddVerdict::kFail && w.empty()) w = why_.empty() ? "the run fails here and ends" : why_;
  why_.clear();
  std::string line = "   ";
  line.append(name, 16);
  line += ',';
  line.append(name + 16, 4);
  line += "  ";
  if (!w.empty()) line += w + ": ";
  say(line + addVerdictWord(v) + "\n");
  ++counts_[static_cast<int>(v)];
  if (v == AddVerdict::kNew || v == AddVerdict::kReplace) total_ += need_;
}

void AddPreview::space(char drive, int64_t need, int64_t avail) {
  drive_ = drive;
  need_ = need;
  avail_ = avail;
}

void AddPreview::askedForDrive() {
  asked_ = true;
  char line[240];
  std::snprintf(line, sizeof line,
                "   stop: drive %c reports %lld bytes free, the next drawing needs %lld and %lld "
                "stay free: the run asks here for another drive\n",
                drive_, static_cast<long long>(avail_), static_cast<long long>(need_),
                static_cast<long long>(kDriveReserve));
  say(line);
}

void AddPreview::close() {
  const long n = counts_[0] + counts_[1] + counts_[2] + counts_[3] + counts_[4];
  char line[300];
  std::snprintf(line, sizeof line, "\n%s: %ld drawings: %ld new, %ld replace, %ld keep, %ld refuse, %ld fail%s\n",
                program_, n, counts_[0], counts_[1], counts_[2], counts_[3], counts_[4],
                asked_ ? "; then it stops for another drive" : "");
  say(line);
  if (drive_ == 0) return;
  std::snprintf(line, sizeof line,
                "%s: space: %lld bytes for the new and replaced drawings on drive %c, which "
                "reports %lld bytes free (%lld stay free)%s\n",
                program_, static_cast<long long>(total_), drive_, static_cast<long long>(avail_),
                static_cast<long long>(kDriveReserve),
                total_ > avail_ - kDriveReserve && !asked_
                    ? "; the run may stop for another drive before its end"
                    : "");
  say(line);
}

LockOrPreview::LockOrPreview(bool dry, const char* program, const char* drivn, const char* grpnm,
                             int16_t handle, int16_t mode) {
  if (dry) {
    preview_.emplace(program);
  } else {
    lock_.emplace(drivn, grpnm, handle, mode, true);
  }
}
