// dgls: the inventory lists every drawing with its fields in the store's
// order, searches by the commands' own patterns, reports what it cannot
// read on a line of its own, writes JSON Lines in UTF-8, and changes nothing
// - also on a store whose every file and directory is read-only.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/copyfix.h"
#include "tests/support/crashfix.h"
#include "tests/support/patterns.h"
#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

class Dgls : public ::testing::Test {
 protected:
  void SetUp() override {
    // Group AB: JOE (slot 2) before ANN (slot 1) in nothing but the chain
    // order of his index, which runs from record 3 to record 1.
    dgt::putGroup(d_, 'C', "AB",
                  {{1, "ANN", {{1, dgt::pfn("SHAFT-10", "B")}}},
                   {2, "JOE",
                    {{3, dgt::pfn("BRACKET-200", "A"), "N3"},
                     {1, dgt::pfn("BRACKET-100", "A")},
                     {2, dgt::pfn("PLATE", ""), "N2"}}}});
    dgt::putGroup(d_, 'C', "CD", {{1, "JOE", {{1, dgt::pfn("BRACKET-300", "A")}}}});
  }

  dgt::RunResult ls(const std::vector<std::string>& args, const std::string& lang = "C") {
    dgt::RunOptions o;
    o.drives = &d_;
    o.defaultDrive = 'C';
    o.lang = lang;
    return dgt::run("dgls", args, o);
  }

  std::string data(const std::string& group, const std::string& dos) {
    return dgt::storePath(d_, 'C', group, "QX" + dos + ".XXX");
  }

  // The groups in the order the store's directory lists them.
  std::vector<std::string> groupOrder() {
    std::vector<std::string> g;
    for (const auto& e : fs::directory_iterator(d_.path('C', "ZORVEN"))) {
      if (e.is_directory()) g.push_back(e.path().filename().string());
    }
    return g;
  }

  dgt::Drives d_{"C"};
};

// The lines of group AB and CD, as dgls shows them.
const char kAb[] =
    "C:AB,ANN      SHAFT-10        ,B     QX010001.XXX  \"  \"        292\n"
    "C:AB,JOE      BRACKET-200     ,A     QX020003.XXX  \"N3\"        292  protected\n"
    "C:AB,JOE      BRACKET-100     ,A     QX020001.XXX  \"  \"        292  read-only\n"
    "C:AB,JOE      PLATE           ,      QX020002.XXX  \"N2\"          0  protected  missing\n";
const char kCd[] = "C:CD,JOE      BRACKET-300     ,A     QX010001.XXX  \"  \"        292\n";

TEST_F(Dgls, ListsEveryDrawingInStoreOrderWithItsFieldsAndTotals) {
  for (dgt::ReadOnlyBy by : dgt::kReadOnlyWays) {
    SCOPED_TRACE(dgt::nameOf(by));
    SetUp();
    if (!dgt::makeReadOnly(data("AB", "020001"), by)) continue;
    fs::remove(data("AB", "020002"));
    std::string all;
    for (const std::string& g : groupOrder()) all += g == "AB" ? kAb : kCd;
    dgt::RunResult r = ls({});
    EXPECT_EQ(r.out, all + "dgls: 2 groups, 3 users, 5 drawings, 1168 bytes, 2 protected, "
                           "1 read-only, 1 missing\n");
    // The missing data file could not be read.
    EXPECT_EQ(r.status, 1);

    r = ls({"C:AB"});
    EXPECT_EQ(r.out, std::string(kAb) + "dgls: 1 groups, 2 users, 4 drawings, 876 bytes, "
                                         "2 protected, 1 read-only, 1 missing\n");
    r = ls({"c:cd,joe"});
    EXPECT_EQ(r.out, std::string(kCd) + "dgls: 1 groups, 1 users, 1 drawings, 292 bytes, "
                                         "0 protected, 0 read-only, 0 missing\n");
    EXPECT_EQ(r.status, 0);
    dgt::setReadOnly(data("AB", "020001"), false);
  }
}

