// dgxfer end to end: stores laid out byte by byte in a temporary directory,
// the built program run on them; the store files, the message file and the
// screen are compared byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/copyfix.h"
#include "tests/support/ixfile.h"
#include "tests/support/support.h"

namespace {

using dgt::FixDwg;

using namespace dgt::xfer;

const std::string kUsage =
    "\r\nPARAMETER INPUT ERROR\r\n\r\ne.g. [ ]-DEFAULT,( )-ABBREVIATION\r\n" + kUsageLines;

// The echo of a run.
std::string echo(const std::string& from, const std::string& to, const std::string& by,
                 const std::string& opt, const std::string& dwg, const std::string& msg,
                 const std::string& id = "", const std::string& dm = "") {
  return "COMMAND-->DGXFER\r\n\r\n     FROM = " + from + "\r\n     TO   = " + to +
         "\r\n     BY   = " + by + "\r\n     OPT  = " + opt + "\r\n     DM   = " + dm +
         "\r\n     DWG  = " + dwg + "\r\n     MSG  = " + msg + "\r\n     ID   = " + id + "\r\n";
}

class Dgxfer : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }

  // A new store: drives C, D and E, the privilege file on C.
  void fresh() {
    dp_ = std::make_unique<dgt::Drives>("CDE");
    dgt::makeDirs(d().path('C', "ZORVEN"));
    dgt::putPriv(d(), 'C', kPriv);
  }

  dgt::RunResult run(const std::vector<std::string>& args, dgt::RunOptions o = {}) {
    o.drives = &d();
    return dgt::run("dgxfer", args, o);
  }
  // Host path of x:\ZORVEN\<rel>, its bytes, whether it exists.
  std::string zpath(char drive, const std::string& rel) {
    return d().path(drive, "ZORVEN\\" + rel);
  }
  std::string file(char drive, const std::string& rel) { return dgt::readFile(zpath(drive, rel)); }
  bool has(char drive, const std::string& rel) { return dgt::exists(zpath(drive, rel)); }
  std::string log() { return dgt::readFile(d().root() + "/LOG"); }

  // Source user C:AB,JOE (user 1) with three drawings whose data files are
  // exactly one copy block (32,000 bytes), one byte more, and two blocks.
  std::vector<std::string> joe() {
    dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}});
    // Bodies that differ byte by byte, so a block written twice or out of
    // place shows.
    auto body = [](size_t n, int seed) {
      std::string b(n, '\0');
      for (size_t i = 0; i < n; ++i) b[i] = static_cast<char>((i * 31 + i / 251 + seed) & 0xFF);
      return b;
    };
    return dgt::putUser(d(), 'C', "AB", "JOE", 1,
                        {{"P1", "1", "  ", 1, 2, body(31744, 1)},
                         {"Q1", "", "F3", 5, 7, body(31745, 2)},
                         {"P2", "ZZ", "F2", 0, 0, body(40000, 3)}});
  }

  static constexpr const char* kPriv =
      "class 1\ngroup AB: JOE ANN NOBODY EMPTY\ngroup XY: ANN JOE\ngroup GH:\n";
  dgt::Drives& d() { return *dp_; }
  std::unique_ptr<dgt::Drives> dp_;
};

TEST_F(Dgxfer, ByDrawingsIntoNewGroupAndUser) {
  const auto src = joe();
  const std::string before = file('C', "AB\\JOE00.XXX");
  dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=C:XY,ANN", "DWG=P*", "MSG=LOG/F"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(log(), echo("C:AB,JOE", "C:XY,ANN", "D", "1", "P*", "LOG/F") +
                       hdr("C:AB,JOE", "C:XY,ANN") + line("P1", "1", kDone) +
                       line("P2", "ZZ", kDone) + count(2));
  EXPECT_EQ(file('C', "XY\\GROUPCTL.XXX"), dgt::gcBuild({{1, "ANN"}}));
  EXPECT_EQ(file('C', "XY\\ANN00.XXX"),
            dgt::ixBuild(1, {{1, dgt::pfn("P1", "1")}, {2, dgt::pfn("P2", "ZZ"), "F2"}}));
  EXPECT_EQ(file('C', "XY\\QX010001.XXX"), dgt::fixPatch(src[0], "ANN", "010001"));
  EXPECT_EQ(file('C', "XY\\QX010002.XXX"), dgt::fixPatch(src[2], "ANN", "010002"));
  EXPECT_FALSE(has('C', "XY\\QX010003.XXX"));
  EXPECT_FALSE(has('C', "XY\\QXTMPDRW.XXX"));
  // The source is only read.
  EXPECT_EQ(file('C', "AB\\JOE00.XXX"), before);
  EXPECT_EQ(file('C', "AB\\QX010002.XXX"), src[1]);
}

