// The store checker (store/check.h): the run over a drive's groups.
//
// One group at a time. Without a repair the group is checked as it is.
// With one, the group's exclusive lock - which the commands hold while they
// change a group - is taken first and held through the check, the repair
// (store/check_repair.cc) and the check after it, so that what the repair
// writes is built from what the group holds while nobody else writes it,
// and no other run's work in progress is reported or repaired as damage.
// A problem counts as repaired when its code is one the repair mends and
// the check after the repair no longer finds it.
#include "store/check.h"

#include <algorithm>

#include "host/host.h"
#include "store/check_pass.h"
#include "store/dosfile.h"
#include "store/names.h"
#include "store/records.h"
#include "store/registry.h"
#include "store/storepath.h"

using namespace chk;

namespace {

// The group's exclusive lock held for a repair: a repair waits for a
// command working on the group (saying once on the screen what it waits
// for) and does not start when the wait runs out.
class RepairLock {
 public:
  RepairLock(char drive, const std::string& g) {
    const auto waiting = [&] {
      const std::string line = "dgcheck: waiting for another run on group " + g + "\n";
      screenWrite(line.data(), static_cast<int>(line.size()), false);
    };
    held_ = host::current().lockGroup(letterDrive(drive), g.c_str(), waiting) == 0;
  }
  ~RepairLock() {
    if (held_) host::current().unlockGroups();
  }
  RepairLock(const RepairLock&) = delete;
  RepairLock& operator=(const RepairLock&) = delete;
  bool held() const { return held_; }

 private:
  bool held_ = false;
};

// The groups to look at: the one named, else every directory of the store.
bool groupsOf(char drive, const std::string& group, std::vector<std::string>& out, std::string& why) {
  if (!group.empty()) {
    out.push_back(group);
    return true;
  }
  std::vector<std::string> names;
  if (!listNames(storeRootPath(drive), names)) {
    why = "the groups of " + storeRootPath(drive) + " cannot be listed; name a group (L:GROUP)";
    return false;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    if (isDir(storeRootPath(drive) + "\\" + n)) out.push_back(n);
  }
  return true;
}

// Whether drive has a store (its ZORVEN directory); why says what is not
// there when it has none. A check asked for where there is no store has
// not run: a drive mapped to the wrong directory must not pass as healthy.
bool storeThere(char drive, std::string& why) {
  int16_t attr = 0;
  const int16_t st = attributesOf(storeRootPath(drive), attr);
  if (st == 0 && (attr & 0x10) != 0) return true;
  if (st == 0 || isMissingFile(st)) {
    why = std::string("no store on drive ") + drive + ": (the directory " + storeRootPath(drive) +
          " does not exist)";
  } else {
    why = "the directory " + storeRootPath(drive) + " cannot be read (DOS status " + num(st) + ")";
  }
  return false;
}

bool sameProblem(const ChkProblem& a, const ChkProblem& b) {
  return a.code == b.code && a.file == b.file && a.record == b.record;
}

// Group g checked, and with repair repaired and checked again, under its lock.
void runGroup(char drive, const std::string& g, const std::string& user, bool repair, ChkRun& run) {
  Found f{run.problems};
  if (!isGroupName(g.data(), int(g.size()))) {
    f.add(ChkCode::kGroupBadName, groupPath(drive, g), -1, "the directory " + g + " is named for no group name");
    return;
  }
  if (!repair) {
    GroupState gs;
    checkGroup(drive, g, user, f, gs, run);
    return;
  }
  RepairLock lock(drive, g);
  if (!lock.held()) {
    f.add(ChkCode::kGroupBusy, groupPath(drive, g), -1,
          "another run held the group until the wait ran out; it was neither checked nor repaired");
    return;
  }
  std::vector<ChkProblem> found;
  Found ff{found};
  GroupState gs;
  ChkRun counts;
  checkGroup(drive, g, user, ff, gs, counts);
  if (!found.empty()) {
    repairGroup(drive, g, user, gs, found);
    std::vector<ChkProblem> again;
    Found fa{again};
    GroupState gs2;
    ChkRun counts2;
    checkGroup(drive, g, user, fa, gs2, counts2);
    for (ChkProblem& p : found) {
      p.repaired = problemInfo(p.code).repair != ChkRepair::kNone &&
                   std::none_of(again.begin(), again.end(), [&](const ChkProblem& q) { return sameProblem(p, q); });
    }
    // What the repair left in a new form is reported as it is now.
    for (const ChkProblem& q : again) {
      if (std::none_of(found.begin(), found.end(), [&](const ChkProblem& p) { return sameProblem(p, q); })) {
        found.push_back(q);
      }
    }
  }
  run.groups += counts.groups;
  run.users += counts.users;
  run.drawings += counts.drawings;
  run.problems.insert(run.problems.end(), found.begin(), found.end());
}

}  // namespace

ChkRun checkStore(char drive, const std::string& group, const std::string& user, bool repair) {
  const DrmcmRec savedCm = DRMCM;
  const DrmdkRec savedDk = DRMDK;
  ChkRun run;
  drive = static_cast<char>(drive >= 'a' && drive <= 'z' ? drive - 'a' + 'A' : drive);
  const std::string g = upper(group), u = upper(user);
  int16_t spc = -1, avail = 0, bps = 0, total = 0;
  if (drive >= 'A' && drive <= 'Z') dmugds(int16_t(drive - 'A' + 1), spc, avail, bps, total);
  std::vector<std::string> groups;
  if (spc == -1) {
    run.why = std::string("drive ") + drive + ": does not exist";
  } else if (!storeThere(drive, run.why)) {
  } else if (!g.empty() && !isGroupName(g.data(), int(g.size()))) {
    run.why = "\"" + group + "\" is no group name";
  } else if (!u.empty() && !isUserName(u.data(), int(u.size()))) {
    run.why = "\"" + user + "\" is no user name";
  } else if (!g.empty() && !isDir(groupPath(drive, g))) {
    run.why = "the group " + groupPath(drive, g) + " does not exist";
  } else if (groupsOf(drive, g, groups, run.why)) {
    run.ran = true;
    for (const std::string& name : groups) runGroup(drive, name, u, repair, run);
  }
  DRMCM = savedCm;
  DRMDK = savedDk;
  return run;
}

int checkExitStatus(const ChkRun& r) {
  if (!r.ran) return 8;
  if (r.problems.empty()) return 0;
  for (const ChkProblem& p : r.problems) {
    if (!p.repaired) return 4;
  }
  return 1;
}
