// The message file of "MSG=" and the container of "DOS=" are the operator's
// own files: a name that reaches a file in or below a mapped drive's ZORVEN,
// in any spelling, through links or a drive mapped inside a store, is
// refused as a file that cannot be opened, and every file of the store stays
// byte for byte as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "store/dosfile.h"
#include "store/records.h"
#include "tests/support/copyfix.h"
#include "tests/support/hostcalls.h"
#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

// A build with AddressSanitizer, whose runtime cannot run a program without
// /proc.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

const std::string kNotConvert = "\r\n\r\n CAN NOT BE FILE CONVERT\r\n";
const std::string kNoDosFile = "\r\nDOS FILE NOT FOUND\r\n";

// A name and the directory (below the drives' root, "" = the root) the
// command runs in.
struct Spelling {
  std::string name;
  std::string cwd = "";
};

// Every way below reaches a file of the store on C, or of the store on F
// (whose directory is spelt "zorven").
//   C:\ZORVEN: PRPRPRPR.PRP, AB\ (JOE's), SEC\ (BOSS's: GROUPCTL.XXX,
//              BOSS00.XXX, QX010001.XXX)
//   D:         the operator's drive: BOX.DAT, LINK.TXT -> C's BOSS00.XXX,
//              DATA.LNK -> C's QX010001.XXX, DIRLINK -> C's SEC
//   E:         mapped to C:\ZORVEN\SEC (a drive inside a store, which does
//              not exist)
//   F:\zorven\GH\GROUPCTL.XXX
class OwnFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dgt::makeDirs(d_.path('C', "ZORVEN"));
    dgt::putPriv(d_, 'C', "class 2\nid JOE,SECRET\n  group AB: JOE\n");
    dgt::putGroup(d_, 'C', "AB", {{1, "JOE", {}}});
    dgt::putGroup(d_, 'C', "SEC", {{1, "BOSS", {}}});
    // BOSS's drawing: its data file is a valid one-drawing container.
    dgt::RunResult mk = dgt::run("dgmkbox", {d_.path('D', "BOX.DAT"), "S1,A"});
    ASSERT_EQ(mk.status, 0) << mk.out;
    dgt::writeFile(sec("QX010001.XXX"), dgt::readFile(d_.path('D', "BOX.DAT")));
    dgt::writeFile(sec("BOSS00.XXX"), dgt::ixBuild(1, {{1, dgt::pfn("S1", "A")}}));
    dgt::writeFile(d_.dir('F') + "/zorven/GH/GROUPCTL.XXX", dgt::gcBuild({{1, "ANN"}}));
    std::filesystem::create_symlink(sec("BOSS00.XXX"), d_.path('D', "LINK.TXT"));
    std::filesystem::create_symlink(sec("QX010001.XXX"), d_.path('D', "DATA.LNK"));
    std::filesystem::create_symlink(sec(""), d_.path('D', "DIRLINK"));
  }

  std::string sec(const std::string& f) { return d_.path('C', "ZORVEN\\SEC\\" + f); }

  dgt::RunResult run(const std::string& program, std::vector<std::string> args,
                     const std::string& cwd = "") {
    dgt::RunOptions o;
    o.drives = &d_;
    o.defaultDrive = 'C';
    o.env["DG_DRIVE_E"] = sec("");
    o.cwd = cwd.empty() ? d_.root() : d_.root() + "/" + cwd;
    for (const auto& [k, v] : env_) o.env[k] = v;
    if (mounts_.empty()) return dgt::run(program, args, o);
    // In a mount namespace of its own, after the mounts.
    args.insert(args.begin(), {"-m", "--map-root-user", "sh", "-c", mounts_ + " && exec \"$0\" \"$@\"",
                               program.find('/') != std::string::npos ? program
                                                                      : std::string(DG_BIN_DIR) + "/" + program});
    return dgt::run(kUnshare, args, o);
  }

  // Spellings of store files that are refused for both "MSG=" and "DOS=".
  std::vector<Spelling> storeNames(const std::string& file) {
    return {
        {"C:\\ZORVEN\\SEC\\" + file},
        {"c:\\zorven\\sec\\" + file},
        {"C:ZORVEN\\SEC\\" + file},
        {"\\ZORVEN\\SEC\\" + file},
        {"C:\\ZORVEN\\AB\\..\\SEC\\" + file},
        {"C:\\ZORVEN\\SEC\\.\\" + file},
        {"ZORVEN\\SEC\\" + file, "C"},
        {"..\\SEC\\" + file, "C/ZORVEN/AB"},
        {"..\\..\\ZORVEN\\SEC\\" + file, "C/ZORVEN/AB"},
        {file, "C/ZORVEN/SEC"},
        {"D:\\DIRLINK\\" + file},
        {"E:\\" + file},
        {"E:" + file},
    };
  }

  // What dgload reports for a message file that cannot be created.
  std::string refusedMessageFile() {
    const dgt::RunResult r = run("dgload", {"TO=C:AB,JOE", "DOS=D:\\BOX.DAT", "ID=JOE,SECRET", "MSG=Q:\\LOG.TXT/F"});
    EXPECT_NE(r.status, 0);
    return r.out;
  }

  dgt::Drives d_{"CDF"};
  std::map<std::string, std::string> env_;  // further variables of every run
  std::string mounts_;  // shell commands run in a mount namespace of the programs' own
  static constexpr const char* kUnshare = "/usr/bin/unshare";
};

