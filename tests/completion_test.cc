// The bash completion of the programs' keywords: the keywords of each
// command, the values of BY= and OPT=, the drive letters of the drive map
// after FROM= and TO=, and file names after DOS=. Runs the configured
// script (build/completion) in bash, as readline would call it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

// The completions of the last word of line (words separated by blanks) for
// a drives.conf of conf's text ("" = none) and the environment env.
std::string complete(const std::vector<std::string>& words, const std::string& confText,
                     const std::map<std::string, std::string>& env = {}) {
  dgt::TempDir t;
  const std::string conf = t.path() + "/drives.conf";
  if (!confText.empty()) dgt::writeFile(conf, confText);
  std::string script = "source '" DG_COMPLETION "'\nCOMP_WORDS=(";
  for (const std::string& w : words) script += "'" + w + "' ";
  script += ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) + "\n_dgtools " + words[0] + "\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
  dgt::writeFile(t.path() + "/run.sh", script);
  dgt::RunOptions o;
  o.env = env;
  o.env["DG_COMPLETION_CONF"] = conf;
  o.cwd = t.path();
  dgt::writeFile(t.path() + "/box.dat", "");
  const dgt::RunResult r = dgt::run("/bin/bash", {"run.sh"}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(Completion, KeywordsValuesAndDrives) {
  const std::string map = "C=/srv/cad  # the store\nd = /srv/archive\ndefault=C\nfree.C=100\n";
  struct Case {
    std::vector<std::string> words;
    std::string conf;
    std::map<std::string, std::string> env;
    std::string want;
  } cases[] = {
      {{"dgxfer", ""}, map, {}, "FROM=\nTO=\nBY=\nOPT=\nDWG=\nID=\nMSG=\nDM=\nPARM=\n--help\n--version\n"},
      {{"dgxfer", "T"}, map, {}, "TO=\n"},
      {{"DGPURGE", "fr"}, map, {}, "from=\n"},
      {{"dgpurge", "BY="}, map, {}, "BY=D\nBY=U\nBY=G\n"},
      {{"dgload", "OPT=2"}, map, {}, "OPT=2\n"},
      {{"dgxfer", "FROM=C:AB,JOE", "TO="}, map, {}, "TO=C:\nTO=D:\n"},
      {{"dgpurge", "FROM=d"}, map, {}, "FROM=D:\n"},
      {{"dgpurge", "FROM="}, "", {{"DG_DRIVE_E", "/srv/e"}, {"DG_DRIVE_F", "/srv/f"}}, "FROM=E:\nFROM=F:\n"},
      {{"dgpurge", "FROM="}, "", {}, "FROM=C:\n"},
      {{"dgload", "DOS=bo"}, map, {}, "DOS=box.dat\n"},
      {{"dgcheck", "--r"}, map, {}, "--repair\n"},
      {{"dgcheck", ""}, map, {}, "C:\nD:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words.back());
    EXPECT_EQ(complete(c.words, c.conf, c.env), c.want);
  }
}

}  // namespace