TEST_F(Dgxfer, ByUserToAnotherDriveGivenAsDriveAlone) {
  const auto src = joe();
  dgt::setReadOnly(zpath('C', "AB\\QX010002.XXX"));  // a read-only source serves
  dgt::RunResult r = run({"by=u", "from=c:ab,joe", "to=d", "msg=log"});
  EXPECT_EQ(r.status, 0);
  const std::string report = hdr("C:AB,JOE", "D:AB,JOE") + line("P1", "1", kDone) +
                             line("Q1", "", kDone) + line("P2", "ZZ", kDone) + count(3);
  EXPECT_EQ(r.out, report);
  EXPECT_EQ(log(), echo("C:AB,JOE", "D:AB,JOE", "U", "1", "", "LOG/N") + report);
  EXPECT_EQ(file('D', "AB\\GROUPCTL.XXX"), dgt::gcBuild({{1, "JOE"}}));
  EXPECT_EQ(file('D', "AB\\JOE00.XXX"), file('C', "AB\\JOE00.XXX"));
  for (int i = 0; i < 3; ++i) {
    const std::string dos = dgt::dosName(1, i + 1);
    EXPECT_EQ(file('D', "AB\\QX" + dos + ".XXX"), src[static_cast<size_t>(i)]) << dos;
  }
  // Again, the source given as a drive alone, an ID= with an empty user id:
  // every drawing is there already, OPT=1 keeps them all.
  const std::string idx = file('D', "AB\\JOE00.XXX");
  r = run({"FROM=C", "TO=D:AB,JOE", "BY=U", "ID=,PASS"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, hdr("C:AB,JOE", "D:AB,JOE") + line("P1", "1", kSame) + line("Q1", "", kSame) +
                       line("P2", "ZZ", kSame) + count(0));
  EXPECT_EQ(file('D', "AB\\JOE00.XXX"), idx);
}

TEST_F(Dgxfer, ByGroupRegistersEveryUserInSlotOrder) {
  dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}, {3, "ANN"}});
  const auto joe = dgt::putUser(d(), 'C', "AB", "JOE", 1, {{"J1"}, {"J2"}});
  const auto ann = dgt::putUser(d(), 'C', "AB", "ANN", 3, {{"A1", "X"}});
  dgt::RunResult r = run({"FROM=C:AB", "TO=D:XY", "BY=G"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, hdr("C:AB,JOE", "D:XY,JOE") + line("J1", "", kDone) + line("J2", "", kDone) +
                       hdr("C:AB,ANN", "D:XY,ANN") + line("A1", "X", kDone) + count(3));
  EXPECT_EQ(file('D', "XY\\GROUPCTL.XXX"), dgt::gcBuild({{1, "JOE"}, {2, "ANN"}}));
  EXPECT_EQ(file('D', "XY\\ANN00.XXX"), dgt::ixBuild(2, {{1, dgt::pfn("A1", "X")}}));
  EXPECT_EQ(file('D', "XY\\QX020001.XXX"), dgt::fixPatch(ann[0], "ANN", "020001"));
  EXPECT_EQ(file('D', "XY\\QX010002.XXX"), dgt::fixPatch(joe[1], "JOE", "010002"));
}

// OPT=1, 2 and 3 over a destination that holds a plain, a read-only and a
// password drawing of the same names; P4 is new there.
TEST_F(Dgxfer, ExistingDrawingRule) {
  struct Case {
    std::string opt;
    std::string p1, p2, p3;
    int copied;
  };
  for (const Case& c : {Case{"1", kSame, kSame, kSame, 1}, Case{"2", kDone, kProt, kProt, 2},
                        Case{"3", kDone, kDone, kDone, 4}}) {
    SCOPED_TRACE("OPT=" + c.opt);
    fresh();
    dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}});
    const auto src =
        dgt::putUser(d(), 'C', "AB", "JOE", 1, {{"P1"}, {"P2", "", "F3"}, {"P3"}, {"P4"}});
    dgt::putCtl(d(), 'C', "XY", {{2, "ANN"}});
    const auto old = dgt::putUser(d(), 'C', "XY", "ANN", 2,
                                  {{"P1", "", "  "}, {"P2", "", " 3"}, {"P3", "", " 2"}});
    dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=C:XY,ANN", "BY=U", "OPT=" + c.opt});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, hdr("C:AB,JOE", "C:XY,ANN") + line("P1", "", c.p1) + line("P2", "", c.p2) +
                         line("P3", "", c.p3) + line("P4", "", kDone) + count(c.copied));
    // Replaced drawings keep their entry and DOS name; P4 is appended.
    EXPECT_EQ(file('C', "XY\\ANN00.XXX"),
              dgt::ixBuild(2, {{1, dgt::pfn("P1")},
                               {2, dgt::pfn("P2"), " 3"},
                               {3, dgt::pfn("P3"), " 2"},
                               {4, dgt::pfn("P4")}}));
    const std::string pn[] = {"P1", "P2", "P3"};
    const std::string* res[] = {&c.p1, &c.p2, &c.p3};
    for (int i = 0; i < 3; ++i) {
      const std::string dos = dgt::dosName(2, i + 1);
      const size_t k = static_cast<size_t>(i);
      const std::string want = *res[i] == kDone ? dgt::fixPatch(src[k], "ANN", dos) : old[k];
      EXPECT_EQ(file('C', "XY\\QX" + dos + ".XXX"), want) << pn[i];
      // A copied data file is hidden, a replaced one too; a kept one stays
      // as it was.
      const int hidden = dgt::hiddenAttr(zpath('C', "XY\\QX" + dos + ".XXX"));
      if (hidden >= 0) {
        EXPECT_EQ(hidden, *res[i] == kDone ? 1 : 0) << pn[i];
      }
    }
    EXPECT_EQ(file('C', "XY\\QX020004.XXX"), dgt::fixPatch(src[3], "ANN", "020004"));
    EXPECT_NE(dgt::hiddenAttr(zpath('C', "XY\\QX020004.XXX")), 0);
    EXPECT_FALSE(has('C', "XY\\QXTMPDRW.XXX"));
  }
}

// A new drawing takes the destination's oldest freed entry together with
// the DOS name that entry kept: its data file and its header carry that
// name.
TEST_F(Dgxfer, NewDrawingTakesAFreedEntryWithItsDosName) {
  dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}});
  const auto src = dgt::putUser(d(), 'C', "AB", "JOE", 1, {{"P1"}, {"P4", "X"}});
  dgt::putCtl(d(), 'C', "XY", {{2, "ANN"}});
  const auto old = dgt::putUser(d(), 'C', "XY", "ANN", 2, {{"P1"}});
  std::string idx = dgt::ixBuild(2, {{1, dgt::pfn("P1")}}, 4);
  idx.replace(2 * 32 + 24, 6, "770009");  // record 2: freed, head of the free chain
  dgt::writeFile(zpath('C', "XY\\ANN00.XXX"), idx);
  dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=C:XY,ANN", "DWG=P4,X"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, hdr("C:AB,JOE", "C:XY,ANN") + line("P4", "X", kDone) + count(1));
  EXPECT_EQ(file('C', "XY\\ANN00.XXX"),
            dgt::ixBuild(2, {{1, dgt::pfn("P1")}, {2, dgt::pfn("P4", "X"), "  ", "770009"}}, 4));
  EXPECT_EQ(file('C', "XY\\QX770009.XXX"), dgt::fixPatch(src[1], "ANN", "770009"));
  EXPECT_FALSE(has('C', "XY\\QX020002.XXX"));
  EXPECT_EQ(file('C', "XY\\QX020001.XXX"), old[0]);
}

