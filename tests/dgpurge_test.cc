// dgpurge end to end: deleting by pattern, by user and by group on a store in
// a temporary directory; report lines on the screen and in the message file,
// the files left behind, the index chains and the group control file; and
// the deletion routines called directly, to show what a failure inside a
// user leaves behind.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "delete/delcmd.h"
#include "delete/delwork.h"
#include "host/host.h"
#include "store/records.h"
#include "tests/support/purgefix.h"
#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using dgt::IxLive;
using dgt::pfn;
using Users = std::map<int, std::string>;
using namespace dgt::purge;

// --- by pattern ---

TEST(DgpurgeByPattern, DeletesMatchesInChainOrderAndKeepsProtected) {
  Store s;
  s.group("AB", {{1, "JOE", kJoe}, {2, "ANN", {{1, pfn("A1")}}}});
  EXPECT_EQ(s.purge({"FROM=C:AB,JOE", "DWG=A*"}),
            hdr("AB", "JOE") + line(pfn("A1"), kDel) + line(pfn("A2", "X"), kDel) +
                line(pfn("A3"), kRead) + line(pfn("A4"), kPass));

  EXPECT_FALSE(s.data("AB", 1, 3));
  EXPECT_FALSE(s.data("AB", 1, 2));
  for (int rec : {1, 4, 5}) EXPECT_TRUE(s.data("AB", 1, rec)) << rec;
  EXPECT_TRUE(s.data("AB", 2, 1));  // another user's drawing of the same name
  const std::string f = s.ix("AB", "JOE");
  EXPECT_EQ(dgt::ixChain(f), (std::vector<int>{1, 4, 5}));
  EXPECT_EQ(dgt::ixChain(f, false), (std::vector<int>{3, 2}));
  EXPECT_EQ(dgt::ixHdr(f).ixcont, 3);
  EXPECT_EQ(dgt::ixHdr(f).ixnext, 6);
  for (int rec : {3, 2}) {
    EXPECT_EQ(dgt::ixName(f, rec), std::string(20, ' '));
    EXPECT_EQ(dgt::ixFlag(f, rec), "N1");
    EXPECT_EQ(dgt::ixDos(f, rec), dgt::dosName(1, rec));
  }
  EXPECT_EQ(s.users("AB"), (Users{{1, "JOE"}, {2, "ANN"}}));
}

TEST(DgpurgeByPattern, JapaneseReports) {
  Store s;
  s.country = "81";
  s.group("AB", {{1, "JOE", kJoe}});
  EXPECT_EQ(s.purge({"FROM=C:AB,JOE", "DWG=A*,X"}),
            hdr("AB", "JOE") + line(pfn("A2", "X"), dgt::toSjis(" のファイルを消去しました\r\n")));
  EXPECT_EQ(s.purge({"FROM=C:AB,JOE", "DWG=A3"}),
            hdr("AB", "JOE") + line(pfn("A3"), dgt::toSjis(" 読取り専用ファイルのため,消去できません\r\n")));
}

