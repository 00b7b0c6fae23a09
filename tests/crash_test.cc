// Stopped runs of the three commands. Each run is made in process once to
// its end, which gives the store after it and the number of file calls it
// makes, and then once for every call, with the machine stopping at that
// call. What each stopped run leaves on drive C must lose no drawing: every
// drawing that the run keeps stays listed with its old or its new data, an
// index that was there can still be listed to its end, and no freed entry is
// handed out as a drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

#include "copy/copy.h"
#include "delete/delcmd.h"
#include "restore/restore.h"
#include "tests/support/copyfix.h"
#include "tests/support/crashfix.h"
#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

// Drive C: privilege file; group AB with JOE (P1 A1 P2 B1) and ANN (X1 X2).
void purgeStore(dgt::Drives& d) {
  dgt::makeDirs(d.path('C', "ZORVEN"));
  dgt::putPriv(d, 'C', "class 1\ngroup AB: JOE ANN\n");
  dgt::putCtl(d, 'C', "AB", {{1, "JOE"}, {2, "ANN"}});
  dgt::putUser(d, 'C', "AB", "JOE", 1, {{"P1"}, {"A1"}, {"P2"}, {"B1"}});
  dgt::putUser(d, 'C', "AB", "ANN", 2, {{"X1"}, {"X2"}});
}

// Drive C: source AB,JOE (P1 A1 P2); destination group XY with ANN (Z1 P2
// P1), whose P1 and P2 hold other data than the source's.
void xferStore(dgt::Drives& d) {
  dgt::makeDirs(d.path('C', "ZORVEN"));
  dgt::putPriv(d, 'C', "class 1\ngroup AB: JOE\ngroup XY: ANN BOB\n");
  dgt::putCtl(d, 'C', "AB", {{1, "JOE"}});
  dgt::putUser(d, 'C', "AB", "JOE", 1,
               {{"P1", "", "  ", 1, 2, "source 1"}, {"A1"}, {"P2", "", "  ", 1, 2, "source 2"}});
  dgt::putCtl(d, 'C', "XY", {{1, "ANN"}});
  dgt::putUser(d, 'C', "XY", "ANN", 1, {{"Z1"}, {"P2"}, {"P1"}});
}

// Drive C: group AB with JOE (P1,A Z1 P2,A); the container C:\BOX.DAT
// with new data for P2,A and P1,A.
void loadStore(dgt::Drives& d) {
  dgt::makeDirs(d.path('C', "ZORVEN"));
  dgt::putPriv(d, 'C', "class 1\ngroup AB: JOE ANN\n");
  dgt::putCtl(d, 'C', "AB", {{1, "JOE"}});
  dgt::putUser(d, 'C', "AB", "JOE", 1, {{"P1", "A"}, {"Z1"}, {"P2", "A"}});
  dgt::RunResult r = dgt::run("dgmkbox", {d.path('C', "BOX.DAT"), "P2,A seed=7", "P1,A seed=8"});
  ASSERT_EQ(r.status, 0) << r.out;
}

struct CrashRun {
  const char* name;
  int (*main)(int, char*[]);
  std::vector<std::string> args;
  std::function<void(dgt::Drives&)> store;
};

