// The store checker and its front dgcheck: what it finds on damaged stores,
// what --repair does with each, and that a store a stopped delete or copy
// left behind comes out of the repair with nothing wrong and no drawing
// lost.
#include <gtest/gtest.h>

#include "host/host.h"
#include "store/check_image.h"
#include "store/storepath.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/copyfix.h"
#include "tests/support/crashfix.h"
#include "tests/support/faultrun.h"
#include "tests/support/ixfile.h"
#include "tests/support/storecheck.h"
#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

// Group AB: JOE (user 1) with P1 P2 P3 live in records 1..3 and record 4
// freed; ANN (user 2) with X1.
void baseStore(const dgt::Drives& d) {
  dgt::putGroup(d, 'C', "AB",
                {{1, "JOE", {{1, dgt::pfn("P1")}, {2, dgt::pfn("P2")}, {3, dgt::pfn("P3")}}},
                 {2, "ANN", {{1, dgt::pfn("X1")}}}});
  // Record 4 of JOE: freed, on the free chain.
  std::string ix = dgt::ixBuild(1, {{1, dgt::pfn("P1")}, {2, dgt::pfn("P2")}, {3, dgt::pfn("P3")}}, 5);
  dgt::writeFile(dgt::storePath(d, 'C', "AB", "JOE00.XXX"), ix);
}

std::string at(const dgt::Drives& d, const std::string& file) {
  return dgt::storePath(d, 'C', "AB", file);
}

// Changes one file of group AB in place.
void edit(const dgt::Drives& d, const std::string& file, const std::function<void(std::string&)>& f) {
  std::string b = dgt::readFile(at(d, file));
  f(b);
  dgt::writeFile(at(d, file), b);
}

// The drawings the listing of every index of a snapshot hands out that
// have a data file: "user name" -> data bytes.
std::map<std::string, std::string> listedWithData(const dgt::Tree& t) {
  std::map<std::string, std::string> out;
  for (const auto& [path, bytes] : t) {
    if (path.size() < 6 || path.compare(path.size() - 6, 6, "00.XXX") != 0 || bytes.size() < 32) continue;
    const std::string dir = path.substr(0, path.rfind('/') + 1);
    const int nrec = static_cast<int>(bytes.size() / 32) - 1;
    const int next = dgt::get16(bytes, 8);
    int n = dgt::get16(bytes, 10) == 0 ? 0 : dgt::get16(bytes, 0);
    for (int steps = 0; n >= 1 && n < next && n <= nrec && steps < 1024; ++steps) {
      const std::string rec = bytes.substr(size_t(n) * 32, 32);
      auto data = t.find(dir + "QX" + rec.substr(24, 6) + ".XXX");
      if (data != t.end()) out[path + " " + rec.substr(4, 20)] = data->second;
      n = dgt::get16(rec, 0);
    }
  }
  return out;
}

// A data file as dataOf makes it, with user's owner field (offset 2).
std::string ownedData(const std::string& user, const std::string& name, const std::string& dos) {
  std::string b = dgt::dataOf(name, dos);
  b.replace(2, 8, (user + "00        ").substr(0, 8));
  return b;
}

std::set<ChkKind> kinds(const std::vector<ChkProblem>& ps) {
  std::set<ChkKind> k;
  for (const ChkProblem& p : ps) k.insert(p.kind);
  return k;
}

bool allRepaired(const std::vector<ChkProblem>& ps) {
  for (const ChkProblem& p : ps) {
    if (!p.repaired) return false;
  }
  return true;
}

TEST(StoreCheck, SoundStoresHaveNothingWrong) {
  dgt::Drives d("C");
  baseStore(d);
  dgt::putCtl(d, 'C', "XY", {{1, "BOB"}});
  dgt::putUser(d, 'C', "XY", "BOB", 1, {{"Q1"}, {"Q2", "A", "x3"}});
  dgt::expectStoreSound(d);
}

// A store of real size, with data files numbered 100, 200, 1000 (whose
// names end in 00.XXX as an index's do) and read-only data files both ways,
// checks clean, with and without --repair, which then changes nothing.
TEST(StoreCheck, RealSizeStoreChecksClean) {
  dgt::Drives d("C");
  const dgt::StoreSize size = dgt::putRealSizeStore(d);
  const dgt::Tree before = dgt::snap(d.dir('C'));
  dgt::RunOptions o;
  o.drives = &d;
  o.defaultDrive = 'C';
  const std::string clean = "dgcheck: " + std::to_string(size.groups) + " groups, " +
                            std::to_string(size.users) + " users, " + std::to_string(size.drawings) +
                            " drawings; 0 problems";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--repair"}, {"C:AR"}, {"C:CD,BIG"}, {"--repair", "C:EF"}}) {
    const dgt::RunResult r = dgt::run("dgcheck", args, o);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    if (args.size() == static_cast<size_t>(args.empty() ? 0 : 1) && (args.empty() || args[0] == "--repair")) {
      EXPECT_EQ(r.out, clean + (args.empty() ? "" : ", 0 repaired") + "\n");
    } else {
      EXPECT_NE(r.out.find("; 0 problems"), std::string::npos) << r.out;
    }
  }
  // Only the lock file that every run changing a group leaves is new.
  dgt::Tree after = dgt::snap(d.dir('C'));
  after.erase(std::string("ZORVEN/") + dgt::kLockFile);
  EXPECT_EQ(dgt::snapshotChanges(before, after), "");
}

