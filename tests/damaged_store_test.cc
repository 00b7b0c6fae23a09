// The commands on damaged store files: stores laid out with the fixture
// library, one file damaged, the built program run on it; what the program
// leaves in the store and what it reports are compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/copyfix.h"
#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

// A new drawing goes into a never-used record only where the index file
// ends: a header whose ixnext lies past the end of the file is damaged, and
// the drawing is refused with the index as it was, rather than written
// outside the file behind a gap. ixnext at the end of the file is the
// intact case and takes the record.
TEST(DamagedStore, NewDrawingNeverLandsPastTheEndOfTheIndex) {
  struct Row {
    const char* what;
    bool restore;  // dgload into C:AB,JOE; else dgxfer C:AB,JOE -> D:XY,ANN
    int ixnext;    // written into the target index of two live records
    bool added;    // the drawing is taken in as record 3
  } rows[] = {
      {"copy, ixnext at the end of the file", false, 3, true},
      {"copy, ixnext one record past the end", false, 4, false},
      {"copy, ixnext far past the end", false, 1023, false},
      {"restore, ixnext at the end of the file", true, 3, true},
      {"restore, ixnext one record past the end", true, 4, false},
      {"restore, ixnext far past the end", true, 900, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    dgt::Drives d("CD");
    dgt::makeDirs(d.path('C', "ZORVEN"));
    dgt::putPriv(d, 'C', "class 1\ngroup AB: JOE\ngroup XY: ANN\n");
    const char drive = r.restore ? 'C' : 'D';
    const std::string group = r.restore ? "AB" : "XY";
    const std::string user = r.restore ? "JOE" : "ANN";
    if (!r.restore) {
      dgt::putCtl(d, 'C', "AB", {{1, "JOE"}});
      dgt::putUser(d, 'C', "AB", "JOE", 1, {{"NEW", "A"}});
    }
    dgt::putCtl(d, drive, group, {{1, user}});
    dgt::putUser(d, drive, group, user, 1, {{"Q1"}, {"Q2"}});
    const std::string ixp = dgt::storePath(d, drive, group, user + "00.XXX");
    std::string ix = dgt::readFile(ixp);
    dgt::set16(ix, 8, r.ixnext);
    dgt::writeFile(ixp, ix);
    const std::vector<std::string> before = dgt::listDir(dgt::storePath(d, drive, group));

    dgt::RunOptions o;
    o.drives = &d;
    o.defaultDrive = 'C';
    dgt::RunResult res;
    if (r.restore) {
      ASSERT_EQ(dgt::run("dgmkbox", {d.path('C', "BOX.DAT"), "NEW,A"}).status, 0);
      res = dgt::run("dgload", {"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "MSG=C:\\LOG"}, o);
    } else {
      res = dgt::run("dgxfer", {"FROM=C:AB,JOE", "TO=D:XY,ANN", "DWG=*", "MSG=C:\\LOG"}, o);
    }
    ASSERT_EQ(res.status, 0) << res.out << res.err;
    const std::string log = dgt::readFile(d.path('C', "LOG"));
    const std::string after = dgt::readFile(ixp);
    const std::string dat = "QX" + dgt::dosName(1, 3) + ".XXX";
    const bool hasdat = dgt::exists(dgt::storePath(d, drive, group, dat));
    if (r.added) {
      EXPECT_EQ(after.size(), 4u * 32);
      EXPECT_EQ(dgt::ixChain(after), (std::vector<int>{1, 2, 3}));
      EXPECT_EQ(dgt::ixName(after, 3), dgt::pfn("NEW", "A"));
      EXPECT_TRUE(hasdat);
    } else {
      EXPECT_EQ(after, ix);
      EXPECT_FALSE(hasdat);
      // No data file comes or goes; only the temporary drawing file may be
      // left behind by the refused drawing.
      std::vector<std::string> now = dgt::listDir(dgt::storePath(d, drive, group));
      now.erase(std::remove(now.begin(), now.end(), "QXTMPDRW.XXX"), now.end());
      EXPECT_EQ(now, before);
      const std::string refused =
          r.restore ? "\r\n\r\n CAN NOT BE FILE CONVERT\r\n" : dgt::xfer::kFail;
      EXPECT_NE(log.find(refused), std::string::npos) << log;
      EXPECT_EQ(log.find(r.restore ? "\r\n\r\n FILE CONVERT\r\n" : dgt::xfer::kDone), std::string::npos)
          << log;
    }
  }
}

}  // namespace
