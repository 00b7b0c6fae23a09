// Adding, finding and removing n drawings in one user's index, for n from
// 125 to 1000: each operation opens the index, reads what it needs and
// closes it again, so the time per drawing should stay about the same and
// the total grow about linearly with n.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "store/dosfile.h"
#include "store/index.h"
#include "store/layout.h"
#include "store/listing.h"
#include "store/records.h"
#include "store/registry.h"
#include "tests/support/support.h"

namespace {

// Drive C in a temporary directory with group AB and an empty index of user
// JOE; path and len hold the index path.
struct Store {
  dgt::Drives drives{"C"};
  char path[80] = {};
  int16_t len = 0;

  Store() {
    drives.useInProcess('C');
    dgt::setGroupAtHand('C', "AB");
    dgt::setIndexNameAtHand("JOE");
    int16_t st;
    drmfgu(st);
    if (st != 0) std::abort();
    fresh();
  }
  // Starts again from an empty index.
  void fresh() {
    crtidx(len);
    std::memcpy(path, DRMCM.drmwka, static_cast<size_t>(len) + 1);
    int16_t st;
    drmfiu(path, len, "JOE", 3, st);
    if (st != 0) std::abort();
  }
};

// The PN,FN name of drawing i: a 16-character part number and "FN01".
void pnfn(int i, char out[21]) { std::snprintf(out, 21, "PART%012dFN01", i); }

void addAll(Store& s, int n) {
  char name[21];
  IxEntry e;
  int16_t st;
  for (int i = 1; i <= n; ++i) {
    pnfn(i, name);
    drmfih(s.path, s.len, name, "N0", e, st);
    if (st != 0) std::abort();
  }
}

void BM_Add(benchmark::State& state) {
  Store s;
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    s.fresh();
    state.ResumeTiming();
    addAll(s, n);
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_Find(benchmark::State& state) {
  Store s;
  const int n = static_cast<int>(state.range(0));
  addAll(s, n);
  char name[21], dosname[8];
  IxEntry e;
  int16_t recno, st;
  for (auto _ : state) {
    drmgop(s.path, s.len, st);
    if (st != 0) std::abort();
    for (int i = 1; i <= n; ++i) {
      pnfn(i, name);
      drmpsr(e, name, dosname, recno, st);
      if (st != 0 || recno != i) std::abort();
    }
    drmgcl(st);
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_Remove(benchmark::State& state) {
  Store s;
  const int n = static_cast<int>(state.range(0));
  IxEntry e;
  int16_t st;
  for (auto _ : state) {
    state.PauseTiming();
    s.fresh();
    addAll(s, n);
    state.ResumeTiming();
    // As the delete command does: off the live chain, onto the free chain.
    for (int16_t r = 1; r <= n; ++r) {
      ixochn(s.path, s.len, r, e, st);
      if (st != 0) std::abort();
      idichn(s.path, s.len, r, st);
      if (st != 0) std::abort();
    }
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_Add)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Complexity(benchmark::oN);
BENCHMARK(BM_Find)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Complexity(benchmark::oN);
BENCHMARK(BM_Remove)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
