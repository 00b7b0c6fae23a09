// Pattern compilation (wilse) and drawing selection (wilchk).
#include "front/wildcard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/patterns.h"

namespace {

// A 20-character drawing name: the part number blank-padded to 16, the file
// name blank-padded to 4.
std::string dwg(const std::string& pn, const std::string& fn) {
  // Both resizes cut as well as pad, so an overlong part number cannot push the file name out of
  // position 17.
  std::string n = pn;
  n.resize(16, ' ');
  n += fn;
  n.resize(20, ' ');
  return n;
}

using dgt::PatternRow;

TEST(Wildcard, EveryRowOfThePatternTableHolds) {
  for (const PatternRow& r : dgt::patternTable()) {
    SCOPED_TRACE(std::string("pattern \"") + r.pattern + "\"");
    char image[20];
    int16_t pn = -7, fn = -7;
    EXPECT_EQ(wilse(r.pattern, image, pn, fn), 0);
    EXPECT_EQ(pn, r.pn);
    EXPECT_EQ(fn, r.fn);
    EXPECT_EQ(std::string(image, 20), r.image);
    for (std::string name : r.selects) {
      EXPECT_EQ(wilchk(name.data(), image, pn, fn), 1) << "[" << name << "]";
    }
    for (std::string name : r.passes) {
      EXPECT_EQ(wilchk(name.data(), image, pn, fn), -1) << "[" << name << "]";
    }
  }
}

TEST(Wildcard, LowerCaseSelectsAsUpperCaseAndNameIsUpperCased) {
  char image[20];
  int16_t pn, fn;
  wilse("a?c*,x*", image, pn, fn);
  // The "?" counts as a compared character, so "a?c" before the "*" makes 3.
  EXPECT_EQ(pn, 3);
  EXPECT_EQ(fn, 1);
  std::string name = dwg("abcdef", "xy");
  EXPECT_EQ(wilchk(name.data(), image, pn, fn), 1);
  EXPECT_EQ(name, dwg("ABCDEF", "XY"));
  EXPECT_EQ(std::string(image, 20), dwg("A?C*", "X*"));
  // The PN matches here, so the refusal comes from the FN alone: its first character is Y, not X.
  std::string other = dwg("ABCDEF", "YX");
  EXPECT_EQ(wilchk(other.data(), image, pn, fn), -1);
}

TEST(Wildcard, BlankInPatternIsAnOrdinaryCharacter) {
  // What the DM= replacement leaves: "A B" asks for a blank in position 2.
  char image[20];
  int16_t pn, fn;
  wilse("A B*", image, pn, fn);
  // The two names differ only in position 2, which shows that the blank is compared and does not
  // act like "?".
  std::string blank = dwg("A BC", "");
  std::string nonblank = dwg("AXBC", "");
  EXPECT_EQ(wilchk(blank.data(), image, pn, fn), 1);
  EXPECT_EQ(wilchk(nonblank.data(), image, pn, fn), -1);
}

TEST(Wildcard, FnPartStopsAtItsFourthCharacterAndStarEndsFullPn) {
  char image[20];
  int16_t pn, fn;
  // A "," inside the FN part is an ordinary character of it.
  wilse("P,A,BCD", image, pn, fn);
  // The first "," separates the parts; "A,BC" then fills the four FN characters and the D is
  // dropped.
  EXPECT_EQ(std::string(image, 20), dwg("P", "A,BC"));
  EXPECT_EQ(fn, 4);
  // A "*" in the 17th position ends a full PN: the FN is not compared.
  wilse("ABCDEFGHIJKLMNOP*", image, pn, fn);
  EXPECT_EQ(pn, 16);
  EXPECT_EQ(fn, 0);
  EXPECT_EQ(std::string(image, 20), dwg("ABCDEFGHIJKLMNOP", "*"));
  // Characters after the 16th without a "," leave the FN to be blank.
  wilse("ABCDEFGHIJKLMNOPQR", image, pn, fn);
  EXPECT_EQ(pn, 16);
  EXPECT_EQ(fn, 4);
  EXPECT_EQ(std::string(image, 20), dwg("ABCDEFGHIJKLMNOP", ""));
}

}  // namespace
