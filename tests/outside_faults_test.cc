// Faults from outside the commands, end to end on the built programs:
// standard streams closed at the start, and files named by DOS= or PARM=
// that are no regular files (a FIFO, a device). In each case the store must
// end exactly as it does without the fault, and no run may hang.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/copyfix.h"
#include "tests/support/crashfix.h"
#include "tests/support/support.h"

namespace {

// One run of a program on a fresh store: C:AB,JOE with three drawings,
// group XY granted to ANN; drive D nearly full.
struct Store {
  Store() : d("CD") {
    dgt::putJoeStore(d);
  }
  dgt::RunResult run(const std::string& prog, const std::vector<std::string>& args,
                     const std::vector<int>& closed) {
    dgt::RunOptions o;
    o.drives = &d;
    o.defaultDrive = 'C';
    o.freeBytes = {{'D', "10"}};
    o.closedFds = closed;
    o.timeoutSeconds = 20;
    return dgt::run(prog, args, o);
  }
  dgt::Drives d;
};

struct Case {
  const char* what;
  const char* prog;
  std::vector<std::string> args;
};

// Closed streams: the store ends as after the same run with the streams
// open (the report lines and the operator's answers go nowhere, and an
// answer read from a closed keyboard is the end of input).
TEST(OutsideFaults, ClosedStandardStreamsLeaveTheStoreAsOpenOnes) {
  const Case cases[] = {
      {"copy of a user", "dgxfer", {"FROM=C:AB,JOE", "TO=C:XY,ANN", "BY=U"}},
      {"copy to a full disk, at the new-drive prompt", "dgxfer", {"FROM=C:AB,JOE", "TO=D:XY,ANN", "BY=U"}},
      {"delete by pattern", "dgpurge", {"FROM=C:AB,JOE", "DWG=P*"}},
      {"delete with a message file", "dgpurge", {"FROM=C:AB,JOE", "DWG=Q1", "MSG=C:\\LOG.TXT"}},
      {"backup of a user", "dgsave", {"FROM=C:AB,JOE", "BY=U", "DOS=C:\\BOX.DAT"}},
      {"preview with a message file", "dgdir", {"FROM=C:AB,JOE", "DWG=*", "MSG=C:\\LIST.TXT"}},
  };
  const std::vector<std::vector<int>> closings = {{0}, {1}, {2}, {0, 1, 2}};
  for (const Case& c : cases) {
    Store open;
    const dgt::RunResult want = open.run(c.prog, c.args, {});
    const dgt::Tree wantTree = dgt::snap(open.d.root());
    for (const auto& closed : closings) {
      SCOPED_TRACE(std::string(c.what) + ", closed " + std::to_string(closed.front()) +
                   (closed.size() > 1 ? " to 2" : ""));
      Store s;
      const dgt::RunResult got = s.run(c.prog, c.args, closed);
      EXPECT_FALSE(got.timedOut);
      EXPECT_EQ(got.status, want.status) << got.out << got.err;
      EXPECT_TRUE(dgt::snap(s.d.root()) == wantTree);
    }
  }
}

// A FIFO or a device named by DOS= or PARM= fails at once as a file that
// cannot be opened: the same status, screen and store as a missing file of
// that name.
TEST(OutsideFaults, FileThatIsNoRegularFileIsOneThatCannotBeOpened) {
  struct Special {
    const char* what;
    const char* prog;
    std::vector<std::string> args;  // the file is C:\SPECIAL
  } cases[] = {
      {"container", "dgload", {"TO=C:XY,ANN", "DOS=C:\\SPECIAL"}},
      {"parameter file of dgload", "dgload", {"PARM=C:\\SPECIAL"}},
      {"parameter file of dgxfer", "dgxfer", {"PARM=C:\\SPECIAL"}},
      {"parameter file of dgpurge", "dgpurge", {"PARM=C:\\SPECIAL"}},
  };
  for (const auto& c : cases) {
    Store missing;
    const dgt::RunResult want = missing.run(c.prog, c.args, {});
    for (const char* kind : {"fifo", "device"}) {
      SCOPED_TRACE(std::string(c.what) + " as a " + kind);
      Store s;
      const std::string at = s.d.path('C', "SPECIAL");
      if (std::string(kind) == "fifo") {
        ASSERT_EQ(mkfifo(at.c_str(), 0666), 0);
      } else {
        ASSERT_EQ(symlink("/dev/zero", at.c_str()), 0);
      }
      const dgt::RunResult got = s.run(c.prog, c.args, {});
      EXPECT_FALSE(got.timedOut);
      EXPECT_EQ(got.status, want.status);
      EXPECT_EQ(got.out, want.out);
      ::unlink(at.c_str());
      EXPECT_TRUE(dgt::snap(s.d.root()) == dgt::snap(missing.d.root()));
    }
  }
}

}  // namespace
