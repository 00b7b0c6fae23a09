// The store checker (store/check.h) as the judge of a test: what it finds
// on a drive of a fixture, run in this process after the test's own fault
// or crash host is gone.
//
//   dgt::expectStoreSound(d);                        // drive C has nothing wrong
//   auto ps = dgt::storeProblems(d, 'C');            // or look at the list
//   auto fixed = dgt::storeProblems(d, 'C', true);   // repair, then the list
//   auto ps2 = dgt::treeProblems(snapshot);          // a dgt::Tree of ZORVEN/...
#pragma once

#include <string>
#include <vector>

#include "store/check.h"
#include "tests/support/crashfix.h"
#include "tests/support/support.h"

namespace dgt {

// Points this process at d (useInProcess with default drive C), lets the
// checker list directories, and checks drive's whole store (with repair,
// repairs it first). The run's problems; a check that could not run gives
// one problem of kind kRead with the reason.
std::vector<ChkProblem> storeProblems(const Drives& d, char drive = 'C', bool repair = false);
// The same for a store snapshot (files below a drive's directory, as
// dgt::snap gives them), laid out on a drive C of its own.
std::vector<ChkProblem> treeProblems(const Tree& drive);
// ps without its kLength problems: for a fixture whose data files carry
// bodies of any length (not drawings a restore could take back).
std::vector<ChkProblem> withoutLengths(std::vector<ChkProblem> ps);
// One line per problem ("FILE record N: kind: text"), for failure messages.
std::string problemText(const std::vector<ChkProblem>& ps);
// Fails the test (non-fatally) when drive of d has any problem, naming them.
void expectStoreSound(const Drives& d, char drive = 'C');

// A healthy store of real size on drive C of d: group AR with users A100
// (100 drawings) and A200 (200), group CD with BIG (1,023, the most an
// index holds) and SML (3), group EF with RO (5 drawings, the second
// read-only by its mode bit, the fourth by Samba's user.DOSATTRIB when the
// file system keeps it). What it holds: groups, users, drawings.
struct StoreSize {
  int groups, users, drawings;
};
StoreSize putRealSizeStore(const Drives& d);


}  // namespace dgt
