// The commands on a store that lies on an SMB share, reached through the
// FUSE client smbnetfs (bench/smbshare.sh serves a drive's directory with
// smbd on 127.0.0.1 and mounts it): a copy, a restore and a purge give the
// same screens, statuses and store bytes as on a local disk, and leave a
// store that the checker finds sound; what a run removes or replaces though
// the share still sees it open goes all the same once it is let go.
// Skipped where smbd, smbnetfs or FUSE are missing.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/copyfix.h"
#include "tests/support/storecheck.h"
#include "tests/support/support.h"

namespace {

const std::string kShareScript = std::string(DG_SOURCE_DIR) + "/bench/smbshare.sh";

dgt::RunResult share(const std::vector<std::string>& args) {
  std::vector<std::string> a{kShareScript};
  a.insert(a.end(), args.begin(), args.end());
  dgt::RunOptions o;
  o.timeoutSeconds = 30;
  return dgt::run("/bin/bash", a, o);
}

// Drive C served by smbd and mounted for the length of the test; at() is
// the drive's directory as the commands reach it, through the mount.
class Share {
 public:
  explicit Share(const dgt::Drives& d) : dir_(d.root() + "/smb") {
    dgt::RunResult r = share({"start", dir_, d.dir('C')});
    if (r.status == 0 && !r.out.empty()) at_ = r.out.substr(0, r.out.find('\n'));
    err_ = r.err;
  }
  ~Share() {
    if (!at_.empty()) share({"stop", dir_});
  }
  const std::string& at() const { return at_; }
  const std::string& err() const { return err_; }

