// The operator's own file put in place whole (the container of dgsave): the
// finished temporary file is renamed onto its name, or dropped, through the
// directory it was made in, so a directory on the path that is swapped for
// a link while the save runs leads nothing anywhere else; nothing is
// removed by a path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/host.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

void put(int16_t h, const std::string& bytes) {
  uint16_t done = 0;
  ASSERT_EQ(host::current().write(h, bytes.data(), static_cast<uint16_t>(bytes.size()), done), 0);
}

TEST(OwnReplacement, ADirectorySwappedForALinkMidRunLeadsNowhereElse) {
  struct Case {
    const char* what;
    bool replace;
    bool finish;       // put in place (else dropped)
    bool takenMeanwhile;  // another file takes the name while it runs
    int answer;        // of putReplacement
  } cases[] = {
      {"replaced", true, true, false, 0},
      {"new name", false, true, false, 0},
      {"name taken meanwhile", false, true, true, host::Host::kExists},
      {"dropped", true, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dgt::Drives d("C");
    d.useInProcess();
    const std::string mine = d.root() + "/op/save", moved = d.root() + "/op/save.moved";
    const std::string victim = d.root() + "/victim";
    dgt::makeDirs(mine);
    dgt::makeDirs(victim);
    if (c.replace) dgt::writeFile(mine + "/box.dat", "old");
    // What the link will lead to: a file of the same name and a planted
    // temporary file, neither of which may be touched.
    dgt::writeFile(victim + "/box.dat", "precious");
    dgt::writeFile(victim + "/box.dat.TMP", "planted");

    int16_t h = 0;
    ASSERT_EQ(host::current().createReplacement((mine + "/box.dat").c_str(), true, c.replace, h), 0);
    put(h, "new bytes");
    if (c.takenMeanwhile) dgt::writeFile(mine + "/box.dat", "theirs");
    fs::rename(mine, moved);
    fs::create_directory_symlink(victim, mine);
    if (c.finish) {
      EXPECT_EQ(host::current().putReplacement(h), c.answer);
    } else {
      host::current().dropReplacement(h);
    }

    EXPECT_EQ(dgt::readFile(victim + "/box.dat"), "precious");
    EXPECT_EQ(dgt::readFile(victim + "/box.dat.TMP"), "planted");
    EXPECT_EQ(dgt::listDir(victim), (std::vector<std::string>{"box.dat", "box.dat.TMP"}));
    // In the directory it was made in: the new container, or what was
    // there, and never the temporary file.
    const std::string there = c.takenMeanwhile ? "theirs" : c.finish ? "new bytes" : c.replace ? "old" : "";
    EXPECT_EQ(dgt::readFile(moved + "/box.dat"), there);
    EXPECT_FALSE(dgt::exists(moved + "/box.dat.TMP"));
    host::install(nullptr);
  }
}

TEST(OwnReplacement, ANameThatIsThereIsRefusedAtOnceWithoutReplace) {
  dgt::Drives d("C");
  d.useInProcess();
  dgt::makeDirs(d.path('C', "ZORVEN\\AB"));
  const std::string dir = d.root() + "/op";
  dgt::writeFile(dir + "/box.dat", "mine");
  dgt::writeFile(dir + "/Box.dat", "another");
  int16_t h = 0;
  EXPECT_EQ(host::current().createReplacement((dir + "/box.dat").c_str(), true, false, h), host::Host::kExists);
  EXPECT_EQ(dgt::listDir(dir), (std::vector<std::string>{"Box.dat", "box.dat"}));
  // Into the store: refused as the own files are.
  EXPECT_EQ(host::current().createReplacement(d.path('C', "ZORVEN\\AB\\X.BOX").c_str(), true, true, h),
            host::Host::kInStore);
  EXPECT_EQ(dgt::listDir(d.path('C', "ZORVEN\\AB")), std::vector<std::string>{});
}

}  // namespace
