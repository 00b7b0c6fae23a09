// Japanese group and user names on the disk as Samba spells them: a store
// whose group directories and index files are spelled in UTF-8 works as one
// spelled in code page 932 bytes, and the names a run makes are spelled in
// UTF-8, or in code page 932 where drives.conf says names=cp932.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/copyfix.h"
#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

const std::string kGroup = dgt::toSjis("部品"), kNewGroup = dgt::toSjis("図面");
const std::string kTaro = dgt::toSjis("太郎"), kHana = dgt::toSjis("花子");

// The commands that read etc/dgtools/drives.conf below their working
// directory.
const std::string kLocal = std::string(DG_LOCALCONF_DIR) + "/";

// Group 部品 with user 太郎 (P1,A and P2,A), its names spelled on the disk in
// code page 932 or UTF-8.
struct Store {
  explicit Store(bool utf8) {
    dgt::makeDirs(d.path('C', "ZORVEN"));
    dgt::putPriv(d, 'C', "class 1\ngroup " + kGroup + ": " + kTaro + " " + kHana + "\ngroup " + kNewGroup + ": " +
                             kHana + "\n");
    dgt::putCtl(d, 'C', kGroup, {{1, kTaro}});
    dgt::putUser(d, 'C', kGroup, kTaro, 1, {{"P1", "A"}, {"P2", "A"}});
    if (utf8) dgt::spellInUtf8(d, 'C', kGroup, {kTaro});
    group = utf8 ? dgt::sjisToUtf8(kGroup) : kGroup;
  }
  dgt::RunResult run(const std::string& prog, const std::vector<std::string>& args, bool local = false) {
    dgt::RunOptions o;
    o.drives = &d;
    o.defaultDrive = 'C';
    if (local) {
      o.drives = nullptr;
      o.cwd = d.root();
      return dgt::run(kLocal + prog, args, o);
    }
    return dgt::run(prog, args, o);
  }
  // ZORVEN/<group>/<file> on the disk, names as given (host bytes).
  bool has(const std::string& grp, const std::string& file = "") const {
    return dgt::exists(dgt::storePath(d, 'C', grp, file));
  }
  dgt::Drives d{"C"};
  std::string group;  // the group directory's spelling on the disk
};

TEST(StoreNames, EitherSpellingIsFoundAndNewNamesAreUtf8) {
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8 store" : "code page 932 store");
    Store s(utf8);
    EXPECT_EQ(s.run("dgcheck", {"C:"}).status, 0);
    // A user made beside an existing one, and a group made anew.
    dgt::RunResult r = s.run("dgxfer", {"FROM=C:" + kGroup + "," + kTaro, "TO=C:" + kGroup + "," + kHana, "BY=U"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(s.has(s.group, dgt::sjisToUtf8(kHana) + "00.XXX"));
    EXPECT_FALSE(s.has(s.group, kHana + "00.XXX"));
    r = s.run("dgxfer", {"FROM=C:" + kGroup + "," + kTaro, "TO=C:" + kNewGroup + "," + kHana, "BY=U"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(s.has(dgt::sjisToUtf8(kNewGroup), dgt::sjisToUtf8(kHana) + "00.XXX"));
    EXPECT_FALSE(s.has(kNewGroup));
    // The existing user's index keeps its spelling through a purge.
    r = s.run("dgpurge", {"FROM=C:" + kGroup + "," + kTaro, "DWG=P1,A"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" FILE DELETED"), std::string::npos) << r.out;
    const std::string taro = (utf8 ? dgt::sjisToUtf8(kTaro) : kTaro) + "00.XXX";
    EXPECT_TRUE(s.has(s.group, taro));
    EXPECT_FALSE(s.has(s.group, (utf8 ? kTaro : dgt::sjisToUtf8(kTaro)) + "00.XXX"));
    EXPECT_FALSE(s.has(s.group, "QX010001.XXX"));
    EXPECT_TRUE(s.has(s.group, "QX010002.XXX"));
    r = s.run("dgcheck", {"C:"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
}

TEST(StoreNames, NamesCp932MakesNewNamesInCodePage932) {
  if (::geteuid() != 0) GTEST_SKIP() << "drives.conf must be owned by root";
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8 store" : "code page 932 store");
    Store s(utf8);
    dgt::writeFile(s.d.root() + "/etc/dgtools/drives.conf", "C=" + s.d.dir('C') + "\nnames=cp932\n");
    dgt::RunResult r =
        s.run("dgxfer", {"FROM=C:" + kGroup + "," + kTaro, "TO=C:" + kGroup + "," + kHana, "BY=U"}, true);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(s.has(s.group, kHana + "00.XXX"));
    EXPECT_FALSE(s.has(s.group, dgt::sjisToUtf8(kHana) + "00.XXX"));
    r = s.run("dgxfer", {"FROM=C:" + kGroup + "," + kTaro, "TO=C:" + kNewGroup + "," + kHana, "BY=U"}, true);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(s.has(kNewGroup, kHana + "00.XXX"));
    EXPECT_FALSE(s.has(dgt::sjisToUtf8(kNewGroup)));
  }
}

}  // namespace
