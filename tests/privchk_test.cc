// The access check prpchk on privilege files built byte by byte here and on
// files written by dgpriv.
#include "front/privchk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/support.h"

namespace {

// The scrambling of the privilege file, written out here on its own so that
// the test pins the permutation: bits rotated left by 3.
char rotl3(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return static_cast<char>(static_cast<unsigned char>((u << 3) | (u >> 5)));
}

std::string pad(const std::string& s, size_t n) {
  std::string r;
  dgt::putField(r, s, n);
  return r;
}

struct Grp {
  std::string name;
  std::vector<std::string> users;
};

// One identity block as the file holds it, scrambled.
std::string block(const std::string& usrid, const std::string& paswad,
                  const std::vector<Grp>& groups) {
  std::string b = pad(usrid, 6) + pad(paswad, 8) + " ";
  for (size_t e = 0; e < 10; ++e) {
    std::string ent = e < groups.size() ? pad(groups[e].name, 4) : pad("", 4);
    ent += "    ";
    for (size_t u = 0; u < 20; ++u) {
      ent += pad(e < groups.size() && u < groups[e].users.size() ? groups[e].users[u] : "", 6);
    }
    b += ent;
  }
  b += std::string(205, ' ');
  for (char& c : b) c = rotl3(c);
  return b;
}

std::string file(char cls, const std::vector<std::string>& blocks) {
  std::string f(1496, '\0');
  f[0] = cls;
  for (const std::string& b : blocks) f += b;
  return f;
}

class PrivCheck : public ::testing::Test {
 protected:
  void SetUp() override { drives_.useInProcess('C'); }
  void TearDown() override { host::install(nullptr); }

  std::string prv(char drive = 'C') { return drives_.path(drive, "ZORVEN\\PRPRPRPR.PRP"); }
  void put(const std::string& bytes, char drive = 'C') { dgt::writeFile(prv(drive), bytes); }

