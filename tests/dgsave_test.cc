// dgsave: the backup that dgload restores. A saved user loaded into an empty
// user gives back every drawing byte for byte, a saved group loaded into a
// user of another group registers every drawing; the container appears
// whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/copyfix.h"
#include "tests/support/storecheck.h"
#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

// A drawing of the store: its name, index flag, own header flags (the two
// differ only for a drawing marked "BD"), body size in words (A + B).
struct Dwg {
  std::string pn, fn, flag, own;
  int words;
};

// A sound data file: a seeded header with owner, name, DOS name, flags and
// the counts A and B (also at 190 and 192), then the body of 4 * (A + B)
// bytes.
std::string drawing(const Dwg& w, const std::string& owner, const std::string& dos, int seed) {
  std::string h;
  for (int i = 0; i < 256; ++i) h += static_cast<char>((i * 5 + seed * 17 + 3) & 0xFF);
  h = dgt::fixPatch(h, owner, dos);
  h.replace(24, 20, dgt::pfn(w.pn, w.fn));
  h.replace(50, 2, w.own);
  h[57] = ' ';
  const int a = w.words > 40000 ? 40000 : w.words, b = w.words - a;
  dgt::set16(h, 190, a);
  dgt::set16(h, 192, b);
  std::string body;
  dgt::put16(body, a);
  dgt::put16(body, b);
  for (int i = 4; i < 4 * w.words; ++i) body += static_cast<char>((i * 13 + seed) & 0xFF);
  return h + body;
}

// JOE (user 1): sizes from the smallest record to more than one block of
// every copy loop, a read-only, a password and a "BD" drawing; the chain
// does not run in record order and record 3 is freed. ANN (user 2): two
// drawings.
const std::vector<std::pair<int, Dwg>> kJoe = {
    {2, {"SMALL", "", "  ", "  ", 2}},       {1, {"MID", "A", "x3", "x3", 100}},
    {5, {"LARGE", "B", "x2", "x2", 5000}},   {4, {"MARKED", "", "BD", "Q1", 70}},
    {6, {"HUGE", "Z", "  ", "  ", 45000}},
};
const std::vector<std::pair<int, Dwg>> kAnn = {{1, {"N1", "", "  ", "  ", 3}}, {2, {"N2", "", "x3", "x3", 9}}};

class Dgsave : public ::testing::Test {
 protected:
  void SetUp() override {
    dgt::makeDirs(d_.path('C', "ZORVEN"));
    dgt::makeDirs(d_.path('D', "ZORVEN"));
    dgt::putPriv(d_, 'C', "class 1\ngroup AB: JOE ANN\ngroup XY: BOB\n");
    put("JOE", 1, kJoe, 7);
    put("ANN", 2, kAnn, 0);
    dgt::putCtl(d_, 'C', "AB", {{1, "JOE"}, {2, "ANN"}});
  }

  void put(const std::string& user, int usno, const std::vector<std::pair<int, Dwg>>& dwgs, int ixnext) {
    std::vector<dgt::IxLive> live;
    for (const auto& [rec, w] : dwgs) {
      const std::string dos = dgt::dosName(usno, rec);
      live.push_back({rec, dgt::pfn(w.pn, w.fn), w.flag});
      dgt::writeFile(dgt::storePath(d_, 'C', "AB", "QX" + dos + ".XXX"), drawing(w, user, dos, rec + usno));
    }
    dgt::writeFile(dgt::storePath(d_, 'C', "AB", user + "00.XXX"), dgt::ixBuild(usno, live, ixnext));
  }

  dgt::RunResult run(const std::string& prog, const std::vector<std::string>& args) {
    dgt::RunOptions o;
    o.drives = &d_;
    o.defaultDrive = 'C';
    return dgt::run(prog, args, o);
  }

  // The listing of a user: name, flag and data file bytes in chain order.
  struct Listed {
    std::string name, flag, dos, data;
  };
  std::vector<Listed> listing(char drive, const std::string& grp, const std::string& user) {
    const std::string ix = dgt::readFile(dgt::storePath(d_, drive, grp, user + "00.XXX"));
    std::vector<Listed> out;
    for (int rec : dgt::ixChain(ix)) {
      const std::string dos = dgt::ixDos(ix, rec);
      out.push_back({dgt::ixName(ix, rec), dgt::ixFlag(ix, rec), dos,
                     dgt::readFile(dgt::storePath(d_, drive, grp, "QX" + dos + ".XXX"))});
    }
    return out;
  }

  dgt::Drives d_{"CD"};
  const std::string box_ = "C:\\BOX.DAT";
};

