// A drive whose directory is another drive's ZORVEN or lies below it, or
// whose own ZORVEN is a directory of another drive's store, does not
// exist, however its directory is spelt (through a link, "..", "/./"):
// every command answers as for a drive that is not mapped, and nothing is
// written. A drive mapped beside the store, or to the directory that holds
// it, is a drive like any other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/copyfix.h"
#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

class DriveInsideAStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dgt::putGroup(d_, 'C', "AB", {{1, "JOE", {{1, dgt::pfn("P1")}}}});
    dgt::putGroup(d_, 'C', "CD", {{1, "ANN", {}}});
    dgt::makeDirs(d_.path('C', "ZORVEN\\CD\\SUB"));
    dgt::putPriv(d_, 'C', "class 1\ngroup AB: JOE\ngroup CD: ANN\ngroup XY: ANN\n");
    dgt::RunResult mk = dgt::run("dgmkbox", {d_.root() + "/BOX.DAT", "S1,A"});
    ASSERT_EQ(mk.status, 0) << mk.out;
    std::filesystem::create_symlink(d_.path('C', "ZORVEN/CD"), d_.root() + "/CDLINK");
  }

  // Runs program with drive D mapped to dir ("" = not mapped).
  dgt::RunResult run(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir) {
    dgt::RunOptions o;
    o.drives = &d_;
    o.defaultDrive = 'C';
    if (!dir.empty()) o.env["DG_DRIVE_D"] = dir;
    o.input = "9\n";
    return dgt::run(program, args, o);
  }

  dgt::Drives d_{"C"};
};

TEST_F(DriveInsideAStore, DoesNotExist) {
  const std::string c = d_.dir('C');
  const std::vector<std::string> inside = {
      c + "/ZORVEN/CD", c + "/ZORVEN", c + "/zorven/CD/SUB", c + "/ZORVEN/../ZORVEN/./CD",
      d_.root() + "/CDLINK", d_.root() + "/CDLINK/SUB",
      // A directory beside the store whose own ZORVEN is a link to a group,
      // or (in lower case) to a directory below one.
      d_.root() + "/INGROUP", d_.root() + "/BELOWGROUP",
  };
  dgt::makeDirs(d_.root() + "/INGROUP");
  dgt::makeDirs(d_.root() + "/BELOWGROUP");
  std::filesystem::create_directory_symlink(d_.path('C', "ZORVEN/CD"), d_.root() + "/INGROUP/ZORVEN");
  std::filesystem::create_directory_symlink(d_.path('C', "ZORVEN/CD/SUB"), d_.root() + "/BELOWGROUP/zorven");
  const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
      {"dgxfer", {"FROM=C:AB,JOE", "TO=D:XY,ANN", "BY=U"}},
      {"dgxfer", {"FROM=D:AB,JOE", "TO=C:XY,ANN", "BY=U"}},
      {"dgpurge", {"FROM=D:AB,JOE", "BY=U"}},
      {"dgload", {"TO=D:XY,ANN", "DOS=" + d_.root() + "/BOX.DAT"}},
      {"dgcheck", {"D:"}},
      {"dgdir", {"FROM=D:AB,JOE", "BY=U"}},
  };
  const auto before = dgt::snapshot(d_.root());
  for (const auto& [program, args] : commands) {
    const dgt::RunResult unmapped = run(program, args, "");
    for (const std::string& dir : inside) {
      SCOPED_TRACE(program + " " + args[0] + " with D=" + dir);
      const dgt::RunResult r = run(program, args, dir);
      EXPECT_EQ(r.status, unmapped.status);
      EXPECT_EQ(r.out, unmapped.out);
      EXPECT_TRUE(dgt::snapshot(d_.root()) == before);
    }
  }
  // The default drive inside a store has no privilege file.
  dgt::RunOptions o;
  o.drives = &d_;
  o.env["DG_DRIVE_D"] = c + "/ZORVEN/CD";
  o.defaultDrive = 'D';
  const dgt::RunResult r = dgt::run("dgpurge", {"FROM=C:AB,JOE", "BY=U"}, o);
  EXPECT_NE(r.out.find("PRIVILEGE FILE NOT FOUND"), std::string::npos) << r.out;
  EXPECT_TRUE(dgt::snapshot(d_.root()) == before);
}

TEST_F(DriveInsideAStore, BesideTheStoreADriveExists) {
  for (const std::string& dir : {d_.dir('C'), d_.root()}) {
    SCOPED_TRACE(dir);
    const dgt::RunResult r = run("dgxfer", {"FROM=C:AB,JOE", "TO=D:XY,ANN", "BY=U"}, dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("DRIVE INPUT ERROR"), std::string::npos) << r.out;
  }
  EXPECT_TRUE(dgt::exists(d_.path('C', "ZORVEN\\XY\\ANN00.XXX")));
  EXPECT_TRUE(dgt::exists(d_.root() + "/ZORVEN/XY/ANN00.XXX"));
}

}  // namespace
