// dgdir: the preview of a purge is the purge. On a table of stores (flags
// 2 and 3, data files read-only by mode and by Samba's attribute, a missing
// data file, a data file that is a link, users of real size) and for every
// row of the pattern table and each selection, dgdir runs first and dgpurge
// after it on the same store: what dgdir says dgpurge deletes or refuses is
// what dgpurge reports, line for line, and what it says stays, stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/copyfix.h"
#include "tests/support/patterns.h"
#include "tests/support/purgefix.h"
#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

// One drawing line of dgdir: the 20-character name, its data file's DOS
// name, the text after the size (why and verdict) and the verdict alone.
struct Seen {
  std::string name, dos, tail, verdict;
};

std::vector<std::string> linesOf(const std::string& out, const std::string& end) {
  std::vector<std::string> v;
  size_t at = 0;
  for (size_t e; (e = out.find(end, at)) != std::string::npos; at = e + end.size()) {
    v.push_back(out.substr(at, e - at));
  }
  return v;
}

std::vector<Seen> drawingLines(const std::string& out) {
  std::vector<Seen> v;
  for (const std::string& l : linesOf(out, "\n")) {
    if (l.size() < 55 || l.compare(0, 3, "   ") != 0 || l.compare(24, 4, "  QX") != 0) continue;
    const std::string tail = l.substr(55);
    std::string verdict;
    for (const char* w : {"delete", "refuse", "stop", "not reached"}) {
      const std::string s = w;
      if (tail.size() >= s.size() && tail.compare(tail.size() - s.size(), s.size(), s) == 0) verdict = s;
    }
    v.push_back({l.substr(3, 16) + l.substr(20, 4), l.substr(28, 6), tail, verdict});
  }
  return v;
}

// dgpurge's drawing lines as (name, "delete" | "read-only" | "password").
using Reported = std::vector<std::pair<std::string, std::string>>;