TEST_F(Dgsave, SaveThenLoadIntoAnEmptyUserGivesBackEveryByte) {
  dgt::RunResult r = run("dgsave", {"FROM=C:AB,JOE", "BY=U", "DOS=" + box_});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\r\ndgsave: 5 drawings, "), std::string::npos) << r.out;
  EXPECT_FALSE(dgt::exists(d_.path('C', "BOX.DAT.TMP")));
  r = run("dgload", {"TO=D:AB,JOE", "DOS=" + box_});
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  const auto before = listing('C', "AB", "JOE");
  const auto after = listing('D', "AB", "JOE");
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(before[i].name);
    EXPECT_EQ(after[i].name, before[i].name);
    EXPECT_EQ(after[i].flag, before[i].flag);
    // Only the DOS name in the header is the new one, as the file's name.
    EXPECT_EQ(after[i].data, dgt::fixPatch(before[i].data, "JOE", after[i].dos));
  }
  dgt::expectStoreSound(d_, 'D');
}

TEST_F(Dgsave, AGroupLoadedIntoAUserOfAnotherGroupRegistersEveryDrawing) {
  dgt::RunResult r = run("dgsave", {"FROM=C:AB", "BY=G", "DOS=" + box_});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = run("dgload", {"TO=D:XY,BOB", "DOS=" + box_});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<Listed> want = listing('C', "AB", "JOE");
  for (const Listed& l : listing('C', "AB", "ANN")) want.push_back(l);
  const auto got = listing('D', "XY", "BOB");
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(got[i].name, want[i].name);
    EXPECT_EQ(got[i].flag, want[i].flag);
    EXPECT_EQ(got[i].data, dgt::fixPatch(want[i].data, "BOB", got[i].dos));
  }
  dgt::expectStoreSound(d_, 'D');
}

TEST_F(Dgsave, SelectsAsDgpurgeAndChangesNoStoreFile) {
  const dgt::Tree store = dgt::snap(d_.path('C', "ZORVEN"));
  dgt::RunResult r = run("dgsave", {"FROM=C:AB,JOE", "DWG=M*", "DOS=" + box_});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(dgt::snap(d_.path('C', "ZORVEN")), store);
  // MID and MARKED, in chain order; MARKED carries its mark for the restore.
  const std::string box = dgt::readFile(d_.path('C', "BOX.DAT"));
  const auto joe = listing('C', "AB", "JOE");
  std::string marked = joe[3].data;
  marked[57] = 'B';
  EXPECT_EQ(box, joe[1].data + marked);
}

TEST_F(Dgsave, AContainerThatIsThereIsKeptUnlessReplaced) {
  dgt::writeFile(d_.path('C', "BOX.DAT"), "mine");
  dgt::RunResult r = run("dgsave", {"FROM=C:AB,ANN", "BY=U", "DOS=" + box_});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "dgsave: C:\\BOX.DAT exists; --replace replaces it\n");
  EXPECT_EQ(dgt::readFile(d_.path('C', "BOX.DAT")), "mine");
  r = run("dgsave", {"--replace", "FROM=C:AB,ANN", "BY=U", "DOS=" + box_});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto ann = listing('C', "AB", "ANN");
  EXPECT_EQ(dgt::readFile(d_.path('C', "BOX.DAT")), ann[0].data + ann[1].data);
  EXPECT_EQ(dgt::listDir(d_.dir('C')), (std::vector<std::string>{"BOX.DAT", "ZORVEN"}));
}

TEST_F(Dgsave, NothingIsWrittenWhenTheSaveFails) {
  // A data file that is not a whole drawing record, a selection that is
  // refused, a container inside the store.
  dgt::writeFile(dgt::storePath(d_, 'C', "AB", "QX020002.XXX"), "short");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"FROM=C:AB,ANN", "BY=U", "DOS=" + box_}, 1, "dgsave: the data file of drawing N2"},
      {{"FROM=C:AB,BOB", "BY=U", "DOS=" + box_}, 1, ""},
      {{"FROM=C:AB,JOE", "BY=U", "DOS=C:\\ZORVEN\\AB\\BOX.DAT"}, 1, "dgsave: cannot create"},
      {{"FROM=C:AB,JOE", "BY=U"}, 2, "dgsave: DOS= is missing"},
      {{"FROM=C:AB,JOE", "DOS=" + box_}, 2, "dgsave: FROM= is missing, or DWG= for BY=D"},
      {{"--force", "FROM=C:AB,JOE", "DOS=" + box_}, 2, "dgsave: unrecognized option '--force'"},
      {{"FROM=C:AB,JOE", "OPT=3", "DOS=" + box_}, 2, "dgsave: a keyword"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const dgt::RunResult r = run("dgsave", c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
    EXPECT_EQ(dgt::listDir(d_.dir('C')), std::vector<std::string>{"ZORVEN"});
    EXPECT_FALSE(dgt::exists(dgt::storePath(d_, 'C', "AB", "BOX.DAT")));
  }
  const dgt::RunResult r = run("dgsave", {"--version"});
  EXPECT_EQ(r.out, "dgsave (drawing store tools) " DG_PROJECT_VERSION "\n");
}

}  // namespace
