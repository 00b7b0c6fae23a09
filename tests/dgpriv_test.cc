// dgpriv: text description -> privilege file -> the same text, and the
// descriptions it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

// Drives the dgpriv command from outside, as a process with arguments, standard input, exit status
// and output, and checks that a privilege description survives the way into the binary file and
// back. Most tests store a text in the fixture's temporary directory, run "write" to turn it into
// a privilege file, then run "show" on that file or look at its bytes and mode. The source texts
// are in the layout that "show" prints, so a round trip can be tested by plain string equality.
// Refusals are checked by exit status, a fragment of the message and the state of the target file.
class Dgpriv : public ::testing::Test {
 protected:
  std::string at(const std::string& name) const { return tmp_.path() + "/" + name; }

  // Sets no drive mapping, so the tests that go through here use host paths; a test that needs a
  // DOS drive must call dgt::run with its own options.
  static dgt::RunResult run(const std::vector<std::string>& args, const std::string& input = "") {
    dgt::RunOptions opt;
    opt.input = input;
    return dgt::run("dgpriv", args, opt);
  }

  // Writes the text to a source file and runs "dgpriv write" on it.
  dgt::RunResult write(const std::string& text, const std::string& to) {
    // The same src.txt is overwritten on each call, and it stays in the directory afterwards,
    // which a test that lists the directory has to allow for.
    dgt::writeFile(at("src.txt"), text);
    return run({"write", at("src.txt"), to});
  }

  static dgt::RunResult show(const std::string& f, bool passwords) {
    return passwords ? run({"show", "--passwords", f}) : run({"show", f});
  }

  // gtest builds a new fixture object for each test, so tests can reuse names such as PRPRPRPR.PRP
  // without seeing one another's files.
  dgt::TempDir tmp_;
};

// Holds the shapes that a lookup by name would merge or lose: JOE appears twice as an identity,
// group AB twice under the first JOE, CD has no users, ANN has no groups, and one user id is
// empty. The id line splits at its first comma, so ",OPEN,1" is an empty user id with the password
// "OPEN,1".
const char kClass2[] =
    "class 2\n"
    "id JOE,SECRET\n"
    "  group AB: JOE ANN MAX\n"
    "  group CD:\n"
    "  group AB: U21\n"
    "id ,OPEN,1\n"
    "  group EF: A B C\n"
    "id ANN,PW\n"
    "id JOE,SECRET\n"
    "  group XY: JOE\n";

TEST_F(Dgpriv, ShowGivesBackTheSource) {
  const std::string f = at("PRPRPRPR.PRP");
  // Besides the full example, this covers class 1, whose groups stand without an identity and
  // without indent, and both classes with nothing after the class line.
  for (const char* src : {kClass2, "class 1\ngroup AB: JOE ANN\ngroup CD:\n", "class 2\n",
                          "class 1\n"}) {
    SCOPED_TRACE(src);
    dgt::RunResult w = write(src, f);
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.out, "");
    dgt::RunResult s = show(f, true);
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out, src);
    // Writing the shown text back gives the same bytes.
    const std::string bytes = dgt::readFile(f);
    ASSERT_EQ(write(s.out, at("again.prp")).status, 0);
    EXPECT_EQ(dgt::readFile(at("again.prp")), bytes);
  }
}

TEST_F(Dgpriv, ShowHidesPasswordsUnlessAsked) {
  const std::string f = at("PRPRPRPR.PRP");
  ASSERT_EQ(write(kClass2, f).status, 0);
  dgt::RunResult s = show(f, false);
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.out,
            "# passwords hidden; dgpriv show --passwords shows them\n"
            "class 2\n"
            "id JOE (password hidden)\n"
            "  group AB: JOE ANN MAX\n"
            "  group CD:\n"
            "  group AB: U21\n"
            "id  (password hidden)\n"
            "  group EF: A B C\n"
            "id ANN (password hidden)\n"
            "id JOE (password hidden)\n"
            "  group XY: JOE\n");
  // Hidden output is not a source: it cannot quietly set new passwords.
  dgt::RunResult w = write(s.out, at("other.prp"));
  // The leading "#" line is skipped as a comment and "class 2" is accepted, so the refusal comes
  // from "id JOE (password hidden)", which has no comma and therefore no password part.
  EXPECT_EQ(w.status, 1);
  EXPECT_NE(w.err.find("USERID,PASSWORD"), std::string::npos) << w.err;
  EXPECT_FALSE(dgt::exists(at("other.prp")));
}

