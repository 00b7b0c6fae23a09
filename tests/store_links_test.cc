// Symbolic links below the store root are never followed: the commands run
// end to end on stores where a temporary file, an index, a group control
// file, a data file or a group directory is a link to something outside the
// store, and nothing outside changes; the drive's directory and the store
// root itself may be links.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/copyfix.h"
#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using namespace dgt::xfer;

constexpr const char* kPriv = "class 1\ngroup AB: JOE ANN\ngroup XY: ANN JOE\n";
const std::string kVictim = "bytes that are not the store's\n";
const std::string kConverted = "\r\n\r\n FILE CONVERT\r\n";

class StoreLinks : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }

  // A new store on drives C and D, the privilege file on C.
  void fresh() {
    dp_ = std::make_unique<dgt::Drives>("CD");
    dgt::makeDirs(d().path('C', "ZORVEN"));
    dgt::putPriv(d(), 'C', kPriv);
    dgt::makeDirs(outside());
    dgt::writeFile(victim(), kVictim);
  }

  // A directory beside the drives, outside every store, and a file in it.
  std::string outside() const { return d().root() + "/OUTSIDE"; }
  std::string victim() const { return outside() + "/VICTIM"; }
  std::string zpath(const std::string& rel) const { return d().path('C', "ZORVEN\\" + rel); }
  void link(const std::string& target, const std::string& rel) const {
    fs::create_symlink(target, zpath(rel));
  }

  // Source user C:AB,JOE with drawings P1 and P2.
  std::vector<std::string> joe() {
    dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}});
    return dgt::putUser(d(), 'C', "AB", "JOE", 1, {{"P1", "1"}, {"P2", "2"}});
  }
  // The destination group C:XY, holding no user yet.
  void emptyXy() { dgt::putCtl(d(), 'C', "XY", {}); }

  dgt::RunResult xfer(const std::vector<std::string>& args) {
    dgt::RunOptions o;
    o.drives = &d();
    return dgt::run("dgxfer", args, o);
  }
  dgt::RunResult purge(const std::vector<std::string>& args) {
    dgt::RunOptions o;
    o.drives = &d();
    return dgt::run("dgpurge", args, o);
  }
  // A container C:\BOX.DAT of the given drawings, restored into C:AB,JOE.
  dgt::RunResult load(const std::vector<std::string>& drawings, const std::string& to = "C:AB,JOE") {
    std::vector<std::string> args{d().path('C', "BOX.DAT")};
    args.insert(args.end(), drawings.begin(), drawings.end());
    EXPECT_EQ(dgt::run("dgmkbox", args).status, 0);
    dgt::RunOptions o;
    o.drives = &d();
    o.defaultDrive = 'C';
    return dgt::run("dgload", {"TO=" + to, "DOS=C:BOX.DAT", "MSG=C:LOG.TXT/F"}, o);
  }
  std::string log() { return dgt::readFile(d().path('C', "LOG.TXT")); }

  // Every link in a group directory, by name.
  std::vector<std::string> linksIn(const std::string& group) {
    std::vector<std::string> out;
    for (const auto& [name, bytes] : dgt::snapshot(zpath(group))) {
      if (bytes.rfind("-> ", 0) == 0) out.push_back(name);
    }
    return out;
  }

  dgt::Drives& d() const { return *dp_; }
  std::unique_ptr<dgt::Drives> dp_;
};

// The temporary file of a copy's destination is a link to a file outside:
// the file keeps its bytes, the drawing fails, and no link becomes a data
// file.
TEST_F(StoreLinks, CopyRefusesATemporaryFileThatIsALink) {
  joe();
  emptyXy();
  link(victim(), "XY\\QXTMPDRW.XXX");
  xfer({"FROM=C:AB,JOE", "TO=C:XY,ANN", "DWG=P*", "MSG=C:LOG.TXT/F"});
  EXPECT_EQ(dgt::readFile(victim()), kVictim);
  EXPECT_NE(log().find(kFail), std::string::npos) << log();
  EXPECT_EQ(log().find(kDone), std::string::npos) << log();
  EXPECT_EQ(linksIn("XY"), std::vector<std::string>{"QXTMPDRW.XXX"});
}

TEST_F(StoreLinks, RestoreRefusesATemporaryFileThatIsALink) {
  joe();
  link(victim(), "AB\\QXTMPDRW.XXX");
  const auto before = dgt::readFile(zpath("AB\\JOE00.XXX"));
  load({"NEW-1,A a=2 b=0"});
  EXPECT_EQ(dgt::readFile(victim()), kVictim);
  EXPECT_EQ(log().find(kConverted), std::string::npos) << log();
  EXPECT_EQ(linksIn("AB"), std::vector<std::string>{"QXTMPDRW.XXX"});
  EXPECT_EQ(dgt::readFile(zpath("AB\\JOE00.XXX")), before);
}