// The three commands, each with arguments that would change the store if
// they ran (the identity is refused group SEC, so none does).
const std::map<std::string, std::vector<std::string>> kCommands = {
    {"dgpurge", {"FROM=C:SEC,BOSS", "BY=U", "ID=JOE,SECRET"}},
    {"dgxfer", {"FROM=C:SEC,BOSS", "TO=D:XY,ANN", "BY=U", "ID=JOE,SECRET"}},
    {"dgload", {"TO=C:AB,JOE", "DOS=D:\\BOX.DAT", "ID=JOE,SECRET"}},
};

TEST_F(OwnFiles, MessageFileInAStoreIsRefused) {
  std::vector<Spelling> names;
  for (const std::string f : {"GROUPCTL.XXX", "BOSS00.XXX", "QX010001.XXX"}) {
    for (const Spelling& s : storeNames(f)) names.push_back(s);
  }
  // The privilege file in every spelling too, and what else leads into a
  // store: a link to a store file, a new file in a store (through a
  // directory link too), another drive's store spelt in lower case.
  for (const Spelling& s : std::vector<Spelling>{
           {"C:\\ZORVEN\\PRPRPRPR.PRP"},
           {"\\ZORVEN\\PRPRPRPR.PRP"},
           {"c:zorven\\prprprpr.prp"},
           {"C:\\ZORVEN\\AB\\..\\PRPRPRPR.PRP"},
           {"..\\PRPRPRPR.PRP", "C/ZORVEN/AB"},
           {"PRPRPRPR.PRP", "C/ZORVEN"},
           {"E:..\\PRPRPRPR.PRP"},
           {"D:LINK.TXT"},
           {"D:\\DATA.LNK"},
           {"C:\\ZORVEN\\NEW.TXT"},
           {"C:\\ZORVEN\\SEC\\NEW.TXT"},
           {"D:\\DIRLINK\\NEW.TXT"},
           {"E:NEW.TXT"},
           {"F:\\ZORVEN\\GH\\GROUPCTL.XXX"},
           {"F:\\ZORVEN\\NEW.TXT"},
       }) {
    names.push_back(s);
  }
  const auto before = dgt::snapshot(d_.root());
  for (const auto& [program, args] : kCommands) {
    // What the command reports for a message file that cannot be created.
    std::vector<std::string> a = args;
    a.push_back("MSG=Q:\\LOG.TXT/F");
    const dgt::RunResult want = run(program, a);
    ASSERT_NE(want.status, 0);
    for (const Spelling& s : names) {
      SCOPED_TRACE(program + " MSG=" + s.name + " in " + s.cwd);
      a.back() = "MSG=" + s.name + "/F";
      const dgt::RunResult r = run(program, a, s.cwd);
      EXPECT_EQ(r.status, want.status);
      EXPECT_EQ(r.out, want.out);
      EXPECT_EQ(dgt::snapshot(d_.root()), before);
    }
  }
}