// A drawing with a blank name is no freed entry of the destination (whose
// name is blank too): it is copied as a new drawing under every rule, into
// the freed entry that is reused for it.
TEST_F(Dgxfer, BlankNameIsNoFreedEntry) {
  for (const char* opt : {"OPT=1", "OPT=3"}) {
    SCOPED_TRACE(opt);
    fresh();
    dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}});
    const auto src = dgt::putUser(d(), 'C', "AB", "JOE", 1, {{""}});
    // ANN: record 1 freed, record 2 the drawing P1.
    dgt::putCtl(d(), 'C', "XY", {{2, "ANN"}});
    dgt::writeFile(zpath('C', "XY\\ANN00.XXX"), dgt::ixBuild(2, {{2, dgt::pfn("P1")}}));
    dgt::writeFile(zpath('C', "XY\\QX020002.XXX"), "P1");
    dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=C:XY,ANN", "BY=U", opt});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, hdr("C:AB,JOE", "C:XY,ANN") + line("", "", kDone) + count(1));
    EXPECT_EQ(file('C', "XY\\ANN00.XXX"),
              dgt::ixBuild(2, {{2, dgt::pfn("P1")}, {1, dgt::pfn("")}}));
    EXPECT_EQ(file('C', "XY\\QX020001.XXX"), dgt::fixPatch(src[0], "ANN", "020001"));
  }
  // A live drawing with a blank name behind the freed entry is the one
  // found: OPT=3 replaces its data file.
  dgt::writeFile(zpath('C', "XY\\ANN00.XXX"), dgt::ixBuild(2, {{2, dgt::pfn("")}}));
  const std::string idx = file('C', "XY\\ANN00.XXX");
  std::remove(zpath('C', "XY\\QX020001.XXX").c_str());
  dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=C:XY,ANN", "BY=U", "OPT=3"});
  EXPECT_EQ(r.out, hdr("C:AB,JOE", "C:XY,ANN") + line("", "", kDone) + count(1));
  EXPECT_EQ(file('C', "XY\\ANN00.XXX"), idx);
  EXPECT_EQ(file('C', "XY\\QX020002.XXX"),
            dgt::fixPatch(file('C', "AB\\QX010001.XXX"), "ANN", "020002"));
  EXPECT_FALSE(has('C', "XY\\QX020001.XXX"));
}

// A record past those the header counts (ixnext) is never used: an add
// that stopped after writing it, before its header, leaves it with the
// drawing's name. It is no drawing to the existing-drawing rule: the copy
// adds the drawing in its place, and OPT=3 replaces no data file by the
// DOS name it carries (here another drawing's as well).
TEST_F(Dgxfer, ARecordPastThoseTheHeaderCountsIsNoDrawing) {
  for (const char* dos : {"020002", "020001"}) {
    for (const char* opt : {"OPT=1", "OPT=3"}) {
      SCOPED_TRACE(std::string(dos) + " " + opt);
      fresh();
      dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}});
      const auto src = dgt::putUser(d(), 'C', "AB", "JOE", 1, {{"P1"}, {"P4", "X"}});
      dgt::putCtl(d(), 'C', "XY", {{2, "ANN"}});
      const auto old = dgt::putUser(d(), 'C', "XY", "ANN", 2, {{"P1"}});
      dgt::writeFile(zpath('C', "XY\\ANN00.XXX"),
                     dgt::ixBuild(2, {{1, dgt::pfn("P1")}}) + dgt::ixEntry(0, 1, dgt::pfn("P4", "X"), dos));
      dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=C:XY,ANN", "DWG=P4,X", opt});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, hdr("C:AB,JOE", "C:XY,ANN") + line("P4", "X", kDone) + count(1));
      EXPECT_EQ(file('C', "XY\\ANN00.XXX"), dgt::ixBuild(2, {{1, dgt::pfn("P1")}, {2, dgt::pfn("P4", "X")}}));
      EXPECT_EQ(file('C', "XY\\QX020002.XXX"), dgt::fixPatch(src[1], "ANN", "020002"));
      EXPECT_EQ(file('C', "XY\\QX020001.XXX"), old[0]);
    }
  }
}

// Read-only by its mode or through a Samba share alike: OPT=3 keeps it.
TEST_F(Dgxfer, ReadOnlyDataFileIsNotReplaced) {
  for (const dgt::ReadOnlyBy by : dgt::kReadOnlyWays) {
    SCOPED_TRACE(dgt::nameOf(by));
    fresh();
    dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}});
    const auto src = dgt::putUser(d(), 'C', "AB", "JOE", 1, {{"P1"}, {"P2"}});
    dgt::putCtl(d(), 'C', "XY", {{1, "ANN"}});
    const auto old = dgt::putUser(d(), 'C', "XY", "ANN", 1, {{"P1"}});
    const std::string oldIdx = file('C', "XY\\ANN00.XXX");
    if (!dgt::makeReadOnly(zpath('C', "XY\\QX010001.XXX"), by)) GTEST_SKIP() << "no user extended attributes";
    dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=C:XY,ANN", "BY=U", "OPT=3"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, hdr("C:AB,JOE", "C:XY,ANN") + kFail);
    EXPECT_EQ(file('C', "XY\\QX010001.XXX"), old[0]);
    EXPECT_EQ(file('C', "XY\\ANN00.XXX"), oldIdx);
    // The copied data waits in the temporary file as copied: on a local
    // disk the header is finished only once the old file may go.
    EXPECT_EQ(file('C', "XY\\QXTMPDRW.XXX"), src[0]);
  }
}

