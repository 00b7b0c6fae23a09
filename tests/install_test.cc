// Installing: cmake --install puts every program, the DOS names of the three
// commands, the manual pages, the bash completions and Debian's copyright
// and changelog where they belong, all of them in the install manifest;
// the Debian package (cpack -G DEB) holds the same files, says what it
// depends on and passes lintian; and the commands run from the installed
// tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

const char* const kDosNames[][2] = {{"DGPURGE", "dgpurge"}, {"DGXFER", "dgxfer"}, {"DGLOAD", "dgload"}};

// The programs of the build: everything in build/bin but the test programs.
std::vector<std::string> programs() {
  std::vector<std::string> out;
  for (const std::string& n : dgt::listDir(DG_BIN_DIR)) {
    if (n.size() < 5 || n.substr(n.size() - 5) != "_test") out.push_back(n);
  }
  return out;
}

// What an install below prefix must hold: each program, its manual page
// (gzipped) and its bash completion; the DOS names, their pages and
// completions; the copyright file and the changelog.
std::set<std::string> expected(const std::string& prefix) {
  std::set<std::string> want;
  auto both = [&](const std::string& p) {
    want.insert(prefix + "/bin/" + p);
    want.insert(prefix + "/share/man/man1/" + p + ".1.gz");
    want.insert(prefix + "/share/bash-completion/completions/" + p);
  };
  for (const std::string& p : programs()) both(p);
  for (const auto& n : kDosNames) both(n[0]);
  want.insert(prefix + "/share/doc/dgtools/copyright");
  want.insert(prefix + "/share/doc/dgtools/changelog.gz");
  return want;
}

// Every file and link below root, as paths from root ("/usr/bin/dgpurge").
std::set<std::string> tree(const std::string& root) {
  std::set<std::string> got;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_symlink() || !e.is_directory()) {
      got.insert(e.path().string().substr(root.size()));
    }
  }
  return got;
}

// The DOS names are links to the programs, and a short session of the
// installed commands works: privilege file, container, restore under the
// DOS name.
void runsFrom(const std::string& root) {
  const std::string bin = root + "/usr/bin/";
  for (const auto& n : kDosNames) {
    std::error_code ec;
    EXPECT_EQ(fs::read_symlink(bin + n[0], ec).string(), n[1]) << n[0];
    const dgt::RunResult v = dgt::run(bin + n[0], {"--version"});
    EXPECT_EQ(v.status, 0) << n[0];
    EXPECT_EQ(v.out.rfind(std::string(n[1]) + " (drawing store tools) ", 0), 0u) << v.out;
  }
  dgt::TempDir work;
  dgt::makeDirs(work.path() + "/ZORVEN");
  dgt::RunOptions o;
  o.cwd = work.path();
  o.input = "class 1\ngroup AB: JOE\n";
  EXPECT_EQ(dgt::run(bin + "dgpriv", {"write", "-", "ZORVEN/PRPRPRPR.PRP"}, o).status, 0);
  o.input.clear();
  EXPECT_EQ(dgt::run(bin + "dgmkbox", {"box.dat", "PART-1,A"}, o).status, 0);
  const dgt::RunResult r = dgt::run(bin + "DGLOAD", {"TO=C:AB,JOE", "DOS=box.dat"}, o);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(" FILE CONVERT"), std::string::npos) << r.out;
  EXPECT_TRUE(dgt::exists(work.path() + "/ZORVEN/AB/QX010001.XXX"));
}

// One test for both, since cmake --install and cpack each rewrite the build
// directory's install_manifest.txt.
TEST(Install, EveryProgramPageAndDosNameInstalledAndPackaged) {
  dgt::TempDir t;
  const std::string root = t.path() + "/root";
  dgt::RunOptions o;
  o.env["DESTDIR"] = root;
  o.timeoutSeconds = 120;
  const dgt::RunResult in = dgt::run(DG_CMAKE, {"--install", DG_BUILD_DIR, "--prefix", "/usr"}, o);
  ASSERT_EQ(in.status, 0) << in.out << in.err;
  const std::set<std::string> want = expected("/usr");
  std::set<std::string> manifest;
  std::istringstream lines(dgt::readFile(std::string(DG_BUILD_DIR) + "/install_manifest.txt"));
  for (std::string l; std::getline(lines, l);) manifest.insert(l);
  EXPECT_EQ(manifest, want);
  EXPECT_EQ(tree(root), want);
  runsFrom(root);

  const std::string dpkgDeb = dgt::onPath("dpkg-deb");
  if (dpkgDeb.empty() || !dgt::exists(DG_CPACK)) GTEST_SKIP() << "no cpack or dpkg-deb: no package";
  const std::string out = t.path() + "/pkg";
  o.env.clear();
  o.cwd = DG_BUILD_DIR;
  const dgt::RunResult pk = dgt::run(DG_CPACK, {"-G", "DEB", "-B", out}, o);
  ASSERT_EQ(pk.status, 0) << pk.out << pk.err;
  std::string deb;
  for (const std::string& n : dgt::listDir(out)) {
    if (n.size() > 4 && n.substr(n.size() - 4) == ".deb") deb = out + "/" + n;
  }
  ASSERT_FALSE(deb.empty()) << pk.out;
  const dgt::RunResult f = dgt::run(dpkgDeb, {"-f", deb, "Package", "Version"});
  EXPECT_EQ(f.out, "Package: dgtools\nVersion: " DG_PROJECT_VERSION "\n");
  // The libraries with their least versions, as dpkg-shlibdeps found them,
  // and a maintainer who can be written to.
  const dgt::RunResult dep = dgt::run(dpkgDeb, {"-f", deb, "Depends", "Maintainer"});
  EXPECT_NE(dep.out.find("libc6 (>= 2."), std::string::npos) << dep.out;
  EXPECT_NE(dep.out.find("libstdc++6 (>= "), std::string::npos) << dep.out;
  EXPECT_EQ(dep.out.find("localhost"), std::string::npos) << dep.out;
  // Debian's own judge of a package finds no error in it.
  const std::string lintian = dgt::onPath("lintian");
  if (!lintian.empty()) {
    dgt::RunOptions lo;
    lo.timeoutSeconds = 300;
    const dgt::RunResult l = dgt::run(lintian, {"--fail-on", "error", deb}, lo);
    EXPECT_EQ(l.status, 0) << l.out << l.err;
    EXPECT_EQ(l.out.find("E: "), std::string::npos) << l.out;
  }
  const std::string scratch = t.path() + "/scratch";
  ASSERT_EQ(dgt::run(dpkgDeb, {"-x", deb, scratch}).status, 0);
  EXPECT_EQ(tree(scratch), want);
  runsFrom(scratch);
}

}  // namespace