// A dangling temporary-file link never creates the file it names.
TEST_F(StoreLinks, DanglingTemporaryFileLinkCreatesNothing) {
  const std::string nowhere = outside() + "/CREATED";
  joe();
  emptyXy();
  link(nowhere, "XY\\QXTMPDRW.XXX");
  xfer({"FROM=C:AB,JOE", "TO=C:XY,ANN", "DWG=P*", "MSG=C:LOG.TXT/F"});
  EXPECT_FALSE(dgt::exists(nowhere));
  link(nowhere, "AB\\QXTMPDRW.XXX");
  load({"NEW-1,A a=2 b=0"});
  EXPECT_FALSE(dgt::exists(nowhere));
}

// An index or a group control file that is a link is neither read nor
// written, by a copy into its user and by a restore: the file it points to
// keeps its bytes.
TEST_F(StoreLinks, IndexAndControlFileLinksAreRefused) {
  struct Case {
    bool restore;     // dgload, else dgxfer from C:AB,JOE
    std::string to;   // the destination user (a new one where the group control file counts)
    std::string rel;  // the file that becomes a link
  };
  for (const Case& c : {Case{false, "C:XY,ANN", "XY\\ANN00.XXX"},
                        Case{false, "C:XY,JOE", "XY\\GROUPCTL.XXX"},
                        Case{true, "C:AB,JOE", "AB\\JOE00.XXX"},
                        Case{true, "C:AB,ANN", "AB\\GROUPCTL.XXX"}}) {
    SCOPED_TRACE(c.rel);
    fresh();
    joe();
    dgt::putCtl(d(), 'C', "XY", {{1, "ANN"}});
    dgt::putUser(d(), 'C', "XY", "ANN", 1, {{"OLD", "1"}});
    const std::string target = dgt::readFile(zpath(c.rel));
    dgt::writeFile(victim(), target);
    fs::remove(zpath(c.rel));
    link(victim(), c.rel);
    if (c.restore) {
      load({"NEW-1,A a=2 b=0"}, c.to);
    } else {
      xfer({"FROM=C:AB,JOE", "TO=" + c.to, "DWG=P*", "MSG=C:LOG.TXT/F"});
    }
    EXPECT_EQ(dgt::readFile(victim()), target);
    EXPECT_EQ(log().find(c.restore ? kConverted : kDone), std::string::npos) << log();
  }
}

// A group directory that is a link is no group: a copy into it, a restore
// into it and a delete in it leave what it points to as it was.
TEST_F(StoreLinks, GroupDirectoryThatIsALinkIsRefused) {
  joe();
  dgt::putCtl(d(), 'C', "XY", {{1, "ANN"}});
  dgt::putUser(d(), 'C', "XY", "ANN", 1, {{"OLD", "1"}});
  fs::rename(zpath("XY"), outside() + "/XY");
  link(outside() + "/XY", "XY");
  const auto before = dgt::snapshot(outside());
  xfer({"FROM=C:AB,JOE", "TO=C:XY,ANN", "DWG=P*", "MSG=C:LOG.TXT/F"});
  EXPECT_NE(log().find(kFail), std::string::npos) << log();
  EXPECT_EQ(log().find(kDone), std::string::npos) << log();
  purge({"FROM=C:XY,ANN", "DWG=*"});
  purge({"FROM=C:XY", "BY=G"});
  EXPECT_EQ(dgt::snapshot(outside()), before);
  // The restore's group: AB itself a link.
  fs::rename(zpath("AB"), outside() + "/AB");
  link(outside() + "/AB", "AB");
  const auto withAb = dgt::snapshot(outside());
  load({"NEW-1,A a=2 b=0"});
  EXPECT_NE(log().find("CAN NOT BE FILE CONVERT"), std::string::npos) << log();
  EXPECT_EQ(log().find(kConverted), std::string::npos) << log();
  EXPECT_EQ(dgt::snapshot(outside()), withAb);
}

// Deleting a drawing whose data file is a link removes the link alone.
TEST_F(StoreLinks, DeleteRemovesADataFileLinkAlone) {
  const auto data = joe();
  fs::rename(zpath("AB\\QX010001.XXX"), outside() + "/DATA");
  link(outside() + "/DATA", "AB\\QX010001.XXX");
  purge({"FROM=C:AB,JOE", "DWG=P1,1"});
  EXPECT_FALSE(fs::exists(fs::symlink_status(zpath("AB\\QX010001.XXX"))));
  EXPECT_FALSE(fs::is_symlink(zpath("AB\\QX010001.XXX")));
  EXPECT_EQ(dgt::readFile(outside() + "/DATA"), data[0]);
}