// A new drawing whose data file name is taken already (user 101 of an
// existing group gets the DOS names of user 1): the rename fails as on DOS,
// the other user's data file stays, the fresh entry goes back to the free
// chain and the copied data waits in the temporary file.
TEST_F(Dgxfer, NewDrawingNeverReplacesAFileOfItsName) {
  dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}});
  const auto src = dgt::putUser(d(), 'C', "AB", "JOE", 1, {{"P1"}});
  dgt::putCtl(d(), 'C', "XY", {{1, "JOE"}, {101, "ANN"}});
  const auto other = dgt::putUser(d(), 'C', "XY", "JOE", 1, {{"J1"}});
  dgt::putUser(d(), 'C', "XY", "ANN", 101, {});
  dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=C:XY,ANN", "BY=U"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, hdr("C:AB,JOE", "C:XY,ANN") + kFail);
  EXPECT_EQ(file('C', "XY\\QX010001.XXX"), other[0]);
  EXPECT_EQ(file('C', "XY\\ANN00.XXX"), dgt::ixBuild(101, {}, 2));
  EXPECT_EQ(file('C', "XY\\QXTMPDRW.XXX"), dgt::fixPatch(src[0], "ANN", "010001"));
}

TEST_F(Dgxfer, SpaceBoundaryIsNeedPlusReserve) {
  // Need: 256 + 4 * (A + B) bytes, and 8000 left free.
  // The check runs before the destination user is created, and again for
  // a user that exists.
  struct Case {
    int a, b;
    long free;
    bool fits;
    bool existing;
  };
  for (const Case& c : {Case{1, 2, 8268, true, false}, Case{1, 2, 8267, false, false},
                        Case{0, 0, 8256, true, false}, Case{0, 0, 8255, false, false},
                        Case{0, 0, 7999, false, false}, Case{1, 2, 8268, true, true},
                        Case{1, 2, 8267, false, true}}) {
    SCOPED_TRACE(std::to_string(c.a) + "," + std::to_string(c.b) + " free " +
                 std::to_string(c.free) + (c.existing ? " existing" : " new"));
    dgt::Drives d("CD");
    dgt::makeDirs(d.path('C', "ZORVEN"));
    dgt::putPriv(d, 'C', kPriv);
    dgt::putCtl(d, 'C', "AB", {{1, "JOE"}});
    dgt::putUser(d, 'C', "AB", "JOE", 1, {{"P1", "", "  ", c.a, c.b, std::string(5000, 'x')}});
    if (c.existing) {
      dgt::putCtl(d, 'D', "AB", {{1, "JOE"}});
      dgt::putUser(d, 'D', "AB", "JOE", 1, {});
    }
    dgt::RunOptions o;
    o.drives = &d;
    o.freeBytes['D'] = std::to_string(c.free);
    o.input = "9\n";
    dgt::RunResult r = dgt::run("dgxfer", {"FROM=C:AB,JOE", "TO=D:AB,JOE", "BY=U"}, o);
    EXPECT_EQ(r.status, 0);
    if (c.fits) {
      EXPECT_EQ(r.out, hdr("C:AB,JOE", "D:AB,JOE") + line("P1", "", kDone) + count(1));
    } else {
      EXPECT_EQ(r.out, hdr("C:AB,JOE", "D:AB,JOE") + kNoSpace + kPrompt + kFail);
      EXPECT_EQ(dgt::exists(d.path('D', "ZORVEN")), c.existing);
      EXPECT_FALSE(dgt::exists(d.path('D', "ZORVEN\\AB\\QX010001.XXX")));
    }
  }
}

// The operator's answers at the new-drive prompt (drive D short, E roomy).
TEST_F(Dgxfer, NewDrivePrompt) {
  struct Case {
    std::string input;
    std::string after;  // screen after the prompt
    bool onE;
  };
  const std::string cont = "\nNEW DESTINATION DRIVE --> 'E'\n" + hdr("C:AB,JOE", "E:XY,ANN");
  const std::string copied = line("P1", "", kDone) + line("P2", "", kDone) + count(2);
  for (const Case& c : {
           Case{"9\n", kFail, false},
           Case{"9A\n", kFail, false},
           Case{"", kFail, false},
           Case{"AB 9", kInputError + kFail, false},
           Case{std::string(100, 'E') + " 9", kInputError + kFail, false},
           Case{"Q\n9\n", kBadDrive + kFail, false},
           Case{"#\n9\n", kBadDrive + kFail, false},
           Case{"AB\nQ\ne\n", kInputError + kBadDrive + cont + copied, true},
       }) {
    SCOPED_TRACE("input " + c.input);
    dgt::Drives d("CDE");
    dgt::makeDirs(d.path('C', "ZORVEN"));
    dgt::putPriv(d, 'C', kPriv);
    dgt::putCtl(d, 'C', "AB", {{1, "JOE"}});
    dgt::putUser(d, 'C', "AB", "JOE", 1, {{"P1"}, {"P2"}});
    dgt::RunOptions o;
    o.drives = &d;
    o.freeBytes['D'] = "8000";
    o.input = c.input;
    dgt::RunResult r =
        dgt::run("dgxfer", {"FROM=C:AB,JOE", "TO=D:XY,ANN", "BY=U", "MSG=LOG"}, o);
    EXPECT_EQ(r.status, 0);
    const std::string head = hdr("C:AB,JOE", "D:XY,ANN") + kNoSpace;
    EXPECT_EQ(r.out, head + kPrompt + c.after);
    // The prompt and its input errors never reach the message file.
    std::string inFile = c.after;
    for (const std::string& s : {kInputError, kBadDrive}) {
      for (size_t at; (at = inFile.find(s)) != std::string::npos;) inFile.erase(at, s.size());
    }
    EXPECT_EQ(dgt::readFile(d.root() + "/LOG"),
              echo("C:AB,JOE", "D:XY,ANN", "U", "1", "", "LOG/N") + head + inFile);
    EXPECT_EQ(dgt::exists(d.path('E', "ZORVEN\\XY\\QX010002.XXX")), c.onE);
    EXPECT_FALSE(dgt::exists(d.path('D', "ZORVEN")));
  }
}

