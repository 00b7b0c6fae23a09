/*
 * Runs checkStore inside the test process on a fixture's drive and hands its findings back as a
 * list, as text or as a test failure. treeProblems() and expectStoreSound() both go through
 * storeProblems(). putRealSizeStore() builds a large store for such checks.
 */
#include "tests/support/storecheck.h"

#include <gtest/gtest.h>

#include "tests/support/copyfix.h"
#include "tests/support/storefix.h"


namespace dgt {

std::vector<ChkProblem> storeProblems(const Drives& d, char drive, bool repair) {
  d.useInProcess('C');
  ChkRun r = checkStore(drive, "", "", repair);
  // A check that did not run must not look like a healthy store, so it yields a problem; record -1
  // keeps problemText() from printing a record number.
  if (!r.ran) return {ChkProblem{std::string(1, drive) + ":", -1, ChkKind::kRead, r.why, false}};
  return r.problems;
}

std::vector<ChkProblem> treeProblems(const Tree& drive) {
  Drives d("C");
  lay(d.dir('C'), drive);
  return storeProblems(d, 'C');
}

std::vector<ChkProblem> withoutLengths(std::vector<ChkProblem> ps) {
  std::erase_if(ps, [](const ChkProblem& p) { return p.kind == ChkKind::kLength; });
  return ps;
}

std::string problemText(const std::vector<ChkProblem>& ps) {
  std::string s;
  for (const ChkProblem& p : ps) {
    s += p.file;
    if (p.record >= 0) s += " record " + std::to_string(p.record);
    s += std::string(": ") + problemName(p.kind) + ": " + p.text +
         (p.repaired ? " (repaired)" : "") + "\n";
  }
  return s;
}

void expectStoreSound(const Drives& d, char drive) {
  const std::vector<ChkProblem> ps = storeProblems(d, drive);
  EXPECT_TRUE(ps.empty()) << "the store of drive " << drive << " has problems:\n" << problemText(ps);
}

StoreSize putRealSizeStore(const Drives& d) {
  // Names run P1, P2, P3 and so on; each third one has the file name A.
  const auto drawings = [](int n) {
    std::vector<FixDwg> v;
    for (int i = 1; i <= n; ++i) {
      std::string pn = std::to_string(i);
      pn.insert(0, 1, 'P');
      v.push_back({pn, i % 3 == 0 ? "A" : ""});
    }
    return v;
  };
  putCtl(d, 'C', "AR", {{1, "A100"}, {2, "A200"}});
  putUser(d, 'C', "AR", "A100", 1, drawings(100));
  putUser(d, 'C', "AR", "A200", 2, drawings(200));
  putCtl(d, 'C', "CD", {{1, "BIG"}, {7, "SML"}});
  putUser(d, 'C', "CD", "BIG", 1, drawings(1023));
  putUser(d, 'C', "CD", "SML", 7, drawings(3));
  putCtl(d, 'C', "EF", {{3, "RO"}});
  putUser(d, 'C', "EF", "RO", 3, drawings(5));
  setReadOnly(storePath(d, 'C', "EF", "QX030002.XXX"));
  // The result is ignored: where the attribute can't be stored, the file simply stays writable.
  makeReadOnly(storePath(d, 'C', "EF", "QX030004.XXX"), ReadOnlyBy::kSamba);
  return {3, 5, 100 + 200 + 1023 + 3 + 5};
}

}  // namespace dgt