struct Damage {
  const char* name;
  std::function<void(const dgt::Drives&)> harm;
  std::set<ChkKind> found;
  bool repaired;  // --repair repairs everything found
  std::function<void(const dgt::Drives&)> after = nullptr;  // what must hold after the repair
};

void PrintTo(const Damage& c, std::ostream* os) { *os << c.name; }

const Damage kDamages[] = {
    {"IxcontOff", [](const dgt::Drives& d) { edit(d, "JOE00.XXX", [](std::string& b) { dgt::set16(b, 10, 5); }); },
     {ChkKind::kHeader}, true,
     [](const dgt::Drives& d) { EXPECT_EQ(dgt::ixHdr(dgt::readFile(at(d, "JOE00.XXX"))).ixcont, 3); }},
    {"FreedRecordOnNoChain",
     [](const dgt::Drives& d) {
       edit(d, "JOE00.XXX", [](std::string& b) { dgt::set16(b, 4, 0); dgt::set16(b, 6, 0); });
     },
     {ChkKind::kLoose}, true,
     [](const dgt::Drives& d) {
       EXPECT_EQ(dgt::ixChain(dgt::readFile(at(d, "JOE00.XXX")), false), std::vector<int>{4});
     }},
    {"DrawingOnNoChain",
     [](const dgt::Drives& d) {
       edit(d, "JOE00.XXX", [](std::string& b) {
         dgt::set16(b, 2, 2);
         dgt::set16(b, 10, 2);
         dgt::set16(b, 64, 0);
       });
     },
     {ChkKind::kLoose}, false},
    {"AddStoppedBeforeItsRename",
     [](const dgt::Drives& d) {
       dgt::writeFile(at(d, "JOE00.XXX"),
                      dgt::ixBuild(1, {{1, dgt::pfn("P1")}, {2, dgt::pfn("P2")}, {3, dgt::pfn("P3")},
                                       {5, dgt::pfn("P4")}}, 6));
       dgt::writeFile(at(d, "QXTMPDRW.XXX"), dgt::dataOf(dgt::pfn("p4"), "010005"));
     },
     {ChkKind::kData, ChkKind::kTemp}, true,
     [](const dgt::Drives& d) {
       const std::string ix = dgt::readFile(at(d, "JOE00.XXX"));
       EXPECT_EQ(dgt::ixChain(ix), (std::vector<int>{1, 2, 3}));
       EXPECT_EQ(dgt::ixChain(ix, false), (std::vector<int>{4, 5}));
       EXPECT_FALSE(dgt::exists(at(d, "QXTMPDRW.XXX")));
     }},
    {"DataFileMissing", [](const dgt::Drives& d) { fs::remove(at(d, "QX010002.XXX")); },
     {ChkKind::kData}, true,
     [](const dgt::Drives& d) {
       const std::string ix = dgt::readFile(at(d, "JOE00.XXX"));
       EXPECT_EQ(dgt::ixChain(ix), (std::vector<int>{1, 3}));
       EXPECT_EQ(dgt::ixChain(ix, false), (std::vector<int>{4, 2}));
     }},
    {"LeftoverTemporaryFile",
     [](const dgt::Drives& d) { dgt::writeFile(at(d, "QXTMPDRW.XXX"), dgt::dataOf(dgt::pfn("Z9"), "")); },
     {ChkKind::kTemp}, true,
     [](const dgt::Drives& d) { EXPECT_FALSE(dgt::exists(at(d, "QXTMPDRW.XXX"))); }},
    {"NewIndexLeftOver", [](const dgt::Drives& d) { dgt::writeFile(at(d, "JOE00.NEW"), "half"); },
     {ChkKind::kTemp}, true, [](const dgt::Drives& d) { EXPECT_FALSE(dgt::exists(at(d, "JOE00.NEW"))); }},
    {"NewGroupWithoutItsControlFile",
     [](const dgt::Drives& d) { dgt::writeFile(dgt::storePath(d, 'C', "XY", "GROUPCTL.NEW"), "half"); },
     {ChkKind::kControl, ChkKind::kTemp}, true,
     [](const dgt::Drives& d) { EXPECT_FALSE(dgt::exists(dgt::storePath(d, 'C', "XY"))); }},
    {"GroupWithoutControlFileKeepsItsFiles",
     [](const dgt::Drives& d) { dgt::writeFile(dgt::storePath(d, 'C', "XY", "QX010001.XXX"), "data"); },
     {ChkKind::kControl, ChkKind::kStray}, false},
    {"UserCountOff",
     [](const dgt::Drives& d) { dgt::writeFile(at(d, "GROUPCTL.XXX"), dgt::gcBuild({{1, "JOE"}, {2, "ANN"}}, 5)); },
     {ChkKind::kControl}, true,
     [](const dgt::Drives& d) { EXPECT_EQ(dgt::gcCount(dgt::readFile(at(d, "GROUPCTL.XXX"))), 2); }},
    {"SlotWithoutIndex",
     [](const dgt::Drives& d) {
       dgt::writeFile(at(d, "GROUPCTL.XXX"), dgt::gcBuild({{1, "JOE"}, {2, "ANN"}, {3, "BOB"}}));
     },
     {ChkKind::kControl}, true,
     [](const dgt::Drives& d) {
       EXPECT_EQ(dgt::gcUsers(dgt::readFile(at(d, "GROUPCTL.XXX"))),
                 (std::map<int, std::string>{{1, "JOE"}, {2, "ANN"}}));
     }},
    {"IndexWithoutSlot",
     [](const dgt::Drives& d) { dgt::writeFile(at(d, "CAT00.XXX"), dgt::ixBuild(3, {})); },
     {ChkKind::kControl}, false},
    {"BackLinkWrong",
     [](const dgt::Drives& d) { edit(d, "JOE00.XXX", [](std::string& b) { dgt::set16(b, 3 * 32 + 2, 1); }); },
     {ChkKind::kChain}, true},
    {"ForwardLinksStopShort",
     [](const dgt::Drives& d) { edit(d, "JOE00.XXX", [](std::string& b) { dgt::set16(b, 2 * 32, 0); }); },
     {ChkKind::kChain, ChkKind::kHeader}, true,
     [](const dgt::Drives& d) {
       EXPECT_EQ(dgt::ixChain(dgt::readFile(at(d, "JOE00.XXX"))), (std::vector<int>{1, 2, 3}));
     }},
    {"ForwardLinksRunInACycle",
     [](const dgt::Drives& d) { edit(d, "JOE00.XXX", [](std::string& b) { dgt::set16(b, 3 * 32, 1); }); },
     {ChkKind::kChain}, true},
    // One way wrong, the other whole: the repair relinks from the whole way
    // and keeps every drawing, never the shorter chain.
    {"IxheadNamesAMiddleRecord",
     [](const dgt::Drives& d) { edit(d, "JOE00.XXX", [](std::string& b) { dgt::set16(b, 0, 2); }); },
     {ChkKind::kChain, ChkKind::kHeader}, true,
     [](const dgt::Drives& d) {
       EXPECT_EQ(dgt::ixChain(dgt::readFile(at(d, "JOE00.XXX"))), (std::vector<int>{1, 2, 3}));
     }},
    {"ForwardLinkSkipsARecord",
     [](const dgt::Drives& d) { edit(d, "JOE00.XXX", [](std::string& b) { dgt::set16(b, 1 * 32, 3); }); },
     {ChkKind::kChain, ChkKind::kHeader}, true,
     [](const dgt::Drives& d) {
       const std::string ix = dgt::readFile(at(d, "JOE00.XXX"));
       EXPECT_EQ(dgt::ixChain(ix), (std::vector<int>{1, 2, 3}));
       EXPECT_EQ(dgt::ixHdr(ix).ixcont, 3);
     }},
    {"IxtailPastTheEnd",
     [](const dgt::Drives& d) { edit(d, "JOE00.XXX", [](std::string& b) { dgt::set16(b, 2, 40); }); },
     {ChkKind::kChain, ChkKind::kHeader}, true,
     [](const dgt::Drives& d) {
       const std::string ix = dgt::readFile(at(d, "JOE00.XXX"));
       EXPECT_EQ(dgt::ixChain(ix), (std::vector<int>{1, 2, 3}));
       EXPECT_EQ(dgt::ixHdr(ix).ixtail, 3);
     }},
    {"BothWaysBroken",
     [](const dgt::Drives& d) {
       edit(d, "JOE00.XXX", [](std::string& b) {
         dgt::set16(b, 2 * 32, 0);
         dgt::set16(b, 2 * 32 + 2, 0);
       });
     },
     {ChkKind::kChain, ChkKind::kHeader}, false},
    {"LinkOutOfTheIndex",
     [](const dgt::Drives& d) { edit(d, "JOE00.XXX", [](std::string& b) { dgt::set16(b, 3 * 32, 40); }); },
     {ChkKind::kChain}, true},
    // A data file no entry names that no add could have left is moved
    // aside, never removed, so that it blocks no later add.
    {"DataFileNoEntryNames",
     [](const dgt::Drives& d) { dgt::writeFile(at(d, "QX019999.XXX"), dgt::dataOf(dgt::pfn("Q"), "019999")); },
     {ChkKind::kStray}, true,
     [](const dgt::Drives& d) {
       EXPECT_FALSE(dgt::exists(at(d, "QX019999.XXX")));
       EXPECT_EQ(dgt::readFile(at(d, "QX019999.SV0")), dgt::dataOf(dgt::pfn("Q"), "019999"));
     }},
    // A power cut after an add's rename reached the disk and before its
    // index write did: the data file is registered again as the drawing
    // its header names, in the record the add took - the free entry of its
    // DOS name, or the index's next record.
    {"PowerCutLostTheIndexWriteOfAReusedEntry",
     [](const dgt::Drives& d) { dgt::writeFile(at(d, "QX010004.XXX"), ownedData("JOE", dgt::pfn("P4"), "010004")); },
     {ChkKind::kStray}, true,
     [](const dgt::Drives& d) {
       const std::string ix = dgt::readFile(at(d, "JOE00.XXX"));
       EXPECT_EQ(dgt::ixChain(ix), (std::vector<int>{1, 2, 3, 4}));
       EXPECT_EQ(dgt::ixName(ix, 4), dgt::pfn("P4"));
       EXPECT_EQ(dgt::ixFlag(ix, 4), "  ");
     }},
    {"PowerCutLostTheIndexWriteOfANewRecord",
     [](const dgt::Drives& d) {
       std::string b = ownedData("ANN", dgt::pfn("X2", "A"), "020002");
       b.replace(50, 2, "x3");
       dgt::writeFile(at(d, "QX020002.XXX"), b);
     },
     {ChkKind::kStray}, true,
     [](const dgt::Drives& d) {
       const std::string ix = dgt::readFile(at(d, "ANN00.XXX"));
       EXPECT_EQ(dgt::ixChain(ix), (std::vector<int>{1, 2}));
       EXPECT_EQ(dgt::ixHdr(ix).ixnext, 3);
       EXPECT_EQ(dgt::ixName(ix, 2), dgt::pfn("X2", "A"));
       EXPECT_EQ(dgt::ixFlag(ix, 2), "x3");
     }},
    // One whose drawing the user lists already is no lost add: moved aside.
    {"StrayOfADrawingListedAlready",
     [](const dgt::Drives& d) { dgt::writeFile(at(d, "QX010004.XXX"), ownedData("JOE", dgt::pfn("P2"), "010004")); },
     {ChkKind::kStray}, true,
     [](const dgt::Drives& d) {
       EXPECT_EQ(dgt::ixChain(dgt::readFile(at(d, "JOE00.XXX"))), (std::vector<int>{1, 2, 3}));
       EXPECT_EQ(dgt::readFile(at(d, "QX010004.SV0")), ownedData("JOE", dgt::pfn("P2"), "010004"));
     }},
    {"IxusnoOff", [](const dgt::Drives& d) { edit(d, "ANN00.XXX", [](std::string& b) { dgt::set16(b, 12, 7); }); },
     {ChkKind::kControl}, false},
    {"HeaderNamesAnotherDosName",
     [](const dgt::Drives& d) { edit(d, "QX010001.XXX", [](std::string& b) { b.replace(44, 6, "999999"); }); },
     {ChkKind::kData}, false},
    {"LengthAgainstTheCounts",
     [](const dgt::Drives& d) { edit(d, "QX020001.XXX", [](std::string& b) { b += "x"; }); },
     {ChkKind::kLength}, false},
    {"DataFileShorterThanItsHeader",
     [](const dgt::Drives& d) { edit(d, "QX020001.XXX", [](std::string& b) { b.resize(100); }); },
     {ChkKind::kData}, false},
    {"IndexWithoutDrawings",
     [](const dgt::Drives& d) { dgt::writeFile(at(d, "ANN00.XXX"), dgt::ixBuild(2, {})); fs::remove(at(d, "QX020001.XXX")); },
     {ChkKind::kHeader}, true,
     [](const dgt::Drives& d) {
       EXPECT_FALSE(dgt::exists(at(d, "ANN00.XXX")));
       EXPECT_EQ(dgt::gcUsers(dgt::readFile(at(d, "GROUPCTL.XXX"))), (std::map<int, std::string>{{1, "JOE"}}));
     }},
    {"UserNameNoName",
     [](const dgt::Drives& d) {
       dgt::writeFile(at(d, "GROUPCTL.XXX"), dgt::gcBuild({{1, "JOE"}, {2, "ANN"}, {3, "B.B"}}));
     },
     {ChkKind::kName}, false},
    {"DosNameNoName",
     [](const dgt::Drives& d) { edit(d, "JOE00.XXX", [](std::string& b) { b.replace(4 * 32 + 24, 6, "01 004"); }); },
     {ChkKind::kName}, false},
    {"UserAboveNinetyNine",
     [](const dgt::Drives& d) {
       dgt::writeFile(at(d, "GROUPCTL.XXX"), dgt::gcBuild({{1, "JOE"}, {2, "ANN"}, {100, "BOB"}}));
       dgt::writeFile(at(d, "BOB00.XXX"), dgt::ixBuild(100, {{1, dgt::pfn("B1"), "  ", "000001"}}));
       dgt::writeFile(at(d, "QX000001.XXX"), dgt::dataOf(dgt::pfn("B1"), "000001"));
     },
     {ChkKind::kControl}, false},
    {"FileEndsInsideARecord",
     [](const dgt::Drives& d) { edit(d, "ANN00.XXX", [](std::string& b) { b += "abc"; }); },
     {ChkKind::kHeader}, false},
};