TEST_F(Dgls, SummaryGivesEachUserEachGroupThenTheStore) {
  dgt::RunResult r = ls({"C:AB", "--summary"});
  EXPECT_EQ(r.out,
            "C:AB,ANN      1 drawings, 292 bytes, 0 protected, 0 read-only, 0 missing\n"
            "C:AB,JOE      3 drawings, 876 bytes, 2 protected, 0 read-only, 0 missing\n"
            "C:AB          4 drawings, 1168 bytes, 2 protected, 0 read-only, 0 missing\n"
            "dgls: 1 groups, 2 users, 4 drawings, 1168 bytes, 2 protected, 0 read-only, 0 missing\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(Dgls, SearchSelectsWhatThePatternSelectsInEveryUserBelow) {
  // Every name of a row in one user each of two groups: a search of the
  // drive finds each selected name in both, and nothing else.
  for (const dgt::PatternRow& row : dgt::patternTable()) {
    if (row.pattern[0] == '\0') continue;
    SCOPED_TRACE(std::string("DWG=") + row.pattern);
    dgt::Drives d("C");
    std::vector<dgt::IxLive> live;
    for (const auto* names : {&row.selects, &row.passes}) {
      for (const std::string& n : *names) live.push_back({static_cast<int>(live.size()) + 1, n});
    }
    dgt::putGroup(d, 'C', "AB", {{1, "JOE", live}});
    dgt::putGroup(d, 'C', "CD", {{4, "ANN", live}});
    dgt::RunOptions o;
    o.drives = &d;
    dgt::RunResult r = dgt::run("dgls", {std::string("DWG=") + row.pattern, "--json"}, o);
    std::vector<std::string> found, want;
    for (size_t at = 0, e; (e = r.out.find('\n', at)) != std::string::npos; at = e + 1) {
      const std::string l = r.out.substr(at, e - at);
      if (l.find("\"type\":\"drawing\"") == std::string::npos) continue;
      const size_t pn = l.find("\"pn\":\"") + 6, fn = l.find("\"fn\":\"") + 6;
      found.push_back(l.substr(pn, l.find('"', pn) - pn) + "," + l.substr(fn, l.find('"', fn) - fn) +
                      (l.find("\"group\":\"AB\"") != std::string::npos ? " AB" : " CD"));
    }
    for (const char* g : {" AB", " CD"}) {
      for (const std::string& n : row.selects) {
        std::string pn = n.substr(0, 16), fn = n.substr(16);
        pn.erase(pn.find_last_not_of(' ') + 1);
        fn.erase(fn.find_last_not_of(' ') + 1);
        want.push_back(pn + "," + fn + g);
      }
    }
    std::sort(found.begin(), found.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(found, want);
  }
}

TEST_F(Dgls, JsonLinesCarryTheFieldsAndJapaneseNamesInUtf8) {
  dgt::putGroup(d_, 'C', "JP", {{1, "JOE", {{1, dgt::pfn(dgt::toSjis("部品-1"), "A")}}}});
  dgt::RunResult r = ls({"C:JP", "--json"});
  EXPECT_EQ(r.out,
            "{\"type\":\"drawing\",\"drive\":\"C\",\"group\":\"JP\",\"user\":\"JOE\","
            "\"pn\":\"部品-1\",\"fn\":\"A\",\"dos\":\"010001\",\"file\":\"QX010001.XXX\","
            "\"flag\":\"  \",\"size\":292,\"protected\":false,\"readonly\":false,\"missing\":false}\n"
            "{\"type\":\"totals\",\"drive\":\"C\",\"groups\":1,\"users\":1,\"drawings\":1,"
            "\"bytes\":292,\"protected\":0,\"readonly\":0,\"missing\":0,\"unreadable\":0}\n");
  r = ls({"C:JP", "--json", "--summary"});
  EXPECT_NE(r.out.find("{\"type\":\"user\",\"drive\":\"C\",\"group\":\"JP\",\"user\":\"JOE\","
                       "\"drawings\":1,"),
            std::string::npos);
  // The screen shows the name in the terminal's character set, or as it is.
  EXPECT_NE(ls({"C:JP"}, "C.UTF-8").out.find("C:JP,JOE      部品-1"), std::string::npos);
  EXPECT_NE(ls({"C:JP"}).out.find("C:JP,JOE      " + dgt::toSjis("部品-1")), std::string::npos);
  // DWG= typed in the terminal's character set finds it.
  EXPECT_NE(ls({"DWG=" + dgt::toSjis("部品*"), "--json"}).out.find("\"drawings\":1,"),
            std::string::npos);
}

TEST_F(Dgls, WhatCannotBeReadIsALineOfItsOwnAndTheListingGoesOn) {
  // ANN's index is cut inside its first record, CD has no control file, a
  // user registered in group XY has no index.
  const std::string ann = dgt::storePath(d_, 'C', "AB", "ANN00.XXX");
  dgt::writeFile(ann, dgt::readFile(ann).substr(0, 40));
  fs::remove(dgt::storePath(d_, 'C', "CD", "GROUPCTL.XXX"));
  dgt::writeFile(dgt::storePath(d_, 'C', "XY", "GROUPCTL.XXX"), dgt::gcBuild({{1, "BOB"}}));
  dgt::RunResult r = ls({});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("dgls: C:\\ZORVEN\\AB\\ANN00.XXX: the index is damaged or cannot be read; "
                       "its listing stops here\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("dgls: C:\\ZORVEN\\CD\\GROUPCTL.XXX: the group control file is missing\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("dgls: C:\\ZORVEN\\XY\\BOB00.XXX: the index is missing\n"), std::string::npos);
  EXPECT_NE(r.out.find("C:AB,JOE      BRACKET-100"), std::string::npos);
  EXPECT_NE(r.out.find(", 3 could not be read\n"), std::string::npos);
  EXPECT_NE(ls({"--json"}).out.find("{\"type\":\"error\",\"file\":\"C:\\\\ZORVEN\\\\CD\\\\GROUPCTL.XXX\","),
            std::string::npos);
}

TEST_F(Dgls, ChangesNothingAndListsAStoreThatIsReadOnlyThroughout) {
  const dgt::Tree before = dgt::snap(d_.dir('C'));
  std::vector<std::pair<std::string, fs::file_time_type>> times;
  for (const auto& e : fs::recursive_directory_iterator(d_.path('C', "ZORVEN"))) {
    times.push_back({e.path().string(), fs::last_write_time(e.path())});
  }
  // Every file and directory read-only, the store's directory too.
  for (const auto& t : times) fs::permissions(t.first, fs::perms::owner_write, fs::perm_options::remove);
  fs::permissions(d_.path('C', "ZORVEN"), fs::perms::owner_write, fs::perm_options::remove);
  dgt::RunResult r = ls({"--summary"});
  fs::permissions(d_.path('C', "ZORVEN"), fs::perms::owner_write, fs::perm_options::add);
  for (const auto& t : times) fs::permissions(t.first, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("dgls: 2 groups, 3 users, 5 drawings, 1460 bytes, 2 protected, 5 read-only"),
            std::string::npos);
  EXPECT_EQ(dgt::snap(d_.dir('C')), before);
  for (const auto& t : times) EXPECT_EQ(fs::last_write_time(t.first), t.second) << t.first;
  EXPECT_FALSE(dgt::exists(d_.path('C', std::string("ZORVEN\\") + dgt::kLockFile)));
}

TEST_F(Dgls, RefusesWhatIsNoLocationOrOption) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--bogus"}, {"C:TOOLONG"}, {"C:AB,SEVENCH"},
                                             {"C:AB", "C:CD"}, {"DWG="}, {"AB"}}) {
    SCOPED_TRACE(args[0]);
    const dgt::RunResult r = ls(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Try 'dgls --help'"), std::string::npos);
  }
  EXPECT_EQ(ls({"Q:"}).status, 1);
  EXPECT_EQ(ls({"C:ZZ"}).status, 1);
}

}  // namespace