TEST_F(OwnFiles, MessageFileBesideAStoreIsWritten) {
  for (const Spelling& s : std::vector<Spelling>{
           {"C:\\ZORVEN.LOG"},
           {"D:\\LOG.TXT"},
           {"C:\\ZORVENX"},
           {"..\\..\\LOG.TXT", "C/ZORVEN/AB"},
       }) {
    SCOPED_TRACE(s.name);
    const dgt::RunResult r = run("dgpurge", {"FROM=C:SEC,BOSS", "BY=U", "ID=JOE,SECRET",
                                             "MSG=" + s.name + "/F"}, s.cwd);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
  }
  EXPECT_NE(dgt::readFile(d_.path('C', "ZORVEN.LOG")).find("NOT FOUND IN PRIVILEGE FILE"),
            std::string::npos);
  EXPECT_TRUE(dgt::exists(d_.path('D', "LOG.TXT")));
  EXPECT_TRUE(dgt::exists(d_.path('C', "ZORVENX")));
  EXPECT_TRUE(dgt::exists(d_.path('C', "LOG.TXT")));
}

TEST_F(OwnFiles, ContainerInAStoreRegistersNothing) {
  std::vector<Spelling> names = storeNames("QX010001.XXX");
  names.push_back({d_.root() + "/C/ZORVEN/SEC/QX010001.XXX"});  // a host path
  names.push_back({"D:\\DATA.LNK"});
  names.push_back({"F:\\ZORVEN\\GH\\GROUPCTL.XXX"});
  const auto before = dgt::snapshot(d_.root());
  for (const Spelling& s : names) {
    SCOPED_TRACE("DOS=" + s.name + " in " + s.cwd);
    const dgt::RunResult r = run("dgload", {"TO=C:AB,JOE", "DOS=" + s.name, "ID=JOE,SECRET"}, s.cwd);
    EXPECT_EQ(r.status, 0);
    ASSERT_GE(r.out.size(), kNoDosFile.size() + kNotConvert.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - kNoDosFile.size() - kNotConvert.size()),
              kNoDosFile + kNotConvert);
    EXPECT_EQ(dgt::snapshot(d_.root()), before);
  }
  // The same drawing from the operator's own container is registered.
  const dgt::RunResult r = run("dgload", {"TO=C:AB,JOE", "DOS=D:\\BOX.DAT", "ID=JOE,SECRET"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dgt::ixName(dgt::readFile(d_.path('C', "ZORVEN\\AB\\JOE00.XXX")), 1),
            dgt::pfn("S1", "A"));
}

// Where /proc cannot tell where an opened file lies, its name is judged
// instead, every link followed: the same files are refused, nothing in a
// store changes, and the operator's own files are used.
TEST_F(OwnFiles, WithoutProcTheNameIsJudged) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' runtime needs /proc";
  mounts_ = "mount -t tmpfs none /proc";
  const dgt::RunResult probe = run("/bin/sh", {"-c", "test ! -e /proc/self/fd"});
  if (probe.status != 0) GTEST_SKIP() << "no mount namespace of its own for a test: " << probe.err;
  // What dgload reports for a message file that cannot be created.
  std::vector<std::string> a = {"TO=C:AB,JOE", "DOS=D:\\BOX.DAT", "ID=JOE,SECRET", "MSG=Q:\\LOG.TXT/F"};
  const dgt::RunResult want = run("dgload", a);
  ASSERT_NE(want.status, 0);
  const auto before = dgt::snapshot(d_.root());
  for (const char* name : {"C:\\ZORVEN\\PRPRPRPR.PRP", "D:LINK.TXT", "C:\\ZORVEN\\SEC\\NEW.TXT",
                           "D:\\DIRLINK\\NEW.TXT", "E:NEW.TXT"}) {
    SCOPED_TRACE(std::string("MSG=") + name);
    a.back() = std::string("MSG=") + name + "/F";
    const dgt::RunResult r = run("dgload", a);
    EXPECT_EQ(r.status, want.status);
    EXPECT_EQ(r.out, want.out);
    EXPECT_TRUE(dgt::snapshot(d_.root()) == before);
  }
  for (const char* name : {"D:\\DATA.LNK", "C:\\ZORVEN\\SEC\\QX010001.XXX", "E:QX010001.XXX"}) {
    SCOPED_TRACE(std::string("DOS=") + name);
    const dgt::RunResult r = run("dgload", {"TO=C:AB,JOE", std::string("DOS=") + name, "ID=JOE,SECRET"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(kNoDosFile + kNotConvert), std::string::npos) << r.out;
    EXPECT_TRUE(dgt::snapshot(d_.root()) == before);
  }
  a.back() = "MSG=D:\\LOG.TXT/F";
  EXPECT_EQ(run("dgload", a).status, 0);
  EXPECT_EQ(dgt::ixName(dgt::readFile(d_.path('C', "ZORVEN\\AB\\JOE00.XXX")), 1), dgt::pfn("S1", "A"));
  EXPECT_NE(dgt::readFile(d_.path('D', "LOG.TXT")), "");
}

