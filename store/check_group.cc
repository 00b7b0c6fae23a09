// The store checker's group pass (store/check_pass.h): the group control
// file, a leftover temporary drawing file, each registered user's index
// (the index pass), new files never renamed into place, then the group
// directory's listing - indexes without a slot and data files that no entry
// names, whatever their names.
#include <cstring>

#include "store/check_pass.h"
#include "store/dosfile.h"
#include "store/names.h"
#include "store/records.h"
#include "store/registry.h"
#include "store/storepath.h"

namespace chk {

namespace {

// The control file's slots: the users to check (all, or only user) into
// users, every registered name into registered.
void checkControlFile(const std::string& ctl, const std::string& user, Found& f, GroupState& gs,
                      std::vector<UserSlot>& users, std::set<std::string>& registered) {
  std::string bytes;
  const int16_t st = readWholeFile(ctl, bytes, false, kGcHdrLen + size_t{kGcSlotLen} * 32767);
  if (isMissingFile(st)) {
    f.add(ChkCode::kControlMissing, ctl, -1, "the group has no control file");
    return;
  }
  if (st != 0) {
    f.add(ChkCode::kControlUnreadable, ctl, -1, "the control file cannot be read (DOS status " + num(st) + ")");
    return;
  }
  if (bytes.size() < kGcHdrLen) {
    f.add(ChkCode::kControlShort, ctl, 0,
          "the control file holds " + num(long(bytes.size())) + " bytes, less than its header");
    return;
  }
  gs.haveCtl = true;
  GcHeader hd{};
  std::memcpy(&hd, bytes.data(), sizeof hd);
  const size_t slots = (bytes.size() - kGcHdrLen) / kGcSlotLen;
  if ((bytes.size() - kGcHdrLen) % kGcSlotLen != 0) {
    f.add(ChkCode::kControlPartialSlot, ctl, int(slots) + 1, "the file ends inside slot " + num(long(slots) + 1));
  }
  int used = 0;
  for (size_t k = 1; k <= slots; ++k) {
    GcUsed s{};
    std::memcpy(&s, bytes.data() + kGcHdrLen + (k - 1) * kGcSlotLen, sizeof s);
    if (s.gcmark != kGcUsed) continue;
    ++used;
    const std::string name = unpadded(s.gcuser, sizeof s.gcuser);
    if (!isUserName(name.data(), int(name.size()))) {
      f.add(ChkCode::kSlotBadName, ctl, int(k),
            "slot " + num(long(k)) + " names the user \"" + name + "\", which is no user name");
      continue;
    }
    if (k > size_t{kGcMaxUser}) {
      f.add(ChkCode::kSlotAbove99, ctl, int(k), "slot " + num(long(k)) + ": user " + name + " has a number above 99");
    }
    if (!registered.insert(upper(name)).second) {
      f.add(ChkCode::kSlotTwice, ctl, int(k), "slot " + num(long(k)) + ": user " + name + " has a slot already");
      continue;
    }
    if (user.empty() || upper(name) == user) users.push_back({int(k), name});
  }
  if (hd.gcucnt != used) {
    f.add(ChkCode::kUserCountOff, ctl, 0,
          "gcucnt is " + num(hd.gcucnt) + ", the file has " + num(used) + " used slots");
  }
}

}  // namespace

void checkGroup(char drive, const std::string& g, const std::string& user, Found& f,
                GroupState& gs, ChkRun& run) {
  // A group that a repair removed has nothing left to check.
  if (!isDir(groupPath(drive, g))) return;
  ++run.groups;
  const std::string ctl = inGroup(drive, g, kControlFileName);
  std::vector<UserSlot> users;
  std::set<std::string> registered;  // every user with a slot, upper case
  checkControlFile(ctl, user, f, gs, users, registered);

  const std::string tmp = inGroup(drive, g, kTempFileName);
  if (fileThere(tmp) == 0) {
    gs.tmpThere = true;
    std::string head;
    int32_t length = -1;
    if (readFileHead(tmp, head, kHeaderSize, length) == 0 && head.size() >= kHeaderSize) {
      DrmcmRec hdr{};
      std::memcpy(&hdr, head.data(), kHeaderSize);
      gs.tmpName = upper(std::string(hdr.idxpfn, 20));
    }
    f.add(ChkCode::kTempLeft, tmp, -1, "a temporary drawing file is left over");
  }

  for (const UserSlot& u : users) {
    Index x;
    x.user = u.name;
    x.slot = u.slot;
    x.path = inGroup(drive, g, indexName(u.name));
    ++run.users;
    if (!checkIndex(drive, g, x, f, gs)) {
      if (fileThere(x.path) == 1) {
        gs.noIndex.push_back(u);
        f.add(ChkCode::kSlotNoIndex, ctl, u.slot,
              "slot " + num(u.slot) + ": user " + u.name + " has no index " + indexName(u.name));
      }
      continue;
    }
    run.drawings += x.listed;
    gs.ixs.push_back(std::move(x));
  }

  // A new index or control file is written under the name with .NEW and
  // renamed into place: one that is still there was never finished, and
  // the next run that needs it writes it again.
  const auto leftNew = [&](const std::string& file) {
    const std::string np = inGroup(drive, g, file.substr(0, file.size() - 4) + kNewFileExtension);
    if (gs.newFiles.count(np) != 0 || fileThere(np) != 0) return;
    gs.newFiles.insert(np);
    f.add(ChkCode::kNewLeft, np, -1, "a new file that was never renamed into place is left over");
  };
  leftNew(kControlFileName);
  for (const UserSlot& u : users) leftNew(indexName(u.name));

  std::vector<std::string> names;
  if (!listNames(groupPath(drive, g), names)) return;
  const auto isRegistered = [&](std::string_view name) { return registered.count(std::string(name)) != 0; };
  for (const std::string& nm : names) {
    const std::string u = upper(nm);
    switch (storeFileKind(nm, isRegistered)) {
      case StoreFileKind::kNewFile:
        leftNew(u.substr(0, u.size() - 4) + kStoreExtension);
        break;
      case StoreFileKind::kUnregisteredIndex:
        gs.everyIndexRead = false;
        if (user.empty() && gs.haveCtl) {
          f.add(ChkCode::kIndexNoSlot, inGroup(drive, g, nm), -1,
                "the index " + nm + " has no slot in " + kControlFileName);
        }
        if (!isUserName(u.data(), int(u.size()) - 6)) {
          f.add(ChkCode::kIndexBadName, inGroup(drive, g, nm), -1, "the index " + nm + " is named for no user name");
        }
        break;
      case StoreFileKind::kData:
        if (user.empty() && gs.namedDos.count(u.substr(2, 6)) == 0) {
          const std::string dp = inGroup(drive, g, nm);
          bool known = false;
          for (const ChkProblem& p : f.out) known = known || (p.kind == ChkKind::kStray && p.file == dp);
          if (!known) {
            gs.strays.push_back(dp);
            f.add(ChkCode::kStray, dp, -1, "no index entry names the data file " + nm);
          }
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace chk
