/*
 * Builds a program's version line from the build's DG_VERSION and recognises the two long options.
 */
#include "front/version.h"

#include <cstring>

#include "store/dosfile.h"

#ifndef DG_VERSION
#error "DG_VERSION comes from project() in CMakeLists.txt"
#endif

const char* projectVersion() { return DG_VERSION; }

std::string versionLine(const char* program) {
  return std::string(program) + " (drawing store tools) " + DG_VERSION + "\n";
}

GnuAsk gnuOptionAsked(int argc, char** argv) {
  // argv[0] counts too, so 2 means one argument; "--help" beside another parameter gives kNone.
  if (argc != 2) return GnuAsk::kNone;
  if (std::strcmp(argv[1], "--help") == 0) return GnuAsk::kHelp;
  if (std::strcmp(argv[1], "--version") == 0) return GnuAsk::kVersion;
  return GnuAsk::kNone;
}

int printVersion(const char* program) {
  screenPrintf("%s", versionLine(program).c_str());
  return 0;
}