const CrashRun kRuns[] = {
    {"PurgeByPattern", dgpurge_main, {"FROM=C:AB,JOE", "DWG=P*"}, purgeStore},
    {"PurgeByUser", dgpurge_main, {"FROM=C:AB,ANN", "BY=U"}, purgeStore},
    {"XferReplacing", dgxfer_main, {"FROM=C:AB,JOE", "TO=C:XY,ANN", "DWG=P*", "OPT=2"}, xferStore},
    {"XferAdding", dgxfer_main, {"FROM=C:AB,JOE", "TO=C:XY,ANN", "DWG=A1"}, xferStore},
    {"XferNewUser", dgxfer_main, {"FROM=C:AB,JOE", "TO=C:XY,BOB", "DWG=P*", "OPT=2"}, xferStore},
    {"LoadReplacing", dgload_main, {"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "OPT=2"}, loadStore},
    {"LoadNewUser", dgload_main, {"TO=C:AB,ANN", "DOS=C:\\BOX.DAT", "OPT=2"}, loadStore},
};

void PrintTo(const CrashRun& r, std::ostream* os) { *os << r.name; }

int call(const CrashRun& r) {
  std::vector<std::string> slots{"prog"};
  slots.insert(slots.end(), r.args.begin(), r.args.end());
  std::vector<char*> argv;
  for (std::string& s : slots) argv.push_back(s.data());
  return r.main(static_cast<int>(argv.size()), argv.data());
}

// Drive C holding exactly the files of t.
void relay(const dgt::Drives& d, const dgt::Tree& t) {
  for (const auto& e : fs::directory_iterator(d.dir('C'))) fs::remove_all(e.path());
  dgt::lay(d.dir('C'), t);
}

const std::string* fileOf(const dgt::Tree& t, const std::string& p) {
  auto it = t.find(p);
  return it != t.end() ? &it->second : nullptr;
}

// Whether a fault loses a drawing. Allowed, because of the order in which
// the store's files are written: a drawing being deleted loses its data
// file before its entry, and a new drawing gets its entry before its data
// file; a replaced drawing of the restore takes its new flag before its new
// data; bookkeeping that the listing does not read may lag; the group
// control file may count one user more or less than its slots hold; and an
// index that the run itself creates may be unreadable while it holds only
// drawings the run brings from a source it only reads.
bool lost(const dgt::Found& f, const dgt::Tree& before, const dgt::Tree& after,
          const dgt::Tree& got) {
  switch (f.kind) {
    case dgt::Fault::kIndex: return f.existed;
    case dgt::Fault::kNoData: return f.kept;
    case dgt::Fault::kFlag:
    case dgt::Fault::kLinks: return false;
    case dgt::Fault::kChanged: {
      if (fs::path(f.file).filename() != "GROUPCTL.XXX") return true;
      const std::string* g = fileOf(got, f.file);
      if (g == nullptr) return true;
      for (const dgt::Tree* t : {&before, &after}) {
        const std::string* s = fileOf(*t, f.file);
        if (s != nullptr && dgt::gcUsers(*s) == dgt::gcUsers(*g)) return false;
      }
      return true;
    }
    default: return true;  // lost, entry, bad data
  }
}

class Crash : public ::testing::TestWithParam<CrashRun> {};

TEST_P(Crash, NoDrawingLost) {
  const CrashRun& r = GetParam();
  dgt::Drives d("C");
  r.store(d);
  const dgt::Tree before = dgt::snap(d.dir('C'));
  int calls = 0;
  std::vector<std::string> log;
  {
    d.useInProcess();
    dgt::CrashHost h;
    h.keepLog = true;
    call(r);
    calls = h.calls;
    log = h.log;
  }
  const dgt::Tree after = dgt::snap(d.dir('C'));
  ASSERT_NE(before, after);
  ASSERT_TRUE(dgt::crashCheck(before, after, before).empty());
  ASSERT_TRUE(dgt::crashCheck(before, after, after).empty());

  for (int n = 1; n <= calls; ++n) {
    relay(d, before);
    d.useInProcess();
    {
      dgt::CrashHost h;
      h.stopAt = n;
      call(r);
    }
    const dgt::Tree got = dgt::snap(d.dir('C'));
    for (const dgt::Found& f : dgt::crashCheck(before, after, got)) {
      if (lost(f, before, after, got)) {
        ADD_FAILURE() << "stopped at call " << n << " (" << log[n - 1] << "): " << dgt::faultName(f.kind)
                      << ": " << f.text;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, Crash, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<CrashRun>& i) { return i.param.name; });

}  // namespace
