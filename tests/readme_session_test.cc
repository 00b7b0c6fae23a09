// The README's example session, run as written in a new directory with the
// built programs on the path, gives exactly the output the README shows
// (tools/readme-session.sh runs it, as ./demo.sh does).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/support.h"

namespace {

const std::string kSource = DG_SOURCE_DIR;

// The lines of the fenced block between the session markers.
std::string sessionBlock(const std::string& readme) {
  const std::string begin = "\n<!-- session -->\n```\n";
  const size_t b = readme.find(begin);
  const size_t e = readme.find("```\n<!-- /session -->", b);
  if (b == std::string::npos || e == std::string::npos) return "";
  return readme.substr(b + begin.size(), e - b - begin.size());
}

TEST(ReadmeSession, RunsAsWritten) {
  const std::string readme = dgt::readFile(kSource + "/README.md");
  const std::string block = sessionBlock(readme);
  ASSERT_NE(block, "") << "no session block in README.md";
  ASSERT_EQ(block.rfind("$ mkdir ZORVEN\n", 0), 0u) << "the session starts in a new directory";
  dgt::TempDir dir;
  dgt::RunOptions o;
  o.cwd = dir.path();
  o.lang = "C.UTF-8";
  const dgt::RunResult r = dgt::run(
      "/bin/sh", {"-c", "PATH=\"" DG_BIN_DIR ":$PATH\" exec bash \"$0\" \"$1\"",
                  kSource + "/tools/readme-session.sh", kSource + "/README.md"},
      o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, block);
  EXPECT_EQ(r.err, "");
  // What it says of the store holds.
  EXPECT_TRUE(dgt::exists(dir.path() + "/ZORVEN/CD/QX010002.XXX"));    // the read-only drawing kept
  EXPECT_FALSE(dgt::exists(dir.path() + "/ZORVEN/CD/QX010001.XXX"));   // BRACKET-100 deleted
}

}  // namespace