TEST_F(Dgpriv, ReadsTheSourceFromStandardInput) {
  const std::string f = at("P.PRP");
  ASSERT_EQ(run({"write", "-", f}, "class 2\nid JOE,SECRET\n").status, 0);
  EXPECT_EQ(show(f, true).out, "class 2\nid JOE,SECRET\n");
  // The second line lacks the password, and the message has to name the input as <stdin> and still
  // count lines, giving "<stdin>:2:".
  dgt::RunResult r = run({"write", "-", at("Q.PRP")}, "class 2\nid JOE\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("<stdin>:2:"), std::string::npos) << r.err;
}

TEST_F(Dgpriv, CommentsBlanksAndSpacingAreIgnored) {
  const std::string f = at("P.PRP");
  // Mixes CRLF line ends, a blank line, repeated spaces, a tab and a blank before the colon. The
  // output shows that none of it is stored: "show" prints its own indent and single spaces.
  ASSERT_EQ(write("# who may work where\r\n\r\n  class   2\r\nid JOE,SECRET  \r\n"
                  "group AB :  JOE\t ANN \r\n",
                  f)
                .status,
            0);
  EXPECT_EQ(show(f, true).out, "class 2\nid JOE,SECRET\n  group AB: JOE ANN\n");
}

TEST_F(Dgpriv, RefusesWhatTheFileCannotHold) {
  std::string elevenGroups = "class 2\nid JOE,SECRET\n";
  for (int i = 0; i < 11; ++i) elevenGroups += "group G" + std::to_string(i) + ":\n";
  std::string twentyOneUsers = "class 2\nid JOE,SECRET\ngroup AB:";
  for (int i = 0; i < 21; ++i) twentyOneUsers += " U" + std::to_string(i);
  twentyOneUsers += "\n";
  // The field says is a fragment searched for in the error output; where it begins with a colon
  // and a number, it also pins the line that is blamed.
  struct Case {
    std::string src;
    const char* says;
  } cases[] = {
      {elevenGroups, ":13: identity 'JOE' has more than 10 groups"},
      {"class 1\ngroup A:\ngroup B:\ngroup C:\ngroup D:\ngroup E:\ngroup F:\ngroup G:\n"
       "group H:\ngroup I:\ngroup J:\ngroup K:\n",
       ":12: class 1 has more than 10 groups"},
      {twentyOneUsers, ":3: group AB has more than 20 users"},
      {"class 2\nid JOSEPHX,PW\n", ":2: user id 'JOSEPHX' is longer than 6 characters"},
      {"class 2\nid JOE,TOOLONGPW\n", ":2: the password of 'JOE' is longer than 8 characters"},
      {"class 2\nid JOE,\n", "the password of 'JOE' is empty"},
      {"class 2\nid JOE,SEC RET\n", "the password of 'JOE' has a blank"},
      {"class 2\nid JOE,secret\n", "the password of 'JOE' has lower-case letters"},
      {"class 2\nid joe,SECRET\n", "write 'JOE'"},
      {"class 2\nid JOE,PW\ngroup ABCDE:\n", ":3: group name 'ABCDE' is longer than 4 characters"},
      {"class 2\nid JOE,PW\ngroup AB: JOSEPHX\n", "user name 'JOSEPHX' is longer than 6"},
      {"class 2\nid JOE,PW\ngroup A.B:\n", "group name 'A.B' has a character that cannot stand"},
      {"class 2\nid JOE,PW\ngroup AB: A/B\n", "user name 'A/B' has a character that cannot stand"},
      {"class 2\nid JOE,PW\ngroup ab:\n", "write 'AB'"},
      {"class 2\nid JOE,PW\ngroup :\n", "a group name is missing"},
      {"class 2\nid JOE,PW\ngroup AB JOE\n", "'group' needs NAME:"},
      {"class 2\ngroup AB:\n", ":2: a group belongs to an identity"},
      {"class 1\nid JOE,PW\n", ":2: class 1 has no identities"},
      {"id JOE,PW\n", ":1: the first statement must be 'class 1' or 'class 2'"},
      {"class 3\n", "the class is 1 or 2"},
      {"class 2\nclass 2\n", "the class is given once"},
      {"# nothing\n", "no 'class 1' or 'class 2' statement"},
      {"class 2\nuser JOE\n", "unknown statement 'user'"},
  };
  const std::string f = at("PRPRPRPR.PRP");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    dgt::RunResult w = write(c.src, f);
    EXPECT_EQ(w.status, 1);
    EXPECT_NE(w.err.find(c.says), std::string::npos) << w.err;
    EXPECT_NE(w.err.find("nothing written"), std::string::npos) << w.err;
    // Matters for the case with the overlong password: the message may name the identity but must
    // not repeat the password itself.
    EXPECT_EQ(w.err.find("TOOLONGPW"), std::string::npos) << "a password was shown";
    // The target is shared by the whole table, which works because no case may create it; a file
    // left by one case would also fail the ones after it.
    EXPECT_FALSE(dgt::exists(f));
  }
}