// A Japanese screen reads the reports in its own character set (EUC-JP,
// UTF-8); the message file keeps them in code page 932, byte for byte.
TEST(DgpurgeByPattern, JapaneseScreenInTheLocalesCharacterSet) {
  const std::string report = hdr("AB", "JOE") + line(pfn("A2", "X"), " のファイルを消去しました\r\n");
  const std::string eucDir = dgt::localeDir("ja_JP.eucJP", "ja_JP", "EUC-JP");
  struct Case {
    const char* lang;
    std::string locpath;
    std::string shown;
  } cases[] = {
      {"ja_JP.eucJP", eucDir, dgt::fromUtf8(report, "EUC-JP")},
      {"ja_JP.UTF-8", "", report},
      {"ja_JP.SJIS", "", dgt::toSjis(report)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    if (std::string(c.lang) == "ja_JP.eucJP" && c.locpath.empty()) continue;  // no localedef here
    Store s;
    s.group("AB", {{1, "JOE", kJoe}});
    dgt::RunOptions o;
    o.drives = &s.d;
    o.defaultDrive = 'C';
    o.lang = c.lang;  // and no DG_COUNTRY: the locale asks for Japanese
    if (!c.locpath.empty()) o.env["LOCPATH"] = c.locpath;
    const dgt::RunResult r = dgt::run("dgpurge", {"FROM=C:AB,JOE", "DWG=A*,X", "ID=ADM,PW", "MSG=C:\\LOG.TXT"}, o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.shown);
    const std::string log = dgt::readFile(s.d.path('C', "LOG.TXT"));
    const std::string sjis = dgt::toSjis(report);
    ASSERT_GE(log.size(), sjis.size());
    EXPECT_EQ(log.substr(log.size() - sjis.size()), sjis);
  }
}

// Runs that delete nothing report and leave every file as it was.
TEST(DgpurgeByPattern, NothingDeleted) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"FROM=C:AB,JOE", "DWG=Z*"}, hdr("AB", "JOE") + kNoMatch},
      {{"FROM=C:AB,JOE", "DWG=A1,X"}, hdr("AB", "JOE") + kNoMatch},
      {{"FROM=C:AB,JOE", "DWG=A3"}, hdr("AB", "JOE") + line(pfn("A3"), kRead)},
      {{"FROM=C:AB,JOE", "DWG=A4,*"}, hdr("AB", "JOE") + line(pfn("A4"), kPass)},
      {{"FROM=C:AB,MAX", "DWG=*"}, hdr("AB", "MAX") + kNoPrv},
      {{"FROM=C:CD,JOE", "DWG=*"}, hdr("CD", "JOE") + kNoUsr},
      {{"FROM=Q:AB,JOE", "DWG=*"}, hdr("AB", "JOE", 'Q') + kNoDrv},
      {{"FROM=@:AB,JOE", "DWG=*"}, hdr("AB", "JOE", '@') + kNoDrv},  // no drive letter
      {{"FROM=C:AB,JOE", "DWG=*", "ID=ADM,XX"}, hdr("AB", "JOE") + kNoPrv},
      {{"FROM=C:AB,JOE", "DWG=*", "ID=BOB,PW"}, hdr("AB", "JOE") + kNoPrv},
      {{"FROM=C:AB,ANN", "DWG=*"}, hdr("AB", "ANN")},  // an index without entries
  };
  for (const auto& c : cases) {
    Store s;
    s.group("AB", {{1, "JOE", kJoe}, {2, "ANN", {}}});
    s.purgeChangesNothing(c.args, c.out);
  }
}

TEST(DgpurgePrivilege, NoPrivilegeFileTouchesNothing) {
  // The privilege-file message goes to the screen only; by group there is
  // no header before it.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"FROM=C:AB,JOE", "DWG=*"}, hdr("AB", "JOE") + kNoFile},
      {{"FROM=C:AB,JOE", "BY=U"}, hdr("AB", "JOE") + kNoFile},
      {{"FROM=C:AB", "BY=G"}, kNoFile},
  };
  for (const auto& [args, out] : cases) {
    Store s;
    s.group("AB", {{1, "JOE", kJoe}});
    fs::remove(s.d.path('C', "ZORVEN\\PRPRPRPR.PRP"));
    s.purgeChangesNothing(args, out, kNoFile);
  }
}

TEST(DgpurgeByPattern, LastDrawingTakesIndexAndSlot) {
  Store s;
  s.group("AB", {{1, "JOE", kJoe}, {2, "ANN", {{7, pfn("N1")}}}});
  EXPECT_EQ(s.purge({"FROM=C:AB,ANN", "DWG=N1"}), hdr("AB", "ANN") + line(pfn("N1"), kDel));
  EXPECT_FALSE(s.data("AB", 2, 7));
  EXPECT_FALSE(dgt::exists(s.at("AB", "ANN00.XXX")));
  const std::string gc = dgt::readFile(s.at("AB", "GROUPCTL.XXX"));
  EXPECT_EQ(dgt::gcUsers(gc), (Users{{1, "JOE"}}));
  EXPECT_EQ(dgt::gcCount(gc), 1);
  EXPECT_EQ(dgt::gcSlot(gc, 2), std::string("\xFF\xFF\x02\x00    ", 8));
  EXPECT_EQ(gc.size(), 32u + 96 * 8);
}

TEST(DgpurgeByPattern, LastUserTakesGroupDirectory) {
  Store s;
  s.group("AB", {{4, "ANN", {{2, pfn("N1")}, {1, pfn("N2")}}}});
  s.group("CD", {{1, "JOE", {{1, pfn("N1")}}}});
  EXPECT_EQ(s.purge({"FROM=C:AB,ANN", "DWG=N*"}),
            hdr("AB", "ANN") + line(pfn("N1"), kDel) + line(pfn("N2"), kDel));
  EXPECT_FALSE(dgt::exists(s.at("AB")));
  EXPECT_TRUE(dgt::exists(s.at("CD", "JOE00.XXX")));
}

