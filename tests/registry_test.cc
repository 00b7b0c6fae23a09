// The group control file and the user registry: drmfgu, drmfiu, drmfgd,
// drmsdl, drmuar on files laid out in a temporary drive, compared byte for
// byte afterwards.
#include "store/registry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "store/dosfile.h"
#include "store/records.h"
#include "tests/support/dospath.h"
#include "tests/support/ixfile.h"
#include "tests/support/support.h"

namespace {

using dgt::DosPath;

std::string usedSlot(const std::string& name) {
  std::string b("\xAA\xAA", 2);
  dgt::putField(b, name, 6);
  return b;
}
std::string freeSlot(int number) {
  std::string b("\xFF\xFF", 2);
  dgt::put16(b, number);
  b += "    ";
  return b;
}
const std::string kBlankSlot(8, ' ');

// A group control file: gcucnt, 30 blanks, the slots.
std::string ctlFile(int count, const std::vector<std::string>& slots) {
  std::string b;
  dgt::put16(b, count);
  b += std::string(30, ' ');
  for (const auto& s : slots) b += s;
  return b;
}
std::vector<std::string> freeSlots(int from, int to) {
  std::vector<std::string> v;
  for (int k = from; k <= to; ++k) v.push_back(freeSlot(k));
  return v;
}
// The file drmfgu creates: no user, free slots 1 to 96.
std::string newCtl() { return ctlFile(0, freeSlots(1, 96)); }
// The file with slot k (from 1) replaced.
std::string withSlot(std::string f, int k, const std::string& slot) {
  return f.replace(32 + (k - 1) * 8, 8, slot);
}

// The header of a new index of user usno.
std::string newIndex(int usno) {
  return dgt::ixHeader(0, 0, 0, 0, 1, 0, usno);
}

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.useInProcess('C');
    dgt::setGroupAtHand('C', "AB");
  }
  void TearDown() override { dgt::resetRecords(); }

  std::string at(const std::string& rel) const { return drives_.path('C', rel); }
  std::string ctlHost() const { return at("ZORVEN\\AB\\GROUPCTL.XXX"); }
  std::string ctlBytes() const { return dgt::readFile(ctlHost()); }
  void putCtl(const std::string& bytes) const { dgt::writeFile(ctlHost(), bytes); }

  // The registry routines on group AB of drive C.
  static int16_t fiu(const std::string& user) {
    // The index path is built from the upper-case name, as the commands do.
    std::string up = user;
    for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    DosPath p("C:\\ZORVEN\\AB\\" + up + "00.XXX");
    int16_t st = 99;
    drmfiu(p.b, p.n, user.data(), static_cast<int16_t>(user.size()), st);
    return st;
  }
  static int16_t fgd(const std::string& user, int16_t& usno) {
    DosPath p("C:\\ZORVEN\\AB\\GROUPCTL.XXX");
    int16_t st = 99;
    drmfgd(p.b, p.n, user.data(), static_cast<int16_t>(user.size()), usno, st);
    return st;
  }
  static int16_t sdl(const std::string& user, int16_t usno) {
    DosPath g("C:\\ZORVEN\\AB");
    DosPath c("C:\\ZORVEN\\AB\\GROUPCTL.XXX");
    int16_t st = 99;
    drmsdl(g.n, g.b, usno, c.b, user.data(), static_cast<int16_t>(user.size()), c.n, st);
    return st;
  }
  static int16_t uar() {
    DosPath p("C:\\ZORVEN\\AB\\GROUPCTL.XXX");
    int16_t st = 99;
    drmuar(p.b, p.n, st);
    return st;
  }
  static std::string driveCwd(int16_t drive) {
    char buf[64] = {};
    int16_t st;
    dmusta(drive, buf, st);
    EXPECT_EQ(st, 0);
    return buf;
  }

  dgt::Drives drives_{"C"};
};

// --- drmfgu ---

