// The text of drives.conf (drives_conf.h).
#include <cctype>
#include <string>

#include "host/drives_conf.h"

namespace host {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The line without its comment: from a "#" at its start or after a blank
// to its end.
std::string withoutComment(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || blank(line[i - 1]))) return line.substr(0, i);
  }
  return line;
}

// s with its ASCII letters in lower case.
std::string lower(const std::string& s) {
  std::string l;
  for (char ch : s) l += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return l;
}

// 1..26 for the letter A-Z or a-z, else 0.
int letter(char c) {
  if (!std::isalpha(static_cast<unsigned char>(c))) return 0;
  return std::toupper(static_cast<unsigned char>(c)) - 'A' + 1;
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

// One setting of the file. key is matched without regard to case, a "?"
// in it standing for one drive letter (passed to apply as 1..26, else 0);
// apply stores the value and answers nullptr, or why the value cannot be
// used.
struct Setting {
  const char* key;
  const char* (*apply)(DrivesConf& conf, int drive, const std::string& value);
};

const Setting kSettings[] = {
    {"?",
     [](DrivesConf& c, int d, const std::string& v) -> const char* {
       if (v.empty() || v[0] != '/') return "a drive's directory must be an absolute path";
       c.dir[d] = v;
       return nullptr;
     }},
    {"default",
     [](DrivesConf& c, int, const std::string& v) -> const char* {
       const int d = v.size() == 1 ? letter(v[0]) : 0;
       if (d == 0) return "the default drive must be one letter";
       c.defaultDrive = d;
       return nullptr;
     }},
    {"names",
     [](DrivesConf& c, int, const std::string& v) -> const char* {
       const std::string l = lower(v);
       if (l != "cp932" && l != "utf8" && l != "utf-8") return "names must be cp932 or utf8";
       c.namesCp932 = l == "cp932";
       return nullptr;
     }},
    {"free.?",
     [](DrivesConf& c, int d, const std::string& v) -> const char* {
       const long long n = bytes(v);
       if (n < 0) return "a free-space cap must be a number of bytes";
       c.freeCap[d] = n;
       return nullptr;
     }},
    {"audit",
     [](DrivesConf& c, int, const std::string& v) -> const char* {
       if (v.empty() || v[0] != '/') return "the audit file must be an absolute path";
       c.audit = v;
       return nullptr;
     }},
    {"audit.required",
     [](DrivesConf& c, int, const std::string& v) -> const char* {
       const std::string w = lower(v);
       if (w != "yes" && w != "no") return "audit.required must be yes or no";
       c.auditRequired = w == "yes";
       return nullptr;
     }},
};

// True when key matches the setting's key; drive receives its letter.
bool matches(const char* pattern, const std::string& key, int& drive) {
  size_t i = 0;
  drive = 0;
  for (; pattern[i] != '\0'; ++i) {
    if (i == key.size()) return false;
    if (pattern[i] == '?') {
      drive = letter(key[i]);
      if (drive == 0) return false;
    } else if (std::tolower(static_cast<unsigned char>(key[i])) != pattern[i]) {
      return false;
    }
  }
  return i == key.size();
}

}  // namespace

DrivesConf parseDrivesConf(const std::string& text, std::string& problems) {
  DrivesConf conf;
  size_t pos = 0;
  for (int no = 1; pos < text.size(); ++no) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(withoutComment(text.substr(pos, end - pos)));
    pos = end + 1;
    if (line.empty()) continue;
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
    const char* why = "unknown setting";
    for (const Setting& s : kSettings) {
      int drive = 0;
      if (matches(s.key, key, drive)) {
        why = s.apply(conf, drive, value);
        break;
      }
    }
    if (why) bad(why);
  }
  return conf;
}

}  // namespace host
