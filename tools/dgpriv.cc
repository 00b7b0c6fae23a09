// dgpriv: writes the privilege file from a readable text description and
// shows an existing privilege file in that same text form.
//
// A tool of the installation, not one of the DOS commands: it reads the
// text description directly, and reads and writes the privilege file through
// the host (so FILE may be a DOS path), writing it owner-only and whole or
// not at all. The bytes it writes are exactly the layout
// that prpchk reads (front/privchk.h), scrambled with drmmgc mode 1.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "front/privchk.h"
#include "host/host.h"
#include "store/dosfile.h"
#include "store/names.h"
#include "tools/cli.h"

namespace {

const char kHelp[] =
    "Usage: dgpriv write [--group-readable] SOURCE FILE\n"
    "       dgpriv show [--passwords] FILE\n"
    "       dgpriv --help | --version\n"
    "\n"
    "Writes the privilege file FILE (the store's ZORVEN\\PRPRPRPR.PRP) from the\n"
    "text description SOURCE (\"-\" reads standard input), or shows FILE in the\n"
    "same text form. FILE is a Linux path or a DOS path of a mapped drive\n"
    "(C:\\ZORVEN\\PRPRPRPR.PRP with DG_DRIVE_C set, as for the commands).\n"
    "The file is written readable by its owner only (0600); with\n"
    "--group-readable its group may read it too (0640), for a store that the\n"
    "accounts of one group share (the file holds the passwords: give that\n"
    "group to the store's operators only).\n"
    "show hides the passwords; with --passwords it prints them too, and its\n"
    "output then writes back the same file.\n"
    "\n"
    "Text form, one statement a line; blanks around words do not matter, blank\n"
    "lines and lines starting with \"#\" are ignored:\n"
    "\n"
    "  class 2                  first statement: class 1 or class 2\n"
    "  id JOE,SECRET            an identity: user id, \",\", password, as typed\n"
    "                           after ID= (the user id may be empty: id ,SECRET)\n"
    "  group AB: JOE ANN        a group of the identity above and the users of\n"
    "                           that group it may work on (none: group AB:)\n"
    "\n"
    "class 2: the identities in order, each followed by its groups. The\n"
    "  commands accept ID= only for a listed identity, and then only for its\n"
    "  groups and their users.\n"
    "class 1: no id lines, only groups: the identity is not checked, anybody\n"
    "  may work on the groups and users listed.\n"
    "\n"
    "Limits of the file: a user id has at most 6 characters, a password 1 to 8,\n"
    "a group name 1 to 4, a user name 1 to 6; at most 10 groups for one id\n"
    "line and 20 users for one group line. For more, repeat the id line (the\n"
    "same identity again, with further groups) or the group line (the same\n"
    "group again, with further users): the check reads on. Names and passwords\n"
    "are upper case (the commands upper-case what is typed), without blanks;\n"
    "group and user names are file names (no . \\ / : * ? and the like).\n"
    "\n"
    "Exit status: 0 done, 1 refused (the message says why), 2 usage.\n";

const char kName[] = "dgpriv";

struct Group {
  std::string name;
  std::vector<std::string> users;
};

struct Identity {
  std::string usrid;
  std::string paswad;
  std::vector<Group> groups;
};

struct PrivText {
  char cls = '2';
  std::vector<Identity> ids;  // class 1: exactly one, its id not used
};

// A refusal of the source text, with the line it concerns.
struct Refusal {
  int line;
  std::string text;
};

// s as the commands upper-case it (the second byte of a double-byte
// character stays as it is).
std::string upper(std::string s) {
  upcaseText(s.data(), s.size());
  return s;
}

bool hasLower(const std::string& s) { return upper(s) != s; }

bool hasControl(const std::string& s) {
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}

std::string trim(const std::string& s) {
  const char* ws = " \t\r";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (true) {
    i = s.find_first_not_of(" \t", i);
    if (i == std::string::npos) break;
    size_t e = s.find_first_of(" \t", i);
    if (e == std::string::npos) e = s.size();
    out.push_back(s.substr(i, e - i));
    i = e;
  }
  return out;
}

// Checks a group or user name; an empty result means it is fine.
std::string nameError(const std::string& what, const std::string& n, size_t maxlen) {
  if (n.empty()) return "a " + what + " is missing";
  if (n.size() > maxlen) {
    return what + " '" + n + "' is longer than " + std::to_string(maxlen) + " characters";
  }
  const bool ok = maxlen == 4 ? isGroupName(n.data(), static_cast<int>(n.size()))
                              : isUserName(n.data(), static_cast<int>(n.size()));
  if (!ok) return what + " '" + n + "' has a character that cannot stand in a file name";
  if (hasLower(n)) {
    return what + " '" + n + "' has lower-case letters; the commands upper-case what is "
           "typed, so write '" + upper(n) + "'";
  }
  return "";
}

// Parses the "id" statement's value USERID,PASSWORD. The password is never
// repeated in a message.
std::optional<std::string> parseIdentityLine(const std::string& v, Identity& id) {
  const size_t comma = v.find(',');
  if (comma == std::string::npos) {
    return "'id' needs USERID,PASSWORD as typed after ID=";
  }
  id.usrid = trim(v.substr(0, comma));
  id.paswad = v.substr(comma + 1);
  const std::string& u = id.usrid;
  if (u.size() > 6) return "user id '" + u + "' is longer than 6 characters";
  if (u.find_first_of(" \t") != std::string::npos || hasControl(u)) {
    return "user id '" + u + "' has a blank or a control character";
  }
  if (hasLower(u)) {
    return "user id '" + u + "' has lower-case letters; the commands upper-case what is "
           "typed, so write '" + upper(u) + "'";
  }
  const std::string& p = id.paswad;
  const std::string who = "the password of '" + u + "'";
  if (p.empty()) return who + " is empty (ID= always carries one)";
  if (p.size() > 8) return who + " is longer than 8 characters";
  if (p.find_first_of(" \t") != std::string::npos || hasControl(p)) {
    return who + " has a blank or a control character";
  }
  if (hasLower(p)) {
    return who + " has lower-case letters; the commands upper-case what is typed, so "
           "write it in upper case";
  }
  return std::nullopt;
}

// Parses the text description; a refusal names the line and the reason.
std::optional<Refusal> parse(std::istream& in, PrivText& out) {
  std::string raw;
  int line = 0;
  bool haveClass = false;
  std::vector<int> idLine;  // line of each id statement, for messages
  while (std::getline(in, raw)) {
    ++line;
    // Typed in the terminal's character set, or code page 932 as it stands.
    if (host::typedToCp932(raw) == host::Typed::kNoCp932) {
      return Refusal{line, "a character that code page 932 lacks"};
    }
    const std::string s = trim(raw);
    if (s.empty() || s[0] == '#') continue;
    const size_t sp = s.find_first_of(" \t");
    const std::string kw = s.substr(0, sp);
    const std::string v = sp == std::string::npos ? "" : trim(s.substr(sp));
    if (!haveClass) {
      if (kw != "class") return Refusal{line, "the first statement must be 'class 1' or 'class 2'"};
      if (v != "1" && v != "2") return Refusal{line, "the class is 1 or 2"};
      out.cls = v[0];
      haveClass = true;
      if (out.cls == kPrvClass1) out.ids.emplace_back();
      continue;
    }
    if (kw == "class") return Refusal{line, "the class is given once, as the first statement"};
    if (kw == "id") {
      if (out.cls == kPrvClass1) {
        return Refusal{line, "class 1 has no identities (anybody may work on its groups)"};
      }
      Identity id;
      if (auto e = parseIdentityLine(v, id)) return Refusal{line, *e};
      out.ids.push_back(std::move(id));
      idLine.push_back(line);
      continue;
    }
    if (kw == "group") {
      if (out.ids.empty()) return Refusal{line, "a group belongs to an identity: put an id line first"};
      const size_t colon = v.find(':');
      if (colon == std::string::npos) return Refusal{line, "'group' needs NAME: followed by its users"};
      Group g;
      g.name = trim(v.substr(0, colon));
      if (auto e = nameError("group name", g.name, 4); !e.empty()) return Refusal{line, e};
      g.users = words(v.substr(colon + 1));
      if (g.users.size() > static_cast<size_t>(kPrvUsers)) {
        return Refusal{line, "group " + g.name + " has more than 20 users; a group line holds 20, "
                             "repeat the group line for more"};
      }
      for (const std::string& u : g.users) {
        if (auto e = nameError("user name", u, 6); !e.empty()) return Refusal{line, e};
      }
      Identity& id = out.ids.back();
      if (id.groups.size() == static_cast<size_t>(kPrvGroups)) {
        const std::string who = out.cls == kPrvClass1 ? "class 1 has"
                                                      : "identity '" + id.usrid + "' has";
        return Refusal{line, who + " more than 10 groups; an identity block holds 10" +
                                 std::string(out.cls == kPrvClass1
                                                 ? ""
                                                 : ", repeat the id line for more")};
      }
      id.groups.push_back(std::move(g));
      continue;
    }
    return Refusal{line, "unknown statement '" + kw + "' (expected class, id or group)"};
  }
  if (!haveClass) return Refusal{line, "no 'class 1' or 'class 2' statement"};
  return std::nullopt;
}

void putField(char* field, size_t n, const std::string& v) {
  std::memcpy(field, v.data(), v.size() < n ? v.size() : n);
}

// The bytes of the privilege file: the class byte, the unread rest of the
// first 1496 bytes, then one scrambled block per identity.
std::string encode(const PrivText& t) {
  std::string out(kPrvFirst, '\0');
  out[0] = t.cls;
  for (const Identity& id : t.ids) {
    PrvBlock b;
    std::memset(&b, ' ', sizeof b);
    if (t.cls != kPrvClass1) {
      putField(b.id.usrid, sizeof b.id.usrid, id.usrid);
      putField(b.id.paswad, sizeof b.id.paswad, id.paswad);
    }
    for (size_t e = 0; e < id.groups.size(); ++e) {
      putField(b.grps[e].grp.grpnm, sizeof b.grps[e].grp.grpnm, id.groups[e].name);
      for (size_t u = 0; u < id.groups[e].users.size(); ++u) {
        putField(b.grps[e].usrnm[u], sizeof b.grps[e].usrnm[u], id.groups[e].users[u]);
      }
    }
    drmmgc(reinterpret_cast<char*>(&b), static_cast<int16_t>(sizeof b), kScramble);
    out.append(reinterpret_cast<const char*>(&b), sizeof b);
  }
  return out;
}

std::string value(const char* field, int n) { return std::string(field, fieldLength(field, n)); }

// The groups of an unscrambled block, as the check sees them (entries with a
// blank group name and blank user records are unused).
std::vector<Group> groupsOf(const PrvBlock& b) {
  std::vector<Group> gs;
  for (const PrvGrpEnt& e : b.grps) {
    Group g;
    g.name = value(e.grp.grpnm, sizeof e.grp.grpnm);
    if (g.name.empty()) continue;
    for (const auto& u : e.usrnm) {
      std::string n = value(u, sizeof u);
      if (!n.empty()) g.users.push_back(std::move(n));
    }
    gs.push_back(std::move(g));
  }
  return gs;
}

// Reads the file back into its text form. Fails with a message when the file
// cannot be a privilege file.
std::optional<std::string> decode(const std::string& bytes, PrivText& t) {
  if (bytes.size() < static_cast<size_t>(kPrvFirst)) {
    return "too short for a privilege file (" + std::to_string(bytes.size()) +
           " bytes, the first identity block starts at 1496)";
  }
  t.cls = bytes[0] == kPrvClass1 ? kPrvClass1 : '2';
  const size_t need = offsetof(PrvBlock, prvmy3);  // what the check reads of a block
  for (size_t off = kPrvFirst; off + sizeof(PrvIdRec) <= bytes.size(); off += kPrvBlkLen) {
    if (off + need > bytes.size()) {
      return "identity block " + std::to_string((off - kPrvFirst) / kPrvBlkLen + 1) +
             " is cut short";
    }
    PrvBlock b;
    std::memset(&b, ' ', sizeof b);
    std::memcpy(&b, bytes.data() + off, std::min(sizeof b, bytes.size() - off));
    drmmgc(reinterpret_cast<char*>(&b), static_cast<int16_t>(sizeof b), kUnscramble);
    Identity id;
    id.usrid = value(b.id.usrid, sizeof b.id.usrid);
    id.paswad = value(b.id.paswad, sizeof b.id.paswad);
    id.groups = groupsOf(b);
    t.ids.push_back(std::move(id));
    if (t.cls == kPrvClass1) break;  // class 1 uses block 0 only
  }
  if (t.cls == kPrvClass1 && t.ids.empty()) {
    return "class 1 but no identity block";
  }
  return std::nullopt;
}

std::string toText(const PrivText& t, bool passwords) {
  std::ostringstream o;
  if (!passwords && t.cls != kPrvClass1) {
    o << "# passwords hidden; dgpriv show --passwords shows them\n";
  }
  o << "class " << t.cls << "\n";
  for (const Identity& id : t.ids) {
    const char* indent = "";
    if (t.cls != kPrvClass1) {
      o << "id " << id.usrid;
      if (passwords) {
        o << "," << id.paswad;
      } else {
        o << " (password hidden)";
      }
      o << "\n";
      indent = "  ";
    }
    for (const Group& g : id.groups) {
      o << indent << "group " << g.name << ":";
      for (const std::string& u : g.users) o << " " << u;
      o << "\n";
    }
  }
  return o.str();
}

int refuse(const std::string& what) {
  std::cerr << "dgpriv: " << what << "\n";
  return 1;
}

// Why the host could not read or write a file, from its DOS error code.
std::string whyNot(int e) {
  switch (e) {
    case 2: return "no such file";
    case 3: return "no such directory";
    case 4: return "too many open files";
    case 5: return "access denied";
    case 100: return "the disk is full";
    default: return "DOS error " + std::to_string(e);
  }
}

// Writes the file through a new owner-only (or group-readable) file beside
// it that then replaces it, so that a failure leaves the old privilege file
// as it was.
int writeHostFile(const std::string& path, const std::string& bytes, bool groupRead) {
  const int e = host::current().writePrivate(path.c_str(), bytes.data(), bytes.size(), groupRead);
  if (e != 0) return refuse("cannot create " + path + ": " + whyNot(e));
  return 0;
}

int writeCommand(const std::string& src, const std::string& path, bool groupRead) {
  PrivText t;
  std::optional<Refusal> r;
  if (src == "-") {
    r = parse(std::cin, t);
  } else {
    std::ifstream in(src, std::ios::binary);
    if (!in) return refuse("cannot read " + src + ": " + std::strerror(errno));
    r = parse(in, t);
  }
  if (r) {
    return refuse((src == "-" ? std::string("<stdin>") : src) + ":" + std::to_string(r->line) +
                  ": " + r->text + "; nothing written");
  }
  return writeHostFile(path, encode(t), groupRead);
}

// Reads the whole file through the host, read-only, as the check opens it:
// FILE means the same file to show as to write (a DOS path such as
// C:\ZORVEN\PRPRPRPR.PRP, names found whatever their case). 0 or the DOS
// error code.
int readWholeHostFile(const std::string& path, std::string& bytes) {
  if (path.empty() || path.size() > 32000) return 2;
  return readWholeFile(path, bytes);
}

int showCommand(const std::string& path, bool passwords) {
  std::string bytes;
  if (int e = readWholeHostFile(path, bytes); e != 0) {
    return refuse("cannot read " + path + ": " + whyNot(e));
  }
  PrivText t;
  if (auto e = decode(bytes, t)) return refuse(path + ": " + *e);
  const std::string text = toText(t, passwords);
  if (host::codepage::beyondAscii(text)) {
    // Japanese names in the terminal's character set, as the commands show
    // them, so that what show prints, write reads back the same.
    screenWrite(text.data(), static_cast<int>(text.size()), true);
    return 0;
  }
  std::cout << text;
  std::cout.flush();
  return std::cout ? 0 : 1;
}

// The command line: the options anywhere, then the words.
struct Options {
  bool help = false, version = false, passwords = false, groupRead = false;
  std::vector<std::string> words;
};

}  // namespace