// A data file that is gone ends the walk with the drawings before it done;
// its entry stays in the index.
TEST(DgpurgeByPattern, MissingDataFileEndsTheWalk) {
  Store s;
  s.group("AB", {{1, "JOE", kJoe}});
  fs::remove(s.at("AB", "QX" + dgt::dosName(1, 2) + ".XXX"));
  EXPECT_EQ(s.purge({"FROM=C:AB,JOE", "DWG=*"}), hdr("AB", "JOE") + line(pfn("A1"), kDel) +
                                                     line(pfn("B1"), kDel));
  EXPECT_EQ(dgt::ixChain(s.ix("AB", "JOE")), (std::vector<int>{2, 4, 5}));
  EXPECT_EQ(dgt::ixChain(s.ix("AB", "JOE"), false), (std::vector<int>{3, 1}));
  EXPECT_EQ(s.users("AB"), (Users{{1, "JOE"}}));
}

// A drawing with a blank name behind a freed entry (also blank): the entry
// that goes is the listed one, not the first blank record of the file.
TEST(DgpurgeByPattern, BlankNameBehindFreedEntry) {
  Store s;
  s.group("AB", {{1, "JOE", {{2, pfn("")}, {3, pfn("A1")}, {4, pfn("A9"), "N3"}}}});
  EXPECT_EQ(s.purge({"FROM=C:AB,JOE", "DWG=*"}),
            hdr("AB", "JOE") + line(pfn(""), kDel) + line(pfn("A1"), kDel) + line(pfn("A9"), kRead));
  EXPECT_FALSE(s.data("AB", 1, 2));
  EXPECT_FALSE(s.data("AB", 1, 3));
  EXPECT_TRUE(s.data("AB", 1, 4));
  const std::string f = s.ix("AB", "JOE");
  EXPECT_EQ(dgt::ixChain(f), (std::vector<int>{4}));
  EXPECT_EQ(dgt::ixChain(f, false), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(dgt::ixHdr(f).ixcont, 1);
}

// An entry whose record cannot be found by its name (stored in lower case,
// while the selection upper-cases it) cannot be unlinked: the drawing is
// kept whole rather than losing its data file.
TEST(DgpurgeByPattern, EntryWithoutRecordKept) {
  Store s;
  s.group("AB", {{1, "JOE", {{1, pfn("B1")}, {2, pfn("a1")}, {3, pfn("A2")}}}});
  s.purgeChangesNothing({"FROM=C:AB,JOE", "DWG=A*"}, hdr("AB", "JOE"));
}

// 部品-1 (95 94 95 69) and 部肘-1 (95 94 95 49) differ only in a second byte
// that is a letter: a selection of the one, typed with a lower-case FN,
// finds it alone and reports its name as stored; a user named 部品 is
// found too.
TEST(DgpurgeNames, DoubleByteCharactersKeepTheirSecondByte) {
  const std::string buhin = "\x95\x94\x95\x69-1", buhiji = "\x95\x94\x95\x49-1";
  const std::string juser = "\x95\x94\x95\x69";
  Store s;
  s.privilege('2', {{"ADM", "PW", {{"AB", {"JOE", juser}}}}});
  s.group("AB", {{1, "JOE", {{1, pfn(buhiji, "AB")}, {2, pfn(buhin, "AB")}}},
                 {2, juser, {{1, pfn(buhin)}}}});
  EXPECT_EQ(s.purge({"FROM=C:AB,JOE", "DWG=" + buhin + ",ab"}),
            hdr("AB", "JOE") + line(pfn(buhin, "AB"), kDel));
  EXPECT_TRUE(s.data("AB", 1, 1));
  EXPECT_FALSE(s.data("AB", 1, 2));
  EXPECT_EQ(s.purge({"FROM=C:AB," + juser, "DWG=*"}), hdr("AB", juser) + line(pfn(buhin), kDel));
  EXPECT_EQ(s.users("AB"), (Users{{1, "JOE"}}));
}

// 肘 (95 49) and 品 (95 69), ア (83 41) and ヂ (83 61) differ only in a
// second byte that is a letter: each is a name of its own on the disk too.
// An identity granted the one reaches nothing of the other.
TEST(DgpurgeNames, NamesThatDifferInASecondByteAreTwoNames) {
  const std::string hiji = "\x95\x49", hin = "\x95\x69", a = "\x83\x41", di = "\x83\x61";
  Store s;
  s.privilege('2', {{"ADM", "PW", {{hiji, {"JOE"}}, {"AB", {a}}}}});
  s.group(hin, {{1, "JOE", kJoe}});
  s.group("AB", {{1, di, kAnn}});
  s.purgeChangesNothing({"FROM=C:" + hiji, "BY=G"}, kNoGrp);
  s.purgeChangesNothing({"FROM=C:" + hiji + ",JOE", "BY=U"}, hdr(hiji, "JOE") + kNoUsr);
  // ア is registered as a user of AB, but only ヂ has an index.
  dgt::writeFile(s.at("AB", "GROUPCTL.XXX"), dgt::gcBuild({{1, di}, {2, a}}));
  s.purgeChangesNothing({"FROM=C:AB," + a, "DWG=*"}, hdr("AB", a) + kNoUsr);
}

// Names that would lead a path out of the store, or are no names, are
// refused before anything is built from them.
TEST(DgpurgeNames, RefusedBeforeAnyPath) {
  struct Case {
    std::string grp, usr;
    std::string more;  // after the header
  } cases[] = {{"..", "JOE", ""}, {"AB", "..", ""}, {"A\\B", "JOE", ""}, {"A/B", "JOE", ""},
               {"AB", "J/E", ""}, {"", "JOE", ""},
               // Too long for an index file name: refused before the
               // privilege check, which no such user could pass.
               {"AB", "ABCDEFG", ""}};
  for (const auto& c : cases) {
    for (const char* by : {"BY=D", "BY=U"}) {
      Store s;
      s.privilege('2', {{"ADM", "PW", {{c.grp, {c.usr}}}}});
      // What the names would reach: an index and drawing at the drive root.
      dgt::writeFile(s.d.path('C', c.usr + "00.XXX"), dgt::ixBuild(1, {{1, pfn("A1")}}));
      dgt::writeFile(s.d.path('C', "QX010001.XXX"), "x");
      dgt::writeFile(s.d.path('C', "ZORVEN\\" + c.usr + "00.XXX"), dgt::ixBuild(1, {{1, pfn("A1")}}));
      dgt::writeFile(s.d.path('C', "ZORVEN\\QX010001.XXX"), "x");
      s.group("AB", {{1, "JOE", kJoe}});
      s.purgeChangesNothing({"FROM=C:" + c.grp + "," + c.usr, "DWG=*", by}, hdr(c.grp, c.usr) + c.more);
    }
  }
}

// --- by user ---

TEST(DgpurgeByUser, DeletesAllButProtected) {
  Store s;
  s.group("AB", {{1, "JOE", kJoe}});
  EXPECT_EQ(s.purge({"FROM=C:AB,JOE", "BY=U"}),
            hdr("AB", "JOE") + line(pfn("A1"), kDel) + line(pfn("B1"), kDel) +
                line(pfn("A2", "X"), kDel) + line(pfn("A3"), kRead) + line(pfn("A4"), kPass));
  for (int rec : {1, 2, 3}) EXPECT_FALSE(s.data("AB", 1, rec)) << rec;
  EXPECT_TRUE(s.data("AB", 1, 4));
  EXPECT_TRUE(s.data("AB", 1, 5));
  const std::string f = s.ix("AB", "JOE");
  EXPECT_EQ(dgt::ixChain(f), (std::vector<int>{4, 5}));
  EXPECT_EQ(dgt::ixChain(f, false), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(dgt::ixHdr(f).ixcont, 2);
  EXPECT_EQ(s.users("AB"), (Users{{1, "JOE"}}));
}

TEST(DgpurgeByUser, LastDrawingTakesIndexAndSlot) {
  Store s;
  s.group("AB", {{1, "JOE", kJoe}, {2, "ANN", kAnn}});
  EXPECT_EQ(s.purge({"FROM=C:AB,ANN", "BY=U"}),
            hdr("AB", "ANN") + line(pfn("N1"), kDel) + line(pfn("N2"), kDel));
  EXPECT_FALSE(s.data("AB", 2, 1));
  EXPECT_FALSE(s.data("AB", 2, 2));
  EXPECT_FALSE(dgt::exists(s.at("AB", "ANN00.XXX")));
  EXPECT_EQ(s.users("AB"), (Users{{1, "JOE"}}));
  EXPECT_EQ(dgt::gcSlot(dgt::readFile(s.at("AB", "GROUPCTL.XXX")), 2),
            std::string("\xFF\xFF\x02\x00    ", 8));
}

// The "not found" message of the removal goes to the screen only; the user
// stops there, with the drawings before it deleted and freed.
TEST(DgpurgeByUser, MissingDataFileEndsTheUser) {
  Store s;
  s.group("AB", {{1, "JOE", kJoe}});
  fs::remove(s.at("AB", "QX" + dgt::dosName(1, 1) + ".XXX"));
  EXPECT_EQ(s.purge({"FROM=C:AB,JOE", "BY=U"}, kGone),
            hdr("AB", "JOE") + line(pfn("A1"), kDel) + kGone);
  EXPECT_EQ(dgt::ixChain(s.ix("AB", "JOE")), (std::vector<int>{1, 2, 4, 5}));
  EXPECT_EQ(dgt::ixChain(s.ix("AB", "JOE"), false), (std::vector<int>{3}));
}

// Read-only by its mode or through a Samba share alike.
TEST(DgpurgeByUser, ReadOnlyDataFileEndsTheUser) {
  for (const dgt::ReadOnlyBy by : dgt::kReadOnlyWays) {
    SCOPED_TRACE(dgt::nameOf(by));
    Store s;
    s.group("AB", {{1, "JOE", kJoe}});
    if (!dgt::makeReadOnly(s.at("AB", "QX" + dgt::dosName(1, 3) + ".XXX"), by)) {
      GTEST_SKIP() << "no user extended attributes here";
    }
    const std::string msg = "DRAWING FILE IS READ ONLY...error:13\n";
    EXPECT_EQ(s.purge({"FROM=C:AB,JOE", "BY=U"}, msg), hdr("AB", "JOE") + msg);
    EXPECT_TRUE(s.data("AB", 1, 3));
    EXPECT_EQ(dgt::ixChain(s.ix("AB", "JOE")), (std::vector<int>{3, 1, 2, 4, 5}));
  }
}

// An index made read-only through a Samba share protects its user's
// drawings as a chmod'd one does: nothing is deleted.
TEST(DgpurgeByPattern, ReadOnlyIndexKeepsEveryDrawing) {
  for (const dgt::ReadOnlyBy by : dgt::kReadOnlyWays) {
    SCOPED_TRACE(dgt::nameOf(by));
    Store s;
    s.group("AB", {{1, "JOE", kJoe}});
    if (!dgt::makeReadOnly(s.at("AB", "JOE00.XXX"), by)) GTEST_SKIP() << "no user extended attributes here";
    const auto before = s.tree();
    s.purge({"FROM=C:AB,JOE", "DWG=A*"});
    EXPECT_EQ(s.tree(), before);
  }
}

TEST(DgpurgeByUser, RefusalsTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"FROM=C:AB,MAX", "BY=U"}, hdr("AB", "MAX") + kNoPrv},
      {{"FROM=C:AB,JOE", "BY=U", "ID=ADM,XX"}, hdr("AB", "JOE") + kNoPrv},
      {{"FROM=Q:AB,JOE", "BY=U"}, hdr("AB", "JOE", 'Q') + kNoDrv},
      {{"FROM=C:CD,JOE", "BY=U"}, hdr("CD", "JOE") + kNoUsr},
  };
  for (const auto& c : cases) {
    Store s;
    s.group("AB", {{1, "JOE", kJoe}});
    s.purgeChangesNothing(c.args, c.out);
  }
}

