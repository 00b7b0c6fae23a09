#include "front/version.h"

#include <cstring>

#include "store/dosfile.h"

#ifndef DG_VERSION
#error "DG_VERSION comes from project() in CMakeLists.txt"
#endif

const char* dgver() { return DG_VERSION; }

std::string verlin(const char* program) {
  return std::string(program) + " (drawing store tools) " + DG_VERSION + "\n";
}

GnuAsk gnuask(int argc, char** argv) {
  if (argc != 2) return GnuAsk::kNone;
  if (std::strcmp(argv[1], "--help") == 0) return GnuAsk::kHelp;
  if (std::strcmp(argv[1], "--version") == 0) return GnuAsk::kVersion;
  return GnuAsk::kNone;
}

int prtver(const char* program) {
  dmuprt("%s", verlin(program).c_str());
  return 0;
}