int main(int argc, char** argv) {
  host::openClosedStandardStreams();
  Options o;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (options && std::strcmp(a, "--") == 0) {
      options = false;
    } else if (!options || !cli::isOption(a)) {
      o.words.push_back(a);
    } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      o.help = true;
    } else if (std::strcmp(a, "--version") == 0) {
      o.version = true;
    } else if (std::strcmp(a, "--passwords") == 0) {
      o.passwords = true;
    } else if (std::strcmp(a, "--group-readable") == 0) {
      o.groupRead = true;
    } else {
      return cli::unknownOption(kName, a);
    }
  }
  if (o.help) {
    std::cout << kHelp;
    return 0;
  }
  if (o.version) return cli::version(kName);
  const std::vector<std::string>& w = o.words;
  if (w.empty()) return cli::usageError(kName, "write or show is missing");
  if (w[0] == "write") {
    if (o.passwords) return cli::usageError(kName, "--passwords belongs to show");
    if (w.size() != 3) return cli::usageError(kName, "write takes SOURCE and FILE");
    return writeCommand(w[1], w[2], o.groupRead);
  }
  if (w[0] == "show") {
    if (o.groupRead) return cli::usageError(kName, "--group-readable belongs to write");
    if (w.size() != 2) return cli::usageError(kName, "show takes FILE");
    return showCommand(w[1], o.passwords);
  }
  return cli::usageError(kName, "unknown command '" + w[0] + "' (write or show)");
}