// --- by group ---

TEST(DgpurgeByGroup, EveryUserHandledAndUserWithoutIndexReported) {
  Store s;
  s.group("AB", {{1, "JOE", kJoe}, {2, "BOB", kBob}, {3, "ANN", kAnn}});
  fs::remove(s.at("AB", "BOB00.XXX"));
  EXPECT_EQ(s.purge({"FROM=C:AB", "BY=G"}),
            hdr("AB", "JOE") + line(pfn("A1"), kDel) + line(pfn("B1"), kDel) +
                line(pfn("A2", "X"), kDel) + line(pfn("A3"), kRead) + line(pfn("A4"), kPass) +
                hdr("AB", "BOB") + kNoUsr + hdr("AB", "ANN") + line(pfn("N1"), kDel) +
                line(pfn("N2"), kDel));
  EXPECT_EQ(s.users("AB"), (Users{{1, "JOE"}, {2, "BOB"}}));
  EXPECT_FALSE(dgt::exists(s.at("AB", "ANN00.XXX")));
  EXPECT_TRUE(s.data("AB", 2, 1));
  EXPECT_EQ(dgt::ixChain(s.ix("AB", "JOE")), (std::vector<int>{4, 5}));
}

TEST(DgpurgeByGroup, LastUserTakesControlFileAndDirectory) {
  Store s;
  s.group("AB", {{1, "JOE", {{1, pfn("A1")}}}, {5, "ANN", kAnn}, {2, "BOB", kBob}});
  s.group("CD", {{1, "JOE", kBob}});
  EXPECT_EQ(s.purge({"FROM=C:AB", "BY=G"}),
            hdr("AB", "JOE") + line(pfn("A1"), kDel) + hdr("AB", "BOB") + line(pfn("A1"), kDel) +
                hdr("AB", "ANN") + line(pfn("N1"), kDel) + line(pfn("N2"), kDel));
  EXPECT_FALSE(dgt::exists(s.at("AB")));
  EXPECT_TRUE(s.data("CD", 1, 1));
}