class Damaged : public ::testing::TestWithParam<Damage> {};

TEST_P(Damaged, FoundAndRepairedAsFarAsSafe) {
  const Damage& c = GetParam();
  dgt::Drives d("C");
  baseStore(d);
  c.harm(d);
  const dgt::Tree before = dgt::snap(d.dir('C'));
  const std::vector<ChkProblem> found = dgt::storeProblems(d);
  EXPECT_EQ(kinds(found), c.found) << dgt::problemText(found);
  for (const ChkProblem& p : found) EXPECT_FALSE(p.repaired);
  EXPECT_EQ(dgt::snap(d.dir('C')), before) << "a check without --repair changed the store";

  const std::vector<ChkProblem> fixed = dgt::storeProblems(d, 'C', true);
  EXPECT_EQ(allRepaired(fixed), c.repaired) << dgt::problemText(fixed);
  const std::vector<ChkProblem> again = dgt::storeProblems(d);
  EXPECT_EQ(again.empty(), c.repaired) << dgt::problemText(again);
  if (c.after) c.after(d);
  // Nothing the listing handed out with its data is lost.
  const auto kept = listedWithData(dgt::snap(d.dir('C')));
  for (const auto& [dwg, data] : listedWithData(before)) {
    auto it = kept.find(dwg);
    EXPECT_TRUE(it != kept.end() && it->second == data) << dwg << " lost";
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, Damaged, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& i) { return i.param.name; });

