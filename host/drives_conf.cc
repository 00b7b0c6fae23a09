// The text of drives.conf (drives_conf.h).
#include <cctype>
#include <string>

#include "host/drives_conf.h"

namespace host {
namespace {

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// 1..26 for a single letter A-Z or a-z, else 0.
int letter(const std::string& s) {
  if (s.size() != 1 || !std::isalpha(static_cast<unsigned char>(s[0]))) return 0;
  return std::toupper(static_cast<unsigned char>(s[0])) - 'A' + 1;
}

bool lowerEq(const std::string& s, const char* word) {
  size_t i = 0;
  for (; i < s.size() && word[i] != '\0'; ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != word[i]) return false;
  }
  return i == s.size() && word[i] == '\0';
}

// A decimal byte count (digits only, below 2^62), else -1.
long long bytes(const std::string& s) {
  if (s.empty() || s.size() > 18) return -1;
  long long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

DrivesConf parseDrivesConf(const std::string& text, std::string& problems) {
  DrivesConf conf;
  size_t pos = 0;
  for (int no = 1; pos < text.size(); ++no) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    auto bad = [&](const char* why) {
      problems += "line " + std::to_string(no) + ": " + why + "\n";
    };
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      bad("no \"=\"");
      continue;
    }
    const std::string key = trim(line.substr(0, eq));
    const std::string value = trim(line.substr(eq + 1));
    if (const int d = letter(key); d != 0) {
      if (value.empty() || value[0] != '/') {
        bad("a drive's directory must be an absolute path");
        continue;
      }
      conf.dir[d] = value;
    } else if (lowerEq(key, "default")) {
      const int v = letter(value);
      if (v == 0) {
        bad("the default drive must be one letter");
        continue;
      }
      conf.defaultDrive = v;
    } else if (key.size() == 6 && lowerEq(key.substr(0, 5), "free.") && letter(key.substr(5)) != 0) {
      const long long n = bytes(value);
      if (n < 0) {
        bad("a free-space cap must be a number of bytes");
        continue;
      }
      conf.freeCap[letter(key.substr(5))] = n;
    } else {
      bad("unknown setting");
    }
  }
  return conf;
}

}  // namespace host
