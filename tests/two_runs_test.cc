// Two runs at once on one group, end to end on the built programs: a run
// that changes a group (delete, a copy's destination, restore) waits for
// another that holds it, says so once, and gives up after DG_LOCK_WAIT
// seconds with a failure status; a copy's source takes no lock; a killed
// holder blocks nobody; and runs started together many times leave a sound
// store with nothing lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>

#include <string>
#include <thread>
#include <vector>

#include "copy/copy.h"
#include "delete/delcmd.h"
#include "restore/restore.h"
#include "tests/support/copyfix.h"
#include "tests/support/hostcalls.h"
#include "tests/support/storecheck.h"
#include "tests/support/support.h"

namespace {

const std::string kWaiting = "\r\nWAITING FOR ANOTHER RUN THAT CHANGES DRIVE C GROUP XY\r\n";
const std::string kInUse = "\r\nDRIVE C GROUP XY IS IN USE BY ANOTHER RUN\r\n";
constexpr int kCopyBusy = 6;
constexpr int kDeleteBusy = 4;
constexpr int kRestoreBusy = 5;

// C:AB,JOE with three drawings; group XY granted to ANN; a container of
// three drawings at C:\BOX.DAT.
struct Store {
  Store() : d("CD") {
    dgt::putJoeStore(d);
    const dgt::RunResult r =
        dgt::run("dgmkbox", {d.path('C', "BOX.DAT"), "R1,A seed=1", "R2,A seed=2", "R3,B seed=3"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  dgt::RunResult run(const std::string& prog, const std::vector<std::string>& args,
                     const std::string& wait = "1", dgt::RunOptions o = {}) {
    o.drives = &d;
    o.defaultDrive = 'C';
    o.env["DG_LOCK_WAIT"] = wait;
    return dgt::run(prog, args, o);
  }
  dgt::Drives d;
};

size_t count(const std::string& s, const std::string& part) {
  size_t n = 0;
  for (size_t p = s.find(part); p != std::string::npos; p = s.find(part, p + 1)) ++n;
  return n;
}

const std::vector<std::string> kCopy = {"FROM=C:AB,JOE", "TO=C:XY,ANN", "BY=U"};
const std::vector<std::string> kRestore = {"TO=C:XY,ANN", "DOS=C:\\BOX.DAT"};
const std::vector<std::string> kDelete = {"FROM=C:XY,ANN", "DWG=*"};
const std::vector<std::string> kRepair = {"--repair", "C:"};

// The three runs that change group XY, each with the status it ends with
// when it cannot have the group's lock.
struct ChangingRun {
  const char* prog;
  std::vector<std::string> args;
  int busy;
};
const ChangingRun kChangingRuns[] = {
    {"dgxfer", kCopy, kCopyBusy}, {"dgload", kRestore, kRestoreBusy}, {"dgpurge", kDelete, kDeleteBusy}};

// While this process holds the lock of XY, each command that would change
// XY waits, says so once, and gives up with its status, changing nothing;
// a copy that only reads XY goes ahead at once. Once the lock is gone, the
// same runs go ahead without a word about waiting.
TEST(TwoRuns, AHeldGroupMakesTheOthersWaitAndGiveUp) {
  Store s;
  ASSERT_EQ(s.run("dgxfer", kCopy).status, 0);
  const auto before = dgt::snapshot(s.d.root());
  s.d.useInProcess('C');
  int waited = 0;
  ASSERT_EQ(host::current().lockGroup(3, "xy", [&] { ++waited; }), 0);
  EXPECT_EQ(waited, 0);
  const auto& cases = kChangingRuns;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prog);
    const dgt::RunResult r = s.run(c.prog, c.args);
    EXPECT_EQ(r.status, c.busy) << r.out;
    EXPECT_EQ(count(r.out, kWaiting), 1u) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - kInUse.size()), kInUse) << r.out;
    EXPECT_EQ(dgt::snapshot(s.d.root()), before);
  }
  // XY as a copy's source: no lock, no wait.
  const dgt::RunResult r = s.run("dgxfer", {"FROM=C:XY,ANN", "TO=C:AB,JOE", "BY=U"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(count(r.out, "WAITING"), 0u) << r.out;

  host::current().unlockGroups();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.prog) + " after the lock is gone");
    const dgt::RunResult again = s.run(c.prog, c.args);
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(count(again.out, "WAITING"), 0u) << again.out;
  }
  // The lock file lies beside the group directories, empty and hidden.
  const std::string lock = s.d.path('C', std::string("ZORVEN\\") + dgt::kLockFile);
  EXPECT_EQ(dgt::readFile(lock), "");
  EXPECT_NE(dgt::hiddenAttr(lock), 0);
  host::resetLinux();
}