Reported purgeLines(const std::string& out) {
  Reported p;
  for (const std::string& raw : linesOf(out, "\r\n")) {
    const std::string l = raw + "\r\n";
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

// What dgdir's lines predict dgpurge reports.
Reported predicted(const std::vector<Seen>& seen) {
  Reported p;
  for (const Seen& s : seen) {
    if (s.verdict == "delete") p.push_back({s.name, "delete"});
    if (s.verdict == "refuse") {
      p.push_back({s.name, s.tail.find("read-only drawing") != std::string::npos ? "read-only" : "password"});
    }
  }
  return p;
}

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

// A user of n drawings D1 ... Dn, chained from the last record to the
// first, every seventh read-only by its flag and every eleventh with a
// password.
std::vector<dgt::IxLive> bigUser(int n) {
  std::vector<dgt::IxLive> live;
  for (int i = n; i >= 1; --i) {
    live.push_back({i, dgt::pfn(dgt::numbered("D", i)), i % 7 == 0 ? "N3" : i % 11 == 0 ? "N2" : "  "});
  }
  return live;
}

// How a case breaks one data file of its store before the runs.
enum class Break { kNone, kReadOnlyMode, kReadOnlySamba, kMissing, kLink };

const char* nameOf(Break b) {
  switch (b) {
    case Break::kNone: return "intact";
    case Break::kReadOnlyMode: return "read-only by mode";
    case Break::kReadOnlySamba: return "read-only by Samba";
    case Break::kMissing: return "missing";
    case Break::kLink: return "a link";
  }
  return "";
}

class Dgdir : public ::testing::Test {
 protected:
  // Group AB: JOE holds every name of the pattern table (the chain from the
  // last record to the first, every third read-only, every fifth with a
  // password), ANN two drawings; group BIG: users of 100, 200 and 1,023
  // drawings. The privilege file grants everyone everything.
  std::unique_ptr<dgt::Drives> store() {
    auto d = std::make_unique<dgt::Drives>("C");
    dgt::makeDirs(d->path('C', "ZORVEN"));
    dgt::putPriv(*d, 'C', "class 1\ngroup AB: JOE ANN NOBODY\ngroup XY: JOE\ngroup BIG: U100 U200 U1023\n");
    const std::vector<std::string> names = tableNames();
    std::vector<dgt::IxLive> live;
    for (size_t i = names.size(); i-- > 0;) {
      const std::string flag = i % 3 == 2 ? "x3" : i % 5 == 4 ? "x2" : "  ";
      live.push_back({static_cast<int>(i) + 1, names[i], flag});
    }
    dgt::putGroup(*d, 'C', "AB", {{1, "JOE", live}, {2, "ANN", {{2, dgt::pfn("N1")}, {1, dgt::pfn("N2"), "x2"}}}});
    dgt::putGroup(*d, 'C', "BIG", {{1, "U100", bigUser(100)}, {2, "U200", bigUser(200)}, {3, "U1023", bigUser(1023)}});
    return d;
  }

  // Breaks the data file of DOS name dos in group grp; false when the file
  // system cannot hold Samba's attribute (the case is skipped).
  bool breakFile(const dgt::Drives& d, const std::string& grp, const std::string& dos, Break how) {
    const std::string p = dgt::storePath(d, 'C', grp, "QX" + dos + ".XXX");
    switch (how) {
      case Break::kNone: return true;
      case Break::kReadOnlyMode: return dgt::makeReadOnly(p, dgt::ReadOnlyBy::kMode);
      case Break::kReadOnlySamba: return dgt::makeReadOnly(p, dgt::ReadOnlyBy::kSamba);
      case Break::kMissing: fs::remove(p); return true;
      case Break::kLink: {
        const std::string outside = d.root() + "/outside-" + dos;
        fs::rename(p, outside);
        fs::create_symlink(outside, p);
        return true;
      }
    }
    return false;
  }

  dgt::RunResult run(const dgt::Drives& d, const std::string& prog, const std::vector<std::string>& args) {
    dgt::RunOptions o;
    o.drives = &d;
    o.defaultDrive = 'C';
    return dgt::run(prog, args, o);
  }

  // dgdir, "dgpurge --dry-run" and dgpurge on the store d, in this order:
  // the dry run shows what dgdir shows, dgpurge reports what dgdir predicts
  // line for line, and the data files dgdir says stay are there after it,
  // those it says go are gone. dgdir's lines.
  std::vector<Seen> expectPurgeAsPredicted(const dgt::Drives& d, const std::string& grp,
                                           const std::vector<std::string>& args) {
    const dgt::RunResult dir = run(d, "dgdir", args);
    std::vector<std::string> dry = {"--dry-run"};
    dry.insert(dry.end(), args.begin(), args.end());
    dgt::RunResult same = run(d, "dgpurge", dry);
    const size_t total = same.out.rfind("\ndgpurge: ");
    if (total != std::string::npos) same.out.replace(total, 10, "\ndgdir: ");
    EXPECT_EQ(same.out, dir.out);
    EXPECT_EQ(same.status, dir.status);
    EXPECT_EQ(dir.out.find('\r'), std::string::npos) << dir.out;

    const std::vector<Seen> seen = drawingLines(dir.out);
    const dgt::RunResult purge = run(d, "dgpurge", args);
    EXPECT_EQ(purge.status, 0);
    EXPECT_EQ(purgeLines(purge.out), predicted(seen)) << dir.out;
    for (const Seen& s : seen) {
      const std::string p = dgt::storePath(d, 'C', grp, "QX" + s.dos + ".XXX");
      const bool there = fs::exists(fs::symlink_status(p));
      if (s.verdict == "delete") {
        EXPECT_FALSE(there) << s.name << " " << s.tail;
      } else if (s.tail.find("missing") == std::string::npos) {
        EXPECT_TRUE(there) << s.name << " " << s.tail;
      }
      EXPECT_FALSE(s.verdict.empty()) << s.tail;
    }
    return seen;
  }
};

TEST_F(Dgdir, PredictsThePurgeOnEveryPatternOfEveryStore) {
  const Break breaks[] = {Break::kNone, Break::kReadOnlyMode, Break::kReadOnlySamba, Break::kMissing, Break::kLink};
  for (const Break b : breaks) {
    for (const dgt::PatternRow& row : dgt::patternTable()) {
      if (row.pattern[0] == '\0') continue;  // a usage error of both (below)
      SCOPED_TRACE(std::string(nameOf(b)) + " DWG=" + row.pattern);
      const auto d = store();
      // The data file of record 4, halfway along JOE's chain.
      if (!breakFile(*d, "AB", dgt::dosName(1, 4), b)) continue;
      const std::vector<Seen> seen = expectPurgeAsPredicted(*d, "AB", {"FROM=C:AB,JOE", std::string("DWG=") + row.pattern});
      // The table's own rows hold for the store too.
      for (const std::string& n : row.selects) {
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const Seen& s) { return s.name == n; })) << "[" << n << "]";
      }
      for (const std::string& n : row.passes) {
        EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), [&](const Seen& s) { return s.name == n; })) << "[" << n << "]";
      }
    }
  }
}