// --- the relinking, on index images ---

// The image of an index as a file holds it.
IxImage imageOf(const std::string& file) {
  std::vector<ChkFinding> found;
  bool short_ = false;
  return indexImage(file, found, short_);
}

// Every index that one wrong link or header field leaves (each link of the
// five live records and the freed one, each chain end and ixcont, set to
// 0, every record, or one past the file) has one way of each chain that is
// whole: the relinking gives back the index as it was, every drawing in
// its place, and finds nothing left to say about it.
TEST(StoreCheck, OneWrongFieldIsRelinkedLosingNothing) {
  const std::string sound =
      dgt::ixBuild(1, {{1, dgt::pfn("P1")}, {2, dgt::pfn("P2")}, {3, dgt::pfn("P3")}, {4, dgt::pfn("P4")},
                       {5, dgt::pfn("P5")}}, 7);
  std::vector<size_t> fields = {0, 2, 4, 6, 10};  // ixhead ixtail idhead idtail ixcont
  for (size_t rec = 1; rec <= 6; ++rec) {
    fields.push_back(rec * 32);
    fields.push_back(rec * 32 + 2);
  }
  for (size_t field : fields) {
    for (int v = 0; v <= 8; ++v) {
      std::string damaged = sound;
      dgt::set16(damaged, field, v == 8 ? 40 : v);
      if (damaged == sound) continue;
      IxImage x = imageOf(damaged);
      applyWrites(x, planRelink(x));
      std::vector<int> live;
      for (int16_t n : listedWalk(x).recs) live.push_back(n);
      const std::string at = "offset " + std::to_string(field) + " = " + std::to_string(v);
      EXPECT_EQ(live, (std::vector<int>{1, 2, 3, 4, 5})) << at;
      EXPECT_EQ(x.h.ixcont, 5) << at;
      std::vector<ChkFinding> left;
      indexFindings(x, left);
      EXPECT_TRUE(left.empty()) << at << ": " << (left.empty() ? "" : left[0].text);
    }
  }
}