TEST_F(Registry, FguBuildsRootGroupAndNewControlFile) {
  dgt::makeDirs(at("WORK"));
  DosPath work("C:\\WORK");
  int16_t st;
  dmuchd(work.b, work.n, st);
  ASSERT_EQ(st, 0);
  auto cwd = std::filesystem::current_path();

  drmfgu(st);
  EXPECT_EQ(st, 0);
  std::string f = ctlBytes();
  EXPECT_EQ(f.size(), 800u);
  EXPECT_EQ(f, newCtl());
  EXPECT_EQ(dgt::listDir(at("ZORVEN")), std::vector<std::string>{"AB"});
  // The drive's own current directory comes back; the process's is never moved.
  EXPECT_EQ(driveCwd(3), "WORK");
  EXPECT_EQ(std::filesystem::current_path(), cwd);

  // Created hidden, as a file that dmufih creates beside it.
  DosPath probe("C:\\ZORVEN\\AB\\PROBE.XXX"), ctl("C:\\ZORVEN\\AB\\GROUPCTL.XXX");
  int16_t h = probe.n;
  dmufih(probe.b, h, st);
  ASSERT_EQ(st, 0);
  dmufic(h, st);
  int16_t want = 0, got = 0;
  dmuchm(probe.b, probe.n, 0, want, st);
  dmuchm(ctl.b, ctl.n, 0, got, st);
  EXPECT_EQ(got & host::kAttrHidden, want & host::kAttrHidden);
}

TEST_F(Registry, FguLeavesAnExistingStoreAsItIs) {
  std::string f = ctlFile(1, {usedSlot("JOE"), freeSlot(2)});
  putCtl(f);
  int16_t st;
  drmfgu(st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ctlBytes(), f);
  EXPECT_EQ(driveCwd(3), "");
}

TEST_F(Registry, FguFailuresGiveStatus10WithoutTrace) {
  struct Case {
    const char* what;
    char drive;
    const char* grp;
    bool zorvenIsFile;
    int16_t latch;
  };
  const Case cases[] = {
      {"drive without a directory", 'Q', "AB", false, 0},
      {"group name with a dot", 'C', "A.B", false, 0},
      {"root that cannot be made", 'C', "AB", true, 0},
      {"latched", 'C', "AB", false, 7},
      {"latched drive-level value", 'C', "AB", false, -1005},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    drives_.useInProcess('C');
    std::filesystem::remove_all(at("ZORVEN"));
    if (c.zorvenIsFile) dgt::writeFile(at("ZORVEN"), "x");
    dgt::setGroupAtHand(c.drive, c.grp);
    dgt::CaptureHost cap;
    DRMDK.dkerrd = 1;
    DRMDK.dkerrc = c.latch;
    int16_t st = 0;
    drmfgu(st);
    DRMDK.dkerrc = 0;
    EXPECT_EQ(st, 10);
    EXPECT_EQ(cap.screenBytes.find("drmfgu"), std::string::npos);
    EXPECT_FALSE(dgt::exists(at("ZORVEN\\AB")));
  }
}

