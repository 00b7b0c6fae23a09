// dgdir: the preview of a purge selects what dgpurge selects, on every row
// of the pattern table and for each selection, and changes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/copyfix.h"
#include "tests/support/crashfix.h"
#include "tests/support/patterns.h"
#include "tests/support/purgefix.h"
#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

// A drawing and what the delete does with it: "delete", "read-only" or
// "password".
using Picked = std::vector<std::pair<std::string, std::string>>;

// Every name of the pattern table once, in the order of the table.
std::vector<std::string> tableNames() {
  std::vector<std::string> out;
  for (const dgt::PatternRow& r : dgt::patternTable()) {
    for (const auto* v : {&r.selects, &r.passes}) {
      for (const std::string& n : *v) {
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
      }
    }
  }
  return out;
}

class Dgdir : public ::testing::Test {
 protected:
  void SetUp() override {
    dgt::makeDirs(d_.path('C', "ZORVEN"));
    dgt::putPriv(d_, 'C', "class 1\ngroup AB: JOE ANN NOBODY\ngroup XY: JOE\n");
    // JOE holds every name of the table; the chain runs from the last
    // record to the first, every third drawing is read-only and every fifth
    // has a password.
    const std::vector<std::string> names = tableNames();
    std::vector<dgt::IxLive> live;
    for (size_t i = names.size(); i-- > 0;) {
      const std::string flag = i % 3 == 2 ? "x3" : i % 5 == 4 ? "x2" : "  ";
      live.push_back({static_cast<int>(i) + 1, names[i], flag});
    }
    dgt::putGroup(d_, 'C', "AB", {{1, "JOE", live}, {2, "ANN", {{2, dgt::pfn("N1")}, {1, dgt::pfn("N2"), "x2"}}}});
    store_ = dgt::snap(d_.dir('C'));
  }

  dgt::RunResult run(const std::string& prog, const std::vector<std::string>& args) {
    dgt::RunOptions o;
    o.drives = &d_;
    o.defaultDrive = 'C';
    return dgt::run(prog, args, o);
  }

  // What dgdir lists.
  Picked preview(const std::vector<std::string>& args, dgt::RunResult* out = nullptr) {
    dgt::RunResult r = run("dgdir", args);
    if (out != nullptr) *out = r;
    Picked p;
    size_t at = 0;
    for (size_t e; (e = r.out.find("\r\n", at)) != std::string::npos; at = e + 2) {
      const std::string l = r.out.substr(at, e - at);
      if (l.size() < 40 || l.compare(0, 3, "   ") != 0 || l.compare(24, 4, "  QX") != 0) continue;
      const std::string how = l.find(" READ-ONLY") != std::string::npos  ? "read-only"
                              : l.find(" PASSWORD") != std::string::npos ? "password"
                                                                          : "delete";
      p.push_back({l.substr(3, 16) + l.substr(20, 4), how});
    }
    return p;
  }

  // What dgpurge deletes or refuses, on a copy of the store.
  Picked purge(const std::vector<std::string>& args) {
    dgt::TempDir t;
    dgt::Drives copy("C");
    dgt::lay(copy.dir('C'), store_);
    dgt::RunOptions o;
    o.drives = &copy;
    o.defaultDrive = 'C';
    dgt::RunResult r = dgt::run("dgpurge", args, o);
    Picked p;
    size_t at = 0;
    for (size_t e; (e = r.out.find("\r\n", at)) != std::string::npos; at = e + 2) {
      const std::string l = r.out.substr(at, e - at + 2);
      if (l.size() < 26 || l.compare(0, 3, "   ") != 0 || l[19] != ',') continue;
      const std::string msg = l.substr(24);
      const std::string how = msg == dgt::purge::kDel    ? "delete"
                              : msg == dgt::purge::kRead ? "read-only"
                              : msg == dgt::purge::kPass ? "password"
                                                         : "?" + msg;
      p.push_back({l.substr(3, 16) + l.substr(20, 4), how});
    }
    return p;
  }

  dgt::Drives d_{"C"};
  dgt::Tree store_;
};

TEST_F(Dgdir, SelectsWhatDgpurgeSelectsOnEveryPattern) {
  for (const dgt::PatternRow& row : dgt::patternTable()) {
    SCOPED_TRACE(std::string("DWG=") + row.pattern);
    const std::vector<std::string> args = {"FROM=C:AB,JOE", std::string("DWG=") + row.pattern};
    const Picked want = purge(args);
    dgt::RunResult r;
    EXPECT_EQ(preview(args, &r), want);
    if (row.pattern[0] == '\0') {
      // DWG= without a pattern is a usage error of both.
      EXPECT_EQ(r.status, 2);
      continue;
    }
    // The table's own rows hold for the store too.
    for (const std::string& n : row.selects) {
      EXPECT_TRUE(std::any_of(want.begin(), want.end(), [&](const auto& p) { return p.first == n; }))
          << "[" << n << "]";
    }
    for (const std::string& n : row.passes) {
      EXPECT_TRUE(std::none_of(want.begin(), want.end(), [&](const auto& p) { return p.first == n; }))
          << "[" << n << "]";
    }
  }
}

