// Creating a user's index or a group's control file: only a file that is
// not there is made, never over one that is, and a new one appears whole or
// not at all (written under a new name beside it, then renamed into place).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/faultrun.h"
#include "tests/support/support.h"

namespace {

using dgt::FaultHost;

// The files of one group directory of a drive snapshot.
dgt::Tree groupOf(const dgt::Tree& t, const std::string& group) {
  dgt::Tree out;
  const std::string dir = "ZORVEN/" + group + "/";
  for (const auto& [p, b] : t) {
    if (p.compare(0, dir.size(), dir) == 0) out[p] = b;
  }
  return out;
}

// A scenario's store on drive C, and the command run on it in this process.
class StoreFiles : public ::testing::Test {
 protected:
  void lay(const std::string& name) {
    s_ = &dgt::scenario(name);
    s_->store(d_);
    before_ = dgt::snap(d_.dir('C'));
  }
  // The run without a fault, on a copy of the store, then the store back.
  dgt::Tree clean() {
    run();
    dgt::Tree t = dgt::snap(d_.dir('C'));
    dgt::relay(d_, before_);
    return t;
  }
  std::string run() {
    dgt::QuietHost q;
    dgt::runScenario(d_, *s_);
    return q.screenBytes;
  }
  dgt::Tree now() const { return dgt::snap(d_.dir('C')); }

  dgt::Drives d_{"C"};
  const dgt::Scenario* s_ = nullptr;
  dgt::Tree before_;
};

// An index that is there but cannot be opened (too many open files, access
// denied, a failing disk) is not a user without an index: the drawing fails
// and the index, with every drawing it lists, stays as it was.
TEST_F(StoreFiles, AnIndexThatCannotBeOpenedIsNeverMadeAnew) {
  struct Case {
    const char* scenario;
    const char* index;
    const char* group;
    const char* says;
    const char* never;  // an index there is no missing user
  } cases[] = {
      {"CopyByDrawingIntoExistingUserOpt3", "XY\\ANN00.XXX", "XY", "\r\nCAN NOT BE COPIED\r\n", "USER NOT FOUND"},
      {"RestoreOverExistingOpt3", "AB\\JOE00.XXX", "AB", "\r\n\r\n CAN NOT BE FILE CONVERT\r\n", "USER NOT FOUND"},
  };
  for (const Case& c : cases) {
    for (int code : {4, 5, 31}) {
      SCOPED_TRACE(std::string(c.scenario) + " error " + std::to_string(code));
      lay(c.scenario);
      std::string screen;
      {
        dgt::QuietHost q;
        FaultHost f;
        f.fail(FaultHost::kOpen, 1, code, true).onPath(c.index);
        dgt::runScenario(d_, *s_);
        screen = q.screenBytes;
      }
      EXPECT_NE(screen.find(c.says), std::string::npos) << screen;
      EXPECT_EQ(screen.find(c.never), std::string::npos) << screen;
      EXPECT_EQ(groupOf(now(), c.group), groupOf(before_, c.group));
      dgt::relay(d_, {});
    }
  }
}

// A group control file that cannot be looked at is not a group without one.
TEST_F(StoreFiles, AControlFileThatCannotBeLookedAtIsNeverMadeAnew) {
  lay("CopyByDrawingIntoNewUserOpt2");
  std::string screen;
  {
    dgt::QuietHost q;
    FaultHost f;
    f.fail(FaultHost::kGetAttr, 1, 5, true).onPath("XY\\GROUPCTL.XXX");
    dgt::runScenario(d_, *s_);
    screen = q.screenBytes;
  }
  EXPECT_NE(screen.find("\r\nCAN NOT BE COPIED\r\n"), std::string::npos) << screen;
  EXPECT_EQ(groupOf(now(), "XY"), groupOf(before_, "XY"));
}

// A full disk while a new group control file or a new index is written:
// neither is left behind in part (nor its new name), and the run made
// again once there is room ends as a run that never failed.
TEST_F(StoreFiles, ANewFileAppearsWholeOrNotAtAll) {
  struct Case {
    const char* scenario;
    const char* file;
    const char* missing;  // the file's place in the snapshot
  } cases[] = {
      {"CopyByUserIntoNewGroupOpt2", "NW\\GROUPCTL", "ZORVEN/NW/GROUPCTL.XXX"},
      {"CopyByUserIntoNewGroupOpt2", "NW\\BOB00", "ZORVEN/NW/BOB00.XXX"},
      {"CopyByDrawingIntoNewUserOpt2", "XY\\BOB00", "ZORVEN/XY/BOB00.XXX"},
      {"RestoreIntoNewUser", "AB\\ANN00", "ZORVEN/AB/ANN00.XXX"},
  };
  for (const Case& c : cases) {
    for (FaultHost::Op op : {FaultHost::kWrite, FaultHost::kFlush, FaultHost::kClose, FaultHost::kRename}) {
      SCOPED_TRACE(std::string(c.scenario) + " " + c.file + " " + FaultHost::name(op));
      lay(c.scenario);
      const dgt::Tree done = clean();
      {
        dgt::QuietHost q;
        FaultHost f;
        auto& rule = f.fail(op, 1, 31, true).onPath(c.file);
        if (op == FaultHost::kWrite) rule.fullDisk();
        dgt::runScenario(d_, *s_);
      }
      const dgt::Tree got = now();
      EXPECT_EQ(got.count(c.missing), 0u);
      for (const auto& [p, b] : got) EXPECT_EQ(p.find(".NEW"), std::string::npos) << p;
      run();
      EXPECT_EQ(now(), done);
      dgt::relay(d_, {});
    }
  }
}

// A new file's new name left behind by a stopped run is replaced by the
// next run that makes the file, and goes when it is renamed into place.
TEST_F(StoreFiles, ANewNameLeftBehindIsReplaced) {
  lay("CopyByUserIntoNewGroupOpt2");
  const dgt::Tree done = clean();
  dgt::writeFile(d_.path('C', "ZORVEN\\NW\\GROUPCTL.NEW"), "left by a stopped run");
  dgt::writeFile(d_.path('C', "ZORVEN\\NW\\BOB00.NEW"), "left");
  run();
  EXPECT_EQ(now(), done);
}

}  // namespace
