#include "tests/support/storecheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace dgt {

namespace {

std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

}  // namespace

bool testLister(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  if (dir.size() < 2 || dir[1] != ':') return false;
  const char* root = std::getenv(("DG_DRIVE_" + std::string(1, static_cast<char>(std::toupper(dir[0])))).c_str());
  if (root == nullptr) return false;
  std::string at = root;
  size_t i = 2;
  while (i < dir.size()) {
    while (i < dir.size() && (dir[i] == '\\' || dir[i] == '/')) ++i;
    const size_t j = dir.find_first_of("\\/", i);
    const std::string part = dir.substr(i, j == std::string::npos ? std::string::npos : j - i);
    i = j == std::string::npos ? dir.size() : j;
    if (part.empty()) continue;
    std::string found;
    for (const std::string& n : listDir(at)) {
      if (n == part) {
        found = n;
        break;
      }
      if (found.empty() && upper(n) == upper(part)) found = n;
    }
    if (found.empty()) return false;
    at += "/" + found;
  }
  if (!std::filesystem::is_directory(at)) return false;
  names = listDir(at);
  return true;
}

std::vector<ChkProblem> storeProblems(const Drives& d, char drive, bool repair) {
  d.useInProcess('C');
  setCheckLister(testLister);
  ChkRun r = checkStore(drive, "", "", repair);
  setCheckLister(nullptr);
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
