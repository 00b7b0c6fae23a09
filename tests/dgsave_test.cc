// dgsave: the backup that dgload restores. A saved user loaded into an empty
// user gives back every drawing byte for byte, a saved group loaded into a
// user of another group registers every drawing; the container appears
// whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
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
  EXPECT_NE(r.out.find("\ndgsave: 5 drawings, "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\r'), std::string::npos) << "our own tool's lines end in LF";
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
      {{"FROM=C:AB,JOE", "OPT=3", "DOS=" + box_}, 2, "dgsave: a keyword or its value is not dgpurge's or DOS=: OPT=\n"},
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
  for (const char* help : {"--help", "-h"}) {
    const dgt::RunResult h = run("dgsave", {help});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out.rfind("Usage: dgsave ", 0), 0u);
  }
}

TEST_F(Dgsave, ALinuxPathIsUsedExactlyAsTyped) {
  const std::string home = d_.root() + "/home";
  dgt::makeDirs(home);
  dgt::writeFile(home + "/Notes.box", "not mine to replace");
  struct Case {
    std::vector<std::string> opts;
    std::string dos;       // as typed
    std::string file;      // what must then be there, below the drives' root
    int status;
    std::string err;       // standard error
  } cases[] = {
      {{}, home + "/Brackets.box", "home/Brackets.box", 0, ""},
      {{}, "./home/rel.box", "home/rel.box", 0, ""},
      {{}, "home/plain.Box", "home/plain.Box", 0, ""},
      // Only that exact name: Notes.box is another file.
      {{}, home + "/notes.box", "home/notes.box", 0, ""},
      {{}, home + "/notes.box", "home/notes.box", 1, "dgsave: " + home + "/notes.box exists; --replace replaces it\n"},
      {{"--replace"}, home + "/notes.box", "home/notes.box", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    std::vector<std::string> args = c.opts;
    for (const char* a : {"FROM=C:AB,ANN", "BY=U"}) args.push_back(a);
    args.push_back("DOS=" + c.dos);
    const dgt::RunResult r = run("dgsave", args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
    if (c.status == 0) {
      EXPECT_NE(r.out.find(" bytes in " + c.dos + "\n"), std::string::npos) << r.out;
    }
    const auto ann = listing('C', "AB", "ANN");
    EXPECT_EQ(dgt::readFile(d_.root() + "/" + c.file), ann[0].data + ann[1].data);
  }
  EXPECT_EQ(dgt::readFile(home + "/Notes.box"), "not mine to replace");
  EXPECT_EQ(dgt::listDir(home),
            (std::vector<std::string>{"Brackets.box", "Notes.box", "notes.box", "plain.Box", "rel.box"}));
}

TEST_F(Dgsave, AGroupSavedIntoAFolderComesBackWhole) {
  // Users of real size beside JOE and ANN, with read-only data files by
  // mode and by Samba's attribute, which stop the purge where they stand.
  std::vector<std::pair<int, Dwg>> big;
  for (int i = 1; i <= 200; ++i) {
    const char* flag = i % 9 == 0 ? "x3" : "  ";
    big.push_back({i, {dgt::numbered("B", i), "", flag, flag, 3 + i % 5}});
  }
  put("BIG", 3, big, 201);
  dgt::putCtl(d_, 'C', "AB", {{1, "JOE"}, {2, "ANN"}, {3, "BIG"}});
  dgt::putPriv(d_, 'C', "class 1\ngroup AB: JOE ANN BIG\n");
  dgt::setReadOnly(dgt::storePath(d_, 'C', "AB", "QX" + dgt::dosName(3, 120) + ".XXX"));
  dgt::setDosAttrib(dgt::storePath(d_, 'C', "AB", "QX" + dgt::dosName(3, 160) + ".XXX"), dgt::kSambaReadOnlyHidden);
  const std::map<std::string, std::vector<Listed>> before = {
      {"JOE", listing('C', "AB", "JOE")}, {"ANN", listing('C', "AB", "ANN")}, {"BIG", listing('C', "AB", "BIG")}};
  const std::string folder = d_.root() + "/backup";
  dgt::makeDirs(folder);

  dgt::RunResult r = run("dgsave", {"FROM=C:AB", "BY=G", "DOS=" + folder});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(dgt::listDir(folder), (std::vector<std::string>{"ANN.box", "BIG.box", "DGSAVE.LST", "JOE.box"}));
  EXPECT_NE(r.out.find("\ndgsave: 3 users, 207 drawings, "), std::string::npos) << r.out;
  // The purge leaves what it refuses and what its stops keep; the restore
  // (OPT=3) gives every user back, each into itself.
  r = run("dgpurge", {"FROM=C:AB", "BY=G"});
  ASSERT_EQ(r.status, 0);
  ASSERT_LT(listing('C', "AB", "BIG").size(), before.at("BIG").size());
  dgt::setReadOnly(dgt::storePath(d_, 'C', "AB", "QX" + dgt::dosName(3, 120) + ".XXX"), false);
  dgt::setDosAttrib(dgt::storePath(d_, 'C', "AB", "QX" + dgt::dosName(3, 160) + ".XXX"), "0x0");
  r = run("dgload", {"TO=C:AB", "DOS=" + folder});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const auto& [user, was] : before) {
    SCOPED_TRACE(user);
    std::map<std::string, Listed> got;
    for (const Listed& l : listing('C', "AB", user)) got[l.name] = l;
    ASSERT_EQ(got.size(), was.size());
    for (const Listed& w : was) {
      SCOPED_TRACE(w.name);
      ASSERT_EQ(got.count(w.name), 1u);
      EXPECT_EQ(got[w.name].flag, w.flag);
      EXPECT_EQ(got[w.name].data, dgt::fixPatch(w.data, user, got[w.name].dos));
    }
  }
  dgt::expectStoreSound(d_, 'C');

  // A group whose purge takes it whole (its directory goes with its last
  // user) is made again by the restore.
  dgt::putGroup(d_, 'C', "XY", {{1, "BOB", {{2, dgt::pfn("P1")}, {1, dgt::pfn("P2", "A")}}}, {2, "EVE", {{1, dgt::pfn("Q1")}}}});
  dgt::putPriv(d_, 'C', "class 1\ngroup AB: JOE ANN BIG\ngroup XY: BOB EVE\n");
  const std::vector<Listed> bob = listing('C', "XY", "BOB"), eve = listing('C', "XY", "EVE");
  const std::string xy = d_.root() + "/xy/";
  ASSERT_EQ(run("dgsave", {"FROM=C:XY", "BY=G", "DOS=" + xy}).status, 1) << "a folder that is not there";
  dgt::makeDirs(xy);
  ASSERT_EQ(run("dgsave", {"FROM=C:XY", "BY=G", "DOS=" + xy}).status, 0);
  ASSERT_EQ(run("dgpurge", {"FROM=C:XY", "BY=G"}).status, 0);
  ASSERT_FALSE(dgt::exists(dgt::storePath(d_, 'C', "XY")));
  r = run("dgload", {"TO=C:XY", "DOS=" + xy});
  ASSERT_EQ(r.status, 0) << r.out;
  for (const auto& [user, was] : {std::pair{std::string("BOB"), bob}, std::pair{std::string("EVE"), eve}}) {
    const std::vector<Listed> got = listing('C', "XY", user);
    ASSERT_EQ(got.size(), was.size()) << user;
    for (size_t i = 0; i < was.size(); ++i) {
      EXPECT_EQ(got[i].name, was[i].name);
      // The saved record carries its index flag in its header.
      EXPECT_EQ(got[i].data, dgt::fixPatch(was[i].data, user, got[i].dos).replace(50, 2, was[i].flag));
    }
  }
  dgt::expectStoreSound(d_, 'C');

  // A folder without the list restores nothing and says so.
  dgt::makeDirs(d_.root() + "/empty");
  r = run("dgload", {"TO=C:AB", "DOS=" + d_.root() + "/empty"});
  EXPECT_NE(r.out.find("HOLDS NO GROUP BACKUP"), std::string::npos) << r.out;
}

}  // namespace
