// The Linux conventions every program keeps beside its own interface:
// "--help" and "--version" answer on standard output with status 0; the
// installation's tools (dgpriv, dgmkbox) refuse an unknown option on
// standard error with status 2 and do nothing, and report their failures
// there too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

const char* const kPrograms[] = {"dgpurge", "dgxfer", "dgload", "dgpriv", "dgmkbox", "dgcheck", "dgdir", "dgsave", "dgls"};

TEST(GnuOptions, VersionLineOfEveryProgram) {
  for (const char* p : kPrograms) {
    SCOPED_TRACE(p);
    const dgt::RunResult r = dgt::run(p, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(p) + " (drawing store tools) " DG_PROJECT_VERSION "\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(GnuOptions, HelpOfEveryProgram) {
  // The DOS commands answer with their usage text, as for a wrong parameter
  // but with status 0.
  const std::pair<const char*, const char*> says[] = {
      {"dgpurge", "DWG(dw)=pn,fn or wildcard\r\n"},  {"dgxfer", "TO(t)=drive:group,user\r\n"},
      {"dgload", "DOS(ds)=dos file name\r\n"},       {"dgpriv", "Usage: dgpriv write"},
      {"dgmkbox", "Usage: dgmkbox OUTPUT DRAWING"},
      {"dgcheck", "Usage: dgcheck [--repair]"},      {"dgdir", "Usage: dgdir FROM="},
      {"dgsave", "Usage: dgsave [--replace] FROM="},
      {"dgls", "Usage: dgls [L:[GROUP[,USER]]]"},
  };
  for (const auto& [p, text] : says) {
    SCOPED_TRACE(p);
    const dgt::RunResult r = dgt::run(p, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
    if (r.out.rfind("Usage:", 0) == 0) {
      EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
      // Our own tools agree on the short form too.
      const dgt::RunResult h = dgt::run(p, {"-h"});
      EXPECT_EQ(h.status, 0);
      EXPECT_EQ(h.out, r.out);
    }
    EXPECT_EQ(r.err, "");
  }
}

TEST(GnuOptions, ToolsRefuseUnknownOptionsAndDoNothing) {
  dgt::TempDir t;
  const std::string src = t.path() + "/src.txt";
  dgt::writeFile(src, "class 1\n");
  const std::string prp = t.path() + "/P.PRP";
  const std::vector<std::vector<std::string>> cases[] = {
      {{"dgmkbox", "--versoin"}, {"dgmkbox", "out.box", "-q", "P,A"}, {"dgmkbox", "-v"}},
      {{"dgpriv", "--bogus"}, {"dgpriv", "write", "--readable", src, prp}, {"dgpriv", "-x", "show", prp}},
  };
  for (const auto& group : cases) {
    for (const auto& c : group) {
      SCOPED_TRACE(c[0] + " " + c[1]);
      dgt::RunOptions o;
      o.cwd = t.path();
      const dgt::RunResult r = dgt::run(c[0], {c.begin() + 1, c.end()}, o);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find(c[0] + ": unrecognized option '"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("Try '" + c[0] + " --help'"), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(dgt::listDir(t.path()), std::vector<std::string>{"src.txt"});
}

TEST(GnuOptions, ToolsReportFailuresOnStandardError) {
  dgt::TempDir t;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  } cases[] = {
      {{"dgmkbox"}, 2, "dgmkbox: OUTPUT is missing"},
      {{"dgmkbox", t.path() + "/no/such/out.box", "P,A"}, 1, "dgmkbox: cannot write"},
      {{"dgmkbox", t.path() + "/x.box", "NOCOMMA"}, 2, "dgmkbox: the name must be PN,FN"},
      {{"dgmkbox", "--show", t.path() + "/none.box"}, 1, "dgmkbox: cannot open"},
      {{"dgmkbox", "--show"}, 2, "dgmkbox: --show takes one container"},
      {{"dgpriv"}, 2, "dgpriv: write or show is missing"},
      {{"dgpriv", "write", "onlyone"}, 2, "dgpriv: write takes SOURCE and FILE"},
      {{"dgpriv", "show", "--passwords"}, 2, "dgpriv: show takes FILE"},
      {{"dgpriv", "help"}, 2, "dgpriv: unknown command 'help'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const dgt::RunResult r = dgt::run(c.args[0], {c.args.begin() + 1, c.args.end()});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
  }
  EXPECT_TRUE(dgt::listDir(t.path()).empty());
}

// "--" ends the options: what follows is a name, even one that looks like
// an option.
TEST(GnuOptions, DoubleDashEndsTheOptions) {
  dgt::TempDir t;
  dgt::RunOptions o;
  o.cwd = t.path();
  const dgt::RunResult r = dgt::run("dgmkbox", {"--", "--version", "P,A"}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dgt::listDir(t.path()), std::vector<std::string>{"--version"});
}

}  // namespace
