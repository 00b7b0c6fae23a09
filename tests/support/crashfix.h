// Crash fixtures: a host that stops the machine at its Nth file call, whole
// store snapshots, and a check of what a stopped run leaves on disk.
//
//   dgt::Tree before = dgt::snap(d.dir('C'));          // store of drive C
//   { dgt::CrashHost h; h.stopAt = 7; run(); }          // calls 7, 8, ... fail
//   auto faults = dgt::crashCheck(before, after, dgt::snap(d.dir('C')));
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/hostcalls.h"

namespace dgt {

// Installed for its lifetime over the current host: counts every file,
// directory and drive call, and from call stopAt on (1-based; 0 = never)
// fails each of them (DOS error 31, no drive, no bytes moved), as a machine
// that stopped there: whatever the program does afterwards reaches nothing.
// A failed close still gives the handle back. Screen output is kept in
// screenBytes; a prompt reads end of input.
class CrashHost : public InterceptHost {
 public:
  int stopAt = 0;
  int calls = 0;                  // counted calls so far
  bool keepLog = false;           // fill log with one line per counted call
  std::vector<std::string> log;   // "write C:\ZORVEN\XY\ANN00.XXX 32"
  std::string screenBytes;

  void screen(const char* b, size_t n, bool sjis) override;
  host::WordRead readWord(char* b, size_t cap) override;

 protected:
  // Counts the call; once the machine has stopped, its failure.
  int onCall(const Call& c) override;
};

// Every file below a directory: path relative to it ("/" separated) ->
// bytes. Directories themselves are not kept.
using Tree = std::map<std::string, std::string>;
// A tree path's last component ("ZORVEN/AB/JOE00.XXX": "JOE00.XXX"), and
// what stands before it with its "/" ("ZORVEN/AB/"; "" when none).
std::string baseOf(const std::string& p);
std::string dirOf(const std::string& p);
Tree snap(const std::string& dir);
// Writes every file of t below dir (missing directories are made).
void lay(const std::string& dir, const Tree& t);

// What a stopped run may have left wrong in a store (trees of a drive's
// directory, store below ZORVEN/). "Listed" means handed out by the listing
// of the commands: from ixhead along the forward links, each naming 0 or a
// record below ixnext, nothing at all when ixcont or ixtail is 0.
enum class Fault {
  kIndex,    // a drawing index that the listing cannot read to the end of
             // its live chain, or a record both listed and on the free chain
  kLinks,    // index bookkeeping that the listing does not read: back links,
             // tails, ixcont, records on no chain, the free chain's links
  kLost,     // a drawing that the index lists before and after the run (one
             // DOS name) is not listed
  kNoData,   // an index lists a drawing whose data file is missing
  kBadData,  // a listed drawing's data file is neither its data before nor
             // its data after the run
  kFlag,     // a listed drawing's flag is not the one of the data it has
  kEntry,    // an index lists a drawing that neither state lists
  kChanged,  // any other file is neither as before nor as after the run
};
const char* faultName(Fault f);

struct Found {
  Fault kind;
  std::string text;
  std::string file;      // the store file it concerns
  bool existed = false;  // the file it concerns was there before the run
  bool kept = false;     // a drawing that the run keeps: listed before and
                         // after under the same DOS name
};

// The faults of got, a store that a stopped run left behind, given the
// store before the run and after a run that was not stopped. The temporary
// drawing file and a new index or group control file not yet renamed into
// place (U00.NEW, GROUPCTL.NEW) are not looked at (a stopped run may leave
// them).
std::vector<Found> crashCheck(const Tree& before, const Tree& after, const Tree& got);

// The records of an index image that the listing of the commands hands
// out, in order; why is left empty when the listing reaches the end of the
// chain, else it says where the listing fails.
std::vector<int> listedRecords(const std::string& ix, std::string& why);

// The faults of one index image alone (kIndex, kLinks).
std::vector<Found> ixCheck(const std::string& ix);

}  // namespace dgt