// A service failing part-way: status 10 at once, the directories made stay,
// and the group control file is there whole or not at all: its bytes go to
// GROUPCTL.NEW, which is closed and removed again after a failure.
TEST_F(Registry, FguServiceFailures) {
  using F = dgt::FaultHost;
  struct Case {
    const char* what;
    F::Op op;
    int nth;
    int code;
    bool groupDir;  // the group directory is there afterwards
    bool created;   // GROUPCTL.NEW was created (and so closed again)
  };
  const Case cases[] = {
      {"group directory not made", F::kMkdir, 2, 31, false, false},
      {"control file not created", F::kCreate, 1, 31, true, false},
      {"its write", F::kWrite, 1, 31, true, true},
      {"its flush", F::kFlush, 1, 31, true, true},
      {"its close", F::kClose, 1, 31, true, true},
      {"its rename", F::kRename, 1, 31, true, true},
      // The file cannot be looked at: it may be there, so nothing is made.
      {"attribute query", F::kGetAttr, 1, 5, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(at("ZORVEN"));
    int16_t st = 0;
    int closes = 0;
    {
      F fault;
      fault.fail(c.op, c.nth, c.code);
      drmfgu(st);
      closes = fault.calls[F::kClose];
    }
    EXPECT_EQ(st, 10);
    EXPECT_EQ(dgt::exists(at("ZORVEN\\AB")), c.groupDir);
    EXPECT_FALSE(dgt::exists(ctlHost()));
    EXPECT_FALSE(dgt::exists(at("ZORVEN\\AB\\GROUPCTL.NEW")));
    EXPECT_EQ(closes, c.created ? 1 : 0);
  }
  // A full disk: the write comes up short.
  std::filesystem::remove_all(at("ZORVEN"));
  int16_t st = 0;
  {
    F fault;
    fault.diskRoom = 100;
    drmfgu(st);
  }
  EXPECT_EQ(st, 10);
  EXPECT_EQ(dgt::listDir(at("ZORVEN\\AB")), std::vector<std::string>{});
}

// An existing group control file is never made anew, whatever keeps it from
// being looked at; one that is missing is made even when a stopped run left
// GROUPCTL.NEW behind.
TEST_F(Registry, FguNeverReplacesTheControlFile) {
  const std::string f = ctlFile(1, {usedSlot("JOE"), freeSlot(2)});
  putCtl(f);
  int16_t st = 0;
  for (int code : {4, 5, 31}) {
    dgt::FaultHost fault;
    fault.fail(dgt::FaultHost::kGetAttr, 1, code);
    drmfgu(st);
    EXPECT_EQ(st, 10) << code;
  }
  EXPECT_EQ(ctlBytes(), f);

  std::filesystem::remove(ctlHost());
  dgt::writeFile(at("ZORVEN\\AB\\GROUPCTL.NEW"), "partial");
  drmfgu(st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ctlBytes(), newCtl());
  EXPECT_EQ(dgt::listDir(at("ZORVEN\\AB")), std::vector<std::string>{"GROUPCTL.XXX"});
}

TEST_F(Registry, FguTraceOnSuccess) {
  dgt::CaptureHost cap;
  DRMDK.dkerrd = 1;
  int16_t st;
  drmfgu(st);
  EXPECT_EQ(st, 0);
  const std::string line = "\ndrmfgu *ret->   0";
  ASSERT_GE(cap.screenBytes.size(), line.size());
  EXPECT_EQ(cap.screenBytes.substr(cap.screenBytes.size() - line.size()), line);
}

// --- drmfiu ---

TEST_F(Registry, FiuFirstUserOfANewGroup) {
  int16_t st;
  drmfgu(st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(fiu("joe"), 0);
  EXPECT_EQ(ctlBytes(), withSlot(ctlFile(1, freeSlots(1, 96)), 1, usedSlot("JOE")));
  EXPECT_EQ(dgt::readFile(at("ZORVEN\\AB\\JOE00.XXX")), newIndex(1));
}

TEST_F(Registry, FiuChoosesTheSlot) {
  struct Case {
    const char* what;
    int count;
    std::vector<std::string> slots;
    int want;
  };
  const Case cases[] = {
      {"slots 1 and 2 used", 2, {usedSlot("A"), usedSlot("B"), freeSlot(3), freeSlot(4)}, 3},
      {"free slot numbered elsewhere passed over", 1,
       {usedSlot("A"), freeSlot(7), freeSlot(3)}, 3},
      {"never-used slot taken", 1, {usedSlot("A"), freeSlot(5), kBlankSlot, freeSlot(4)}, 3},
      {"first user into slot 1", 0, {freeSlot(1), freeSlot(2)}, 1},
      {"count 0 while slot 1 is used: slot 1 kept", 0,
       {usedSlot("A"), freeSlot(2), freeSlot(3)}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string f = ctlFile(c.count, c.slots);
    putCtl(f);
    std::filesystem::remove(at("ZORVEN\\AB\\NEW00.XXX"));
    EXPECT_EQ(fiu("NEW"), 0);
    EXPECT_EQ(ctlBytes(), withSlot(ctlFile(c.count + 1, c.slots), c.want, usedSlot("NEW")));
    EXPECT_EQ(dgt::readFile(at("ZORVEN\\AB\\NEW00.XXX")), newIndex(c.want));
  }
}

TEST_F(Registry, Fiu97thUserAppendsFourSlotsAndUser100IsRefused) {
  std::vector<std::string> slots;
  for (int k = 1; k <= 96; ++k) slots.push_back(usedSlot(dgt::numbered("U", k)));
  putCtl(ctlFile(96, slots));

  EXPECT_EQ(fiu("N97"), 0);
  slots.push_back(usedSlot("N97"));
  std::string f = ctlFile(97, slots) + std::string(24, ' ');
  EXPECT_EQ(ctlBytes(), f);
  EXPECT_EQ(dgt::readFile(at("ZORVEN\\AB\\N9700.XXX")), newIndex(97));

  // The blank slots are taken before the file grows again.
  EXPECT_EQ(fiu("N98"), 0);
  EXPECT_EQ(fiu("N99"), 0);
  f = withSlot(withSlot(f, 98, usedSlot("N98")), 99, usedSlot("N99"));
  dgt::set16(f, 0, 99);
  EXPECT_EQ(ctlBytes(), f);
  EXPECT_EQ(dgt::readFile(at("ZORVEN\\AB\\N9900.XXX")), newIndex(99));

  // Slot 100 would give DOS names of user 0: refused, nothing written.
  EXPECT_EQ(fiu("N100"), -1);
  EXPECT_EQ(ctlBytes(), f);
  EXPECT_FALSE(dgt::exists(at("ZORVEN\\AB\\N10000.XXX")));
}

TEST_F(Registry, FiuRegisteredUserGetsOnlyAnIndex) {
  std::string f = ctlFile(2, {usedSlot("ANN"), usedSlot("JOE"), freeSlot(3)});
  putCtl(f);
  EXPECT_EQ(fiu("JOE"), 0);
  EXPECT_EQ(ctlBytes(), f);
  EXPECT_EQ(dgt::readFile(at("ZORVEN\\AB\\JOE00.XXX")), newIndex(2));
}

TEST_F(Registry, FiuRefusesWithoutWriting) {
  struct Case {
    const char* what;
    const char* user;
    bool hasCtl;
    std::string ctl;
  };
  const Case cases[] = {
      {"user name with a dot", "A.B", true, newCtl()},
      {"user name of seven characters", "ABCDEFG", true, newCtl()},
      {"no group control file", "JOE", false, ""},
      {"header cut off", "JOE", true, newCtl().substr(0, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(at("ZORVEN"));
    dgt::makeDirs(at("ZORVEN\\AB"));
    if (c.hasCtl) putCtl(c.ctl);
    EXPECT_EQ(fiu(c.user), -1);
    EXPECT_EQ(dgt::listDir(at("ZORVEN\\AB")),
              c.hasCtl ? std::vector<std::string>{"GROUPCTL.XXX"} : std::vector<std::string>{});
    if (c.hasCtl) {
      EXPECT_EQ(ctlBytes(), c.ctl);
    }
  }
}

TEST_F(Registry, FiuCountIsWrittenBeforeTheSlot) {
  putCtl(newCtl());
  {
    dgt::FaultHost fail;  // the header goes through, the slot does not, as on a full disk
    fail.fail(dgt::FaultHost::kWrite, 2).fullDisk();
    EXPECT_EQ(fiu("JOE"), -1);
  }
  EXPECT_EQ(ctlBytes(), ctlFile(1, freeSlots(1, 96)));
  EXPECT_FALSE(dgt::exists(at("ZORVEN\\AB\\JOE00.XXX")));
  // drmuar puts the count right again.
  EXPECT_EQ(uar(), 0);
  EXPECT_EQ(ctlBytes(), newCtl());
}

TEST_F(Registry, FiuAppendsBehindTheLastWholeSlot) {
  // Three bytes of a fourth slot are left at the end: they are not a slot,
  // and the new slot goes where the fourth slot begins.
  putCtl(ctlFile(3, {usedSlot("A"), usedSlot("B"), usedSlot("C")}) + "\xAA\xAA" "D");
  EXPECT_EQ(fiu("NEW"), 0);
  EXPECT_EQ(ctlBytes(),
            ctlFile(4, {usedSlot("A"), usedSlot("B"), usedSlot("C"), usedSlot("NEW")}) +
                std::string(24, ' '));
  EXPECT_EQ(dgt::readFile(at("ZORVEN\\AB\\NEW00.XXX")), newIndex(4));
}

// --- drmfgd ---

TEST_F(Registry, FgdFindsOnlyTheWholeName) {
  putCtl(ctlFile(3, {usedSlot("JOE"), freeSlot(2), usedSlot("ABC"), kBlankSlot, usedSlot("AB"),
                     usedSlot("jim"), std::string("\xAA\xAA" "X")}));
  struct Case {
    const char* user;
    int16_t want;
  };
  const Case cases[] = {{"ABC", 3}, {"abc", 3}, {"AB", 5}, {"A", 0}, {"JO", 0},
                        {"JOE", 1}, {"ZZ", 0},  {"X", 0}, {"ABCDEFG", 0},
                        // Only the given name is upper-cased, not the slot.
                        {"JIM", 0}, {"jim", 0}};
  const std::string f = ctlBytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    int16_t usno = 0;
    EXPECT_EQ(fgd(c.user, usno), 0);
    EXPECT_EQ(usno, c.want);
  }
  EXPECT_EQ(ctlBytes(), f);

  // AB in a file that only holds ABC: not found, the number stays as it was.
  putCtl(ctlFile(1, {usedSlot("ABC")}));
  int16_t usno = 0;
  EXPECT_EQ(fgd("AB", usno), 0);
  EXPECT_EQ(usno, 0);
}

TEST_F(Registry, FgdWithoutFileOrHeader) {
  int16_t usno = 0;
  EXPECT_EQ(fgd("JOE", usno), -1);
  EXPECT_EQ(usno, 0);
  putCtl(std::string("\x01", 1));
  EXPECT_EQ(fgd("JOE", usno), 0);
  EXPECT_EQ(usno, 0);
}

// Slot 32767 is the last whose number fits a user number: a slot behind it
// is never read, found or counted.
TEST_F(Registry, SlotsPastTheLastUserNumberAreNotRead) {
  std::vector<std::string> slots(32766, kBlankSlot);
  slots.push_back(usedSlot("ANN"));
  slots.push_back(usedSlot("JOE"));  // slot 32768
  const std::string f = ctlFile(2, slots);
  putCtl(f);
  struct Case {
    const char* user;
    int16_t want;
  };
  for (const Case& c : {Case{"ANN", 32767}, Case{"JOE", 0}}) {
    SCOPED_TRACE(c.user);
    int16_t usno = 0;
    EXPECT_EQ(fgd(c.user, usno), 0);
    EXPECT_EQ(usno, c.want);
  }
  // Compared whole, but not printed: the file is 256 KiB.
  EXPECT_EQ(sdl("JOE", 1), -1);
  EXPECT_TRUE(ctlBytes() == f);
  EXPECT_EQ(uar(), 1);
  std::string after = f;
  dgt::set16(after, 0, 1);
  EXPECT_TRUE(ctlBytes() == after);
}

// --- drmsdl ---

TEST_F(Registry, SdlFreesTheSlotWithTheCallersNumber) {
  std::string f = ctlFile(2, {usedSlot("ABC"), freeSlot(2), usedSlot("JOE")});
  putCtl(f);
  // The number comes from the caller (the DOS name of the user's drawing).
  EXPECT_EQ(sdl("joe", 7), 0);
  f = withSlot(f, 3, freeSlot(7));
  dgt::set16(f, 0, 1);
  EXPECT_EQ(ctlBytes(), f);
  // AB is not ABC.
  EXPECT_EQ(sdl("AB", 1), -1);
  EXPECT_EQ(ctlBytes(), f);
}

TEST_F(Registry, SdlOfTheLastUserRemovesFileAndDirectory) {
  putCtl(ctlFile(1, {freeSlot(1), usedSlot("JOE"), freeSlot(3)}));
  EXPECT_EQ(sdl("JOE", 2), 0);
  EXPECT_FALSE(dgt::exists(ctlHost()));
  EXPECT_FALSE(dgt::exists(at("ZORVEN\\AB")));
  EXPECT_TRUE(dgt::exists(at("ZORVEN")));
}

TEST_F(Registry, SdlOfTheLastUserKeepsADirectoryThatIsNotEmpty) {
  putCtl(ctlFile(1, {usedSlot("JOE")}));
  dgt::writeFile(at("ZORVEN\\AB\\QX010001.XXX"), "drawing");
  EXPECT_EQ(sdl("JOE", 1), 0);
  EXPECT_FALSE(dgt::exists(ctlHost()));
  EXPECT_EQ(dgt::listDir(at("ZORVEN\\AB")), std::vector<std::string>{"QX010001.XXX"});
}

TEST_F(Registry, SdlKeepsTheFileWhileTheCountOrASlotSaysAUserIsLeft) {
  // The count says two users, one slot is used: after the removal the count
  // is 1 (drmuar then sets it to 0) and the file stays.
  putCtl(ctlFile(2, {usedSlot("JOE")}));
  EXPECT_EQ(sdl("JOE", 1), 0);
  EXPECT_EQ(ctlBytes(), ctlFile(0, {freeSlot(1)}));
  // The count says 1 while two slots are used.
  putCtl(ctlFile(1, {usedSlot("JOE"), usedSlot("ANN")}));
  EXPECT_EQ(sdl("JOE", 1), 0);
  EXPECT_EQ(ctlBytes(), ctlFile(1, {freeSlot(1), usedSlot("ANN")}));
}

TEST_F(Registry, SdlWithoutFile) { EXPECT_EQ(sdl("JOE", 1), -1); }

// What a failing service leaves: the slot is written before the count, and
// once both are written the removal of the file and directory may fail
// without a word.
TEST_F(Registry, SdlServiceFailures) {
  using F = dgt::FaultHost;
  const std::string before = ctlFile(1, {usedSlot("JOE"), freeSlot(2)});
  const std::string slotOnly = ctlFile(1, {freeSlot(1), freeSlot(2)});
  const std::string both = ctlFile(0, {freeSlot(1), freeSlot(2)});
  struct Case {
    const char* what;
    F::Op op;
    int nth;
    int16_t want;
    std::string after;  // "" = the file is gone
    bool groupDir;
  };
  const Case cases[] = {
      {"reading", F::kRead, 1, -1, before, true},
      {"slot write", F::kWrite, 1, -1, before, true},
      {"count write", F::kWrite, 2, -1, slotOnly, true},
      {"file removal", F::kRemove, 1, 0, both, true},
      {"directory removal", F::kRmdir, 1, 0, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dgt::makeDirs(at("ZORVEN\\AB"));
    putCtl(before);
    int16_t st = 9;
    {
      F fault;
      fault.fail(c.op, c.nth);
      st = sdl("JOE", 1);
    }
    EXPECT_EQ(st, c.want);
    EXPECT_EQ(dgt::exists(ctlHost()), !c.after.empty());
    if (!c.after.empty()) {
      EXPECT_EQ(ctlBytes(), c.after);
    }
    EXPECT_EQ(dgt::exists(at("ZORVEN\\AB")), c.groupDir);
  }
}

// --- drmuar ---

TEST_F(Registry, UarCorrectsTheCount) {
  struct Case {
    const char* what;
    std::string before;
    int16_t want;
    std::string after;
  };
  const std::vector<std::string> two = {usedSlot("A"), freeSlot(2), usedSlot("C"), kBlankSlot};
  const Case cases[] = {
      {"3 said, 2 used", ctlFile(3, two), 2, ctlFile(2, two)},
      {"count right", ctlFile(2, two), 2, ctlFile(2, two)},
      {"no slot", ctlFile(5, {}), 0, ctlFile(0, {})},
      {"last slot cut off", ctlFile(1, two) + "\xAA\xAA", 2, ctlFile(2, two) + "\xAA\xAA"},
      {"header cut off", std::string("\x05\x00\x20", 3), 0, std::string("\x05\x00\x20", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    putCtl(c.before);
    EXPECT_EQ(uar(), c.want);
    EXPECT_EQ(ctlBytes(), c.after);
  }
  std::filesystem::remove(ctlHost());
  EXPECT_EQ(uar(), -1);
}

// --- all routines ---

TEST_F(Registry, TraceLines) {
  putCtl(ctlFile(3, {usedSlot("JOE"), usedSlot("ANN")}));
  dgt::CaptureHost cap;
  DRMDK.dkerrd = 1;
  auto endsWith = [&](const std::string& line) {
    const std::string& s = cap.screenBytes;
    return s.size() >= line.size() && s.compare(s.size() - line.size(), line.size(), line) == 0;
  };
  int16_t usno = 0;
  fgd("ANN", usno);
  EXPECT_TRUE(endsWith("\ndrmfgd(*r)->     0 (*un)->     2")) << cap.screenBytes;
  EXPECT_EQ(uar(), 2);
  EXPECT_TRUE(endsWith("\ndrmusr(*r)->     2")) << cap.screenBytes;
  EXPECT_EQ(sdl("ZED", 3), -1);
  EXPECT_TRUE(endsWith("\ndrmsdl(*r)->    -1")) << cap.screenBytes;
  EXPECT_EQ(fiu("ZED"), 0);
  EXPECT_TRUE(endsWith("\ndrmfiu(*r)->     0")) << cap.screenBytes;
}

TEST_F(Registry, LatchStopsEveryRoutineBeforeTheDisk) {
  const std::string f = ctlFile(1, {usedSlot("JOE"), freeSlot(2)});
  putCtl(f);
  DRMDK.dkerrc = 42;
  int16_t usno = 0;
  EXPECT_EQ(fgd("JOE", usno), 42);
  EXPECT_EQ(usno, 0);
  EXPECT_EQ(fiu("ANN"), 42);
  EXPECT_EQ(sdl("JOE", 1), 42);
  EXPECT_EQ(uar(), 42);
  DRMDK.dkerrc = 0;
  EXPECT_EQ(ctlBytes(), f);
  EXPECT_EQ(dgt::listDir(at("ZORVEN\\AB")), std::vector<std::string>{"GROUPCTL.XXX"});
}

TEST_F(Registry, UsersComeAndGoWithTheGroup) {
  int16_t st;
  drmfgu(st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(fiu("JOE"), 0);
  ASSERT_EQ(fiu("ANN"), 0);
  int16_t usno = 0;
  EXPECT_EQ(fgd("ANN", usno), 0);
  EXPECT_EQ(usno, 2);
  EXPECT_EQ(sdl("JOE", 1), 0);
  // JOE's slot is taken again by the next user.
  ASSERT_EQ(fiu("BOB"), 0);
  usno = 0;
  EXPECT_EQ(fgd("BOB", usno), 0);
  EXPECT_EQ(usno, 1);
  for (const char* u : {"JOE", "BOB", "ANN"})
    std::filesystem::remove(at(std::string("ZORVEN\\AB\\") + u + "00.XXX"));
  EXPECT_EQ(sdl("BOB", 1), 0);
  EXPECT_TRUE(dgt::exists(ctlHost()));
  EXPECT_EQ(sdl("ANN", 2), 0);
  EXPECT_FALSE(dgt::exists(at("ZORVEN\\AB")));
}

}  // namespace
