// The version of the drawing store tools, as every program reports it for
// "--version".
#pragma once

#include <string>

// The project's version ("1.0.0"), from project() in CMakeLists.txt.
const char* projectVersion();
// The version line of a program: "dgpurge (drawing store tools) 1.0.0\n".
std::string versionLine(const char* program);

// What a command's only argument asks besides its DOS parameters: "--help"
// its usage text, "--version" its version line (no DOS parameter starts
// with "--"). The command answers on the screen and ends with status 0.
enum class GnuAsk { kNone, kHelp, kVersion };
GnuAsk gnuOptionAsked(int argc, char** argv);
// Shows the version line of program on the screen; returns 0.
int printVersion(const char* program);
