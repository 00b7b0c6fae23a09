/*
 * Makes container names from user names, and turns the backup's list into text and back; the
 * parser checks the marking line first, then each entry's form and file name.
 */
#include "store/groupsave.h"

#include <cstdio>

namespace {

constexpr char kMark[] = "dgsave group backup: user container";

bool plain(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::string groupSaveFileName(const std::string& user) {
  std::string out;
  // Unsigned, so that a byte from 0x80 up prints as two hex digits: 0x83 gives %83.
  for (const unsigned char c : user) {
    if (plain(c)) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out + ".box";
}

std::string groupSaveListText(const std::vector<GroupSaveEntry>& entries) {
  std::string t = std::string(kMark) + "\n";
  for (const GroupSaveEntry& e : entries) t += e.user + " " + e.file + "\n";
  return t;
}

bool parseGroupSaveList(const std::string& text, std::vector<GroupSaveEntry>& entries) {
  entries.clear();
  size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without LF still counts.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      if (line != kMark) return false;
      first = false;
      continue;
    }
    if (line.empty()) continue;
    // Only the first blank splits, so later ones stay in the file name; a false return leaves the
    // entries read so far.
    const size_t blank = line.find(' ');
    if (blank == 0 || blank == std::string::npos) return false;
    GroupSaveEntry e{line.substr(0, blank), line.substr(blank + 1)};
    // A container name never leads out of the folder.
    if (e.file.empty() || e.file.find_first_of("/\\") != std::string::npos || e.file == "." || e.file == "..") {
      return false;
    }
    entries.push_back(e);
  }
  // Empty text has no marking line and fails.
  return !first;
}