// The group may be worked on, but one of its users is not granted: that
// user is refused with its header and keeps everything; the others go.
TEST(DgpurgeByGroup, UserNotGrantedIsKept) {
  Store s;
  s.privilege('2', {{"ADM", "PW", {{"AB", {"JOE", "ANN"}}}}});
  s.group("AB", {{1, "JOE", {{1, pfn("A1")}}}, {2, "BOB", kBob}, {3, "ANN", kAnn}});
  const std::string bob = s.ix("AB", "BOB");
  EXPECT_EQ(s.purge({"FROM=C:AB", "BY=G"}), hdr("AB", "JOE") + line(pfn("A1"), kDel) +
                                                hdr("AB", "BOB") + kNoPrv + hdr("AB", "ANN") +
                                                line(pfn("N1"), kDel) + line(pfn("N2"), kDel));
  EXPECT_EQ(s.users("AB"), (Users{{2, "BOB"}}));
  EXPECT_EQ(s.ix("AB", "BOB"), bob);
  EXPECT_TRUE(s.data("AB", 2, 1));
  EXPECT_FALSE(dgt::exists(s.at("AB", "JOE00.XXX")));
  EXPECT_FALSE(dgt::exists(s.at("AB", "ANN00.XXX")));
}

// A user that fails part-way does not stop the group: the next user's
// index opens and its drawings go.
TEST(DgpurgeByGroup, FailingUserDoesNotStopTheGroup) {
  Store s;
  s.group("AB", {{1, "JOE", kJoe}, {2, "ANN", kAnn}});
  fs::remove(s.at("AB", "QX" + dgt::dosName(1, 3) + ".XXX"));
  EXPECT_EQ(s.purge({"FROM=C:AB", "BY=G"}, kGone),
            hdr("AB", "JOE") + kGone + hdr("AB", "ANN") + line(pfn("N1"), kDel) +
                line(pfn("N2"), kDel));
  EXPECT_EQ(s.users("AB"), (Users{{1, "JOE"}}));
  EXPECT_EQ(dgt::ixChain(s.ix("AB", "JOE")), (std::vector<int>{3, 1, 2, 4, 5}));
}

