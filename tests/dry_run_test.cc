// dgxfer --dry-run and dgload --dry-run: the preview is the run. On a table
// of stores and command lines (OPT=1, 2 and 3 over new, existing,
// protected and read-only drawings; a new group and user; BY=D, U and G; a
// source without drawings; a damaged container; too little space) the
// preview runs first and must leave every byte of the store as it was;
// then the real command runs on the same store, and each drawing's
// predicted outcome must be what the run did: its report line, and the
// destination's data afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/copyfix.h"
#include "tests/support/crashfix.h"
#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

// One drawing's outcome: its PN,FN (20 characters) and the word.
using Outcomes = std::vector<std::pair<std::string, std::string>>;

std::vector<std::string> lines(const std::string& out) {
  std::vector<std::string> v;
  size_t at = 0;
  for (size_t e; (e = out.find('\n', at)) != std::string::npos; at = e + 1) {
    std::string l = out.substr(at, e - at);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    v.push_back(l);
  }
  return v;
}

bool isDrawingLine(const std::string& l) {
  return l.size() >= 24 && l.compare(0, 3, "   ") == 0 && l[19] == ',';
}

// The preview's verdicts, and its other lines of note.
struct Preview {
  Outcomes verdicts;
  std::vector<std::string> creates;
  bool stops = false;
};
Preview readPreview(const std::string& out) {
  Preview p;
  for (const std::string& l : lines(out)) {
    if (l.compare(0, 10, "   create ") == 0) {
      p.creates.push_back(l.substr(3, l.find(" (") - 3));
    } else if (l.compare(0, 9, "   stop: ") == 0) {
      p.stops = true;
    } else if (isDrawingLine(l)) {
      p.verdicts.push_back({l.substr(3, 16) + l.substr(20, 4), l.substr(l.rfind(' ') + 1)});
    }
  }
  return p;
}

// What the real run reported per drawing: "copied" (new or replace),
// "keep" or "refuse".
Outcomes readRun(const std::string& out, bool copy) {
  Outcomes o;
  for (const std::string& l : lines(out)) {
    if (!isDrawingLine(l)) continue;
    const std::string rest = l.substr(24);
    const std::string how =
        rest.find("SAME PN,FN") != std::string::npos || rest.find("DRAWING EXISTS") != std::string::npos
            ? "keep"
        : rest.find("PASSWORD") != std::string::npos ? "refuse"
        : !copy || rest.find("COPY COMPLETED") != std::string::npos ? "copied"
                                                                   : "?" + rest;
    o.push_back({l.substr(3, 16) + l.substr(20, 4), how});
  }
  return o;
}

// The live names of an index file, with their DOS names.
std::vector<std::pair<std::string, std::string>> liveOf(const std::string& ix) {
  std::vector<std::pair<std::string, std::string>> out;
  if (ix.size() < 32) return out;
  for (int r : dgt::ixChain(ix)) {
    if (r <= 0) break;
    out.push_back({dgt::ixName(ix, r), dgt::ixDos(ix, r)});
  }
  return out;
}

