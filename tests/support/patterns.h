// The pattern table of the drawing selection: each pattern with the compare
// lengths and the image wilse makes of it, the names it selects and the
// names it passes over. The wildcard tests check every row; the tests of the
// tools that select as the delete command does run every row against it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ixfile.h"

namespace dgt {

struct PatternRow {
  const char* pattern;
  int16_t pn;
  int16_t fn;
  std::string image;
  std::vector<std::string> selects;
  std::vector<std::string> passes;
};

inline std::vector<PatternRow> patternTable() {
  return {
      {"*", 0, 0, dwg("*", "*"),
       {dwg("", ""), dwg("ABC", "X"), dwg("ZZZZZZZZZZZZZZZZ", "ZZZZ")}, {}},
      {"*,*", 0, 0, dwg("*", "*"), {dwg("", ""), dwg("ABC", "X"), dwg("Q", "1234")}, {}},
      {"A*", 1, 0, dwg("A*", "*"),
       {dwg("A", ""), dwg("ABC", "X"), dwg("AZZZZZZZZZZZZZZZ", "1234")},
       {dwg("BA", ""), dwg("", "A")}},
      {"A*,B", 1, 4, dwg("A*", "B"),
       {dwg("AXY", "B"), dwg("A", "B")},
       {dwg("AXY", "BC"), dwg("AXY", ""), dwg("BXY", "B")}},
      {"A*,B*", 1, 1, dwg("A*", "B*"),
       {dwg("AX", "B"), dwg("A", "BCD")},
       {dwg("A", "CB"), dwg("B", "B"), dwg("A", "")}},
      {"ABC", 16, 4, dwg("ABC", ""),
       {dwg("ABC", "")},
       {dwg("ABCD", ""), dwg("ABC", "X"), dwg("AB", "")}},
      {"ABC,", 16, 4, dwg("ABC", ""),
       {dwg("ABC", "")},
       {dwg("ABCD", ""), dwg("ABC", "X"), dwg("AB", "")}},
      {",X", 16, 4, dwg("", "X"),
       {dwg("", "X")},
       {dwg("A", "X"), dwg("", "XY"), dwg("", "")}},
      {"A?C,*", 16, 0, dwg("A?C", "*"),
       {dwg("ABC", "Q"), dwg("A C", ""), dwg("AZC", "1234")},
       {dwg("ABCD", ""), dwg("AC", ""), dwg("BBC", "Q")}},
      {"ABCDEFGHIJKLMNOPQR,X", 16, 4, dwg("ABCDEFGHIJKLMNOP", "X"),
       {dwg("ABCDEFGHIJKLMNOP", "X")},
       {dwg("ABCDEFGHIJKLMNOP", ""), dwg("ABCDEFGHIJKLMNO", "X"), dwg("ABCDEFGHIJKLMNOQ", "X")}},
      {"AB*XYZ,12345", 2, 4, dwg("AB*", "1234"),
       {dwg("ABQ", "1234"), dwg("AB", "1234"), dwg("ABXYZ", "1234")},
       {dwg("AB", "123"), dwg("A", "1234"), dwg("ABXYZ", "2345")}},
      {"", 16, 4, dwg("", ""), {dwg("", "")}, {dwg("A", ""), dwg("", "A")}},
  };
}

}  // namespace dgt
