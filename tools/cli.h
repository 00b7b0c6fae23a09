// Command-line conventions of the installation's own tools (dgpriv, dgmkbox
// and the operator tools), the GNU ones: "--help" prints the usage on
// standard output and "--version" the version line, both with status 0; an
// unknown option, or arguments that do not fit, are an error on standard
// error with status 2 and nothing done. "--" ends the options, and "-"
// alone is an argument (standard input), not an option.
#pragma once

#include <cstring>
#include <iostream>
#include <string>

#include "front/version.h"

namespace cli {

inline constexpr int kUsageStatus = 2;

// True when arg is written as an option.
inline bool isOption(const char* arg) { return arg[0] == '-' && arg[1] != '\0'; }

inline int version(const char* program) {
  std::cout << versionLine(program);
  return 0;
}

// "PROGRAM: WHY" and the hint to --help on standard error; the usage status.
inline int usageError(const char* program, const std::string& why) {
  std::cerr << program << ": " << why << "\nTry '" << program << " --help' for more information.\n";
  return kUsageStatus;
}

inline int unknownOption(const char* program, const char* arg) {
  return usageError(program, std::string("unrecognized option '") + arg + "'");
}

}  // namespace cli