TEST_F(Dgdir, SelectsWhatDgpurgeSelectsForEachSelection) {
  const std::vector<std::vector<std::string>> cases = {
      {"FROM=C:AB,JOE", "BY=U"},
      {"FROM=C:AB", "BY=G"},
      {"F=C:AB,JOE", "DW=A_C,*", "DM=_"},
      {"FROM=c:ab,joe", "dwg=abc*"},
      {"FROM=C:AB,ANN", "DWG=N*", "MSG=C:\\OUT.TXT"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const Picked want = purge(args);
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(preview(args), want);
  }
}

TEST_F(Dgdir, ListsSizesFlagsAndTotals) {
  dgt::RunResult r;
  const Picked p = preview({"FROM=C:AB,ANN", "BY=U"}, &r);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string n1 = dgt::dataOf(dgt::pfn("N1"), "020002");
  const std::string n2 = dgt::dataOf(dgt::pfn("N2"), "020001");
  EXPECT_EQ(r.out, dgt::purge::hdr("AB", "ANN") +
                       "   N1              ,      QX020002.XXX  \"  \" " +
                       std::string(10 - std::to_string(n1.size()).size(), ' ') + std::to_string(n1.size()) +
                       "  delete\r\n" + "   N2              ,      QX020001.XXX  \"x2\" " +
                       std::string(10 - std::to_string(n2.size()).size(), ' ') + std::to_string(n2.size()) +
                       "  refuse" + dgt::purge::kPass + "\r\ndgdir: 2 drawings, " +
                       std::to_string(n1.size() + n2.size()) + " bytes, 1 would be refused\r\n");
}

// Every byte and every time stamp of the store as it stands.
std::map<std::string, std::pair<std::string, fs::file_time_type>> stamped(const std::string& dir) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    out[e.path().string()] = {e.is_regular_file() ? dgt::readFile(e.path().string()) : "",
                              fs::last_write_time(e.path())};
  }
  return out;
}

TEST_F(Dgdir, ChangesNothing) {
  // Time stamps an hour old, so that a write in this second would show.
  for (const auto& e : fs::recursive_directory_iterator(d_.dir('C'))) {
    fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  const auto before = stamped(d_.dir('C'));
  for (const std::vector<std::string>& a :
       {std::vector<std::string>{"FROM=C:AB", "BY=G"}, {"FROM=C:AB,JOE", "DWG=*"}, {"FROM=C:AB,JOE", "BY=U"},
        {"FROM=C:AB,NOBODY", "BY=U"}, {"FROM=C:AB,JOE", "DWG=NOTHERE"}}) {
    run("dgdir", a);
  }
  EXPECT_EQ(stamped(d_.dir('C')), before);
}

TEST_F(Dgdir, RefusalsAndUsage) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // beginning of standard output
    std::string err;  // beginning of standard error
  } cases[] = {
      {{"FROM=C:AB,NOBODY", "BY=U"}, 1, dgt::purge::hdr("AB", "NOBODY") + dgt::purge::kNoUsr, ""},
      {{"FROM=C:XY", "BY=G"}, 1, dgt::purge::kNoGrp, ""},
      {{"FROM=Q:AB,JOE", "BY=U"}, 1, dgt::purge::hdr("AB", "JOE", 'Q') + dgt::purge::kNoDrv, ""},
      {{"FROM=C:AB,JOE", "DWG=NOTHERE"}, 0, dgt::purge::hdr("AB", "JOE") + dgt::purge::kNoMatch, ""},
      {{"FROM=C:AB,JOE", "BY=X"}, 1, dgt::purge::kOption, ""},
      {{"FROM=C:AB,JOE"}, 2, "", "dgdir: FROM= is missing, or DWG= for BY=D"},
      {{"FROM=C:AB,JOE", "OPT=1"}, 2, "", "dgdir: a keyword or its value is not dgpurge's"},
      {{"--all", "FROM=C:AB,JOE"}, 2, "", "dgdir: unrecognized option '--all'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const dgt::RunResult r = run("dgdir", c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << r.out;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
  }
  dgt::RunResult r = run("dgdir", {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: dgdir FROM=", 0), 0u);
  r = run("dgdir", {"--version"});
  EXPECT_EQ(r.out, "dgdir (drawing store tools) " DG_PROJECT_VERSION "\n");
}

}  // namespace