TEST_F(Dgxfer, NewDriveHoldsForTheRestOfAGroupCopy) {
  dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}, {2, "ANN"}});
  dgt::putUser(d(), 'C', "AB", "JOE", 1, {{"J1"}});
  dgt::putUser(d(), 'C', "AB", "ANN", 2, {{"A1"}});
  dgt::RunOptions o;
  o.freeBytes['D'] = "100";
  o.input = "E\n";
  dgt::RunResult r = run({"FROM=C:AB", "TO=D:XY", "BY=G", "MSG=LOG/F"}, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kPrompt);
  EXPECT_EQ(log(), echo("C:AB", "D:XY", "G", "1", "", "LOG/F") + hdr("C:AB,JOE", "D:XY,JOE") +
                       kNoSpace + "\nNEW DESTINATION DRIVE --> 'E'\n" +
                       hdr("C:AB,JOE", "E:XY,JOE") + line("J1", "", kDone) +
                       hdr("C:AB,ANN", "E:XY,ANN") + line("A1", "", kDone) + count(2));
  EXPECT_EQ(file('E', "XY\\GROUPCTL.XXX"), dgt::gcBuild({{1, "JOE"}, {2, "ANN"}}));
  EXPECT_FALSE(dgt::exists(d().path('D', "ZORVEN")));
}

TEST_F(Dgxfer, SameLocation) {
  joe();
  dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=C", "BY=U"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, hdr("C:AB,JOE", "C:AB,JOE") + kSameLoc);
  // A group onto itself: the first user's header, then the count so far.
  r = run({"FROM=C:AB", "TO=C:AB", "BY=G"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, hdr("C:AB,JOE", "C:AB,JOE") + count(0));
}

// Refusals and failures of one user's copy: the report, then message 14.
TEST_F(Dgxfer, UserCopyFailures) {
  joe();
  dgt::putUser(d(), 'C', "AB", "EMPTY", 2, {});
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"FROM=Q:AB,JOE", "TO=C:XY,ANN", "BY=U"},
       hdr("Q:AB,JOE", "C:XY,ANN") + "\r\nSOURCE DRIVE INPUT ERROR\n" + kFail},
      {{"FROM=C:AB,JOE", "TO=Q:XY,ANN", "BY=U"},
       hdr("C:AB,JOE", "Q:XY,ANN") + "\r\nDESTINATION DRIVE INPUT ERROR\n" + kFail},
      {{"FROM=C:AB,NOBODY", "TO=C:XY,ANN", "BY=U"},
       hdr("C:AB,NOBODY", "C:XY,ANN") + "\r\nSOURCE USER NOT FOUND\r\n" + kFail},
      {{"FROM=C:AB,JOE", "TO=C:XY,ANN", "DWG=ZZ*"},
       hdr("C:AB,JOE", "C:XY,ANN") + "\r\nPN,FN INPUT ERROR\r\n" + kFail},
      {{"FROM=C:AB,EMPTY", "TO=C:XY,ANN", "BY=U"}, hdr("C:AB,EMPTY", "C:XY,ANN") + kFail},
      {{"FROM=C:AB,EMPTY", "TO=C:XY,ANN", "DWG=*"}, hdr("C:AB,EMPTY", "C:XY,ANN") + kFail},
      {{"FROM=C:AB,BOB", "TO=C:XY,ANN", "BY=U"},
       hdr("C:AB,BOB", "C:XY,ANN") + "\r\nSOURCE NOT FOUND IN PRIVILEGE FILE\r\n" + kFail},
      {{"FROM=C:AB,JOE", "TO=C:XY,BOB", "BY=U"},
       hdr("C:AB,JOE", "C:XY,BOB") + "\r\nDESTINATION NOT FOUND IN PRIVILEGE FILE\r\n" + kFail},
      // Empty names: the blank records of the privilege file grant none.
      {{"FROM=C:,", "TO=C:XY,ANN", "BY=U"},
       hdr("C:,", "C:XY,ANN") + "\r\nSOURCE NOT FOUND IN PRIVILEGE FILE\r\n" + kFail},
      {{"FROM=C:AB,", "TO=C:XY,ANN", "BY=U"},
       hdr("C:AB,", "C:XY,ANN") + "\r\nSOURCE NOT FOUND IN PRIVILEGE FILE\r\n" + kFail},
      {{"FROM=C:AB,JOE", "TO=C:XY,", "BY=U"},
       hdr("C:AB,JOE", "C:XY,") + "\r\nDESTINATION NOT FOUND IN PRIVILEGE FILE\r\n" + kFail},
      {{"FROM=C:,", "TO=C:XY", "BY=G"}, "\r\nSOURCE NOT FOUND IN PRIVILEGE FILE\r\n" + kFail},
      {{"FROM=C:AB", "TO=C:,", "BY=G"},
       "\r\nDESTINATION NOT FOUND IN PRIVILEGE FILE\r\n" + kFail},
      {{"FROM=C:AB,JOE", "TO=C:XY,ABCDEFG", "BY=U"},
       hdr("C:AB,JOE", "C:XY,ABCDEFG") + "\r\nDESTINATION NOT FOUND IN PRIVILEGE FILE\r\n" +
           kFail},
      {{"FROM=C:AB", "TO=C:QQ", "BY=G"}, "\r\nDESTINATION NOT FOUND IN PRIVILEGE FILE\r\n" + kFail},
      {{"FROM=C:GH", "TO=C:XY", "BY=G"}, "\r\nSOURCE GROUP NOT FOUND\r\n" + kFail},
      {{"FROM=C:AB", "TO=Q:XY", "BY=G"}, "\r\nDESTINATION DRIVE INPUT ERROR\n" + kFail},
      {{"FROM=Q:AB", "TO=C:XY", "BY=G"}, "\r\nSOURCE DRIVE INPUT ERROR\n" + kFail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
    dgt::RunResult r = run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
  }
  EXPECT_FALSE(has('C', "XY"));
}