// --- stopped runs of the commands as the checker's cases ---

class StoppedRun : public ::testing::TestWithParam<std::string> {};

// Runs s on d to its end under the crash host; the calls it made.
int wholeRun(const dgt::Drives& d, const dgt::Scenario& s) {
  dgt::CrashHost h;
  dgt::runScenario(d, s);
  return h.calls;
}

// For every scenario of the fault driver (delete, copy and restore) and
// every call at which its run may stop: the checker finds a problem wherever
// the crash judge of the tests finds a fault in the store's bookkeeping, and
// --repair leaves a store with nothing wrong in which every drawing listed
// with its data before the repair is still listed with it.
TEST_P(StoppedRun, RepairLeavesASoundStore) {
  const dgt::Scenario& s = dgt::scenario(GetParam());
  dgt::Drives d("C");
  s.store(d);
  const dgt::Tree before = dgt::snap(d.dir('C'));
  const int calls = wholeRun(d, s);
  const dgt::Tree after = dgt::snap(d.dir('C'));
  // The scenarios' data files have bodies of any length: the check of
  // lengths against the body's counts is left out.
  const auto check = [&](bool repair) { return dgt::withoutLengths(dgt::storeProblems(d, 'C', repair)); };
  ASSERT_TRUE(dgt::withoutLengths(dgt::treeProblems(before)).empty())
      << dgt::problemText(dgt::treeProblems(before));
  ASSERT_TRUE(dgt::withoutLengths(dgt::treeProblems(after)).empty())
      << dgt::problemText(dgt::treeProblems(after));
  for (int n = 1; n <= calls; ++n) {
    dgt::relay(d, before);
    {
      dgt::CrashHost h;
      h.stopAt = n;
      dgt::runScenario(d, s);
    }
    const dgt::Tree got = dgt::snap(d.dir('C'));
    const std::vector<ChkProblem> found = check(false);
    bool fault = false;
    for (const dgt::Found& f : dgt::crashCheck(before, after, got)) {
      fault = fault || f.kind == dgt::Fault::kIndex || f.kind == dgt::Fault::kLinks ||
              f.kind == dgt::Fault::kNoData;
    }
    if (fault) {
      EXPECT_FALSE(found.empty()) << "stopped at call " << n << ": nothing found";
    }
    const std::vector<ChkProblem> fixed = check(true);
    const std::vector<ChkProblem> left = check(false);
    EXPECT_TRUE(left.empty()) << "stopped at call " << n << ", found:\n"
                              << dgt::problemText(fixed) << "left:\n" << dgt::problemText(left);
    const auto kept = listedWithData(dgt::snap(d.dir('C')));
    for (const auto& [dwg, data] : listedWithData(got)) {
      auto it = kept.find(dwg);
      EXPECT_TRUE(it != kept.end() && it->second == data) << "stopped at call " << n << ": " << dwg << " lost";
    }
  }
}