TEST_F(Dgdir, PredictsWhereThePurgeStopsAndWhy) {
  struct Case {
    Break how;
    std::vector<std::string> args;
    std::string why;  // the stop line's reason
  } cases[] = {
      {Break::kReadOnlyMode, {"FROM=C:AB,JOE", "DWG=*"}, "its data file is read-only: stop"},
      {Break::kReadOnlySamba, {"FROM=C:AB,JOE", "BY=U"}, "its data file is read-only: stop"},
      {Break::kMissing, {"FROM=C:AB,JOE", "BY=U"}, "its data file is missing: stop"},
      {Break::kMissing, {"FROM=C:AB", "BY=G"}, "its data file is missing: stop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(nameOf(c.how)) + " " + c.args[1]);
    const auto d = store();
    if (!breakFile(*d, "AB", dgt::dosName(1, 4), c.how)) continue;
    const std::vector<Seen> seen = expectPurgeAsPredicted(*d, "AB", c.args);
    const auto stop = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.verdict == "stop"; });
    ASSERT_NE(stop, seen.end());
    EXPECT_EQ(stop->dos, dgt::dosName(1, 4));
    EXPECT_EQ(stop->tail.substr(stop->tail.size() - c.why.size()), c.why);
    // Every drawing of JOE after the stop is not reached; ANN's walk (BY=G)
    // starts afresh.
    for (auto s = stop + 1; s != seen.end() && s->dos.compare(0, 2, "01") == 0; ++s) {
      EXPECT_EQ(s->verdict, "not reached") << s->name;
    }
    if (c.args[1] == "BY=G") {
      EXPECT_TRUE(std::any_of(stop, seen.end(), [](const Seen& s) { return s.dos.compare(0, 2, "02") == 0 && s.verdict == "delete"; }));
    }
  }
}