// 肘 (95 49) and 品 (95 69) differ only in a second byte that is a letter:
// while this process holds 肘, a copy into 品 goes ahead at once and one into
// 肘 gives up.
TEST(TwoRuns, GroupsThatDifferInASecondByteAreTwoLocks) {
  const std::string hiji = "\x95\x49", hin = "\x95\x69";
  Store s;
  dgt::putPriv(s.d, 'C', "class 1\ngroup AB: JOE\ngroup " + hiji + ": ANN\ngroup " + hin + ": ANN\n");
  s.d.useInProcess('C');
  ASSERT_EQ(host::current().lockGroup(3, hiji.c_str(), nullptr), 0);
  dgt::RunResult r = s.run("dgxfer", {"FROM=C:AB,JOE", "TO=C:" + hin + ",ANN", "BY=U"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(count(r.out, "WAITING"), 0u) << r.out;
  r = s.run("dgxfer", {"FROM=C:AB,JOE", "TO=C:" + hiji + ",ANN", "BY=U"});
  EXPECT_EQ(r.status, kCopyBusy) << r.out;
  host::current().unlockGroups();
  host::resetLinux();
}

// A run that waits at the new-drive prompt holds its group: a second run
// gives up; once the first is killed, the next run goes ahead at once.
TEST(TwoRuns, AKilledHolderBlocksNobody) {
  Store s;
  dgt::makeDirs(s.d.path('D', "ZORVEN"));
  dgt::RunOptions o;
  o.freeBytes = {{'D', "10"}};
  o.whileOut = "KEY IN 9 TO TERMINATE";
  int second = -1;
  std::string secondOut;
  o.whileRunning = [&](int pid) {
    const dgt::RunResult r = s.run("dgxfer", {"FROM=C:AB,JOE", "TO=D:XY,ANN", "BY=U"}, "1");
    second = r.status;
    secondOut = r.out;
    kill(pid, SIGKILL);
  };
  const dgt::RunResult first = s.run("dgxfer", {"FROM=C:AB,JOE", "TO=D:XY,ANN", "BY=U"}, "30", o);
  EXPECT_EQ(first.status, 128 + SIGKILL) << first.out;
  EXPECT_EQ(second, kCopyBusy) << secondOut;
  dgt::RunOptions answer;
  answer.input = "9\n";
  const dgt::RunResult third = s.run("dgxfer", {"FROM=C:AB,JOE", "TO=D:XY,ANN", "BY=U"}, "30", answer);
  EXPECT_EQ(count(third.out, "WAITING"), 0u) << third.out;
}

// A run that moves on to another drive at the new-drive prompt takes the
// group's lock there too: held by another run, the copy stops there and
// writes nothing on the new drive.
TEST(TwoRuns, TheNewDriveOfAPromptIsLockedToo) {
  Store s;
  dgt::makeDirs(s.d.path('D', "ZORVEN"));
  s.d.useInProcess('C');
  ASSERT_EQ(host::current().lockGroup(4, "XY", nullptr), 0);
  dgt::RunOptions o;
  o.freeBytes = {{'C', "10"}};
  o.input = "D\n";
  const dgt::RunResult r = s.run("dgxfer", kCopy, "1", o);
  EXPECT_EQ(count(r.out, "\r\nDRIVE D GROUP XY IS IN USE BY ANOTHER RUN\r\n"), 1u) << r.out;
  EXPECT_FALSE(dgt::exists(s.d.path('D', "ZORVEN\\XY")));
  host::resetLinux();
}

// A lock file that the run cannot open for writing (a link planted in its
// place, a directory of that name) is a lock the run cannot hold: each
// command that would change the group stops with its busy status and a line
// saying so, changing nothing, rather than going ahead unguarded.
TEST(TwoRuns, ALockFileTheRunCannotOpenStopsIt) {
  const std::string kNoLock = "\r\nDRIVE C GROUP XY CANNOT BE LOCKED FOR THIS RUN\r\n";
  const struct {
    const char* what;
    void (*plant)(const std::string& lock, const std::string& elsewhere);
  } plants[] = {
      {"a link to a file elsewhere",
       [](const std::string& lock, const std::string& elsewhere) {
         dgt::writeFile(elsewhere, "");
         ASSERT_EQ(symlink(elsewhere.c_str(), lock.c_str()), 0);
       }},
      {"a directory", [](const std::string& lock, const std::string&) { dgt::makeDirs(lock); }},
  };
  for (const auto& p : plants) {
    Store s;
    ASSERT_EQ(s.run("dgxfer", kCopy).status, 0);
    const std::string lock = s.d.path('C', std::string("ZORVEN\\") + dgt::kLockFile);
    std::remove(lock.c_str());
    p.plant(lock, s.d.path('D', "ELSEWHERE"));
    const auto before = dgt::snapshot(s.d.root());
    for (const auto& c : kChangingRuns) {
      SCOPED_TRACE(std::string(p.what) + ": " + c.prog);
      const dgt::RunResult r = s.run(c.prog, c.args);
      EXPECT_EQ(r.status, c.busy) << r.out;
      EXPECT_EQ(count(r.out, kNoLock), 1u) << r.out;
      EXPECT_EQ(dgt::snapshot(s.d.root()), before);
    }
  }
}

// The lock file gives read and write together to each class that may
// write the store and nothing to the rest, whatever the umask of the run
// that made it, so that nobody who may not change the store can open it and
// hold a lock on it; an older lock file of wider mode is mended.
TEST(TwoRuns, OnlyWhoMayWriteTheStoreMayOpenTheLockFile) {
  const struct {
    mode_t store;
    mode_t lock;
    bool older;  // a lock file of mode 0644 lies there already
    // An access ACL on the store that lets another account (a named user)
    // write it: the owning group's entry and the mask, which the group
    // bits of the store's mode then show (-1: no ACL).
    int aclGroup = -1, aclMask = 0;
  } cases[] = {
      {02775, 0660, false}, {0750, 0600, false}, {0755, 0600, false},
      {0777, 0666, false},  {0755, 0600, true},  {02770, 0660, true},
      {0750, 0600, false, 05, 07}, {0750, 0600, true, 05, 07},
      {0770, 0660, false, 07, 07}, {0750, 0600, false, 07, 05},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.store) + (c.older ? " over an older lock file" : ""));
    Store s;
    const std::string store = s.d.path('C', "ZORVEN");
    const std::string lock = store + "/" + dgt::kLockFile;
    if (c.older) {
      dgt::writeFile(lock, "");
      ASSERT_EQ(chmod(lock.c_str(), 0644), 0);
    }
    ASSERT_EQ(chmod(store.c_str(), c.store), 0);
    if (c.aclGroup >= 0) {
      // system.posix_acl_access: version 2, then tag, permissions, id.
      std::string acl = {2, 0, 0, 0};
      const auto entry = [&acl](int tag, int perm, uint32_t id) {
        for (int v : {tag & 0xFF, tag >> 8, perm, 0}) acl += static_cast<char>(v);
        for (int i = 0; i < 4; ++i) acl += static_cast<char>((id >> (8 * i)) & 0xFF);
      };
      entry(0x01, 07, ~0u);
      entry(0x02, 07, 40123);  // another account that writes the store
      entry(0x04, c.aclGroup, ~0u);
      entry(0x10, c.aclMask, ~0u);
      entry(0x20, 0, ~0u);
      if (setxattr(store.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        std::cout << "[ SKIPPED  ] no ACLs on this file system: " << std::strerror(errno) << "\n";
        continue;
      }
    }
    const mode_t old = umask(022);
    const dgt::RunResult r = s.run("dgxfer", kCopy);
    umask(old);
    ASSERT_EQ(r.status, 0) << r.out;
    struct stat st;
    ASSERT_EQ(stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.lock);
  }
}

// Calls probe() at every line that the run in this process writes.
class ProbeAtEachLine : public dgt::InterceptHost {
 public:
  explicit ProbeAtEachLine(std::function<void()> probe) : probe_(std::move(probe)) {}

 protected:
  int onCall(const Call& c) override {
    if (c.op == kScreen && !inProbe_) {
      inProbe_ = true;
      probe_();
      inProbe_ = false;
    }
    return 0;
  }

 private:
  std::function<void()> probe_;
  bool inProbe_ = false;
};

// A run that may not change the group never holds its lock: while each
// command refused by the privilege check (a user the identity is not
// granted) writes any of its lines, as when it is stopped there, another
// run changes the same group without waiting.
TEST(TwoRuns, ARunRefusedByThePrivilegeCheckNeverHoldsTheLock) {
  const struct {
    const char* what;
    int (*main)(int, char*[]);
    std::vector<std::string> args;
  } runs[] = {
      {"delete", dgpurge_main, {"FROM=C:XY,BOB", "DWG=*"}},
      {"copy", dgxfer_main, {"FROM=C:AB,JOE", "TO=C:XY,BOB", "BY=U"}},
      {"restore", dgload_main, {"TO=C:XY,BOB", "DOS=C:\\BOX.DAT"}},
  };
  for (const auto& c : runs) {
    SCOPED_TRACE(c.what);
    Store s;
    ASSERT_EQ(s.run("dgxfer", kCopy).status, 0);
    int probes = 0;
    std::string waited;
    {
      ProbeAtEachLine probe([&] {
        ++probes;
        const dgt::RunResult r = s.run("dgxfer", kCopy, "0");
        if (r.status != 0) waited += r.out;
      });
      s.d.useInProcess('C');
      std::vector<std::string> slots{"prog"};
      slots.insert(slots.end(), c.args.begin(), c.args.end());
      std::vector<char*> argv;
      for (std::string& a : slots) argv.push_back(a.data());
      c.main(static_cast<int>(argv.size()), argv.data());
    }
    EXPECT_GT(probes, 0);
    EXPECT_EQ(waited, "");
    host::resetLinux();
  }
}

// A run never waits for a group it holds itself: the new-drive prompt
// answered with the same drive letter (the space still short, so it is
// asked again and the operator ends the run), or with a drive that reaches
// the same store by another path (with "/.", through a link), goes on
// without a word about waiting; the copy onto the other letter lands.
TEST(TwoRuns, ARunNeverWaitsForAGroupItHolds) {
  const struct {
    const char* what;
    std::string suffix;  // of drive D's directory after C's ("" no drive D)
    const char* input;
    size_t drawings;     // of C:XY,ANN after the run
  } cases[] = {
      {"the same letter", "", "C\n9\n", 0},
      {"another path", "/.", "D\n", 3},
      {"a link", "LINK", "D\n", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Store s;
    const std::string cdir = s.d.dir('C');
    dgt::RunOptions o;
    o.env["DG_DRIVE_C"] = cdir;
    if (c.suffix == "LINK") {
      const std::string link = s.d.root() + "/CLINK";
      ASSERT_EQ(symlink(cdir.c_str(), link.c_str()), 0);
      o.env["DG_DRIVE_D"] = link;
    } else if (!c.suffix.empty()) {
      o.env["DG_DRIVE_D"] = cdir + c.suffix;
    }
    o.env["DG_LOCK_WAIT"] = "1";
    o.defaultDrive = 'C';
    o.freeBytes = {{'C', "10"}};
    o.input = c.input;
    const dgt::RunResult r = dgt::run("dgxfer", kCopy, o);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(count(r.out, "WAITING"), 0u) << r.out;
    EXPECT_EQ(count(r.out, "IN USE"), 0u) << r.out;
    const std::string ix = dgt::readFile(s.d.path('C', "ZORVEN\\XY\\ANN00.XXX"));
    EXPECT_EQ(ix.empty() ? 0 : dgt::ixChain(ix).size(), c.drawings);
  }
}

// A drive without a store yet is locked too: the store and the group are
// made under the lock. Three copies into such a drive started together, and
// a copy whose new-drive prompt is answered with such a drive while a
// restore runs there, leave a sound store holding what one run after the
// other would.
TEST(TwoRuns, RunsIntoADriveWithoutAStoreExcludeEachOther) {
  const std::vector<std::string> intoD = {"FROM=C:AB,JOE", "TO=D:XY,ANN", "BY=U"};
  const std::vector<std::string> restoreD = {"TO=D:XY,ANN", "DOS=C:\\BOX.DAT"};
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE("three copies, try " + std::to_string(i));
    Store s;
    dgt::RunResult r[3];
    std::vector<std::thread> ts;
    for (auto& one : r) ts.emplace_back([&] { one = s.run("dgxfer", intoD, "30"); });
    for (auto& t : ts) t.join();
    for (const auto& one : r) EXPECT_EQ(one.status, 0) << one.out;
    dgt::expectStoreSound(s.d, 'D');
    EXPECT_EQ(dgt::ixChain(dgt::readFile(s.d.path('D', "ZORVEN\\XY\\ANN00.XXX"))).size(), 3u);
  }
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE("a prompt answered with the drive of a restore, try " + std::to_string(i));
    Store s;
    dgt::RunResult restore;
    std::thread t;
    dgt::RunOptions o;
    o.freeBytes = {{'C', "10"}};
    o.whileOut = "KEY IN 9 TO TERMINATE";
    o.input = "D\n";
    o.whileRunning = [&](int) { t = std::thread([&] { restore = s.run("dgload", restoreD, "30"); }); };
    const dgt::RunResult copy = s.run("dgxfer", kCopy, "30", o);
    t.join();
    EXPECT_EQ(copy.status, 0) << copy.out;
    EXPECT_EQ(restore.status, 0) << restore.out;
    dgt::expectStoreSound(s.d, 'D');
    EXPECT_EQ(dgt::ixChain(dgt::readFile(s.d.path('D', "ZORVEN\\XY\\ANN00.XXX"))).size(), 6u);
  }
}