const std::string kNoParmFile = "\nPARAMETER FILE NOT FOUND\xa1\n";

// A second name of a store file lies in no store directory: the snapshot
// D:\SNAP, made with cp -al, holds one of every file of C's store, which
// also holds a parameter file that would register BOSS's drawing for JOE.
// None of them is written as a message file or read as a container or a
// parameter file, and no file with two names is written as a message file;
// an operator's own files with two names outside every store are read.
TEST_F(OwnFiles, SecondNamesOfStoreFilesAreRefused) {
  const std::string parm = "TO=C:AB,JOE\nDOS=D:\\BOX2.DAT\nID=JOE,SECRET\n";
  dgt::writeFile(sec("LOAD.PRM"), parm);
  dgt::writeFile(d_.path('D', "LOAD.PRM"), parm);
  std::filesystem::create_hard_link(d_.path('D', "LOAD.PRM"), d_.path('D', "LOAD2.PRM"));
  std::filesystem::create_hard_link(d_.path('D', "BOX.DAT"), d_.path('D', "BOX2.DAT"));
  ASSERT_EQ(dgt::run("/bin/cp", {"-al", d_.path('C', "ZORVEN"), d_.path('D', "SNAP")}).status, 0);
  const std::string refusedMsg = refusedMessageFile();
  const auto before = dgt::snapshot(d_.dir('C'));
  struct Case {
    std::string arg, refusal;
  } cases[] = {
      {"MSG=D:\\SNAP\\SEC\\BOSS00.XXX/F", refusedMsg},
      {"MSG=D:\\SNAP\\PRPRPRPR.PRP/F", refusedMsg},
      {"MSG=D:\\LOAD2.PRM/F", refusedMsg},
      {"DOS=D:\\SNAP\\SEC\\QX010001.XXX", kNoDosFile + kNotConvert},
      {"PARM=D:\\SNAP\\SEC\\LOAD.PRM", kNoParmFile},
      {"PARM=C:\\ZORVEN\\SEC\\LOAD.PRM", kNoParmFile},
      {"PARM=" + d_.path('C', "ZORVEN/SEC/LOAD.PRM"), kNoParmFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    std::vector<std::string> a = {"TO=C:AB,JOE", "DOS=D:\\BOX.DAT", "ID=JOE,SECRET"};
    if (c.arg.rfind("PARM=", 0) == 0) a.clear();
    if (c.arg.rfind("DOS=", 0) == 0) a[1] = c.arg;
    if (c.arg.rfind("DOS=", 0) != 0) a.push_back(c.arg);
    const dgt::RunResult r = run("dgload", a);
    ASSERT_GE(r.out.size(), c.refusal.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - c.refusal.size()), c.refusal);
    EXPECT_TRUE(dgt::snapshot(d_.dir('C')) == before);
  }
  const std::string box = dgt::readFile(d_.path('D', "BOX.DAT"));
  const dgt::RunResult r = run("dgload", {"PARM=D:\\LOAD2.PRM"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dgt::ixName(dgt::readFile(d_.path('C', "ZORVEN\\AB\\JOE00.XXX")), 1), dgt::pfn("S1", "A"));
  EXPECT_EQ(dgt::readFile(d_.path('D', "BOX.DAT")), box);
}

// A store seen through a bind mount is the store: the same directories by
// device and inode, whatever path shows them.
TEST_F(OwnFiles, ABindMountOfAStoreIsTheStore) {
  dgt::writeFile(sec("LOAD.PRM"), "TO=C:AB,JOE\nDOS=D:\\BOX.DAT\nID=JOE,SECRET\n");
  dgt::makeDirs(d_.path('D', "VIEW"));
  const std::string refusedMsg = refusedMessageFile();
  mounts_ = "mount --bind '" + d_.path('C', "ZORVEN") + "' '" + d_.path('D', "VIEW") + "'";
  const dgt::RunResult probe = run("/bin/sh", {"-c", "test -e '" + d_.path('D', "VIEW/SEC/LOAD.PRM") + "'"});
  if (probe.status != 0) GTEST_SKIP() << "no mount namespace of its own for a test: " << probe.err;
  const auto before = dgt::snapshot(d_.dir('C'));
  struct Case {
    std::vector<std::string> args;
    std::string refusal;
  } cases[] = {
      {{"TO=C:AB,JOE", "DOS=D:\\BOX.DAT", "ID=JOE,SECRET", "MSG=D:\\VIEW\\SEC\\BOSS00.XXX/F"}, refusedMsg},
      {{"TO=C:AB,JOE", "DOS=D:\\BOX.DAT", "ID=JOE,SECRET", "MSG=D:\\VIEW\\NEW.TXT/F"}, refusedMsg},
      {{"TO=C:AB,JOE", "DOS=D:\\VIEW\\SEC\\QX010001.XXX", "ID=JOE,SECRET"}, kNoDosFile + kNotConvert},
      {{"PARM=D:\\VIEW\\SEC\\LOAD.PRM"}, kNoParmFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const dgt::RunResult r = run("dgload", c.args);
    ASSERT_GE(r.out.size(), c.refusal.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - c.refusal.size()), c.refusal);
    EXPECT_TRUE(dgt::snapshot(d_.dir('C')) == before);
  }
}

// Under sudo an operator's own file must be hers: owned by the invoking
// user (SUDO_UID), or lying in a directory she owns (as a file that the
// store account made there, not another's file linked in). Another operator's file is refused as a file
// that cannot be opened, and nothing is made in another's directory.
TEST_F(OwnFiles, UnderSudoOnlyTheInvokingOperatorsFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  const uid_t kAnn = 40001, kBob = 40002;
  const std::string box = dgt::readFile(d_.path('D', "BOX.DAT"));
  for (const auto& [who, uid] : std::vector<std::pair<std::string, uid_t>>{{"ANN", kAnn}, {"BOB", kBob}}) {
    dgt::makeDirs(d_.path('D', who));
    dgt::writeFile(d_.path('D', who + "/BOX.DAT"), box);
    dgt::writeFile(d_.path('D', who + "/LOAD.PRM"), "TO=C:AB,JOE\nDOS=D:\\" + who + "\\BOX.DAT\nID=JOE,SECRET\n");
    dgt::writeFile(d_.path('D', who + "/MSG.TXT"), "old");
    ASSERT_EQ(dgt::run("/bin/chown", {"-R", std::to_string(uid), d_.path('D', who)}).status, 0);
  }
  dgt::writeFile(d_.path('D', "ANN/MADE.TXT"), "made by the store account");  // root's, in ANN's directory
  dgt::makeDirs(d_.path('D', "SHARED"));  // root's directory
  dgt::writeFile(d_.path('D', "SHARED/ANN.TXT"), "ann's");
  ASSERT_EQ(::chown(d_.path('D', "SHARED/ANN.TXT").c_str(), kAnn, kAnn), 0);
  dgt::writeFile(d_.path('D', "SHARED/ROOT.TXT"), "root's");
  std::filesystem::create_hard_link(d_.path('D', "BOB/BOX.DAT"), d_.path('D', "ANN/BOBS.DAT"));
  const std::string refusedMsg = refusedMessageFile();
  env_["SUDO_UID"] = std::to_string(kAnn);
  const auto before = dgt::snapshot(d_.dir('C'));
  struct Case {
    std::string arg;
    bool hers;
  } cases[] = {
      {"MSG=D:\\ANN\\MSG.TXT/F", true},
      {"MSG=D:\\ANN\\NEW.TXT/F", true},
      {"MSG=D:\\ANN\\MADE.TXT/F", true},
      {"MSG=D:\\SHARED\\ANN.TXT/F", true},
      {"MSG=D:\\BOB\\MSG.TXT/F", false},
      {"MSG=D:\\BOB\\NEW.TXT/F", false},
      {"MSG=D:\\SHARED\\NEW.TXT/F", false},
      {"MSG=D:\\SHARED\\ROOT.TXT/F", false},
      {"DOS=D:\\ANN\\BOX.DAT", true},
      {"DOS=D:\\BOB\\BOX.DAT", false},
      {"DOS=D:\\SHARED\\ROOT.TXT", false},
      {"DOS=D:\\ANN\\BOBS.DAT", false},
      {"PARM=D:\\ANN\\LOAD.PRM", true},
      {"PARM=D:\\BOB\\LOAD.PRM", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    const auto mine = dgt::snapshot(d_.dir('D'));
    std::vector<std::string> a = {"TO=C:SEC,BOSS", "DOS=D:\\BOX.DAT", "ID=JOE,SECRET"};  // refused SEC
    std::string refusal = refusedMsg;
    if (c.arg.rfind("MSG=", 0) == 0) a.push_back(c.arg);
    if (c.arg.rfind("DOS=", 0) == 0) {
      a = {"TO=C:AB,JOE", c.arg, "ID=JOE,SECRET", "OPT=1"};
      refusal = kNoDosFile + kNotConvert;
    }
    if (c.arg.rfind("PARM=", 0) == 0) {
      a = {c.arg, "OPT=1"};
      refusal = kNoParmFile;
    }
    const dgt::RunResult r = run("dgload", a);
    const bool refused = r.out.size() >= refusal.size() && r.out.substr(r.out.size() - refusal.size()) == refusal;
    EXPECT_EQ(refused, !c.hers) << r.out;
    if (!c.hers) {
      EXPECT_TRUE(dgt::snapshot(d_.dir('D')) == mine);
    }
  }
  EXPECT_EQ(dgt::readFile(d_.path('D', "BOB/MSG.TXT")), "old");
  EXPECT_NE(dgt::readFile(d_.path('D', "ANN/MSG.TXT")), "old");
  EXPECT_TRUE(dgt::exists(d_.path('D', "ANN/NEW.TXT")));
  // dgsave's container: made in her directory, not in another's.
  dgt::RunResult r = run("dgsave", {"FROM=C:AB,JOE", "DWG=*", "ID=JOE,SECRET", "DOS=D:\\BOB\\SAVE.BOX"});
  EXPECT_NE(r.status, 0);
  EXPECT_FALSE(dgt::exists(d_.path('D', "BOB/SAVE.BOX")));
  EXPECT_FALSE(dgt::exists(d_.path('D', "BOB/SAVE.BOX.TMP")));
  r = run("dgsave", {"FROM=C:AB,JOE", "DWG=*", "ID=JOE,SECRET", "DOS=D:\\ANN\\SAVE.BOX"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dgt::exists(d_.path('D', "ANN/SAVE.BOX")));
  // Without sudo the same files are the account's to use.
  env_.erase("SUDO_UID");
  r = run("dgload", {"PARM=D:\\BOB\\LOAD.PRM"});
  EXPECT_EQ(r.out.find(kNoParmFile), std::string::npos) << r.out;
}

// Points the link elsewhere when the host is asked to open or create the
// file, after everything that the DOS side does before the open: as another
// program may change a link between a check of the name and the open.
class SwapAtOpen : public dgt::InterceptHost {
 public:
  std::string link, to;  // host paths; to "" leaves the link as it is

 protected:
  int onCall(const Call& c) override {
    if ((c.op == kOpen || c.op == kCreate || c.op == kOpenOutsideStore || c.op == kCreateOutsideStore) &&
        !to.empty()) {
      std::filesystem::remove(link);
      std::filesystem::create_symlink(to, link);
      to.clear();
    }
    return 0;
  }
};

// The file that is opened is judged, not its name: a link of the
// operator's that leads to their own file while the name is looked at and
// into a store when the file is opened is refused, with the trace line of a
// refusal (no drive mapping), and the store is byte for byte as it was: an
// existing store file is not emptied, and a file created there is gone
// again. Unswapped, the same link opens the operator's file.
TEST_F(OwnFiles, LinkSwappedIntoAStoreAtTheOpenIsRefused) {
  d_.useInProcess('C');
  dgt::writeFile(d_.path('D', "MINE.TXT"), "mine");
  dgt::makeDirs(d_.path('D', "OWN"));
  const std::string link = d_.path('D', "X.LNK");
  struct Case {
    const char* what;
    bool create;
    std::string name;  // DOS path, through the link D:\X.LNK
    std::string from, to;  // where the link points first and at the open
    int16_t status;
    std::string trace;
  } cases[] = {
      {"container, unswapped", false, "D:\\X.LNK", d_.path('D', "MINE.TXT"), "", 0,
       "\ndmu44f i->     0\ndmufro flag->     0 ax->     0 hd->     5\n"},
      {"container to a store's data file", false, "D:\\X.LNK", d_.path('D', "MINE.TXT"),
       sec("QX010001.XXX"), 5, "\ndmufro flag->     1 ax->     5 hd->     8\n"},
      {"message file to a store's index", true, "D:\\X.LNK", d_.path('D', "MINE.TXT"), sec("BOSS00.XXX"),
       5, "\ndmufig flag->      1 ax->      5 hd->     8\n"},
      {"message file to a new name in a store", true, "D:\\X.LNK", d_.path('D', "MINE.TXT"),
       sec("NEW.TXT"), 5, "\ndmufig flag->      1 ax->      5 hd->     8\n"},
      {"message file through a directory link", true, "D:\\X.LNK\\NEW.TXT", d_.path('D', "OWN"),
       sec(""), 5, "\ndmufig flag->      1 ax->      5 hd->    10\n"},
  };
  const auto store = dgt::snapshot(d_.dir('C'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(link);
    std::filesystem::create_symlink(c.from, link);
    dgt::CaptureHost screen;
    SwapAtOpen swap;
    swap.link = link;
    swap.to = c.to;
    DRMDK.dkerrd = 1;
    std::string path = c.name;
    int16_t h = static_cast<int16_t>(path.size()), st = -1;
    path.resize(path.size() + 1);
    (c.create ? createOwnFile : openOwnFile)(path.data(), h, st);
    DRMDK.dkerrd = 0;
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(screen.screenBytes, c.trace);
    if (st == 0) host::current().close(h);
    EXPECT_TRUE(dgt::snapshot(d_.dir('C')) == store);
  }
  EXPECT_EQ(dgt::readFile(d_.path('D', "MINE.TXT")), "mine");
  dgt::resetRecords();
  host::resetLinux();
}

// The host keeps a closed container's descriptor for the next open of the
// same name, and with it the judgement that the file lies outside every
// store; a name that leads elsewhere since (here: into a store, through a
// link put in the file's place) is judged afresh and refused.
TEST_F(OwnFiles, AContainerOpenedAgainIsJudgedAgainOnceItsNameLeadsElsewhere) {
  d_.useInProcess('C');
  const std::string mine = d_.path('D', "MINE.DAT");
  dgt::writeFile(mine, dgt::readFile(d_.path('D', "BOX.DAT")));
  const auto store = dgt::snapshot(d_.dir('C'));
  auto openIt = [] {
    std::string path = "D:\\MINE.DAT";
    int16_t h = static_cast<int16_t>(path.size()), st = -1;
    path.resize(path.size() + 1);
    openOwnFile(path.data(), h, st);
    if (st == 0) host::current().close(h);
    return st;
  };
  EXPECT_EQ(openIt(), 0);
  EXPECT_EQ(openIt(), 0);  // the same file, unchanged: taken back
  std::filesystem::remove(mine);
  std::filesystem::create_symlink(sec("QX010001.XXX"), mine);
  EXPECT_EQ(openIt(), 5);
  EXPECT_TRUE(dgt::snapshot(d_.dir('C')) == store);
  dgt::resetRecords();
  host::resetLinux();
}

}  // namespace