  // Writes the file with dgpriv from a text description.
  void dgpriv(const std::string& text) {
    const std::string src = drives_.root() + "/priv.txt";
    dgt::writeFile(src, text);
    dgt::makeDirs(drives_.path('C', "ZORVEN"));
    const dgt::RunResult r = dgt::run("dgpriv", {"write", src, prv()});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  static int16_t check(int16_t level, std::string id, std::string pw, std::string grp,
                       std::string usr) {
    return prpchk(level, id.data(), pw.data(), grp.data(), usr.data());
  }

  // One call of prpchk and the answer it must give.
  struct CheckCase {
    int16_t level;
    const char *id, *pw, *grp, *usr;
    int16_t want;
  };
  static void expectChecks(std::initializer_list<CheckCase> cases) {
    for (const CheckCase& c : cases) {
      SCOPED_TRACE(std::to_string(c.level) + " " + c.id + " " + c.grp + " " + c.usr);
      EXPECT_EQ(check(c.level, c.id, c.pw, c.grp, c.usr), c.want);
    }
  }

  dgt::Drives drives_{"CD"};
};

// Two blocks of the same identity: the first lacks group CD, the second has
// it; a second identity follows.
std::string twoBlocks() {
  return file('2', {block("JOE", "SECRET", {{"AB", {"JOE", "ANN"}}}),
                    block("JOE", "SECRET", {{"CD", {"MAX"}}}),
                    block("ANN", "PW", {{"EF", {"ANN"}}})});
}

TEST_F(PrivCheck, Class2LevelsOnHandBuiltFile) {
  put(twoBlocks());
  expectChecks({
      {1, "JOE", "SECRET", "", "", 0},        // level 1: identity only
      {1, "JOE", "WRONG", "AB", "JOE", 5},    // wrong password, no later match
      {1, "JOE", "SECRE", "AB", "JOE", 5},    // a prefix of the password is not it
      {1, "JOE", "SECRETX", "AB", "JOE", 5},  // nor is a longer one
      {1, "NOBODY", "SECRET", "AB", "JOE", 5},
      {2, "JOE", "SECRET", "AB", "", 0},
      {2, "JOE", "SECRET", "CD", "", 0},      // found in the second block of JOE
      {2, "JOE", "SECRET", "EF", "", 5},      // EF belongs to ANN only
      {2, "ANN", "PW", "EF", "", 0},
      {0, "JOE", "SECRET", "AB", "ANN", 0},
      {0, "JOE", "SECRET", "CD", "MAX", 0},
      {0, "JOE", "SECRET", "AB", "MAX", 5},   // group listed, user not in it
      {0, "JOE", "SECRET", "AB", "JO", 5},
      {0, "ANN", "PW", "AB", "JOE", 5},
      {0, "joe", "secret", "ab", "ann", 0},   // typed in lower case
      // Unused group and user records are blanks, whose value is empty too:
      // an empty name is never granted.
      {2, "JOE", "SECRET", "", "", 5},
      {0, "JOE", "SECRET", "AB", "", 5},
      {0, "JOE", "SECRET", "", "", 5},
      {0, "JOE", "SECRET", "", "JOE", 5},
  });
}

TEST_F(PrivCheck, UpperCasesTheCallersStringsInPlace) {
  put(twoBlocks());
  char id[] = "joe", pw[] = "secret", grp[] = "cd", usr[] = "max";
  EXPECT_EQ(prpchk(kPrvLevelUser, id, pw, grp, usr), 0);
  EXPECT_STREQ(id, "JOE");
  EXPECT_STREQ(pw, "SECRET");
  EXPECT_STREQ(grp, "CD");
  EXPECT_STREQ(usr, "MAX");
}

TEST_F(PrivCheck, EmptyUserIdIsAnIdentityOfItsOwn) {
  put(file('2', {block("", "OPEN", {{"AB", {"JOE"}}})}));
  expectChecks({
      {kPrvLevelUser, "", "OPEN", "AB", "JOE", 0},
      {kPrvLevelUser, "JOE", "OPEN", "AB", "JOE", 5},
  });
}

TEST_F(PrivCheck, Class1IgnoresTheIdentity) {
  put(file('1', {block("JOE", "SECRET", {{"AB", {"JOE"}}, {"CD", {}}})}));
  expectChecks({
      {kPrvLevelGroup, "", "", "AB", "", 0},
      {kPrvLevelGroup, "ANYONE", "X", "CD", "", 0},
      {kPrvLevelGroup, "JOE", "SECRET", "EF", "", 5},
      {kPrvLevelUser, "", "", "AB", "JOE", 0},
      {kPrvLevelUser, "", "", "AB", "ANN", 5},
      {kPrvLevelUser, "", "", "CD", "JOE", 5},
      {kPrvLevelKnown, "", "", "", "", 0},
      // The blank entries of the table grant no empty name.
      {kPrvLevelGroup, "", "", "", "", 5},
      {kPrvLevelUser, "", "", "AB", "", 5},
      {kPrvLevelUser, "", "", "", "", 5},
  });
}

TEST_F(PrivCheck, Class1UsesBlockZeroOnly) {
  put(file('1', {block("", "", {{"AB", {"JOE"}}}), block("", "", {{"CD", {"JOE"}}})}));
  expectChecks({
      {kPrvLevelGroup, "", "", "AB", "", 0},
      {kPrvLevelGroup, "", "", "CD", "", 5},
  });
}

TEST_F(PrivCheck, FullGroupTableAndRepeatedGroupEntry) {
  // All 20 user records of the first AB entry, the 21st user in a second
  // entry of the same group, and the tenth entry in use.
  std::vector<std::string> twenty;
  for (int i = 1; i <= 20; ++i) twenty.push_back(dgt::numbered("U", i));
  std::vector<Grp> groups = {{"AB", twenty}, {"AB", {"U21"}}};
  for (int e = 2; e < 9; ++e) groups.push_back({dgt::numbered("G", e), {}});
  groups.push_back({"LAST", {"LASTU"}});
  put(file('2', {block("JOE", "SECRET", groups)}));
  expectChecks({
      {kPrvLevelUser, "JOE", "SECRET", "AB", "U20", 0},
      {kPrvLevelUser, "JOE", "SECRET", "AB", "U21", 0},
      {kPrvLevelUser, "JOE", "SECRET", "AB", "U22", 5},
      {kPrvLevelUser, "JOE", "SECRET", "LAST", "LASTU", 0},
  });
}

TEST_F(PrivCheck, MissingEmptyAndShortFiles) {
  EXPECT_EQ(check(kPrvLevelKnown, "JOE", "SECRET", "AB", "JOE"), 1);
  put("");
  EXPECT_EQ(check(kPrvLevelKnown, "JOE", "SECRET", "AB", "JOE"), 5);
  put(file('2', {}));
  EXPECT_EQ(check(kPrvLevelKnown, "JOE", "SECRET", "AB", "JOE"), 5);
  // Class 1 without the identity record: its read fails.
  put(file('1', {}));
  EXPECT_EQ(check(kPrvLevelGroup, "", "", "AB", ""), 2);
  // The identity matches but its group table is cut short.
  put(file('2', {block("JOE", "SECRET", {{"AB", {"JOE"}}}).substr(0, 100)}));
  EXPECT_EQ(check(kPrvLevelKnown, "JOE", "SECRET", "", ""), 0);
  EXPECT_EQ(check(kPrvLevelGroup, "JOE", "SECRET", "ZZ", ""), 2);
  // A partial identity record at the end counts as the end of the file.
  put(file('2', {block("JOE", "SECRET", {}).substr(0, 10)}));
  EXPECT_EQ(check(kPrvLevelKnown, "JOE", "SECRET", "", ""), 5);
}

TEST_F(PrivCheck, ReadsTheFileOfTheDefaultDrive) {
  put(twoBlocks(), 'D');
  EXPECT_EQ(check(kPrvLevelKnown, "JOE", "SECRET", "", ""), 1);
  drives_.useInProcess('D');
  EXPECT_EQ(check(kPrvLevelKnown, "JOE", "SECRET", "", ""), 0);
  char drv[2] = {'x', 'x'};
  EXPECT_EQ(getdrv(drv), 0);
  EXPECT_EQ(drv[0], 'D');
  EXPECT_EQ(drv[1], '\0');
}

TEST_F(PrivCheck, ReadOnlyFileServes) {
  put(twoBlocks());
  dgt::setReadOnly(prv());
  EXPECT_EQ(check(kPrvLevelUser, "JOE", "SECRET", "AB", "JOE"), 0);
}

TEST_F(PrivCheck, FailingCallsGiveTheirResults) {
  put(twoBlocks());
  struct Case {
    const char* what;
    int close, seekNo, readNo;
    int16_t level;
    const char *pw, *grp;
    int16_t want;
  } cases[] = {
      // A failing close turns an answer into 4 ...
      {"close after allow", 6, 0, 0, 1, "SECRET", "", 4},
      {"close after refusal", 6, 0, 0, 2, "SECRET", "ZZ", 4},
      // ... and leaves the other failures as they are.
      {"seek to block 0", 0, 1, 0, 1, "SECRET", "", 3},
      {"skip of a group entry", 0, 2, 0, 2, "SECRET", "CD", 3},
      {"seek to block 1", 6, 2, 0, 1, "WRONG", "", 3},
      {"read of the class byte", 0, 0, 1, 1, "SECRET", "", 2},
      {"read of a group record", 6, 0, 3, 2, "SECRET", "AB", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    using F = dgt::FaultHost;
    F f;
    if (c.close) f.fail(F::kClose, 1, c.close, true);  // every close
    if (c.seekNo) f.fail(F::kSeek, c.seekNo, 25);
    if (c.readNo) f.fail(F::kRead, c.readNo, 30);
    EXPECT_EQ(check(c.level, "JOE", c.pw, c.grp, "JOE"), c.want);
  }
}

TEST_F(PrivCheck, FilesWrittenByDgpriv) {
  dgpriv(
      "class 2\n"
      "id JOE,SECRET\n"
      "  group AB: JOE ANN\n"
      "  group CD:\n"
      "id ,OPEN\n"
      "  group EF: MAX\n");
  expectChecks({
      {kPrvLevelKnown, "JOE", "SECRET", "", "", 0},
      {kPrvLevelKnown, "joe", "wrong", "", "", 5},
      {kPrvLevelGroup, "JOE", "SECRET", "CD", "", 0},
      {kPrvLevelGroup, "JOE", "SECRET", "EF", "", 5},
      {kPrvLevelUser, "JOE", "SECRET", "AB", "ANN", 0},
      {kPrvLevelUser, "JOE", "SECRET", "CD", "JOE", 5},
      {kPrvLevelUser, "", "OPEN", "EF", "MAX", 0},
  });
  struct stat st;
  ASSERT_EQ(::stat(prv().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  dgpriv(
      "class 1\n"
      "group AB: JOE\n");
  expectChecks({
      {kPrvLevelKnown, "", "", "", "", 0},
      {kPrvLevelGroup, "ANY", "ONE", "AB", "", 0},
      {kPrvLevelGroup, "", "", "CD", "", 5},
      {kPrvLevelUser, "", "", "AB", "JOE", 0},
      {kPrvLevelUser, "", "", "AB", "ANN", 5},
  });
}

TEST_F(PrivCheck, DgprivWritesTheHandBuiltBytes) {
  dgpriv(
      "class 2\n"
      "id JOE,SECRET\n"
      "  group AB: JOE ANN\n"
      "  group AB: MAX\n"
      "id ANN,PW\n");
  const std::string got = dgt::readFile(prv());
  const std::string want = file('2', {block("JOE", "SECRET", {{"AB", {"JOE", "ANN"}}, {"AB", {"MAX"}}}),
                                      block("ANN", "PW", {})});
  EXPECT_EQ(got, want);
}

}  // namespace