// The commands built to take every store for one on a network file system.
std::string onShare(const char* prog) { return std::string(DG_NETFS_DIR) + "/" + prog; }

// The share's own lock file of group XY (its key: "XY  " in hex).
const std::string kShareLock = "DG58592020.LCK";

// Another run that made a store on a drive without one and changed nothing
// removes it again as it lets go. A copy that found the store an instant
// before and opens its lock file only after that removal, or that the
// removal meets between its lock file and the lock file that a share
// carries, looks for the store again, makes it, and copies (the copy built
// so that its first open of that file meets exactly that removal).
TEST(TwoRuns, AStoreRemovedJustBeforeItsLockFileOpensIsMadeAgain) {
  for (const std::string& at : {std::string("DGLOCK.LCK"), kShareLock}) {
    SCOPED_TRACE("removed at the open of " + at);
    Store s;
    dgt::RunOptions o;
    o.env = {{"STOREGONE_AT", at}, {"DG_SHARE_LOCK", "1"}};
    const dgt::RunResult r =
        s.run(std::string(DG_STOREGONE_DIR) + "/dgxfer", {"FROM=C:AB,JOE", "TO=D:XY,ANN", "BY=U"}, "1", o);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dgt::ixChain(dgt::readFile(s.d.path('D', "ZORVEN\\XY\\ANN00.XXX"))).size(), 3u);
    dgt::expectStoreSound(s.d, 'D');
  }
}