// A slot whose name could lead a path astray goes to the user deletion like
// any other, which refuses it; the others are handled.
TEST(DgpurgeByGroup, SlotWithBadNameRefused) {
  Store s;
  s.privilege('2', {{"ADM", "PW", {{"AB", {"JOE", "..", "ANN"}}}}});
  s.group("AB", {{1, "JOE", {{1, pfn("A1")}}}, {3, "ANN", kAnn}});
  std::string gc = dgt::gcBuild({{1, "JOE"}, {2, ".."}, {3, "ANN"}});
  dgt::writeFile(s.at("AB", "GROUPCTL.XXX"), gc);
  dgt::writeFile(s.d.path('C', "ZORVEN\\..00.XXX"), dgt::ixBuild(2, {{1, pfn("A1")}}));
  dgt::writeFile(s.d.path('C', "ZORVEN\\QX020001.XXX"), "x");
  EXPECT_EQ(s.purge({"FROM=C:AB", "BY=G"}), hdr("AB", "JOE") + line(pfn("A1"), kDel) +
                                                hdr("AB", "..") + hdr("AB", "ANN") +
                                                line(pfn("N1"), kDel) + line(pfn("N2"), kDel));
  EXPECT_EQ(s.users("AB"), (Users{{2, ".."}}));
  EXPECT_TRUE(dgt::exists(s.d.path('C', "ZORVEN\\QX020001.XXX")));
}