TEST_F(Dgpriv, ReplacesTheFileOwnerOnlyAndKeepsItOnRefusal) {
  const std::string f = at("PRPRPRPR.PRP");
  dgt::writeFile(f, "old");
  // Sets the mode explicitly, so the umask plays no part. The later 0600 then proves that
  // replacing a file does not carry over its wider permissions.
  ASSERT_EQ(::chmod(f.c_str(), 0644), 0);
  ASSERT_EQ(write("class 2\nid A,B\n", f).status, 0);
  struct stat st;
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string bytes = dgt::readFile(f);
  // Even a single identity without groups gives a file of 2996 bytes.
  EXPECT_EQ(bytes.size(), 1496u + 1500u);
  // TOOLONGID has 9 characters where 6 are allowed, so this write is refused, and the earlier file
  // must remain byte for byte.
  EXPECT_EQ(write("class 2\nid TOOLONGID,B\n", f).status, 1);
  EXPECT_EQ(dgt::readFile(f), bytes);
  // Nothing is left beside it.
  EXPECT_EQ(dgt::listDir(tmp_.path()), (std::vector<std::string>{"PRPRPRPR.PRP", "src.txt"}));
}

// FILE names the same file for show as for write: a DOS path of a mapped
// drive, or a host path whose existing names differ in case.
TEST_F(Dgpriv, ShowFindsTheFileWriteWrote) {
  dgt::Drives d("C");
  dgt::makeDirs(d.path('C', "ZORVEN"));
  dgt::writeFile(at("src.txt"), "class 2\nid JOE,SECRET\n  group AB: JOE\n");
  dgt::RunOptions opt;
  // The mapping must be passed to both write and show, since the DOS path means nothing without
  // it.
  opt.drives = &d;
  const char* dos = "C:\\ZORVEN\\PRPRPRPR.PRP";
  ASSERT_EQ(dgt::run("dgpriv", {"write", at("src.txt"), dos}, opt).status, 0);
  EXPECT_TRUE(dgt::exists(d.path('C', "ZORVEN\\PRPRPRPR.PRP")));
  // The second name is the host path of the same file in lower case, while the directory was
  // created as ZORVEN, so it is found only if case is ignored.
  for (const std::string& f : {std::string(dos), d.dir('C') + "/zorven/prprprpr.prp"}) {
    SCOPED_TRACE(f);
    dgt::RunResult r = dgt::run("dgpriv", {"show", "--passwords", f}, opt);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "class 2\nid JOE,SECRET\n  group AB: JOE\n");
  }
}

TEST_F(Dgpriv, ReportsUnusableFilesAndArguments) {
  // The source is valid, as an empty class 2 description is accepted elsewhere, so the failure can
  // only come from the directory that does not exist.
  dgt::RunResult r = write("class 2\n", at("no/such/P.PRP"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot create"), std::string::npos) << r.err;

  dgt::writeFile(at("short.prp"), "2 too short");
  r = show(at("short.prp"), true);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("too short"), std::string::npos) << r.err;
  // A file that is too short must yield no partial description on standard output, only the error.
  EXPECT_EQ(r.out, "");

  r = show(at("missing.prp"), false);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot read " + at("missing.prp") + ": no such file"), std::string::npos)
      << r.err;

  r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("group AB: JOE ANN"), std::string::npos);
  EXPECT_NE(r.out.find("id JOE,SECRET"), std::string::npos);
  EXPECT_NE(r.out.find("--group-readable"), std::string::npos);
}

// A store shared by the accounts of one group: --group-readable writes the
// file 0640 (its group may read it, as the commands of the others must);
// without it the file is owner-only again.
TEST_F(Dgpriv, GroupReadableOnRequest) {
  const std::string f = at("PRPRPRPR.PRP");
  dgt::writeFile(at("src.txt"), "class 2\nid A,B\n");
  struct stat st;
  // The option is accepted on either side of the word "write".
  for (const auto& args : {std::vector<std::string>{"write", "--group-readable", at("src.txt"), f},
                           std::vector<std::string>{"--group-readable", "write", at("src.txt"), f}}) {
    ASSERT_EQ(run(args).status, 0);
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
  // The file is still 0640 from the loop, so this shows that the mode follows the current command
  // and not the file being replaced.
  ASSERT_EQ(run({"write", at("src.txt"), f}).status, 0);
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const dgt::RunResult r = run({"show", "--group-readable", f});
  // Misused arguments end with status 2, unlike the status 1 given for refused descriptions and
  // unusable files.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--group-readable belongs to write"), std::string::npos) << r.err;
}

}  // namespace