TEST_F(Dgdir, PredictsThePurgeOfUsersOfRealSize) {
  struct Case {
    Break how;
    std::vector<std::string> args;
  } cases[] = {
      {Break::kNone, {"FROM=C:BIG", "BY=G"}},
      {Break::kReadOnlyMode, {"FROM=C:BIG", "BY=G"}},
      {Break::kReadOnlySamba, {"FROM=C:BIG", "BY=G"}},
      {Break::kReadOnlyMode, {"FROM=C:BIG,U1023", "BY=U"}},
      {Break::kReadOnlySamba, {"FROM=C:BIG,U200", "DWG=D1*"}},
      {Break::kNone, {"FROM=C:BIG,U100", "DWG=D?3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(nameOf(c.how)) + " " + c.args[0] + " " + c.args[1]);
    const auto d = store();
    // One data file read-only in each user: record 150 of U200 and 1000 of
    // U1023 (deep in the chain), 50 of U100.
    bool can = true;
    for (const auto& [usno, rec] : {std::pair{1, 50}, std::pair{2, 150}, std::pair{3, 1000}}) {
      can = can && breakFile(*d, "BIG", dgt::dosName(usno, rec), c.how);
    }
    if (!can) continue;
    const std::vector<Seen> seen = expectPurgeAsPredicted(*d, "BIG", c.args);
    EXPECT_FALSE(seen.empty());
  }
}

TEST_F(Dgdir, PredictsEachSelection) {
  const std::vector<std::vector<std::string>> cases = {
      {"FROM=C:AB,JOE", "BY=U"},
      {"FROM=C:AB", "BY=G"},
      {"F=C:AB,JOE", "DW=A_C,*", "DM=_"},
      {"FROM=c:ab,joe", "dwg=abc*"},
      {"FROM=C:AB,ANN", "DWG=N*", "MSG=C:\\OUT.TXT"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const auto d = store();
    EXPECT_FALSE(expectPurgeAsPredicted(*d, "AB", args).empty());
  }
}

TEST_F(Dgdir, ListsSizesFlagsVerdictsAndTotals) {
  const auto d = store();
  const dgt::RunResult r = run(*d, "dgdir", {"FROM=C:AB,ANN", "BY=U"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string n1 = dgt::dataOf(dgt::pfn("N1"), "020002");
  const std::string n2 = dgt::dataOf(dgt::pfn("N2"), "020001");
  const auto size = [](const std::string& s) {
    return std::string(10 - std::to_string(s.size()).size(), ' ') + std::to_string(s.size());
  };
  EXPECT_EQ(r.out, "\nDRIVE-C GROUP-AB USER-ANN\n\n"
                   "   N1              ,      QX020002.XXX  \"  \" " + size(n1) + "  delete\n"
                   "   N2              ,      QX020001.XXX  \"x2\" " + size(n2) +
                       "  drawing with a password: refuse\n"
                       "\ndgdir: 2 drawings, " + std::to_string(n1.size() + n2.size()) +
                       " bytes: 1 delete, 1 refuse, 0 stop, 0 not reached\n");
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
  const auto d = store();
  dgt::makeReadOnly(dgt::storePath(*d, 'C', "AB", "QX" + dgt::dosName(1, 4) + ".XXX"), dgt::ReadOnlyBy::kMode);
  // Time stamps an hour old, so that a write in this second would show.
  for (const auto& e : fs::recursive_directory_iterator(d->dir('C'))) {
    fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  const auto before = stamped(d->dir('C'));
  for (const std::vector<std::string>& a :
       {std::vector<std::string>{"FROM=C:AB", "BY=G"}, {"FROM=C:AB,JOE", "DWG=*"}, {"FROM=C:AB,JOE", "BY=U"},
        {"FROM=C:AB,NOBODY", "BY=U"}, {"FROM=C:AB,JOE", "DWG=NOTHERE"}, {"FROM=C:AB,ANN", "BY=U"}}) {
    run(*d, "dgdir", a);
    std::vector<std::string> dry = {"--dry-run"};
    dry.insert(dry.end(), a.begin(), a.end());
    run(*d, "dgpurge", dry);
  }
  EXPECT_EQ(stamped(d->dir('C')), before);
}

TEST_F(Dgdir, RefusalsAndUsage) {
  const auto d = store();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // beginning of standard output
    std::string err;  // beginning of standard error
  } cases[] = {
      {{"FROM=C:AB,NOBODY", "BY=U"}, 1, "\nDRIVE-C GROUP-AB USER-NOBODY\n\n\nUSER NOT FOUND\n", ""},
      {{"FROM=C:XY", "BY=G"}, 1, "\nGROUP NOT FOUND\n", ""},
      {{"FROM=Q:AB,JOE", "BY=U"}, 1, "\nDRIVE-Q GROUP-AB USER-JOE\n\n\nDRIVE INPUT ERROR\n", ""},
      {{"FROM=C:AB,JOE", "DWG=NOTHERE"}, 0, "\nDRIVE-C GROUP-AB USER-JOE\n\n\nPN,FN INPUT ERROR\n", ""},
      {{"FROM=C:AB,JOE", "BY=X"}, 1, "\nOPTION INPUT ERROR\n", ""},
      {{"FROM=C:AB,JOE"}, 2, "", "dgdir: FROM= is missing, or DWG= for BY=D"},
      {{"FROM=C:AB,JOE", "OPT=1"}, 2, "", "dgdir: a keyword or its value is not dgpurge's: OPT=\n"},
      {{"FROM=C:AB,JOE", "ID=NOCOMMA"}, 2, "", "dgdir: a keyword or its value is not dgpurge's: ID=\n"},
      {{"FROM=C:AB,JOE", "BRACKETS"}, 2, "", "dgdir: a keyword or its value is not dgpurge's: BRACKETS\n"},
      {{"--all", "FROM=C:AB,JOE"}, 2, "", "dgdir: unrecognized option '--all'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const dgt::RunResult r = run(*d, "dgdir", c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << r.out;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
  }
  for (const char* help : {"--help", "-h"}) {
    const dgt::RunResult r = run(*d, "dgdir", {help});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: dgdir FROM=", 0), 0u);
  }
  const dgt::RunResult r = run(*d, "dgdir", {"--version"});
  EXPECT_EQ(r.out, "dgdir (drawing store tools) " DG_PROJECT_VERSION "\n");
}

}  // namespace