TEST(DgpurgeByGroup, NothingDeleted) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"FROM=C:XY", "BY=G"}, kNoPrv},
      {{"FROM=C:CD", "BY=G"}, kNoGrp},
      {{"FROM=C:AB", "BY=G", "ID=ADM,XX"}, kNoPrv},
      {{"FROM=Q:AB", "BY=G"}, kNoDrv},
      {{"FROM=C:EF", "BY=G", "ID=EF,PW"}, ""},  // a control file without a used slot
      // Groups that cannot name a directory of the store are refused
      // silently before the privilege check (which would refuse A.B) and
      // before the drive check.
      {{"FROM=C:,JOE", "BY=G"}, ""},
      {{"FROM=C:A.B", "BY=G"}, ""},
      {{"FROM=Q:..", "BY=G"}, ""},
  };
  for (const auto& c : cases) {
    Store s;
    s.privilege('2', {{"ADM", "PW", {{"AB", {}}, {"CD", {}}}}, {"EF", "PW", {{"EF", {}}}}});
    s.group("AB", {{1, "JOE", kJoe}});
    s.group("EF", {});
    s.purgeChangesNothing(c.args, c.out);
  }
}

// Class 1: any identity passes; the group and user must still be listed.
TEST(DgpurgeByGroup, PrivilegeClassOne) {
  Store s;
  s.privilege('1', {{"", "", {{"AB", {"ANN"}}}}});
  s.group("AB", {{2, "ANN", kAnn}});
  EXPECT_EQ(s.purge({"FROM=C:AB", "BY=G", "ID=WHO,EVER"}),
            hdr("AB", "ANN") + line(pfn("N1"), kDel) + line(pfn("N2"), kDel));
  EXPECT_FALSE(dgt::exists(s.at("AB")));
}

// --- failures inside a user, in process ---

// Fails the nth opening (from 1) of the file named `name`: the index's own
// openings by the listing and by the record search with the chain routines
// after it, or the group control file's by the registry.
void failOpen(dgt::FaultHost& f, const std::string& name, int nth) {
  f.fail(dgt::FaultHost::kOpen, nth, 5).onPath("\\" + name);
}
// Fails the nth write (from 1) to the file named `name`.
void failWrite(dgt::FaultHost& f, const std::string& name, int nth) {
  f.fail(dgt::FaultHost::kWrite, nth).onPath("\\" + name);
}

// The deletion routines called directly (screen only, no message file), so
// that their results can be seen: what a failure in the middle of a user
// leaves behind, and that the listing is closed again for the next user.
class DgpurgeFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    s.d.useInProcess('C');
    std::memset(&DEL, 0, sizeof DEL);
  }
  void TearDown() override { host::install(nullptr); }

  int16_t byPattern(const std::string& usr, const std::string& pattern) {
    char drv[] = "C", grp[] = "AB", id[] = "ADM", pw[] = "PW";
    std::string u = usr, p = pattern;
    return delpnfn(drv, grp, u.data(), p.data(), id, pw, 0);
  }
  int16_t byUser(const std::string& usr) {
    char drv[] = "C", grp[] = "AB", id[] = "ADM", pw[] = "PW";
    std::string u = usr;
    return delusr(drv, grp, u.data(), id, pw, 0);
  }

  Store s;
};

