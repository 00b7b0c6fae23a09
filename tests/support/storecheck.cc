#include "tests/support/storecheck.h"

#include <gtest/gtest.h>


namespace dgt {

std::vector<ChkProblem> storeProblems(const Drives& d, char drive, bool repair) {
  d.useInProcess('C');
  ChkRun r = checkStore(drive, "", "", repair);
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

}  // namespace dgt