// Group and user names that cannot name a file are refused after the
// privilege and drive checks, as an over-long user name is: no message,
// nothing written anywhere.
TEST_F(Dgxfer, NamesThatCannotNameAFile) {
  joe();
  // Written from the file format: dgpriv itself refuses such names.
  dgt::writeFile(zpath('C', "PRPRPRPR.PRP"),
                 dgt::prvFile('1', {{"", "",
                                     {{"AB", {"JOE"}}, {"XY", {"A.B", "..\\X", "JOE"}},
                                      {"..", {"JOE"}}}}}));
  const std::vector<std::string> before = dgt::listDir(zpath('C', ""));
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"C:AB,JOE", "C:XY,A.B"}, {"C:AB,JOE", "C:XY,..\\X"}, {"C:..,JOE", "C:XY,JOE"}}) {
    SCOPED_TRACE(from + " " + to);
    dgt::RunResult r = run({"FROM=" + from, "TO=" + to, "BY=U"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, hdr(from, to) + kFail);
  }
  EXPECT_EQ(dgt::listDir(zpath('C', "")), before);
}

// A drawing whose finish fails is not counted: the count line of a group
// copy shows only the drawings that are in place.
TEST_F(Dgxfer, GroupCountLeavesOutAFailedDrawing) {
  dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}, {2, "ANN"}});
  dgt::putUser(d(), 'C', "AB", "JOE", 1, {{"J1"}});
  dgt::putUser(d(), 'C', "AB", "ANN", 2, {{"P1"}, {"P2"}});
  dgt::putCtl(d(), 'C', "XY", {{1, "ANN"}});
  const auto old = dgt::putUser(d(), 'C', "XY", "ANN", 1, {{"P1"}});
  dgt::setReadOnly(zpath('C', "XY\\QX010001.XXX"));
  dgt::RunResult r = run({"FROM=C:AB", "TO=C:XY", "BY=G", "OPT=3"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, hdr("C:AB,JOE", "C:XY,JOE") + line("J1", "", kDone) +
                       hdr("C:AB,ANN", "C:XY,ANN") + count(1));
  EXPECT_EQ(file('C', "XY\\QX010001.XXX"), old[0]);
}

TEST_F(Dgxfer, NoPrivilegeFileTouchesNothing) {
  joe();
  std::remove(zpath('C', "PRPRPRPR.PRP").c_str());
  for (const char* by : {"BY=U", "BY=G"}) {
    dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=D:XY,ANN", by, "MSG=LOG/F"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\nPRIVILEGE FILE NOT FOUND\n");
    EXPECT_EQ(log().substr(log().size() - kFail.size()), kFail);
  }
  EXPECT_FALSE(dgt::exists(d().path('D', "ZORVEN")));
}

TEST_F(Dgxfer, GroupCopyStopsAtAFailingUser) {
  // ANN has no index (message 8); the walk ends with the count so far, and
  // a slot whose name cannot name a file ends it the same way.
  dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}, {2, "ANN"}, {3, "EMPTY"}});
  dgt::putUser(d(), 'C', "AB", "JOE", 1, {{"J1"}, {"J2"}});
  dgt::putUser(d(), 'C', "AB", "EMPTY", 3, {{"E1"}});
  dgt::RunResult r = run({"FROM=C:AB", "TO=D:XY", "BY=G"});
  EXPECT_EQ(r.out, hdr("C:AB,JOE", "D:XY,JOE") + line("J1", "", kDone) + line("J2", "", kDone) +
                       hdr("C:AB,ANN", "D:XY,ANN") + "\r\nSOURCE USER NOT FOUND\r\n" + count(2));

  dgt::putCtl(d(), 'C', "AB", {{1, "A.B"}, {2, "JOE"}});
  r = run({"FROM=C:AB", "TO=C:XY", "BY=G"});
  EXPECT_EQ(r.out, count(0));
  EXPECT_FALSE(has('C', "XY"));
}

// A user that the privilege check refuses is passed over and the walk goes
// on; the operator's 9 at the space prompt ends it with message 14 and no
// count line, the later users untouched.
TEST_F(Dgxfer, GroupCopyRefusedUserAndOperatorStop) {
  dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}, {2, "BOB"}, {4, "ANN"}});
  dgt::putUser(d(), 'C', "AB", "JOE", 1, {{"J1"}});
  dgt::putUser(d(), 'C', "AB", "BOB", 2, {{"B1"}});
  dgt::putUser(d(), 'C', "AB", "ANN", 4, {{"A1"}, {"A2"}});
  dgt::RunResult r = run({"FROM=C:AB", "TO=D:XY", "BY=G"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, hdr("C:AB,JOE", "D:XY,JOE") + line("J1", "", kDone) +
                       hdr("C:AB,BOB", "D:XY,BOB") + "\r\nSOURCE NOT FOUND IN PRIVILEGE FILE\r\n" +
                       hdr("C:AB,ANN", "D:XY,ANN") + line("A1", "", kDone) +
                       line("A2", "", kDone) + count(3));
  EXPECT_EQ(file('D', "XY\\GROUPCTL.XXX"), dgt::gcBuild({{1, "JOE"}, {2, "ANN"}}));

  dgt::RunOptions o;
  o.freeBytes['E'] = "8000";
  o.input = "9\n";
  r = run({"FROM=C:AB", "TO=E:XY", "BY=G"}, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, hdr("C:AB,JOE", "E:XY,JOE") + kNoSpace + kPrompt + kFail);
  EXPECT_FALSE(dgt::exists(d().path('E', "ZORVEN")));
}

