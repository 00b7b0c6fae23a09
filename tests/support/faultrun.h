// Runs of the three commands under injected faults, and the promise they
// keep whatever fails: every drawing registered before a run and not
// deleted by it stays listed with its old or its new data, complete; no
// index record is on both chains; nothing outside the store changes.
//
//   for (const dgt::Scenario& s : dgt::scenarios()) {
//     dgt::Tally t;
//     for (const std::string& broken : dgt::driveFaults(s, t)) ADD_FAILURE() << broken;
//   }
//
// A scenario is a small store and one command line; each run is made in
// this process on drive C of a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/crashfix.h"
#include "tests/support/support.h"

namespace dgt {

struct Scenario {
  std::string name;                          // "CopyByUserOpt2IntoNewGroup"
  int (*main)(int, char*[]);                 // dgpurge_main, dgxfer_main or dgload_main
  std::vector<std::string> args;             // the command line after the program
  std::function<void(Drives&)> store;        // lays out drive C
};

// Delete by pattern, by user and by group; copy BY=D, U and G with OPT=1, 2
// and 3 into existing and new users and groups; restore with OPT=1, 2 and 3
// over existing drawings and into a new user.
const std::vector<Scenario>& scenarios();
// The scenario of that name (it must exist).
const Scenario& scenario(const std::string& name);

// Runs the scenario's command once in this process on the store as it is on
// drive C of d (records and host state reset first); its exit status.
int runScenario(const Drives& d, const Scenario& s);

// Drive C holding exactly the files of t (ZORVEN and everything beside it).
void relay(const Drives& d, const Tree& t);

// What got, the drive after a run that may have failed part-way, breaks of
// the promise, given the drive before the run and after the same run made
// without a fault. Drawings are matched by index and name (a run made again
// may give a drawing another record and DOS name than the run without a
// fault did; the DOS name in the data file's header is not compared). One
// line per broken promise.
std::vector<std::string> brokenPromises(const Tree& before, const Tree& after, const Tree& got);

// The kinds of call that the driver fails, each through the tests' fault
// host (support.h): a failing write moves nothing and reports no error, as
// on a full disk; every other failing call returns DOS error 31 (the C run
// time's remove its error number 13).
inline constexpr FaultHost::Op kFaultKinds[] = {
    FaultHost::kOpen,   FaultHost::kCreate, FaultHost::kRead,   FaultHost::kWrite,
    FaultHost::kSeek,   FaultHost::kFlush,  FaultHost::kClose,  FaultHost::kRename,
    FaultHost::kRemove, FaultHost::kCrtRemove, FaultHost::kMkdir,
    FaultHost::kOpenOutsideStore, FaultHost::kCreateOutsideStore,
};

// Installed for its lifetime, under a fault or crash host: pushes no data to
// the disk at a flush (a test's store is thrown away, and thousands of runs
// would wait for the disk), keeps the screen output, and reads end of input
// (the operator's "9") at a prompt.
class QuietHost : public host::HostWrapper {
 public:
  QuietHost();
  ~QuietHost() override;
  int flush(int16_t h) override;
  void screen(const char* b, size_t n, bool sjis) override;
  host::WordRead readWord(char* b, size_t cap) override;
  std::string screenBytes;
};

// What a run of driveFaults or driveStops did.
struct Tally {
  int runs = 0;      // runs made with a fault or a stop (each also made again without)
  int faults = 0;    // calls failed in those runs
  int lost = 0;      // drawings lost: kept drawings not listed with complete data
  int broken = 0;    // broken promises of any kind (lost drawings included)
};

// For every kind of call and every n up to the number of calls of that kind
// that the scenario's run makes without a fault: the run with the nth call
// failing once, and with every call from the nth on failing; after each,
// and again after the same command is run once more without a fault, the
// promise is checked. The broken promises, each naming its run.
std::vector<std::string> driveFaults(const Scenario& s, Tally& t);

// For every call n up to the number of calls that the scenario's run makes
// without a fault: the run with the machine stopping at call n (CrashHost).
// What the stopped run leaves must lose no drawing (crashCheck, less what
// the order of writes allows: a drawing being deleted loses its data file
// before its entry, a new drawing gets its entry before its data file, a
// replaced drawing of the restore takes its new flag before its new data,
// bookkeeping that the listing does not read may lag, the group control
// file may register a user more or less than before and after (every user
// who keeps drawings must stay registered), an index that
// the run itself creates may be unreadable while it holds only drawings
// the run brings), and must keep the promise, and so must the store after
// the same command is run once more. The broken promises, each naming its
// run and the call it stopped at.
std::vector<std::string> driveStops(const Scenario& s, Tally& t);

// --- the tests that run every scenario under a driver ---
// A scenario printed, and named in a test's name, by its name.
void PrintTo(const Scenario& s, std::ostream* os);
std::string scenarioTestName(const ::testing::TestParamInfo<Scenario>& i);
// The driver's runs of the scenario: each broken promise (the first 20) is
// a failure of the test, and so is their number against the runs made.
void expectNoBrokenPromise(std::vector<std::string> (*driver)(const Scenario&, Tally&), const Scenario& s);

}  // namespace dgt