struct Case {
  const char* what;
  const char* command;             // dgxfer or dgload
  std::vector<std::string> args;
  std::vector<std::string> want;   // the preview's verdicts: "NAME word"
  std::vector<std::string> creates;
  bool stops = false;              // where it would ask for another drive
  long freeBytes = -1;             // DG_FREE_C, -1 unset
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class DryRun : public ::testing::TestWithParam<Case> {
 protected:
  // C:AB,JOE: P1, P2 (read-only drawing, flag N3), P3, P4 (its data file
  // read-only, a larger body), and ANN with A1; C:AB,NONE has no drawings.
  // C:CD,JOE: P1, P2 (password, N2), P3 (its data file read-only); C:CD,FULL
  // 1,023 drawings. The
  // containers: C:\BOX.DAT holds P1, P2 (N3), P3 and P4; C:\BAD.DAT a good
  // record and one cut short; C:\TWICE.DAT the same name twice, the first
  // protected; C:\EMPTY.DAT nothing.
  void SetUp() override {
    dgt::makeDirs(d_.path('C', "ZORVEN"));
    dgt::putPriv(d_, 'C', "class 1\ngroup AB: JOE ANN NONE\ngroup CD: JOE ANN BOB FULL GHOST\ngroup NEW: JOE ANN\ngroup SRC: LOST\n");
    dgt::putCtl(d_, 'C', "AB", {{1, "JOE"}, {2, "ANN"}, {3, "NONE"}});
    dgt::putUser(d_, 'C', "AB", "JOE", 1,
                 {{"P1"}, {"P2", "", "N3"}, {"P3"}, {"P4", "", "  ", 60, 40}});
    dgt::setReadOnly(dgt::storePath(d_, 'C', "AB", "QX010004.XXX"));
    dgt::putUser(d_, 'C', "AB", "ANN", 2, {{"A1"}});
    dgt::putUser(d_, 'C', "AB", "NONE", 3, {});
    // C:SRC,LOST: L1, and L2 whose data file is gone.
    dgt::putCtl(d_, 'C', "SRC", {{1, "LOST"}});
    dgt::putUser(d_, 'C', "SRC", "LOST", 1, {{"L1"}, {"L2"}});
    std::remove(dgt::storePath(d_, 'C', "SRC", "QX010002.XXX").c_str());
    // GHOST holds slot 3 but has no index (a user whose index went).
    dgt::putCtl(d_, 'C', "CD", {{1, "JOE"}, {2, "FULL"}, {3, "GHOST"}});
    dgt::putUser(d_, 'C', "CD", "JOE", 1, {{"P1"}, {"P2", "", "N2"}, {"P3"}});
    // FULL's index holds 1,023 drawings and no free entry: no room for one more.
    // (Laid out only for the cases that name it.)
    bool named = false;
    for (const std::string& a : GetParam().args) named = named || a.find("FULL") != std::string::npos;
    std::vector<dgt::FixDwg> full;
    for (int i = 1; named && i <= 1023; ++i) full.push_back({dgt::numbered("N", i)});
    dgt::putUser(d_, 'C', "CD", "FULL", 2, full);
    // A file left where the next new drawing of JOE (record 4) would go.
    if (std::string(GetParam().what).find("taken") != std::string::npos) {
      dgt::writeFile(dgt::storePath(d_, 'C', "CD", "QX010004.XXX"), "left over");
      dgt::writeFile(dgt::storePath(d_, 'C', "CD", "QX030001.XXX"), "left over");
    }
    dgt::setReadOnly(dgt::storePath(d_, 'C', "CD", "QX010003.XXX"));
    box("BOX.DAT", {"P1", "P2 flag=N3", "P3", "P4 a=60 b=40"});
    box("BAD.DAT", {"GOOD", "BAD a=100 cut=300"});
    box("TWICE.DAT", {"SAME flag=N3", "SAME seed=2"});
    box("EMPTY.DAT", {});
  }
  void TearDown() override {
    dgt::setReadOnly(dgt::storePath(d_, 'C', "AB", "QX010004.XXX"), false);
    dgt::setReadOnly(dgt::storePath(d_, 'C', "CD", "QX010003.XXX"), false);
  }

  void box(const std::string& name, const std::vector<std::string>& drawings) {
    std::vector<std::string> args{d_.path('C', name)};
    for (const std::string& w : drawings) args.push_back(w.find(' ') == std::string::npos ? w + "," : w.substr(0, w.find(' ')) + "," + w.substr(w.find(' ')));
    ASSERT_EQ(dgt::run("dgmkbox", args).status, 0);
  }

  dgt::RunResult run(const Case& c, bool dry) {
    dgt::RunOptions o;
    o.drives = &d_;
    o.defaultDrive = 'C';
    if (c.freeBytes >= 0) o.freeBytes['C'] = std::to_string(c.freeBytes);
    std::vector<std::string> args = c.args;
    if (dry) args.insert(args.begin(), "--dry-run");
    return dgt::run(c.command, args, o);
  }

  dgt::Drives d_{"C"};
};

TEST_P(DryRun, PredictsEachDrawingsOutcomeAndChangesNothing) {
  const Case& c = GetParam();
  const bool copy = std::string(c.command) == "dgxfer";
  const std::string to = [&] {
    for (const std::string& a : c.args) {
      if (a.rfind("TO=", 0) == 0) return a.substr(5);
    }
    return std::string();
  }();
  const dgt::Tree before = dgt::snap(d_.dir('C'));

  const dgt::RunResult p = run(c, true);
  EXPECT_EQ(p.status, 0) << p.out;
  // Not a byte of the store (and no message file, no lock file) changed.
  EXPECT_EQ(dgt::snap(d_.dir('C')), before);
  EXPECT_FALSE(dgt::exists(d_.path('C', std::string("ZORVEN\\") + dgt::kLockFile)));
  EXPECT_FALSE(dgt::exists(d_.root() + "/LOG.TXT"));
  const Preview pre = readPreview(p.out);
  std::vector<std::string> got;
  for (const auto& [name, word] : pre.verdicts) {
    got.push_back(name.substr(0, name.find(' ')) + " " + word);
  }
  EXPECT_EQ(got, c.want) << p.out;
  EXPECT_EQ(pre.creates, c.creates) << p.out;
  EXPECT_EQ(pre.stops, c.stops) << p.out;
  for (const std::string& l : lines(p.out)) {
    EXPECT_EQ(l.find('\r'), std::string::npos);
    // A failure says why before its word.
    if (isDrawingLine(l) && l.size() > 5 && l.compare(l.size() - 5, 5, " fail") == 0) {
      EXPECT_NE(l.find(": fail"), std::string::npos) << l;
      EXPECT_EQ(l.find("the run fails here"), std::string::npos) << l;
    }
  }

  // The destination's drawings before the run, by name.
  const std::string group = to.substr(0, to.find(','));
  auto ixOf = [&](const std::string& user) {
    return dgt::readFile(dgt::storePath(d_, 'C', group, user + "00.XXX"));
  };
  std::vector<std::string> users;
  if (to.find(',') != std::string::npos) {
    users.push_back(to.substr(to.find(',') + 1));
  } else {
    users = {"JOE", "ANN"};
  }
  std::vector<std::pair<std::string, std::string>> had;
  for (const std::string& u : users) {
    for (const auto& e : liveOf(ixOf(u))) had.push_back(e);
  }

  const dgt::RunResult r = run(c, false);
  EXPECT_EQ(r.status, 0);
  // Where the preview made no message file, the run makes one.
  if (std::find(c.args.begin(), c.args.end(), "MSG=LOG.TXT") != c.args.end()) {
    EXPECT_TRUE(dgt::exists(d_.root() + "/LOG.TXT"));
  }
  // What the run reported, drawing by drawing, is what the preview said;
  // a drawing the preview fails or stops at gets no report line.
  Outcomes want;
  std::vector<std::string> there;  // the destination's names as the run goes
  for (const auto& h : had) there.push_back(h.first);
  for (const auto& [name, word] : pre.verdicts) {
    if (word == "fail") continue;
    const bool met = std::find(there.begin(), there.end(), name) != there.end();
    EXPECT_EQ(word != "new", met) << name << " " << word;
    if (word == "new") there.push_back(name);
    want.push_back({name, word == "new" || word == "replace" ? "copied" : word});
  }
  EXPECT_EQ(readRun(r.out, copy), want) << r.out;
  const bool failed = copy ? r.out.find(dgt::xfer::kFail) != std::string::npos
                           : r.out.find("CAN NOT BE FILE CONVERT") != std::string::npos;
  bool predictedFail = false;
  for (const auto& v : pre.verdicts) predictedFail = predictedFail || v.second == "fail";
  if (predictedFail) {
    EXPECT_TRUE(failed) << r.out;
  }
  EXPECT_EQ(r.out.find("NO ENOUGH SPACE") != std::string::npos, c.stops) << r.out;
  // A new or replaced drawing is in the destination now; a drawing kept,
  // refused or failed has the data it had.
  const dgt::Tree after = dgt::snap(d_.dir('C'));
  for (const auto& [name, word] : pre.verdicts) {
    bool live = false;
    for (const std::string& u : users) {
      for (const auto& e : liveOf(ixOf(u))) live = live || e.first == name;
    }
    if (word == "new" || word == "replace") {
      EXPECT_TRUE(live) << name;
    }
    for (const auto& h : had) {
      if (h.first != name || word == "new" || word == "replace") continue;
      const std::string f = "ZORVEN/" + group + "/QX" + h.second + ".XXX";
      ASSERT_TRUE(after.count(f) == 1 && before.count(f) == 1) << f;
      EXPECT_EQ(after.at(f), before.at(f)) << name << " " << word;
    }
    if (word == "fail") {
      bool existed = false;
      for (const auto& h : had) existed = existed || h.first == name;
      if (!existed) {
        EXPECT_FALSE(live) << name;
      }
    }
  }
}

const Case kCases[] = {
    {"copy OPT=1 keeps what the destination has", "dgxfer",
     {"FROM=C:AB,JOE", "TO=C:CD,JOE", "BY=U", "OPT=1"},
     {"P1 keep", "P2 keep", "P3 keep", "P4 new"}, {}},
    {"copy OPT=2 refuses the protected and fails at a read-only data file", "dgxfer",
     {"FROM=C:AB,JOE", "TO=C:CD,JOE", "BY=U", "OPT=2"},
     {"P1 replace", "P2 refuse", "P3 fail"}, {}},
    {"copy OPT=3 replaces the protected too, with a message file", "dgxfer",
     {"FROM=C:AB,JOE", "TO=C:CD,JOE", "BY=U", "OPT=3", "MSG=LOG.TXT"},
     {"P1 replace", "P2 replace", "P3 fail"}, {}},
    {"copy BY=D of a read-only source data file", "dgxfer",
     {"FROM=C:AB,JOE", "TO=C:CD,JOE", "DWG=P4", "OPT=3"},
     {"P4 new"}, {}},
    {"copy BY=D into a new group and user", "dgxfer",
     {"FROM=C:AB,JOE", "TO=C:NEW,JOE", "DWG=P*", "OPT=2"},
     {"P1 new", "P2 new", "P3 new", "P4 new"},
     {"create group C:NEW", "create user C:NEW,JOE"}},
    {"copy BY=G makes the users the destination lacks", "dgxfer",
     {"FROM=C:AB", "TO=C:CD", "BY=G", "OPT=1"},
     {"P1 keep", "P2 keep", "P3 keep", "P4 new", "A1 new"},
     {"create user C:CD,ANN"}},
    {"copy BY=G into a new group", "dgxfer",
     {"FROM=C:AB", "TO=C:NEW", "BY=G", "OPT=1"},
     {"P1 new", "P2 new", "P3 new", "P4 new", "A1 new"},
     {"create group C:NEW", "create user C:NEW,JOE", "create user C:NEW,ANN"}},
    {"copy into a user whose index is full", "dgxfer",
     {"FROM=C:AB,JOE", "TO=C:CD,FULL", "DWG=P*", "OPT=3"},
     {"P1 fail"}, {}},
    // A leftover at a new drawing's data file name (no entry names it) is
    // moved aside, and the drawing goes on.
    {"copy of a new drawing whose data file name is taken by a leftover", "dgxfer",
     {"FROM=C:AB,JOE", "TO=C:CD,JOE", "BY=U", "OPT=1"},
     {"P1 keep", "P2 keep", "P3 keep", "P4 new"}, {}},
    {"restore of a new drawing whose data file name is taken by a leftover", "dgload",
     {"TO=C:CD,JOE", "DOS=C:\\TWICE.DAT"},
     {"SAME new", "SAME replace"}, {}},
    {"restore into a registered user without an index, its slot's data file name taken by a leftover", "dgload",
     {"TO=C:CD,GHOST", "DOS=C:\\BOX.DAT"},
     {"P1 new", "P2 new", "P3 new", "P4 new"}, {"create user C:CD,GHOST"}},
    {"copy of a drawing whose source data file is gone", "dgxfer",
     {"FROM=C:SRC,LOST", "TO=C:CD,JOE", "BY=U"},
     {"L1 new", "L2 fail"}, {}},
    {"copy of a source without drawings", "dgxfer",
     {"FROM=C:AB,NONE", "TO=C:CD,BOB", "BY=U"}, {}, {}},
    {"copy stops for another drive where the next drawing does not fit", "dgxfer",
     {"FROM=C:AB,JOE", "TO=C:NEW,JOE", "BY=U"},
     {"P1 new", "P2 new", "P3 new"},
     {"create group C:NEW", "create user C:NEW,JOE"},
     true, 8000 + 300},
    {"restore OPT=1 keeps what the user has", "dgload",
     {"TO=C:CD,JOE", "DOS=C:\\BOX.DAT", "OPT=1"},
     {"P1 keep", "P2 keep", "P3 keep", "P4 new"}, {}},
    {"restore OPT=2 refuses the protected and fails at a read-only data file", "dgload",
     {"TO=C:CD,JOE", "DOS=C:\\BOX.DAT", "OPT=2"},
     {"P1 replace", "P2 refuse", "P3 fail"}, {}},
    {"restore OPT=3 with a message file", "dgload",
     {"TO=C:CD,JOE", "DOS=C:\\BOX.DAT", "OPT=3", "MSG=LOG.TXT"},
     {"P1 replace", "P2 replace", "P3 fail"}, {}},
    {"restore into a new user", "dgload",
     {"TO=C:CD,BOB", "DOS=C:\\BOX.DAT"},
     {"P1 new", "P2 new", "P3 new", "P4 new"},
     {"create user C:CD,BOB"}},
    {"restore into a new group", "dgload",
     {"TO=C:NEW,ANN", "DOS=C:\\BOX.DAT"},
     {"P1 new", "P2 new", "P3 new", "P4 new"},
     {"create group C:NEW", "create user C:NEW,ANN"}},
    {"restore of a damaged container", "dgload",
     {"TO=C:CD,JOE", "DOS=C:\\BAD.DAT"},
     {"GOOD new", "BAD fail"}, {}},
    {"restore of one name twice meets what the first added, OPT=2", "dgload",
     {"TO=C:CD,BOB", "DOS=C:\\TWICE.DAT", "OPT=2"},
     {"SAME new", "SAME refuse"},
     {"create user C:CD,BOB"}},
    {"restore of one name twice, OPT=3", "dgload",
     {"TO=C:CD,JOE", "DOS=C:\\TWICE.DAT", "OPT=3"},
     {"SAME new", "SAME replace"}, {}},
    {"restore into a user whose index is full", "dgload",
     {"TO=C:CD,FULL", "DOS=C:\\BOX.DAT"},
     {"P1 fail"}, {}},
    {"restore of an empty container", "dgload",
     {"TO=C:CD,JOE", "DOS=C:\\EMPTY.DAT"}, {}, {}},
    {"restore stops for another drive", "dgload",
     {"TO=C:CD,BOB", "DOS=C:\\BOX.DAT", "OPT=3"},
     {"P1 new", "P2 new", "P3 new"},
     {"create user C:CD,BOB"},
     true, 8000 + 300},
};

INSTANTIATE_TEST_SUITE_P(Table, DryRun, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           std::string n;
                           for (const char* p = i.param.what; *p != '\0'; ++p) {
                             if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ||
                                 (*p >= '0' && *p <= '9')) {
                               n += *p;
                             } else if (!n.empty() && n.back() != '_') {
                               n += '_';
                             }
                           }
                           return n;
                         });

}  // namespace
