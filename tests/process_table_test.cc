// The password of "ID=" leaves the process table: while a command waits at
// its new-drive prompt, /proc/<pid>/cmdline holds no character of it, and
// the password still served the privilege check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/copyfix.h"
#include "tests/support/support.h"

namespace {

const std::string kPrompt = dgt::xfer::kPrompt;

// What the process table shows of the running program: its argument
// strings, each ended by a NUL.
std::string cmdline(int pid) { return dgt::readFile("/proc/" + std::to_string(pid) + "/cmdline"); }

class ProcessTable : public ::testing::Test {
 protected:
  void SetUp() override {
    dgt::makeDirs(d_.path('C', "ZORVEN"));
    dgt::putPriv(d_, 'C', "class 2\nid JOE,SECRET\n  group AB: JOE\n  group XY: ANN\n");
    dgt::putCtl(d_, 'C', "AB", {{1, "JOE"}});
    dgt::putUser(d_, 'C', "AB", "JOE", 1, {{"P1"}});
  }

  // Runs the program until it waits at the new-drive prompt (drive D holds
  // too little room), takes its process table line there, then answers E.
  dgt::RunResult runAtPrompt(const std::string& program, const std::vector<std::string>& args) {
    dgt::RunOptions o;
    o.drives = &d_;
    o.freeBytes['D'] = "100";
    o.input = "E\n";
    o.whileOut = kPrompt;
    o.whileRunning = [this](int pid) { seen_ = cmdline(pid); };
    return dgt::run(program, args, o);
  }

  dgt::Drives d_{"CDE"};
  std::string seen_;
};

TEST_F(ProcessTable, CopyWaitingAtThePromptShowsNoPassword) {
  for (const std::string id : {"ID=JOE,SECRET", "i=joe,secret"}) {
    SCOPED_TRACE(id);
    seen_.clear();
    dgt::RunResult r = runAtPrompt("dgxfer", {"FROM=C:AB,JOE", "TO=D:XY,ANN", "BY=U", id});
    EXPECT_EQ(r.status, 0);
    ASSERT_NE(r.out.find(kPrompt), std::string::npos) << r.out;
    ASSERT_FALSE(seen_.empty());
    EXPECT_NE(seen_.find(id.substr(0, id.find(',') + 1)), std::string::npos);
    EXPECT_EQ(seen_.find("SECRET"), std::string::npos);
    EXPECT_EQ(seen_.find("secret"), std::string::npos);
    EXPECT_NE(seen_.find("TO=D:XY,ANN"), std::string::npos);
    // The check saw the password: the drawing went to the new drive.
    EXPECT_NE(r.out.find(dgt::xfer::line("P1", "", dgt::xfer::kDone)), std::string::npos) << r.out;
    EXPECT_TRUE(dgt::exists(d_.path('E', "ZORVEN\\XY\\ANN00.XXX")));
    std::filesystem::remove_all(d_.path('E', "ZORVEN"));
  }
}

TEST_F(ProcessTable, RestoreWaitingAtThePromptShowsNoPassword) {
  const std::string box = d_.path('C', "BOX.DAT");
  dgt::RunResult mk = dgt::run("dgmkbox", {box, "P,A"});
  ASSERT_EQ(mk.status, 0) << mk.out;
  dgt::RunResult r = runAtPrompt("dgload", {"TO=D:AB,JOE", "DOS=C:\\BOX.DAT", "I=JOE,SECRET"});
  EXPECT_EQ(r.status, 0);
  ASSERT_NE(r.out.find(kPrompt), std::string::npos) << r.out;
  ASSERT_FALSE(seen_.empty());
  EXPECT_NE(seen_.find(std::string("I=JOE,") + '\0'), std::string::npos);
  EXPECT_EQ(seen_.find("SECRET"), std::string::npos);
  EXPECT_TRUE(dgt::exists(d_.path('E', "ZORVEN\\AB\\JOE00.XXX")));
}

}  // namespace