std::vector<std::string> scenarioNames() {
  std::vector<std::string> out;
  for (const dgt::Scenario& s : dgt::scenarios()) out.push_back(s.name);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Runs, StoppedRun, ::testing::ValuesIn(scenarioNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// --- a power cut ---

class PowerCut : public ::testing::TestWithParam<std::string> {};

// Whether the path of a snapshot is an index or a group control file: the
// writes a power cut of a file system without its journal may lose while
// the renames of data files it made before reached the disk.
bool bookkeeping(const std::string& path) {
  const StoreFileKind k = storeFileKind(path.substr(path.rfind('/') + 1), nullptr);
  return k == StoreFileKind::kUnregisteredIndex || k == StoreFileKind::kControl;
}

// For every scenario of the fault driver and every call at which its run
// may stop: the power cut keeps what the run did to data files and loses
// every write of an index or control file (each as it was before the run).
// dgcheck --repair and a rerun of the same command then finish the work:
// every drawing a whole run leaves is listed with its bytes, none is
// listed that it does not, and the checker finds nothing wrong.
TEST_P(PowerCut, RepairAndRerunFinishTheWork) {
  const dgt::Scenario& s = dgt::scenario(GetParam());
  dgt::Drives d("C");
  s.store(d);
  const dgt::Tree before = dgt::snap(d.dir('C'));
  const int calls = wholeRun(d, s);
  const auto whole = listedWithData(dgt::snap(d.dir('C')));
  for (int n = 1; n <= calls; ++n) {
    dgt::relay(d, before);
    {
      dgt::CrashHost h;
      h.stopAt = n;
      dgt::runScenario(d, s);
    }
    dgt::Tree cut = dgt::snap(d.dir('C'));
    std::erase_if(cut, [&](const auto& f) { return bookkeeping(f.first) && before.count(f.first) == 0; });
    for (const auto& [path, bytes] : before) {
      if (bookkeeping(path)) cut[path] = bytes;
    }
    dgt::relay(d, cut);
    dgt::storeProblems(d, 'C', true);
    {
      dgt::CrashHost h;
      dgt::runScenario(d, s);
    }
    EXPECT_EQ(listedWithData(dgt::snap(d.dir('C'))), whole) << "stopped at call " << n;
    const std::vector<ChkProblem> left = dgt::withoutLengths(dgt::storeProblems(d));
    EXPECT_TRUE(left.empty()) << "stopped at call " << n << ":\n" << dgt::problemText(left);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, PowerCut, ::testing::ValuesIn(scenarioNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// --- the program ---

class Dgcheck : public ::testing::Test {
 protected:
  dgt::RunResult run(const std::vector<std::string>& args) {
    dgt::RunOptions o;
    o.drives = &d_;
    o.defaultDrive = 'C';
    return dgt::run("dgcheck", args, o);
  }
  dgt::Drives d_{"C"};
};

TEST_F(Dgcheck, ExitStatusesAsFsck) {
  baseStore(d_);
  dgt::RunResult r = run({"C:AB"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "dgcheck: 1 groups, 2 users, 4 drawings; 0 problems\n");
  EXPECT_EQ(run({"C:AB,JOE"}).status, 0);

  edit(d_, "JOE00.XXX", [](std::string& b) { dgt::set16(b, 10, 5); });
  r = run({"C:AB"});
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.out.find("C:\\ZORVEN\\AB\\JOE00.XXX record 0: header: ixcont is 5, the live chain holds 3 entries\n"),
            std::string::npos) << r.out;
  r = run({"--repair", "C:AB"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("entries (repaired)\n"), std::string::npos) << r.out;
  EXPECT_EQ(run({"c:ab"}).status, 0);

  fs::remove(at(d_, "QX010002.XXX"));
  EXPECT_EQ(run({"--repair", "C:AB"}).status, 1);
  edit(d_, "QX010001.XXX", [](std::string& b) { b += "x"; });
  EXPECT_EQ(run({"--repair", "C:AB"}).status, 4);
  EXPECT_EQ(run({"C:AB,ANN"}).status, 0);
}

// With no location the built program walks every group of the default
// drive's store, and finds a data file that no entry names.
TEST_F(Dgcheck, WholeStoreOfTheDefaultDrive) {
  baseStore(d_);
  dgt::putGroup(d_, 'C', "CD", {{1, "MAX", {{1, dgt::pfn("M1")}}}});
  dgt::RunResult r = run({});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "dgcheck: 2 groups, 3 users, 5 drawings; 0 problems\n");

  dgt::writeFile(dgt::storePath(d_, 'C', "CD", "QX019999.XXX"), dgt::dataOf(dgt::pfn("LOST"), "019999"));
  r = run({"C:"});
  EXPECT_EQ(r.status, 4) << r.out;
  EXPECT_NE(r.out.find("C:\\ZORVEN\\CD\\QX019999.XXX"), std::string::npos) << r.out;
  // A data file is never removed: it is moved aside, and the report says where.
  r = run({"--repair"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("QX019999.XXX; moved aside to C:\\ZORVEN\\CD\\QX019999.SV0 (repaired)\n"),
            std::string::npos) << r.out;
  EXPECT_EQ(dgt::readFile(dgt::storePath(d_, 'C', "CD", "QX019999.SV0")),
            dgt::dataOf(dgt::pfn("LOST"), "019999"));
}

// A repair takes the group's lock as the commands do: while another run
// holds it, the repair waits, says so once, and leaves the group as it is.
TEST_F(Dgcheck, RepairWaitsForTheGroupsLock) {
  baseStore(d_);
  edit(d_, "JOE00.XXX", [](std::string& b) { dgt::set16(b, 10, 5); });
  d_.useInProcess('C');
  ASSERT_EQ(host::current().lockGroup(3, "AB", [] {}), 0);
  const dgt::Tree before = dgt::snap(d_.dir('C'));  // the lock file made
  dgt::RunOptions o;
  o.drives = &d_;
  o.defaultDrive = 'C';
  o.env["DG_LOCK_WAIT"] = "1";
  dgt::RunResult r = dgt::run("dgcheck", {"--repair", "C:AB"}, o);
  EXPECT_EQ(r.status, 4) << r.out;
  EXPECT_EQ(r.out.rfind("dgcheck: waiting for another run on group AB\n", 0), 0u) << r.out;
  EXPECT_EQ(dgt::snap(d_.dir('C')), before);
  host::current().unlockGroups();
  r = dgt::run("dgcheck", {"--repair", "C:AB"}, o);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.out.find("waiting"), std::string::npos) << r.out;
  host::resetLinux();
}

// The repair checks the group only once it holds the lock: what another
// run wrote while the repair waited (a drawing D4 added) is what the repair
// works from, so D4 stays listed and its data file is no stray.
TEST_F(Dgcheck, RepairChecksOnlyUnderTheLock) {
  baseStore(d_);
  edit(d_, "JOE00.XXX", [](std::string& b) { dgt::set16(b, 10, 5); });
  d_.useInProcess('C');
  ASSERT_EQ(host::current().lockGroup(3, "AB", [] {}), 0);
  dgt::RunOptions o;
  o.drives = &d_;
  o.defaultDrive = 'C';
  o.whileOut = "waiting for another run on group AB";
  o.whileRunning = [&](int) {
    std::string ix = dgt::ixBuild(1, {{1, dgt::pfn("P1")}, {2, dgt::pfn("P2")}, {3, dgt::pfn("P3")},
                                      {4, dgt::pfn("D4")}}, 5);
    dgt::set16(ix, 10, 6);  // the other run counted on from the wrong count
    dgt::writeFile(at(d_, "QX010004.XXX"), dgt::dataOf(dgt::pfn("D4"), "010004"));
    dgt::writeFile(at(d_, "JOE00.XXX"), ix);
    host::current().unlockGroups();
  };
  const dgt::RunResult r = dgt::run("dgcheck", {"--repair", "C:AB"}, o);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("ixcont is 6, the live chain holds 4 entries (repaired)\n"), std::string::npos) << r.out;
  const std::string ix = dgt::readFile(at(d_, "JOE00.XXX"));
  EXPECT_EQ(dgt::ixChain(ix), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(dgt::ixHdr(ix).ixcont, 4);
  EXPECT_TRUE(dgt::storeProblems(d_).empty()) << dgt::problemText(dgt::storeProblems(d_));
  host::resetLinux();
}

TEST_F(Dgcheck, JsonForScripts) {
  baseStore(d_);
  edit(d_, "JOE00.XXX", [](std::string& b) { dgt::set16(b, 10, 5); });
  dgt::RunResult r = run({"--json", "C:AB"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out,
            "{\"drive\":\"C\",\"ran\":true,\"groups\":1,\"users\":2,\"drawings\":4,\"problems\":["
            "{\"file\":\"C:\\\\ZORVEN\\\\AB\\\\JOE00.XXX\",\"record\":0,\"kind\":\"header\","
            "\"text\":\"ixcont is 5, the live chain holds 3 entries\",\"repaired\":false}],"
            "\"status\":4}\n");
  r = run({"--json", "D:"});
  EXPECT_EQ(r.status, 8);
  EXPECT_NE(r.out.find("\"ran\":false,\"error\":\"drive D: does not exist\""), std::string::npos) << r.out;
}

// No store where one is asked for is a check that could not run, never an
// all-clear: a drive without ZORVEN, or mapped one level too deep (to the
// ZORVEN directory itself).
TEST_F(Dgcheck, NoStoreIsNoAllClear) {
  for (const bool deep : {false, true}) {
    // Deep: drive C is the ZORVEN directory of a store laid out on D, so
    // that drive C does not exist.
    dgt::Drives d(deep ? "D" : "C");
    dgt::RunOptions o;
    o.drives = &d;
    o.defaultDrive = 'C';
    if (deep) {
      dgt::putGroup(d, 'D', "AB", {{1, "JOE", {{1, dgt::pfn("P1")}}}});
      o.env["DG_DRIVE_C"] = d.dir('D') + "/ZORVEN";
    }
    for (const std::vector<std::string>& a : {std::vector<std::string>{}, {"C:AB"}, {"--repair", "C:"}}) {
      const dgt::RunResult r = dgt::run("dgcheck", a, o);
      EXPECT_EQ(r.status, 8) << r.out << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, deep ? "dgcheck: drive C: does not exist\n"
                            : "dgcheck: no store on drive C: (the directory C:\\ZORVEN does not exist)\n");
    }
    const dgt::RunResult j = dgt::run("dgcheck", {"--json"}, o);
    EXPECT_EQ(j.status, 8);
    EXPECT_NE(j.out.find(deep ? "\"ran\":false,\"error\":\"drive C: does not exist"
                              : "\"ran\":false,\"error\":\"no store on drive C:"),
              std::string::npos)
        << j.out;
  }
}

TEST_F(Dgcheck, CouldNotRun) {
  baseStore(d_);
  for (const std::vector<std::string>& a :
       {std::vector<std::string>{"D:"}, {"C:ZZ"}, {"C:ABCDE"}, {"C:AB,TOOLONGU"}}) {
    dgt::RunResult r = run(a);
    EXPECT_EQ(r.status, 8) << a[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("dgcheck: ", 0), 0u) << r.err;
  }
}

TEST_F(Dgcheck, UsageErrors) {
  for (const std::vector<std::string>& a :
       {std::vector<std::string>{"--fix"}, {"-r"}, {"AB"}, {"C:AB", "C:XY"}, {"C:AB,"}, {"1:AB"}}) {
    dgt::RunResult r = run(a);
    EXPECT_EQ(r.status, 16) << a[0];
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Try 'dgcheck --help'"), std::string::npos) << r.err;
  }
  dgt::RunResult r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: dgcheck [--repair] [--json] [L:[GROUP[,USER]]]\n", 0), 0u);
  r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "dgcheck (drawing store tools) " DG_PROJECT_VERSION "\n");
}

}  // namespace
