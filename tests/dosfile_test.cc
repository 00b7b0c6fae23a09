// DOS file services on real files: statuses, the error latch, NUL at len,
// the diskette probe, trace lines, and the byte helpers drmupp and drmmgc.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host.h"
#include "store/dosfile.h"
#include "store/records.h"
#include "tests/support/support.h"

namespace {

using dgt::FaultHost;

// Sets the error latch in the middle of the open call.
class LatchingHost : public FaultHost {
 public:
  // The latch is still clear when the service starts, so the service gets as far as the DOS call.
  // It is set before the base class really opens the file, so the service meets 55 only on its way
  // out.
  int open(const char* p, int a, int16_t& h) override {
    DRMDK.dkerrc = 55;
    return FaultHost::open(p, a, h);
  }
};

// Gives each test a store with a 40-byte file on C and a one-byte file on A, while B is mapped but
// empty. The read, seek and write tests count on exactly 40 bytes. DRMDK is global and tests leave
// its latch or trace switch set, so the destructor does the resets, also after a failed ASSERT.
class DosfileTest : public ::testing::Test {
 protected:
  DosfileTest() : d("ABC") {
    d.useInProcess('C');
    dgt::writeFile(d.path('C', "ZORVEN/DATA.XXX"), std::string(40, 'x'));
    dgt::writeFile(d.path('A', "FLOPPY.XXX"), "a");
  }
  ~DosfileTest() override {
    dgt::resetRecords();
    host::resetLinux();
  }
  // Opens a path of the C string p for reading and writing; the handle or
  // the status (negated) when it fails.
  int16_t openRw(const char* p, int16_t& status) {
    std::string buf = p;
    // One byte more than the path, because dmufio stores a NUL at index len and would otherwise
    // write into the string's own terminator.
    buf.resize(buf.size() + 1);
    // len works in both directions: it goes in as the path length and comes back as the handle
    // after a successful open. This is why the tests set it again before each new path.
    int16_t len = static_cast<int16_t>(std::strlen(p));
    dmufio(buf.data(), len, status);
    return len;
  }
  dgt::Drives d;
};

TEST_F(DosfileTest, ReadStatusesCountShortReads) {
  int16_t st = 0;
  int16_t h = openRw("C:\\ZORVEN\\DATA.XXX", st);
  ASSERT_EQ(st, 0);
  char buf[64];
  // A short read gives 100 plus the bytes it got. Of the 40 bytes the first read takes 32, the
  // second finds 8 and gives 108, and the third finds none and gives 100. Asking for 0 bytes at
  // the end is not short, so it gives 0.
  struct {
    int16_t count;
    int16_t status;
  } steps[] = {{32, 0}, {32, 108}, {32, 100}, {0, 0}};
  for (const auto& s : steps) {
    dmufir(h, buf, s.count, st);
    EXPECT_EQ(st, s.status) << s.count;
  }
  dmufic(h, st);
  EXPECT_EQ(st, 0);
  // The handle is stale after the close, and DOS answers 6, invalid handle, which must not be
  // mistaken for a short read.
  dmufir(h, buf, 1, st);
  EXPECT_EQ(st, 6);
}

TEST_F(DosfileTest, ShortWriteOnAFullDiskGives100) {
  // The host is not passed to any service; it takes effect by being constructed, and its scope
  // decides which calls it sees.
  FaultHost fault;
  // The path has 17 characters, and the trailing blank is the byte that the NUL at len overwrites.
  char p[] = "C:\\ZORVEN\\NEW.XXX ";
  int16_t len = 17, st = 0;
  dmufig(p, len, st);
  ASSERT_EQ(st, 0);
  int16_t h = len;
  // With room for 1000 all ten bytes are written, with room for 5 only "01234", and with 0
  // nothing. The partial write stays in the file, which therefore ends up with 10 + 5 = 15 bytes.
  for (int room : {1000, 5, 0}) {
    fault.diskRoom = room;
    dmufiw(h, "0123456789", 10, st);
    EXPECT_EQ(st, room >= 10 ? 0 : 100) << room;
  }
  dmufic(h, st);
  EXPECT_EQ(dgt::readFile(d.path('C', "ZORVEN/NEW.XXX")), "012345678901234");
}

TEST_F(DosfileTest, FailingDosCallsBecomeTheirStatus) {
  int16_t st = 0;
  int16_t h = openRw("C:\\ZORVEN\\DATA.XXX", st);
  ASSERT_EQ(st, 0);
  FaultHost fault;
  char buf[8];
  int32_t pos = 7;
  fault.fail(FaultHost::kRead, 1, 5);
  dmufir(h, buf, 8, st);
  EXPECT_EQ(st, 5);  // an error, not a short read
  fault.fail(FaultHost::kWrite, 1, 6);
  dmufiw(h, buf, 8, st);
  EXPECT_EQ(st, 6);
  fault.fail(FaultHost::kSeek, 1, 31);
  // A failed seek is told by the position alone: the status stays 0, so a caller has to look for
  // pos -1.
  dmulsk(h, 0, 4, pos, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(pos, -1);
  fault.fail(FaultHost::kFlush, 1, 31);
  flushToDisk(h, st);
  EXPECT_EQ(st, 31);
  fault.fail(FaultHost::kRename, 1, 5);
  // Rename does not pass the DOS code on: the injected 5 comes back as -1.
  dmurnm("C:\\ZORVEN\\X.XXX", "C:\\ZORVEN\\DATA.XXX", st);
  EXPECT_EQ(st, -1);
  fault.fail(FaultHost::kClose, 1, 6);
  dmufic(h, st);
  EXPECT_EQ(st, 6);
}

TEST_F(DosfileTest, DosErrorsForMissingAndReadOnlyFiles) {
  dgt::writeFile(d.path('C', "ZORVEN/RO.XXX"), "keep");
  dgt::setReadOnly(d.path('C', "ZORVEN/RO.XXX"));
  // Each row gives the expected status of a read-write open, a read-only open and a delete. The
  // read-only file is the one row where the two opens differ (5 and 0). The last row must stay
  // last, since its delete removes DATA.XXX; its lower-case path also shows that case does not
  // matter.
  struct Case {
    const char* path;
    int16_t open, openRo, del;
  } cases[] = {
      {"C:\\ZORVEN\\NONE.XXX", 2, 2, 2},
      {"C:\\NONE\\DATA.XXX", 3, 3, 3},
      {"Q:\\ZORVEN\\DATA.XXX", 3, 3, 3},
      {"C:\\ZORVEN\\RO.XXX", 5, 0, 5},
      {"c:\\zorven\\data.xxx", 0, 0, 0},
  };
  for (const auto& c : cases) {
    // The status starts at -7, a value no row expects, so a service that forgets to set it cannot
    // pass for a success.
    int16_t len = static_cast<int16_t>(std::strlen(c.path)), st = -7;
    std::string buf = std::string(c.path) + "?";
    dmufio(buf.data(), len, st);
    EXPECT_EQ(st, c.open) << c.path;
    if (st == 0) dmufic(len, st);
    // After a successful open len holds the handle, so the path length has to be put back.
    len = static_cast<int16_t>(std::strlen(c.path));
    openReadOnly(buf.data(), len, st);
    EXPECT_EQ(st, c.openRo) << c.path;
    if (st == 0) {
      // DOS keeps handles 0 to 4 for the standard devices, so the first one a file can get is 5.
      EXPECT_GE(len, 5);
      dmufic(len, st);
    }
    dmufdl(buf.data(), static_cast<int16_t>(std::strlen(c.path)), st);
    EXPECT_EQ(st, c.del) << c.path;
  }
  EXPECT_EQ(dgt::readFile(d.path('C', "ZORVEN/RO.XXX")), "keep");
  EXPECT_FALSE(dgt::exists(d.path('C', "ZORVEN/DATA.XXX")));
}

TEST_F(DosfileTest, AccessModesAndHiddenCreate) {
  FaultHost fault;
  int16_t st = 0;
  char p[] = "C:\\ZORVEN\\DATA.XXX";
  int16_t len = 18;
  openReadOnly(p, len, st);
  // These are the access codes of the DOS open call: 0 reads, 2 reads and writes.
  EXPECT_EQ(fault.lastAccess, 0);
  dmufic(len, st);
  len = 18;
  dmufio(p, len, st);
  EXPECT_EQ(fault.lastAccess, 2);
  dmufic(len, st);
  len = 18;
  dmufih(p, len, st);
  EXPECT_EQ(st, 0);
  // Attribute bit 2 is the DOS hidden flag, here handed to the create call for a file that already
  // exists.
  EXPECT_EQ(fault.lastAttr, 2);
  dmufic(len, st);
  int16_t attr = 0;
  // The third argument selects the action: 0 reads the attribute into attr, 1 sets it from attr,
  // and another value such as 7 is refused with status 1, invalid function.
  dmuchm(p, 18, 0, attr, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(attr & host::kAttrArchive, host::kAttrArchive);
  attr = host::kAttrReadOnly;
  dmuchm(p, 18, 1, attr, st);
  EXPECT_EQ(st, 0);
  len = 18;
  // Shows that the read-only attribute really reached the file: a read-write open is now denied
  // with 5.
  dmufio(p, len, st);
  EXPECT_EQ(st, 5);
  dmuchm(p, 18, 7, attr, st);
  EXPECT_EQ(st, 1);
}

TEST_F(DosfileTest, NulAtLenEndsThePath) {
  char buf[] = "C:\\ZORVEN\\DATA.XXXgarbage";
  int16_t len = 18, st = 0;
  dmufio(buf, len, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(buf[18], '\0');
  // The NUL replaces just the "g" at index 18; the bytes behind it stay as they were.
  EXPECT_STREQ(buf + 19, "arbage");
  dmufic(len, st);
  // Five characters of a longer buffer name C:\AB.
  dgt::writeFile(d.path('C', "AB"), "ab");
  char five[] = "C:\\ABCDEF";
  len = 5;
  dmufio(five, len, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(five[5], '\0');
  EXPECT_EQ(five[6], 'D');
  dmufic(len, st);
  char dir[] = "C:\\NEWDIRxyz";
  // Nine characters are C:\NEWDIR, so the "x" becomes the NUL and "yz" never gets into the
  // directory name.
  dmumkd(dir, 9, st);
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(dgt::exists(d.path('C', "NEWDIR")));
  dmurmd(dir, 9, st);
  EXPECT_EQ(st, 0);
  EXPECT_FALSE(dgt::exists(d.path('C', "NEWDIR")));
}

TEST_F(DosfileTest, DrivesAAndBAreProbedBeforeAnOpen) {
  // Drive numbers count from A = 1 in either case, so "b" gives 2 and "@", the character before
  // "A", gives 0. A path without a colon maps nothing.
  struct Case {
    const char* path;
    std::vector<int> probes;
    std::vector<int> maps;
  } cases[] = {
      {"A:\\FLOPPY.XXX", {1}, {1, 1}},  // mapping, then the probe's own mapping
      {"b:\\FLOPPY.XXX", {2}, {2, 2}},
      {"C:\\ZORVEN\\DATA.XXX", {}, {3}},
      {"@:\\DATA.XXX", {}, {0}},  // drive number 0 is mapped too
      {"\\ZORVEN\\DATA.XXX", {}, {}},
  };
  for (const auto& c : cases) {
    // A new host for each row, so that its lists of probes and mappings start empty.
    FaultHost fault;
    std::string buf = std::string(c.path) + " ";
    int16_t len = static_cast<int16_t>(std::strlen(c.path)), st = 0;
    dmufio(buf.data(), len, st);
    EXPECT_EQ(fault.freeSpaceDrives, c.probes) << c.path;
    EXPECT_EQ(fault.driveMaps, c.maps) << c.path;
    if (st == 0) dmufic(len, st);
  }
  // Creating and deleting map the drive but do not probe.
  FaultHost fault;
  char p[] = "A:\\NEW.XXX";
  int16_t len = 10, st = 0;
  dmufig(p, len, st);
  ASSERT_EQ(st, 0);
  dmufic(len, st);
  dmufdl(p, 10, st);
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(fault.freeSpaceDrives.empty());
  // One mapping for the create and one for the delete.
  EXPECT_EQ(fault.driveMaps, (std::vector<int>{1, 1}));
}

TEST_F(DosfileTest, DriveMapResultAndFreeSpace) {
  FaultHost fault;
  // Answers 0 and 1 both count as success; an error n becomes -(1000 + n), so 15 gives -1015.
  struct {
    int answer;
    int16_t result;
  } cases[] = {{0, 0}, {1, 0}, {15, -1015}, {5, -1005}};
  for (const auto& c : cases) {
    fault.driveMapAnswer = c.answer;
    EXPECT_EQ(dmu44f(3), c.result) << c.answer;
  }
  // A failing drive map is ignored by the services that call it.
  fault.driveMapAnswer = 15;
  char p[] = "C:\\ZORVEN\\DATA.XXX";
  int16_t len = 18, st = 0;
  dmufio(p, len, st);
  EXPECT_EQ(st, 0);
  dmufic(len, st);

  // DG_FREE_C sets the free bytes of drive C. The service splits them into sectors per cluster,
  // free clusters and bytes per sector, and the product must give the 4096 back.
  setenv("DG_FREE_C", "4096", 1);
  int16_t spc = 0, avail = 0, bps = 0, total = 0;
  dmugds(3, spc, avail, bps, total);
  EXPECT_EQ(spc * avail * bps, 4096);
  int16_t a2 = 11, b2 = 22, t2 = 33;
  // Drive 9 is not mapped. The failure shows as -1 in the first value only, and the other three
  // keep what the caller had in them.
  dmugds(9, spc, a2, b2, t2);
  EXPECT_EQ(spc, -1);
  EXPECT_EQ(a2, 11);
  EXPECT_EQ(b2, 22);
  EXPECT_EQ(t2, 33);
}

TEST_F(DosfileTest, LatchStopsEveryServiceBeforeTheDisk) {
  FaultHost fault;
  DRMDK.dkerrc = 77;
  char p[] = "C:\\ZORVEN\\DATA.XXXz";
  int16_t len = 18, st = 0;
  char buf[8];
  int32_t pos = 1234;
  int16_t attr = 0;
  std::vector<std::pair<const char*, int16_t>> got;
  // The comma operator finishes the service call before st is read, so each entry holds the status
  // of its own call.
  dmufio(p, len, st), got.push_back({"dmufio", st});
  openReadOnly(p, len, st), got.push_back({"openReadOnly", st});
  dmufig(p, len, st), got.push_back({"dmufig", st});
  dmufih(p, len, st), got.push_back({"dmufih", st});
  dmufic(5, st), got.push_back({"dmufic", st});
  dmufir(5, buf, 8, st), got.push_back({"dmufir", st});
  dmufiw(5, buf, 8, st), got.push_back({"dmufiw", st});
  dmulsk(5, 0, 0, pos, st), got.push_back({"dmulsk", st});
  dmufdl(p, 18, st), got.push_back({"dmufdl", st});
  dmurnm("C:\\X", "C:\\ZORVEN\\DATA.XXX", st), got.push_back({"dmurnm", st});
  dmuchd(p, 9, st), got.push_back({"dmuchd", st});
  dmumkd(p, 9, st), got.push_back({"dmumkd", st});
  dmurmd(p, 9, st), got.push_back({"dmurmd", st});
  dmuchm(p, 18, 0, attr, st), got.push_back({"dmuchm", st});
  dmusta(3, buf, st), got.push_back({"dmusta", st});
  flushToDisk(5, st), got.push_back({"flushToDisk", st});
  int16_t spc = 0, a = 1, b = 2, t = 3;
  // dmugds has no status argument, so the latch value comes back in place of the sectors per
  // cluster.
  dmugds(3, spc, a, b, t), got.push_back({"dmugds", spc});
  for (const auto& [name, s] : got) EXPECT_EQ(s, 77) << name;
  EXPECT_EQ(fault.total(), 0);
  EXPECT_TRUE(fault.freeSpaceDrives.empty());
  EXPECT_TRUE(fault.driveMaps.empty());
  EXPECT_EQ(len, 18);
  EXPECT_EQ(pos, 1234);
  EXPECT_EQ(p[18], 'z');  // no NUL stored either
  EXPECT_TRUE(dgt::exists(d.path('C', "ZORVEN/DATA.XXX")));
  // dmu44f does not look at the latch.
  EXPECT_EQ(dmu44f(3), 0);
  EXPECT_EQ(fault.driveMaps.size(), 1u);

  // A latch set during the DOS call replaces the outcome.
  DRMDK.dkerrc = 0;
  LatchingHost latching;
  len = 18;
  // The latch is clear on entry, so the file is opened, yet the caller gets 55 and len keeps the
  // path length instead of a handle.
  dmufio(p, len, st);
  EXPECT_EQ(st, 55);
  EXPECT_EQ(len, 18);
}

TEST_F(DosfileTest, SeekRenameDirectoriesAndFlush) {
  int16_t st = 0;
  int16_t h = openRw("C:\\ZORVEN\\DATA.XXX", st);
  ASSERT_EQ(st, 0);
  int32_t pos = 0;
  dmulsk(h, 2, 0, pos, st);
  EXPECT_EQ(pos, 40);
  EXPECT_EQ(st, 0);
  // Mode 1 counts from the current position: 40 - 50 would be -10. Mode 2 above counts from the
  // end, and mode 0 below from the start.
  dmulsk(h, 1, -50, pos, st);  // before the start: position -1, status 0
  EXPECT_EQ(pos, -1);
  EXPECT_EQ(st, 0);
  dmulsk(h, 0, 10, pos, st);
  EXPECT_EQ(pos, 10);
  dmufiw(h, "abc", 3, st);
  flushToDisk(h, st);
  EXPECT_EQ(st, 0);
  dmufic(h, st);
  // Writing in the middle replaces bytes and inserts none: 10 + 3 + 27 is still 40.
  EXPECT_EQ(dgt::readFile(d.path('C', "ZORVEN/DATA.XXX")), std::string(10, 'x') + "abc" + std::string(27, 'x'));

  // The new name comes first and the old one second. The rename further down fails because
  // DATA.XXX is gone by then.
  dmurnm("C:\\ZORVEN\\QX000101.XXX", "c:\\zorven\\data.xxx", st);
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(dgt::exists(d.path('C', "ZORVEN/QX000101.XXX")));
  dmurnm("C:\\ZORVEN\\X.XXX", "C:\\ZORVEN\\DATA.XXX", st);
  EXPECT_EQ(st, -1);

  char buf[64];
  char cd[] = "C:\\ZORVEN";
  dmuchd(cd, 9, st);
  EXPECT_EQ(st, 0);
  // The directory comes back without drive letter or leading backslash. Drive 0 means the default
  // drive, which the fixture has made C, so both calls agree.
  dmusta(3, buf, st);
  EXPECT_EQ(st, 0);
  EXPECT_STREQ(buf, "ZORVEN");
  dmusta(0, buf, st);
  EXPECT_STREQ(buf, "ZORVEN");
  char bad[] = "C:\\NONE";
  dmuchd(bad, 7, st);
  EXPECT_EQ(st, 3);
  dmumkd(cd, 9, st);
  EXPECT_EQ(st, 5);
}

TEST_F(DosfileTest, TraceLinesInTheirFormats) {
  DRMDK.dkerrd = 1;
  dgt::CaptureHost cap;
  char p[] = "C:\\ZORVEN\\DATA.XXX";
  int16_t len = 18, st = 0;
  dmufio(p, len, st);
  // Keeps the handle, since len is needed for the next paths.
  int16_t h = len;
  char buf[64];
  dmufir(h, buf, 32, st);
  dmufir(h, buf, 32, st);
  dmufiw(h, "ab", 2, st);
  int32_t pos = 0;
  dmulsk(h, 0, 3, pos, st);
  dmufic(h, st);
  char missing[] = "C:\\NONE.XXX";
  len = 11;
  dmufio(missing, len, st);
  char newp[] = "C:\\NEW.XXX";
  len = 10;
  dmufig(newp, len, st);
  dmufic(len, st);
  len = 10;
  dmufih(newp, len, st);
  dmufic(len, st);
  dmufdl(newp, 10, st);
  dmurnm("C:\\A.XXX", "C:\\NONE.XXX", st);
  char dir[] = "C:\\ZORVEN";
  dmuchd(dir, 9, st);
  dmumkd(dir, 9, st);
  int16_t attr = 0;
  dmuchm(dir, 9, 0, attr, st);
  dmusta(3, buf, st);
  setenv("DG_FREE_C", "4096", 1);
  int16_t spc, avail, bps, total;
  // This call must come before the one for drive 9, which leaves avail, bps and total alone: its
  // trace line repeats the values fetched here.
  dmugds(3, spc, avail, bps, total);
  dmugds(9, spc, avail, bps, total);
  auto six = [](int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%6d", v);
    return std::string(b);
  };
  // Open, create, delete and free space print a drive-map line first; rename, the directory
  // services and dmuchm do not. The hd field is hexadecimal: a failed open leaves the path length
  // in len, so the 11 characters of C:\NONE.XXX show as b.
  const std::string expect =
      "\ndmu44f i->     0"
      "\ndmufio flag->     0 ax->     0 hd->     5\n"
      "\ndmufir cflag-->      0 iret-->      0"
      "\ndmufir cflag-->      0 iret-->    108"
      "\ndmufiw cflag-->      0 ax-->      0"
      "\ndmulsk rp--> 3 iret-->      0"
      "\ndmufic cflag-->      0 ax-->      0"
      "\ndmu44f i->     0"
      "\ndmufio flag->     1 ax->     2 hd->     b\n"
      "\ndmu44f i->     0"
      "\ndmufig flag->      0 ax->      0 hd->     5\n"
      "\ndmufic cflag-->      0 ax-->      0"
      "\ndmu44f i->     0"
      "\ndmufih cflag-->      0 ax-->      0"
      "\ndmufic cflag-->      0 ax-->      0"
      "\ndmu44f i->     0"
      "\ndmufdl cflag-->      0 ax-->      0"
      "\ndmurnm (*r)->     -1"
      "\ndmuchd cflag-->      0 ax-->      0"
      "\ndmumkd cflag-->      1 ax-->      5"
      "\ndmuchm cflag-->      0 ax-->      0"
      "\ndmusta cflag-->      0 ax-->      0"
      "\ndmu44f i->     0"
      "\ndmugds ax<dec>->     1bx<dec>->  4096cx<dec>->     1dx<dec>->" + six(total) +
      "\ndmu44f i->     0"
      "\ndmugds ax<dec>->    -1bx<dec>->  4096cx<dec>->     1dx<dec>->" + six(total);
  EXPECT_EQ(cap.screenBytes, expect);
  // A negative status shows as a 16-bit register in the hex fields; the
  // flag is the carry the last DOS call left (here a successful one).
  dmu44f(3);
  cap.screenBytes.clear();
  DRMDK.dkerrc = -1;
  len = 18;
  // The latch stops the open before the drive is mapped, so there is no dmu44f line. The 12 is the
  // untouched path length 18 in hexadecimal.
  dmufio(p, len, st);
  EXPECT_EQ(cap.screenBytes, "\ndmufio flag->     0 ax->  ffff hd->    12\n");
  // No trace line while the switch is off.
  DRMDK.dkerrc = 0;
  DRMDK.dkerrd = 0;
  cap.screenBytes.clear();
  len = 18;
  dmufio(p, len, st);
  dmufic(len, st);
  EXPECT_EQ(cap.screenBytes, "");
}

TEST_F(DosfileTest, TraceSwitchFollowsDgTrace) {
  setenv("DG_TRACE", "1", 1);
  initTraceSwitch();
  EXPECT_EQ(DRMDK.dkerrd, 1);
  unsetenv("DG_TRACE");
  initTraceSwitch();
  EXPECT_EQ(DRMDK.dkerrd, 0);
}

TEST_F(DosfileTest, ScreenServicesPassTheBytesOn) {
  dgt::CaptureHost cap;
  screenPrintf("%s-%d", "x", 42);
  screenWrite("\x93\xfa", 2, true);
  // Longer than a small format buffer would hold; the text must arrive uncut.
  std::string longText(700, 'q');
  screenPrintf("%s", longText.c_str());
  EXPECT_EQ(cap.screenBytes, "x-42\x93\xfa" + longText);
  EXPECT_EQ(cap.sjisFlags, (std::vector<bool>{false, true, false}));
}

// A built program: DG_TRACE=1 switches the trace lines on from the start
// (the message file's creation is the first file service of the delete
// command), and they stay off without it.
TEST(DosfileRun, TraceLinesFollowDgTrace) {
  dgt::Drives d("C");
  dgt::RunOptions o;
  o.drives = &d;
  o.env["DG_TRACE"] = "1";
  dgt::RunResult r = dgt::run("dgpurge", {"FROM=C:AB,JOE", "DWG=*", "MSG=LOG.TXT"}, o);
  // A find from the back limited to position 0 tests whether the output starts with this line.
  EXPECT_EQ(r.out.rfind("\ndmufig flag->      0 ax->      0 hd->     5\n", 0), 0u) << r.out;
  EXPECT_TRUE(dgt::exists(d.root() + "/LOG.TXT"));
  o.env.clear();
  r = dgt::run("dgpurge", {"FROM=C:AB,JOE", "DWG=*", "MSG=LOG.TXT"}, o);
  // The short prefix "dmufi" covers the open, create, close, read and write lines alike.
  EXPECT_EQ(r.out.find("dmufi"), std::string::npos) << r.out;
}

TEST(Drmupp, UpperCasesLettersOnlyWithinItsLengths) {
  // Lengths 0 and 81 lie just outside the accepted range 1 to 80 and must leave dst as it was. The
  // characters {, ` and @ border on the letter ranges and catch a comparison that is off by one.
  struct Case {
    std::string src;
    int16_t len;
    int16_t status;
    std::string dst;
  } cases[] = {
      {"abc", 0, -1, "......"},
      {std::string(81, 'a'), 81, -1, "......"},
      {"az{`@AZ", 7, 0, "AZ{`@AZ"},
      {"a\x81\xe0z\x7f~ b", 8, 0, "A\x81\xe0Z\x7f~ B"},
  };
  for (const auto& c : cases) {
    // At least six bytes, so that the refused cases can be compared with their six dots.
    std::string dst(std::max<size_t>(c.src.size(), 6), '.');
    int16_t st = 9;
    drmupp(c.src.data(), c.len, dst.data(), st);
    EXPECT_EQ(st, c.status) << c.src;
    EXPECT_EQ(dst.substr(0, c.dst.size()), c.dst) << c.src;
  }
  std::string src(80, 'm'), dst(80, '.');
  int16_t st = 9;
  drmupp(src.data(), 80, dst.data(), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(dst, std::string(80, 'M'));
}

// 部品-1 in code page 932 is 95 94 95 69 2D 31: the second byte of 品 is the
// letter "i", which must not become "I" (95 49 is another character).
TEST(Drmupp, KeepsTheSecondByteOfADoubleByteCharacter) {
  ASSERT_EQ(dgt::toSjis("部品-1"), "\x95\x94\x95\x69-1");
  struct Case {
    std::string src, dst;
  } cases[] = {
      {"\x95\x94\x95\x69-1", "\x95\x94\x95\x69-1"},
      {"ab\x95\x69x", "AB\x95\x69X"},       // a lead byte shields only the next byte
      {"\xe0\x61\xfc\x7a" "a", "\xe0\x61\xfc\x7a" "A"},  // both lead-byte ranges
      {"\xa0\x61\xfd\x61", "\xa0\x41\xfd\x41"},  // no lead bytes: single-byte katakana, 0xFD
      {"\x81\x81\x61", "\x81\x81\x41"},    // a lead byte as the second byte is no lead
      {"x\x95", "X\x95"},                    // a lead byte at the end
  };
  for (const auto& c : cases) {
    // The same table runs through all three forms: drmupp into a second buffer, upcaseText in
    // place with a length, and upcaseText up to the NUL. They must agree on what a lead byte is.
    std::string dst(c.src.size(), '.');
    int16_t st = 9;
    drmupp(c.src.data(), static_cast<int16_t>(c.src.size()), dst.data(), st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(dst, c.dst) << c.src;
    std::string inplace = c.src;
    upcaseText(inplace.data(), inplace.size());
    EXPECT_EQ(inplace, c.dst) << c.src;
    std::string nul = c.src;
    upcaseText(nul.data());
    EXPECT_EQ(nul, c.dst) << c.src;
  }
  // A field cut behind a lead byte: the byte after the field is not touched.
  std::string s = "\x95xa";
  upcaseText(s.data(), 1);
  EXPECT_EQ(s, "\x95xa");
}

TEST(Drmmgc, RotatesBitsAndRestoresEveryByte) {
  std::string all;
  // Each byte equals its index, so d[i] below is the result for the byte value i.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // Modes other than 1 and 2 leave the data alone.
  for (int16_t mode : {0, 3, -1}) {
    std::string d = all;
    drmmgc(d.data(), 256, mode);
    EXPECT_EQ(d, all) << mode;
  }
  std::string d = all;
  drmmgc(d.data(), 256, 1);
  EXPECT_EQ(static_cast<unsigned char>(d[0x01]), 0x08);  // left by 3
  // 0x31 is 0011 0001; the top three bits 001 move round to the bottom, which gives 1000 1001, or
  // 0x89.
  EXPECT_EQ(static_cast<unsigned char>(d[0x31]), 0x89);
  EXPECT_EQ(static_cast<unsigned char>(d[0xE0]), 0x07);
  drmmgc(d.data(), 256, 2);
  EXPECT_EQ(d, all);
  // Starts from the restored bytes and goes the other way round: mode 1 must undo mode 2 as well.
  drmmgc(d.data(), 256, 2);
  EXPECT_EQ(static_cast<unsigned char>(d[0x08]), 0x01);  // right by 3
  drmmgc(d.data(), 256, 1);
  EXPECT_EQ(d, all);
}

}  // namespace