// The drive's directory and the store root may be links: the commands
// work through them as through the directories themselves.
TEST_F(StoreLinks, DriveDirectoryAndStoreRootMayBeLinks) {
  const auto data = joe();
  // The store root of C is a link to a directory elsewhere.
  fs::rename(d().path('C', "ZORVEN"), outside() + "/STORE");
  fs::create_symlink(outside() + "/STORE", d().path('C', "ZORVEN"));
  // Drive D's directory is a link.
  fs::remove(d().dir('D'));
  dgt::makeDirs(outside() + "/DISK");
  fs::create_symlink(outside() + "/DISK", d().dir('D'));
  const dgt::RunResult r = xfer({"FROM=C:AB,JOE", "TO=D:XY,ANN", "DWG=P*", "MSG=C:LOG.TXT/F"});
  EXPECT_EQ(r.status, 0) << r.out << log();
  EXPECT_EQ(dgt::readFile(d().path('D', "ZORVEN\\XY\\QX010001.XXX")),
            dgt::fixPatch(data[0], "ANN", "010001"));
  EXPECT_EQ(purge({"FROM=C:AB,JOE", "DWG=P1,1"}).status, 0);
  EXPECT_FALSE(dgt::exists(outside() + "/STORE/AB/QX010001.XXX"));
  load({"NEW-1,A a=2 b=0"});
  EXPECT_NE(log().find(kConverted), std::string::npos) << log();
}

}  // namespace

namespace {

// The host's services one by one on links below the store root, in
// process: each refuses with access denied, except that removing a link
// removes the link alone.
TEST(StoreLinkServices, EveryServiceRefusesALinkBelowTheStoreRoot) {
  dgt::Drives d("C");
  d.useInProcess();
  host::Host& h = host::current();
  const std::string out = d.root() + "/OUTSIDE";
  dgt::writeFile(out + "/VICTIM", "outside\n");
  dgt::writeFile(out + "/GRP/FILE.XXX", "outside group\n");
  dgt::writeFile(d.path('C', "ZORVEN\\AB\\REAL.XXX"), "real\n");
  fs::create_symlink(out + "/VICTIM", d.path('C', "ZORVEN\\AB\\LINK.XXX"));
  fs::create_symlink(out + "/NONE", d.path('C', "ZORVEN\\AB\\DANGLE.XXX"));
  fs::create_symlink(out + "/GRP", d.path('C', "ZORVEN\\LG"));
  const auto outBefore = dgt::snapshot(out);
  const auto storeBefore = dgt::snapshot(d.path('C', "ZORVEN"));

  struct Case {
    const char* what;
    std::function<int()> call;
    int dos;
  };
  int16_t handle = 0;
  uint16_t attr = 0;
  const std::vector<Case> cases = {
      {"open a link for reading", [&] { return h.open("C:\\ZORVEN\\AB\\LINK.XXX", 0, handle); }, 5},
      {"open a link, another case", [&] { return h.open("c:\\zorven\\ab\\link.xxx", 2, handle); }, 5},
      {"open in a linked group", [&] { return h.open("C:\\ZORVEN\\LG\\FILE.XXX", 0, handle); }, 5},
      {"create over a link", [&] { return h.create("C:\\ZORVEN\\AB\\LINK.XXX", 0, handle); }, 5},
      {"create over a dangling link", [&] { return h.create("C:\\ZORVEN\\AB\\DANGLE.XXX", 0, handle); }, 5},
      {"create in a linked group", [&] { return h.create("C:\\ZORVEN\\LG\\NEW.XXX", 0, handle); }, 5},
      {"rename onto a link", [&] { return h.rename("C:\\ZORVEN\\AB\\REAL.XXX", "C:\\ZORVEN\\AB\\LINK.XXX"); }, 5},
      {"rename a link", [&] { return h.rename("C:\\ZORVEN\\AB\\LINK.XXX", "C:\\ZORVEN\\AB\\NEW.XXX"); }, 5},
      {"rename into a linked group", [&] { return h.rename("C:\\ZORVEN\\AB\\REAL.XXX", "C:\\ZORVEN\\LG\\NEW.XXX"); }, 5},
      {"attributes of a link", [&] { return h.getAttr("C:\\ZORVEN\\AB\\LINK.XXX", attr); }, 5},
      {"attributes of a linked group", [&] { return h.getAttr("C:\\ZORVEN\\LG", attr); }, 5},
      {"attributes set on a link", [&] { return h.setAttr("C:\\ZORVEN\\AB\\LINK.XXX", 0x01); }, 5},
      {"attributes set in a linked group", [&] { return h.setAttr("C:\\ZORVEN\\LG\\FILE.XXX", 0x01); }, 5},
      {"directory made in a linked group", [&] { return h.mkdir("C:\\ZORVEN\\LG\\SUB"); }, 5},
      {"remove in a linked group", [&] { return h.remove("C:\\ZORVEN\\LG\\FILE.XXX"); }, 5},
      {"run-time remove in a linked group", [&] { return h.crtRemove("C:\\ZORVEN\\LG\\FILE.XXX"); }, 13},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), c.dos) << c.what;
  }
  EXPECT_EQ(dgt::snapshot(out), outBefore);
  EXPECT_EQ(dgt::snapshot(d.path('C', "ZORVEN")), storeBefore);

  // Removing a link, a dangling one and a linked group removes the links.
  EXPECT_EQ(h.remove("C:\\ZORVEN\\AB\\LINK.XXX"), 0);
  EXPECT_EQ(h.crtRemove("C:\\ZORVEN\\AB\\DANGLE.XXX"), 0);
  EXPECT_EQ(h.rmdir("C:\\ZORVEN\\LG"), 0);
  EXPECT_EQ(dgt::snapshot(out), outBefore);
  EXPECT_EQ(dgt::listDir(d.path('C', "ZORVEN")), std::vector<std::string>{"AB"});
  EXPECT_EQ(dgt::listDir(d.path('C', "ZORVEN\\AB")), std::vector<std::string>{"REAL.XXX"});
}