// The text of a share lock file held by process pid of machine host.
std::string shareLockText(const std::string& host, long pid, unsigned beat) {
  char b[200];
  std::snprintf(b, sizeof b, "DGLOCK host=%s pid=%ld tag=00000000000000ab beat=%010u\n", host.c_str(), pid,
                beat);
  return b;
}

// This machine's name, as a lock file names it.
std::string thisMachine() {
  char n[256] = {};
  gethostname(n, sizeof n - 1);
  return n;
}

// A process of this machine that has ended.
long goneProcess() {
  const pid_t p = fork();
  if (p == 0) _exit(0);
  int st = 0;
  waitpid(p, &st, 0);
  return p;
}

// Where the store lies on a file system that keeps kernel locks on the
// client, each command also takes a lock file that the share carries
// itself. Held by a live run elsewhere (its beat renewed), each command
// waits, says so once, and gives up with its busy status, changing nothing;
// the commands on a local disk take the kernel lock alone and go ahead. A
// file whose beat stopped for a lease, or whose holder is a process of this
// machine that is gone, is taken over (at once for the gone process) and the
// run goes ahead; something other than a file at its name cannot be locked.
// A run leaves no share lock file behind.
TEST(TwoRuns, OnAShareTheShareCarriesALockToo) {
  const std::string kNoLock = "\r\nDRIVE C GROUP XY CANNOT BE LOCKED FOR THIS RUN\r\n";
  for (const auto& c : kChangingRuns) {
    SCOPED_TRACE(std::string("held elsewhere: ") + c.prog);
    Store s;
    ASSERT_EQ(s.run("dgxfer", kCopy).status, 0);
    const std::string lock = s.d.path('C', "ZORVEN\\" + kShareLock);
    dgt::writeFile(lock, shareLockText("elsewhere", 1, 0));
    auto before = dgt::snapshot(s.d.root());
    std::atomic<bool> done{false};
    std::thread beat([&] {
      for (unsigned n = 1; !done; ++n) {
        dgt::writeFile(lock, shareLockText("elsewhere", 1, n));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    dgt::RunOptions o;
    o.env["DG_LOCK_LEASE"] = "1";
    const dgt::RunResult r = s.run(onShare(c.prog), c.args, "1", o);
    done = true;
    beat.join();
    EXPECT_EQ(r.status, c.busy) << r.out;
    EXPECT_EQ(count(r.out, kWaiting), 1u) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - kInUse.size()), kInUse) << r.out;
    auto after = dgt::snapshot(s.d.root());
    before.erase("C/ZORVEN/" + kShareLock);
    after.erase("C/ZORVEN/" + kShareLock);
    EXPECT_EQ(after, before);
    // On a local disk the file is no lock, unless the run is asked to take
    // the share's lock there too (a file server whose store other runs
    // change through mounts).
    dgt::RunOptions server;
    server.env["DG_SHARE_LOCK"] = "1";
    EXPECT_EQ(s.run(c.prog, c.args, "0", server).status, c.busy);
    const dgt::RunResult local = s.run(c.prog, c.args, "0");
    EXPECT_EQ(local.status, 0) << local.out;
  }
  const struct {
    const char* what;
    std::function<void(const std::string& lock)> plant;
    int status;         // of the copy
    size_t waits;       // lines saying the run waits
    const char* line;   // that the output ends with ("" none)
  } cases[] = {
      {"a beat stopped for a lease", [](const std::string& l) { dgt::writeFile(l, shareLockText("elsewhere", 1, 7)); },
       0, 1, ""},
      {"a holder of this machine that is gone",
       [](const std::string& l) { dgt::writeFile(l, shareLockText(thisMachine(), goneProcess(), 7)); }, 0, 0, ""},
      {"a directory in its place", [](const std::string& l) { dgt::makeDirs(l); }, kCopyBusy, 0, "CANNOT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Store s;
    const std::string lock = s.d.path('C', "ZORVEN\\" + kShareLock);
    c.plant(lock);
    dgt::RunOptions o;
    o.env["DG_LOCK_LEASE"] = "1";
    const dgt::RunResult r = s.run(onShare("dgxfer"), kCopy, "10", o);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(count(r.out, kWaiting), c.waits) << r.out;
    if (c.status == 0) {
      EXPECT_FALSE(dgt::exists(lock));
      EXPECT_EQ(dgt::ixChain(dgt::readFile(s.d.path('C', "ZORVEN\\XY\\ANN00.XXX"))).size(), 3u);
    } else {
      EXPECT_EQ(r.out.substr(r.out.size() - kNoLock.size()), kNoLock) << r.out;
      EXPECT_FALSE(dgt::exists(s.d.path('C', "ZORVEN\\XY")));
    }
  }
  {
    // A holder whose file another run took over (it was stopped for longer
    // than a lease) says so, and leaves the other's file alone.
    SCOPED_TRACE("taken over while held");
    Store s;
    const std::string lock = s.d.path('C', "ZORVEN\\" + kShareLock);
    const std::string other = shareLockText("elsewhere", 1, 0);
    dgt::RunOptions o;
    o.env["DG_LOCK_LEASE"] = "1";
    o.freeBytes = {{'C', "10"}};
    o.whileOut = "KEY IN 9 TO TERMINATE";
    o.input = "9\n";
    o.whileRunning = [&](int) {
      std::remove(lock.c_str());
      dgt::writeFile(lock, other);
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
    };
    const dgt::RunResult r = s.run(onShare("dgxfer"), kCopy, "10", o);
    EXPECT_EQ(count(r.err, "was taken over by another run"), 1u) << r.err;
    EXPECT_EQ(dgt::readFile(lock), other);
  }
  // Runs on the share started together: a sound store, no lock file left.
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("together, try " + std::to_string(i));
    Store s;
    dgt::RunResult a, b;
    std::thread t1([&] { a = s.run(onShare("dgload"), kRestore, "30"); });
    std::thread t2([&] { b = s.run(onShare("dgxfer"), kCopy, "30"); });
    t1.join();
    t2.join();
    EXPECT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(b.status, 0) << b.out;
    dgt::expectStoreSound(s.d);
    EXPECT_FALSE(dgt::exists(s.d.path('C', "ZORVEN\\" + kShareLock)));
    EXPECT_EQ(dgt::ixChain(dgt::readFile(s.d.path('C', "ZORVEN\\XY\\ANN00.XXX"))).size(), 6u);
  }
}

// Two runs on one user started together, many times: after both, the store
// is sound (the checker finds nothing) and holds what one run after the
// other would leave.
TEST(TwoRuns, RunsStartedTogetherLoseNothing) {
  struct Pair {
    const char* what;
    const char *prog1, *prog2;
    std::vector<std::string> args1, args2;
    std::vector<size_t> drawings;  // drawings of XY,ANN one order or the other leaves
  } pairs[] = {
      {"two copies", "dgxfer", "dgxfer", kCopy, kCopy, {3}},
      {"two restores", "dgload", "dgload", kRestore, kRestore, {3}},
      {"a delete against a copy", "dgpurge", "dgxfer", kDelete, kCopy, {0, 3}},
      // The store checker's repair takes the lock before it looks: another
      // run's work in progress is neither reported nor repaired.
      {"a repair against a copy", "dgcheck", "dgxfer", kRepair, kCopy, {3}},
      {"a delete against a repair", "dgpurge", "dgcheck", kDelete, kRepair, {0}},
  };
  for (const Pair& p : pairs) {
    for (int i = 0; i < 15; ++i) {
      SCOPED_TRACE(std::string(p.what) + ", try " + std::to_string(i));
      Store s;
      if (std::string(p.prog1) == "dgpurge") {
        ASSERT_EQ(s.run("dgxfer", kCopy).status, 0);
      }
      dgt::RunResult a, b;
      std::thread t1([&] { a = s.run(p.prog1, p.args1, "30"); });
      std::thread t2([&] { b = s.run(p.prog2, p.args2, "30"); });
      t1.join();
      t2.join();
      EXPECT_EQ(a.status, 0) << a.out;
      EXPECT_EQ(b.status, 0) << b.out;
      dgt::expectStoreSound(s.d);
      const std::string ix = dgt::readFile(s.d.path('C', "ZORVEN\\XY\\ANN00.XXX"));
      const size_t n = ix.empty() ? 0 : dgt::ixChain(ix).size();
      EXPECT_NE(std::find(p.drawings.begin(), p.drawings.end(), n), p.drawings.end()) << n;
      host::resetLinux();
    }
  }
}

}  // namespace