 private:
  std::string dir_, at_, err_;
};

// The files below a drive's directory, without the group lock files that
// only a store on a share carries (ZORVEN\DG<group in hex>.LCK).
std::map<std::string, std::string> withoutShareLocks(std::map<std::string, std::string> files) {
  static const std::regex kShareLock("ZORVEN/DG[0-9A-F]{8}\\.LCK");
  std::erase_if(files, [](const auto& f) { return std::regex_match(f.first, kShareLock); });
  return files;
}

// One store on a local drive and the same store on the share.
void putStore(const dgt::Drives& d) {
  dgt::makeDirs(d.path('C', "ZORVEN"));
  dgt::putPriv(d, 'C', "class 2\nid OP,T\n  group AB: JOE NEW\n  group CD: JOE\n");
  dgt::putCtl(d, 'C', "AB", {{1, "JOE"}});
  dgt::putUser(d, 'C', "AB", "JOE", 1, {{"P1"}, {"P2", "X"}, {"Q1"}});
}

TEST(Share, CopyRestoreAndPurgeThroughTheMountLeaveWhatALocalDiskHolds) {
  if (share({"usable"}).status != 0) GTEST_SKIP() << "needs root, FUSE, smbd and smbnetfs";
  dgt::Drives local("C"), onShare("C");
  putStore(local);
  putStore(onShare);
  const Share s(onShare);
  ASSERT_FALSE(s.at().empty()) << s.err();

  // The container lies on the local disk, as an operator's would.
  dgt::TempDir tmp;
  const std::string box = tmp.path() + "/BOX.DAT";
  ASSERT_EQ(dgt::run("dgmkbox", {box, "N1,A a=2 b=0", "N2,B a=20000 b=0"}).status, 0);

  struct Step {
    const char* what;
    std::vector<std::string> args;
  };
  const std::vector<Step> steps = {
      {"dgxfer", {"FROM=C:AB,JOE", "TO=C:CD,JOE", "BY=U", "ID=OP,T"}},
      {"dgload", {"TO=C:AB,NEW", "DOS=" + box, "ID=OP,T"}},
      {"dgxfer", {"FROM=C:AB,NEW", "TO=C:CD,JOE", "BY=U", "ID=OP,T"}},
      {"dgpurge", {"FROM=C:AB,JOE", "BY=U", "ID=OP,T"}},
      {"dgpurge", {"FROM=C:CD,JOE", "BY=U", "ID=OP,T"}},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(std::string(st.what) + " " + st.args[0]);
    dgt::RunOptions o;
    o.drives = &local;
    o.defaultDrive = 'C';
    const dgt::RunResult want = dgt::run(st.what, st.args, o);
    o.drives = nullptr;
    o.defaultDrive = 0;
    o.env = {{"DG_DRIVE_C", s.at()}, {"DG_DEFAULT_DRIVE", "C"}};
    o.cwd = s.at();
    const dgt::RunResult got = dgt::run(st.what, st.args, o);
    EXPECT_EQ(want.status, 0) << want.out << want.err;
    EXPECT_EQ(got.status, want.status) << got.err;
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(withoutShareLocks(dgt::snapshot(onShare.dir('C'))), dgt::snapshot(local.dir('C')));
    dgt::expectStoreSound(onShare);
  }
}

// A temporary file that the share still sees open for a moment after the
// run closed it (here through another descriptor, let go 100 ms later) is
// removed all the same when the container is dropped or cannot take its
// name.
TEST(Share, ATemporaryFileTheShareStillSeesOpenIsRemovedAllTheSame) {
  if (share({"usable"}).status != 0) GTEST_SKIP() << "needs root, FUSE, smbd and smbnetfs";
  dgt::Drives onShare("C");
  const Share s(onShare);
  ASSERT_FALSE(s.at().empty()) << s.err();
  onShare.useInProcess();
  for (const bool directoryThere : {false, true}) {
    SCOPED_TRACE(directoryThere ? "a directory at its name" : "dropped");
    const std::string box = s.at() + "/BOX.DAT";
    if (directoryThere) dgt::makeDirs(onShare.dir('C') + "/BOX.DAT");
    int16_t h = 0;
    ASSERT_EQ(host::current().createReplacement(box.c_str(), true, true, h), 0);
    uint16_t done = 0;
    ASSERT_EQ(host::current().write(h, "bytes", 5, done), 0);
    dgt::HoldOpen other(dgt::HoldOpen::kThisFile, box + ".TMP", 100);
    if (directoryThere) {
      EXPECT_NE(host::current().putReplacement(h), 0);
    } else {
      host::current().dropReplacement(h);
    }
    other.end();
    EXPECT_FALSE(dgt::exists(onShare.dir('C') + "/BOX.DAT.TMP"));
  }
  host::install(nullptr);
}

// A copy into a drive on the share that holds no store yet and that ends at
// the new-drive prompt changes nothing: the store made for its lock goes
// again, though the share refuses to remove a file that is still open.
TEST(Share, ACopyThatChangedNothingLeavesAFreshDriveAsItWas) {
  if (share({"usable"}).status != 0) GTEST_SKIP() << "needs root, FUSE, smbd and smbnetfs";
  dgt::Drives local("C"), onShare("C");
  putStore(local);
  const Share s(onShare);
  ASSERT_FALSE(s.at().empty()) << s.err();
  // Another run that has opened the lock file meanwhile (as one waiting
  // for the lock has) keeps the store.
  for (const bool openElsewhere : {false, true}) {
    SCOPED_TRACE(openElsewhere ? "lock file open elsewhere" : "alone");
    dgt::RunOptions o;
    o.drives = &local;
    o.defaultDrive = 'C';
    o.env = {{"DG_DRIVE_D", s.at()}};
    o.freeBytes['D'] = "100";
    o.input = "9\n";
    std::ifstream other;
    if (openElsewhere) {
      o.whileOut = "KEY IN 9";
      o.whileRunning = [&](int) { other.open(s.at() + "/ZORVEN/" + dgt::kLockFile); };
    }
    const dgt::RunResult r = dgt::run("dgxfer", {"FROM=C:AB,JOE", "TO=D:CD,JOE", "BY=U", "ID=OP,T"}, o);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(other.is_open(), openElsewhere);
    EXPECT_EQ(dgt::exists(onShare.dir('C') + "/ZORVEN/" + dgt::kLockFile), openElsewhere);
    EXPECT_EQ(dgt::listDir(onShare.dir('C')).size(), openElsewhere ? 1u : 0u);
  }
}

// A container named inside the store is refused once its file is made and
// found there: the file made goes again, though the share refuses to remove
// a file that is still open.
TEST(Share, AContainerRefusedInsideTheStoreLeavesNothingThere) {
  if (share({"usable"}).status != 0) GTEST_SKIP() << "needs root, FUSE, smbd and smbnetfs";
  dgt::Drives onShare("C");
  putStore(onShare);
  const Share s(onShare);
  ASSERT_FALSE(s.at().empty()) << s.err();
  const std::vector<std::string> before = dgt::listDir(onShare.path('C', "ZORVEN\\AB"));
  dgt::RunOptions o;
  o.env = {{"DG_DRIVE_C", s.at()}, {"DG_DEFAULT_DRIVE", "C"}};
  o.cwd = s.at();
  const dgt::RunResult r = dgt::run("dgsave", {"FROM=C:AB,JOE", "BY=U", "ID=OP,T", "DOS=C:\\ZORVEN\\AB\\BOX.DAT"}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "dgsave: cannot create C:\\ZORVEN\\AB\\BOX.DAT: it lies in a store\n");
  EXPECT_EQ(dgt::listDir(onShare.path('C', "ZORVEN\\AB")), before);
}

// The privilege file is replaced while a run that reads it lets it go a
// moment later; where it stays open, it stays as it was, and the new file
// beside it goes again though the share still sees it open.
TEST(Share, APrivilegeFileThatARunHoldsOpenIsReplacedOnceItIsLetGo) {
  if (share({"usable"}).status != 0) GTEST_SKIP() << "needs root, FUSE, smbd and smbnetfs";
  dgt::Drives onShare("C");
  putStore(onShare);
  const Share s(onShare);
  ASSERT_FALSE(s.at().empty()) << s.err();
  const std::string served = onShare.dir('C') + "/ZORVEN", zorven = s.at() + "/ZORVEN";
  for (const bool letGo : {true, false}) {
    SCOPED_TRACE(letGo ? "let go" : "held");
    dgt::writeFile(served + "/PRPRPRPR.PRP", "old");
    std::optional<dgt::HoldOpen> reader, tmp;
    std::ifstream held;
    if (letGo) {
      reader.emplace(dgt::HoldOpen::kThisFile, zorven + "/PRPRPRPR.PRP", 100);
    } else {
      held.open(zorven + "/PRPRPRPR.PRP");
      tmp.emplace(dgt::HoldOpen::kFirstMadeIn, zorven, 100);
    }
    dgt::RunOptions o;
    o.env = {{"DG_DRIVE_C", s.at()}};
    o.input = "class 2\nid OP,T\n  group AB: JOE\n";
    const dgt::RunResult r = dgt::run("dgpriv", {"write", "-", "C:\\ZORVEN\\PRPRPRPR.PRP"}, o);
    if (tmp) {
      EXPECT_NE(tmp->end(), "");
    }
    EXPECT_EQ(r.status, letGo ? 0 : 1) << r.err;
    EXPECT_EQ(dgt::readFile(served + "/PRPRPRPR.PRP") == "old", !letGo);
    EXPECT_EQ(dgt::listDir(served), (std::vector<std::string>{"AB", "PRPRPRPR.PRP"}));
  }
}

}  // namespace
