// Names that are joined into paths of the store: group names (1..4),
// user names (1..6) and the six-character DOS names of index entries.
#pragma once

#include <cstdint>

// True when the n characters of s are all characters DOS allows in a file
// name, with no ".", no blank, no "\" or "/" and no control character.
// n <= 0 is false.
bool isDosName(const char* s, int n);
// A group name of 1..4 characters, checked as above.
bool isGroupName(const char* s, int n);
// A user name of 1..6 characters, checked as above.
bool isUserName(const char* s, int n);