TEST_F(Dgxfer, GroupWithoutUsers) {
  dgt::putCtl(d(), 'C', "AB", {});
  dgt::RunResult r = run({"FROM=C:AB", "TO=D:XY", "BY=G"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, count(0));
}

TEST_F(Dgxfer, PatternWithDmAndEchoWithoutPassword) {
  dgt::putPriv(d(), 'C', "class 2\nid ADMIN,SECRET\ngroup AB: JOE\ngroup XY: ANN\n");
  dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}});
  dgt::putUser(d(), 'C', "AB", "JOE", 1, {{"AB C", "0001"}, {"ABXC", "0001"}});
  dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=C:XY,ANN", "DM=_", "DWG=AB_C,0001",
                          "ID=admin,secret", "MSG=LOG/F"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(log(), echo("C:AB,JOE", "C:XY,ANN", "D", "1", "AB_C,0001", "LOG/F", "ADMIN", "_") +
                       hdr("C:AB,JOE", "C:XY,ANN") + line("AB C", "0001", kDone) + count(1));
  EXPECT_EQ(log().find("SECRET"), std::string::npos);
  // A wrong password is refused at the source.
  r = run({"FROM=C:AB,JOE", "TO=C:XY,ANN", "DWG=*", "ID=ADMIN,WRONG"});
  EXPECT_EQ(r.out, hdr("C:AB,JOE", "C:XY,ANN") + "\r\nSOURCE NOT FOUND IN PRIVILEGE FILE\r\n" +
                       kFail);
}

// 部品-1 (95 94 95 69) and 部肘-1 (95 94 95 49) differ only in a second byte
// that is a letter: the pattern 部品* selects the one alone, into a user
// named 部品, and every name keeps its bytes.
TEST_F(Dgxfer, DoubleByteCharactersKeepTheirSecondByte) {
  const std::string buhin = "\x95\x94\x95\x69-1", buhiji = "\x95\x94\x95\x49-1";
  const std::string juser = "\x95\x94\x95\x69";
  dgt::putPriv(d(), 'C', "class 1\ngroup AB: JOE\ngroup XY: " + juser + "\n");
  dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}});
  const auto src = dgt::putUser(d(), 'C', "AB", "JOE", 1, {{buhiji, "ab"}, {buhin, "ab"}});
  dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=C:XY," + juser, "DWG=\x95\x94\x95\x69*"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, hdr("C:AB,JOE", "C:XY," + juser) + line(buhin, "AB", kDone) + count(1));
  EXPECT_EQ(file('C', "XY\\GROUPCTL.XXX"), dgt::gcBuild({{1, juser}}));
  // The new index is spelled in UTF-8 on the disk, as Samba spells it.
  EXPECT_EQ(file('C', "XY\\" + dgt::sjisToUtf8(juser) + "00.XXX"), dgt::ixBuild(1, {{1, dgt::pfn(buhin, "AB")}}));
  EXPECT_EQ(file('C', "XY\\QX010001.XXX"), dgt::fixPatch(src[1], juser, "010001"));
}

// ア (83 41) and ヂ (83 61) differ only in a second byte that is a letter: a
// copy into ア makes ア's own index beside ヂ's and leaves ヂ as it was.
TEST_F(Dgxfer, UsersThatDifferInASecondByteAreTwoUsers) {
  const std::string a = "\x83\x41", di = "\x83\x61";
  dgt::putPriv(d(), 'C', "class 1\ngroup AB: JOE\ngroup XY: " + a + "\n");
  dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}});
  dgt::putUser(d(), 'C', "AB", "JOE", 1, {{"P1", "A"}});
  dgt::putCtl(d(), 'C', "XY", {{1, di}});
  dgt::putUser(d(), 'C', "XY", di, 1, {{"Q1", "B"}});
  const std::string before = file('C', "XY\\" + di + "00.XXX");
  dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=C:XY," + a, "BY=U"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(file('C', "XY\\" + di + "00.XXX"), before);
  EXPECT_EQ(file('C', "XY\\" + dgt::sjisToUtf8(a) + "00.XXX"), dgt::ixBuild(2, {{1, dgt::pfn("P1", "A")}}));
  EXPECT_EQ(file('C', "XY\\GROUPCTL.XXX"), dgt::gcBuild({{1, di}, {2, a}}));
}

TEST_F(Dgxfer, ParameterFile) {
  joe();
  dgt::writeFile(d().root() + "/RUN.PRM", "FROM=C:AB,JOE\nTO=D\r\nBY=U\n");
  dgt::RunResult r = run({"PARM=RUN.PRM", "MSG=IGNORED"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, hdr("C:AB,JOE", "D:AB,JOE") + line("P1", "1", kDone) + line("Q1", "", kDone) +
                       line("P2", "ZZ", kDone) + count(3));
  dgt::writeFile(d().root() + "/RUN.PRM", "FROM=C:AB,JOE\nTO=D\nBY=U\nMSG=LOG\n");
  r = run({"P=RUN.PRM"});
  EXPECT_EQ(log().substr(0, 45), "COMMAND-->DGXFER\r\n\r\nPARM = RUN.PRM\r\n     FROM");
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"BY=U", "PARM=RUN.PRM"}, {"PARM=BAD.PRM"}}) {
    dgt::writeFile(d().root() + "/BAD.PRM", "FROM=C:AB,JOE\nTO=D\nBY=U\nNOKEY\n");
    r = run(args);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, kUsage);
  }
}