TEST_F(DgpurgeFailures, ResultsAndWhatTheyLeave) {
  // JOE's chain is 3, 1, 2, 4, 5; A1 (record 3) is the first to go. ANN
  // has one drawing only. The index is opened by the listing, then once for
  // the record search and both chain steps: taking record 3 off the live
  // chain writes 3 records (the first fails the unlinking), the last of
  // them record 3 as it goes on the free chain; the header that puts it
  // there comes 4th (and fails the freeing).
  struct Case {
    const char* what;
    bool byUser;  // else by pattern A1
    std::string file;
    void (*fail)(dgt::FaultHost&, const std::string&, int);
    int nth;
    int16_t result;
    bool lined;      // the A1 line was written
    bool dataGone;   // the data file of record 3 is gone
    std::vector<int> live, free;
  } cases[] = {
      // By pattern the record is found before anything is deleted: without
      // it the drawing is kept whole.
      {"record search", false, "JOE00.XXX", failOpen, 2, 8, false, false, {3, 1, 2, 4, 5}, {}},
      {"unlinking", false, "JOE00.XXX", failWrite, 1, 8, false, true, {3, 1, 2, 4, 5}, {}},
      {"freeing", false, "JOE00.XXX", failWrite, 4, 9, false, true, {1, 2, 4, 5}, {}},
      // By user the line comes as soon as the data file is gone.
      {"record search", true, "JOE00.XXX", failOpen, 2, 11, true, true, {3, 1, 2, 4, 5}, {}},
      {"unlinking", true, "JOE00.XXX", failWrite, 1, 8, true, true, {3, 1, 2, 4, 5}, {}},
      {"freeing", true, "JOE00.XXX", failWrite, 4, 9, true, true, {1, 2, 4, 5}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.byUser ? " by user" : " by pattern"));
    s.d.useInProcess('C');
    s.group("AB", {{1, "JOE", kJoe}});
    int16_t r = 0;
    std::string screen;
    {
      dgt::CaptureHost cap;
      dgt::FaultHost fail;
      c.fail(fail, c.file, c.nth);
      r = c.byUser ? byUser("JOE") : byPattern("JOE", "A1");
      screen = cap.screenBytes;
    }
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(DRMDK.drmhdl, 0) << "the listing is left open";
    EXPECT_EQ(screen, hdr("AB", "JOE") + (c.lined ? line(pfn("A1"), kDel) : ""));
    EXPECT_EQ(s.data("AB", 1, 3), !c.dataGone);
    const std::string f = s.ix("AB", "JOE");
    EXPECT_EQ(dgt::ixChain(f), c.live);
    EXPECT_EQ(dgt::ixChain(f, false), c.free);
    EXPECT_EQ(s.users("AB"), (Users{{1, "JOE"}}));
  }
}

// The last drawing goes with the index even when the user's slot cannot be
// freed afterwards (result 10).
TEST_F(DgpurgeFailures, SlotThatCannotBeFreed) {
  for (bool user : {false, true}) {
    SCOPED_TRACE(user ? "by user" : "by pattern");
    s.d.useInProcess('C');
    s.group("AB", {{1, "JOE", kJoe}, {2, "ANN", {{1, pfn("N1")}}}});
    int16_t r = 0;
    std::string screen;
    {
      dgt::CaptureHost cap;
      dgt::FaultHost fail;
      failOpen(fail, "GROUPCTL.XXX", 1);
      r = user ? byUser("ANN") : byPattern("ANN", "*");
      screen = cap.screenBytes;
    }
    EXPECT_EQ(r, 10);
    EXPECT_EQ(screen, hdr("AB", "ANN") + line(pfn("N1"), kDel));
    EXPECT_FALSE(s.data("AB", 2, 1));
    EXPECT_FALSE(dgt::exists(s.at("AB", "ANN00.XXX")));
    EXPECT_EQ(s.users("AB"), (Users{{1, "JOE"}, {2, "ANN"}}));
  }
}

// A user that stops at a failing chain routine does not stop the group:
// the next user's listing opens.
TEST_F(DgpurgeFailures, GroupGoesOnAfterAFailingUnlink) {
  s.group("AB", {{1, "JOE", kJoe}, {2, "ANN", kAnn}});
  int16_t r = 0;
  std::string screen;
  {
    dgt::CaptureHost cap;
    dgt::FaultHost fail;
    failWrite(fail, "JOE00.XXX", 1);
    char drv[] = "C", grp[] = "AB", id[] = "ADM", pw[] = "PW";
    r = delgrp(drv, grp, id, pw, 0);
    screen = cap.screenBytes;
  }
  EXPECT_EQ(r, 0);
  EXPECT_EQ(screen, hdr("AB", "JOE") + line(pfn("A1"), kDel) + hdr("AB", "ANN") +
                        line(pfn("N1"), kDel) + line(pfn("N2"), kDel));
  EXPECT_EQ(s.users("AB"), (Users{{1, "JOE"}}));
  EXPECT_EQ(dgt::ixChain(s.ix("AB", "JOE")), (std::vector<int>{3, 1, 2, 4, 5}));
  EXPECT_FALSE(dgt::exists(s.at("AB", "ANN00.XXX")));
}

}  // namespace