// A group directory that this run has walked and that is then swapped for a
// link (moved aside, a link to a directory outside put in its place): the
// calls made through what the walk found never reach the link's target.
TEST(StoreLinkServices, AGroupSwappedForALinkAfterItsWalkRedirectsNothing) {
  host::Host& h = host::current();
  // A file opened or made: a byte written and the handle closed.
  int16_t handle = 0;
  auto writeVia = [&](int opened) {
    if (opened != 0) return opened;
    uint16_t done = 0;
    const int e = h.write(handle, "x", 1, done);
    h.close(handle);
    return e;
  };
  const std::vector<std::pair<const char*, std::function<int()>>> cases = {
      {"remove", [&] { return h.remove("C:\\ZORVEN\\AB\\OLD.XXX"); }},
      {"run-time remove", [&] { return h.crtRemove("C:\\ZORVEN\\AB\\OLD.XXX"); }},
      {"rename", [&] { return h.rename("C:\\ZORVEN\\AB\\TMP.XXX", "C:\\ZORVEN\\AB\\OLD.XXX"); }},
      {"rename to a new name", [&] { return h.rename("C:\\ZORVEN\\AB\\TMP.XXX", "C:\\ZORVEN\\AB\\NEW.XXX"); }},
      {"directory made", [&] { return h.mkdir("C:\\ZORVEN\\AB\\SUB"); }},
      {"create", [&] { return writeVia(h.create("C:\\ZORVEN\\AB\\OLD.XXX", 0, handle)); }},
      {"create of a new name", [&] { return writeVia(h.create("C:\\ZORVEN\\AB\\NEW.XXX", 0, handle)); }},
      {"open for writing", [&] { return writeVia(h.open("C:\\ZORVEN\\AB\\OLD.XXX", 2, handle)); }},
  };
  for (const auto& [what, call] : cases) {
    dgt::Drives d("C");
    d.useInProcess();
    const std::string out = d.root() + "/OUTSIDE";
    for (const char* f : {"OLD.XXX", "TMP.XXX"}) {
      dgt::writeFile(out + "/" + f, "outside\n");
      dgt::writeFile(d.path('C', std::string("ZORVEN\\AB\\") + f), "store\n");
    }
    uint16_t attr = 0;
    ASSERT_EQ(h.getAttr("C:\\ZORVEN\\AB\\OLD.XXX", attr), 0);
    ASSERT_EQ(h.getAttr("C:\\ZORVEN\\AB\\NONE.XXX", attr), 2);
    const auto outBefore = dgt::snapshot(out);
    fs::rename(d.path('C', "ZORVEN\\AB"), d.path('C', "ZORVEN\\MOVED"));
    fs::create_symlink(out, d.path('C', "ZORVEN\\AB"));
    call();
    EXPECT_EQ(dgt::snapshot(out), outBefore) << what;
    host::resetLinux();
  }
}

}  // namespace