// The parameter checks of the entry: report and exit status.
TEST_F(Dgxfer, ParameterErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
    int status;
  };
  const std::string ok1 = "FROM=C:AB,JOE", ok2 = "TO=D:XY,ANN";
  const std::vector<Case> cases = {
      {{}, kUsage, 5},
      {{"FROM=C", "TO=D"}, kUsage, 5},
      {{"FROM=", ok2, "BY=U"}, kUsage, 5},
      {{"FROM=C:", ok2, "BY=U"}, kUsage, 5},
      {{ok1, "TO=DX", "BY=U"}, kUsage, 5},
      {{ok1, ok2, "BY=U", "ID=ABC"}, kUsage, 5},
      {{ok1, ok2, "BY=U", "ID=ABC,"}, kUsage, 5},
      {{ok1, ok2, "BY=U", "NOKEY"}, kUsage, 5},
      {{ok1, ok2, "BY=U", "MSG=/F"}, kUsage, 5},
      {{ok1, ok2, "BY=U", "MSG="}, kUsage, 5},
      {{ok1, ok2, "BY=U", "MSG=LOG/D"}, kUsage, 5},
      {{ok1, ok2, "BY=U", "MSG=PRN"}, "\r\nPRN CAN NOT BE USED AS MSG FILE\r\n", 2},
      {{ok1, ok2, "BY=U", "MSG=NODIR\\LOG"}, "\r\nMSG FILE OPEN ERROR\r\n" + kUsage, 5},
      {{"PARM=NOFILE"}, "\nPARAMETER FILE NOT FOUND\xa1\n", 1},
      {{ok1, "BY=U"}, kUsage, 5},
      {{ok2, "BY=U"}, kUsage, 5},
      {{ok1, ok2}, kUsage, 5},
      {{ok1, ok2, "OPT=4"}, "\r\nOPTION INPUT ERROR\r\n", 1},
      {{ok1, ok2, "BY=X"}, "\r\nOPTION INPUT ERROR\r\n", 2},
      {{ok1, ok2, "BY=UU"}, kUsage, 5},
      {{"FROM=C:ABCDE,JOE", ok2, "BY=U"}, kUsage, 5},
      {{"FROM=C:AB,ABCDEFGH", ok2, "BY=U"}, kUsage, 5},
      {{ok1, ok2, "DWG=" + std::string(25, 'A')}, kUsage, 5},
      {{ok1, ok2, "BY=U", "ID=ABCDEFG,X"}, kUsage, 5},
      {{ok1, ok2, "BY=U", "ID=A,123456789"}, kUsage, 5},
      {{ok1, ok2, "BY=U", "DM=" + std::string(80, 'X')}, kUsage, 5},
      {std::vector<std::string>(20, "BY=U"), kUsage, 5},
  };
  for (const Case& c : cases) {
    std::string all;
    for (const auto& a : c.args) all += a + " ";
    SCOPED_TRACE(all);
    dgt::RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
  }
  EXPECT_FALSE(dgt::exists(d().path('D', "ZORVEN")));
}

TEST_F(Dgxfer, ErrorsAfterTheMessageFileGoIntoIt) {
  dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=D:XY,ANN", "OPT=4", "MSG=LOG/F"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(log(), echo("C:AB,JOE", "D:XY,ANN", "D", "4", "", "LOG/F") +
                       "\r\nOPTION INPUT ERROR\r\n");
  r = run({"FROM=C:AB,JOE", "BY=U", "MSG=LOG"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out, kUsage);
  EXPECT_EQ(log(), echo("C:AB,JOE", "", "U", "1", "", "LOG/N") + kUsage);
}

TEST_F(Dgxfer, JapaneseTexts) {
  dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}});
  dgt::putUser(d(), 'C', "AB", "JOE", 1, {{"P1"}});
  dgt::RunOptions o;
  o.country = "81";
  dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=C:XY,ANN", "BY=U", "MSG=LOG/F"}, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(log(), echo("C:AB,JOE", "C:XY,ANN", "U", "1", "", "LOG/F") +
                       dgt::toSjis("\r\n複写元/DRIVE/GROUP/USER/ C:AB,JOE\r\n"
                                   "複写先/DRIVE/GROUP/USER/ C:XY,ANN\r\n\r\n") +
                       line("P1", "", dgt::toSjis(" 複写しました\r\n")) +
                       dgt::toSjis("\r\n複写した図面ファイルの数: 1\r\n"));
  r = run({"FROM=C:AB,JOE", "TO=C:XY,ANN", "MSG=con"}, o);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, dgt::toSjis("\r\nCON はMSG FILE名として使用できません.\r\n"));
  // The Japanese prompt: both of its texts, on the console.
  o.freeBytes['D'] = "10";
  o.input = "9";
  r = run({"FROM=C:AB,JOE", "TO=D:XY,ANN", "BY=U", "MSG=LOG/F"}, o);
  EXPECT_EQ(r.out,
            // 継続して複写を行うなら複写先のドライブ名を入力\n
            "\x8cp\x91\xb1\x82\xb5\x82\xc4\x95\xa1\x8e\xca\x82\xf0\x8ds\x82\xa4\x82\xc8\x82\xe7"
            "\x95\xa1\x8e\xca\x90\xe6\x82\xcc\x83h\x83\x89\x83" "C\x83u\x96\xbc\x82\xf0\x93\xfc"
            "\x97\xcd\n"
            // 終了するなら 9 を入力して[改行]---------->
            "\x8fI\x97\xb9\x82\xb7\x82\xe9\x82\xc8\x82\xe7 9 \x82\xf0\x93\xfc\x97\xcd\x82\xb5\x82"
            "\xc4[\x89\xfc\x8ds]---------->");
}

}  // namespace
