// The manual pages: one for every program, with the sections a reader looks
// for, rendered without a warning (when groff is there to render them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

// Starts from two lists: the text check takes the program names found in DG_BIN_DIR, while the
// groff check takes the files found in the manual directory. A command without a page therefore
// fails the first test, and a page without a command is still rendered by the second.
const std::string kManDir = std::string(DG_SOURCE_DIR) + "/docs/man";

std::vector<std::string> programs() {
  std::vector<std::string> out;
  for (const std::string& n : dgt::listDir(DG_BIN_DIR)) {
    // The size test must come first: for a four-letter name, size() - 5 wraps round to a huge
    // start and substr would throw.
    if (n.size() < 5 || n.substr(n.size() - 5) != "_test") out.push_back(n);
  }
  return out;
}

TEST(ManPages, EveryProgramHasAPageWithItsSections) {
  const char* const sections[] = {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH ENVIRONMENT",
                                  ".SH EXIT STATUS", ".SH FILES", ".SH EXAMPLES", ".SH SEE ALSO"};
  for (const std::string& p : programs()) {
    SCOPED_TRACE(p);
    const std::string page = dgt::readFile(kManDir + "/" + p + ".1");
    ASSERT_FALSE(page.empty()) << "no docs/man/" << p << ".1";
    // The newlines on both sides demand a whole line, so a heading's words inside running text
    // don't count.
    for (const char* s : sections) EXPECT_NE(page.find(std::string("\n") + s + "\n"), std::string::npos) << s;
    EXPECT_NE(page.find(".SH THE STORE"), std::string::npos);
    EXPECT_TRUE(page.find(".SH KEYWORDS") != std::string::npos ||
                page.find(".SH OPTIONS") != std::string::npos);
    EXPECT_NE(page.find("\\-\\-version"), std::string::npos) << "its synopsis names --version";
  }
}

TEST(ManPages, RenderWithoutWarnings) {
  const std::string groff = dgt::onPath("groff");
  if (groff.empty()) GTEST_SKIP() << "groff is not installed";
  for (const std::string& page : dgt::listDir(kManDir)) {
    SCOPED_TRACE(page);
    // -z drops the formatted page and -ww turns on all warnings, which groff can print and still
    // exit with 0; hence both checks.
    const dgt::RunResult r = dgt::run(groff, {"-ww", "-z", "-man", "-Tutf8", kManDir + "/" + page});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
