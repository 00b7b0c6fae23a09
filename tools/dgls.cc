// dgls: the inventory of the drawing store. Lists every drawing of a
// drive's store, of one group or of one user - or, with DWG=, those whose
// PN,FN the commands' own pattern would select - one line each, with its
// data file's size and state, and the totals; --summary gives one line per
// user and group instead, --json JSON Lines. It reads through the store's
// own listing routines, opens every file for reading only, takes no lock
// and changes nothing.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "front/params.h"
#include "front/privchk.h"
#include "front/report.h"
#include "front/version.h"
#include "front/wildcard.h"
#include "host/host.h"
#include "store/dosfile.h"
#include "store/index.h"
#include "store/listing.h"
#include "store/names.h"
#include "store/records.h"
#include "store/registry.h"
#include "store/storepath.h"
#include "store/trail.h"
#include "tools/cli.h"
#include "tools/optool.h"

namespace {

const char kHelp[] =
    "Usage: dgls [L:[GROUP[,USER]]] [DWG=pn,fn] [--summary] [--json]\n"
    "       dgls --help | --version\n"
    "\n"
    "Lists the drawings of the store below L:\\ZORVEN (default: the default\n"
    "drive's whole store; L:GROUP one group; L:GROUP,USER one user of it), one\n"
    "line per drawing: drive, group and user, PN,FN, data file, flag, size in\n"
    "bytes, and \"protected\" (flag 2 or 3), \"read-only\" (the data file) or\n"
    "\"missing\" (no data file). Drawings come in index order within a user,\n"
    "users in the order of the group control file, groups in the order of\n"
    "the store's directory; a line of totals ends the list.\n"
    "\n"
    "  DWG=pn,fn  only the drawings that this pattern selects in dgpurge and\n"
    "             dgxfer (\"*\" ends a prefix, \"?\" one character); with a\n"
    "             drive or a group every user below it is searched\n"
    "  --summary  one line per user and per group, then the store's totals\n"
    "  --json     JSON Lines: one object per drawing (or per user and group),\n"
    "             then a totals object; names in UTF-8\n"
    "  --help     print this text\n"
    "  --version  print the version\n"
    "\n"
    "Every file is opened for reading only, no lock is taken and nothing is\n"
    "written. An index or a group control file that cannot be read, or is\n"
    "damaged, is reported on a line of its own and the listing goes on.\n"
    "\n"
    "Exit status: 0 listed, 1 something could not be read (a missing data file\n"
    "too), 2 usage.\n";

int usage(const std::string& why) { return cli::usageError("dgls", why); }

struct Options {
  char drive = 0;
  std::string group, user;
  bool pattern = false;
  char image[20] = {};
  int16_t pnlen = 0, fnlen = 0;
  bool summary = false;
  bool json = false;
};

// Counts of a user, a group or the store.
struct Tally {
  long drawings = 0, bytes = 0, prot = 0, readOnly = 0, missing = 0;
  void add(const Tally& t) {
    drawings += t.drawings;
    bytes += t.bytes;
    prot += t.prot;
    readOnly += t.readOnly;
    missing += t.missing;
  }
};

// What is known of one drawing.
struct Drawing {
  char name[20];
  char dos[6];
  char flag[2];
  long size = -1;  // -1: no data file
  bool readOnly = false;
  bool prot() const { return isProtected(flag); }
};

// --- output ---

// The output, gathered and handed to the screen in pieces of some size, so
// that a listing of many drawings costs few writes. A piece that holds code
// page 932 text is shown in the terminal's character set.
std::string pending;
bool pendingSjis = false;

void flushOut() {
  if (!pending.empty()) screenWrite(pending.data(), static_cast<int>(pending.size()), pendingSjis);
  pending.clear();
  pendingSjis = false;
}

void out(const std::string& s, bool sjis) {
  pending += s;
  pendingSjis = pendingSjis || sjis;
  if (pending.size() >= 60000) flushOut();
}

bool hasHigh(const std::string& s) {
  for (unsigned char c : s) {
    if (c > 0x7F) return true;
  }
  return false;
}

// A code page 932 text as a JSON string in UTF-8.
std::string jsonOfCp932(const std::string& cp932) {
  return jsonText(hasHigh(cp932) ? host::cp932ToUtf8(cp932.data(), cp932.size()) : cp932);
}

// The text with the blanks at its end cut.
std::string trimmed(const char* s, size_t n) {
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s, n);
}

std::string location(char drive, const std::string& group, const std::string& user) {
  std::string s(1, drive);
  s += ':';
  s += group;
  if (!user.empty()) s += "," + user;
  return s;
}

std::string counts(const Tally& t) {
  char b[160];
  std::snprintf(b, sizeof b, "%ld drawings, %ld bytes, %ld protected, %ld read-only, %ld missing",
                t.drawings, t.bytes, t.prot, t.readOnly, t.missing);
  return b;
}

std::string jsonCounts(const Tally& t) {
  char b[200];
  std::snprintf(b, sizeof b,
                "\"drawings\":%ld,\"bytes\":%ld,\"protected\":%ld,\"readonly\":%ld,\"missing\":%ld",
                t.drawings, t.bytes, t.prot, t.readOnly, t.missing);
  return b;
}

std::string jsonWhere(char drive, const std::string& group, const std::string& user) {
  std::string s = "\"drive\":\"" + std::string(1, drive) + "\"";
  if (!group.empty()) s += ",\"group\":" + jsonOfCp932(group);
  if (!user.empty()) s += ",\"user\":" + jsonOfCp932(user);
  return s;
}

void printDrawing(const Options& o, char drive, const std::string& group, const std::string& user,
                  const Drawing& d) {
  const std::string pn = trimmed(d.name, 16), fn = trimmed(d.name + 16, 4);
  const std::string dos(d.dos, 6), flag(d.flag, 2);
  if (o.json) {
    std::string s = "{\"type\":\"drawing\"," + jsonWhere(drive, group, user) +
                    ",\"pn\":" + jsonOfCp932(pn) + ",\"fn\":" + jsonOfCp932(fn) +
                    ",\"dos\":" + jsonOfCp932(dos) +
                    ",\"file\":" + jsonOfCp932(dataFileName(d.dos)) +
                    ",\"flag\":" + jsonOfCp932(flag) + ",\"size\":" + std::to_string(d.size) +
                    ",\"protected\":" + (d.prot() ? "true" : "false") +
                    ",\"readonly\":" + (d.readOnly ? "true" : "false") +
                    ",\"missing\":" + (d.size < 0 ? "true" : "false") + "}\n";
    out(s, false);
    return;
  }
  char line[160];
  std::snprintf(line, sizeof line, "%-13s %.16s,%.4s  %s  \"%.2s\" %10ld",
                location(drive, group, user).c_str(), d.name, d.name + 16, dataFileName(d.dos).c_str(), d.flag,
                d.size < 0 ? 0L : d.size);
  std::string s = line;
  if (d.prot()) s += "  protected";
  if (d.readOnly) s += "  read-only";
  if (d.size < 0) s += "  missing";
  out(s + "\n", hasHigh(s));
}

void printTally(const Options& o, const char* kind, char drive, const std::string& group,
                const std::string& user, const Tally& t) {
  if (o.json) {
    out(std::string("{\"type\":\"") + kind + "\"," + jsonWhere(drive, group, user) + "," +
            jsonCounts(t) + "}\n",
        false);
    return;
  }
  char head[32];
  std::snprintf(head, sizeof head, "%-13s ", location(drive, group, user).c_str());
  const std::string s = head + counts(t) + "\n";
  out(s, hasHigh(s));
}

// A file that could not be read, or is damaged: a line of its own.
void printProblem(const Options& o, const std::string& file, const std::string& what) {
  if (o.json) {
    out("{\"type\":\"error\",\"file\":" + jsonOfCp932(file) +
            ",\"error\":" + jsonOfCp932(what) + "}\n",
        false);
    return;
  }
  const std::string s = "dgls: " + file + ": " + what + "\n";
  out(s, hasHigh(s));
}

// --- reading the store ---

struct Walk {
  const Options& o;
  char drive;
  Tally store;
  long groups = 0, users = 0, problems = 0;

  void problem(const std::string& file, const std::string& what) {
    ++problems;
    printProblem(o, file, what);
  }

  // Size and read-only state of a drawing's data file, in one look.
  void lookAtData(const std::string& group, Drawing& d) {
    char drv[2] = {drive, '\0'};
    char path[kStorePathMax];
    if (dataFilePath(groupNamed(drv, group.c_str()), d.dos, path) < 0) return;
    uint16_t attr = 0;
    int64_t size = 0;
    if (host::current().getAttrAndSize(path, attr, size) != 0 ||
        (attr & host::kAttrDirectory) != 0) {
      return;
    }
    d.size = static_cast<long>(size);
    d.readOnly = (attr & host::kAttrReadOnly) != 0;
  }

  // One user's drawings, in the order of the index's live chain.
  void listUser(const std::string& group, const std::string& user, Tally& groupTally) {
    ++users;
    // One user's drawings are one step: the directories the host holds open
    // are checked once for them, not once per data file.
    host::current().beginStep();
    char drv[2] = {drive, '\0'};
    char idx[kStorePathMax];
    const int16_t len = indexFilePath(groupNamed(drv, group.c_str()), user.data(),
                                      static_cast<int>(user.size()), idx);
    Tally t;
    int16_t st = 0;
    if (len < 0) {
      problem(location(drive, group, user), "no user name of the store");
      return;
    }
    openIndexForReading(idx, len, st);
    if (st != 0) {
      problem(idx, isMissingFile(st) ? "the index is missing" : "the index cannot be opened");
      return;
    }
    for (int16_t seq = 1;; ++seq) {
      Drawing d{};
      char dosflg[8];
      drmpnp(seq, d.name, dosflg, st);
      if (st == kPnpEnd || st == kPnpNoEntries) break;
      if (st != kPnpMore && st != kPnpLast) {
        problem(idx, "the index is damaged or cannot be read; its listing stops here");
        break;
      }
      if (o.pattern && wilchk(d.name, const_cast<char*>(o.image), o.pnlen, o.fnlen) != kWilMatch) {
        continue;
      }
      std::memcpy(d.dos, dosflg, 6);
      std::memcpy(d.flag, dosflg + 6, 2);
      lookAtData(group, d);
      ++t.drawings;
      if (d.size > 0) t.bytes += d.size;
      if (d.prot()) ++t.prot;
      if (d.readOnly) ++t.readOnly;
      if (d.size < 0) ++t.missing;
      if (!o.summary) printDrawing(o, drive, group, user, d);
    }
    drmgcl(st);
    if (o.summary) printTally(o, "user", drive, group, user, t);
    groupTally.add(t);
  }

  // The users of a group in the order of its control file's slots (or the
  // one user asked for).
  void listGroup(const std::string& group, const std::string& onlyUser) {
    ++groups;
    Tally t;
    if (!onlyUser.empty()) {
      listUser(group, onlyUser, t);
    } else {
      char drv[2] = {drive, '\0'};
      char ctl[kStorePathMax];
      const int16_t len = controlFilePath(groupNamed(drv, group.c_str()), ctl);
      int16_t h = len;
      int16_t st = 0;
      if (len >= 0) openReadOnly(ctl, h, st);
      if (len < 0 || st != 0) {
        problem(len < 0 ? location(drive, group, "") : std::string(ctl),
                len >= 0 && isMissingFile(st) ? "the group control file is missing"
                                              : "the group control file cannot be opened");
      } else {
        GcHeader head{};
        dmufir(h, &head, sizeof head, st);
        std::vector<std::string> names;
        if (st != 0) {
          problem(ctl, "the group control file is damaged: its header cannot be read");
        } else {
          for (;;) {
            GcUsed u{};
            dmufir(h, &u, sizeof u, st);
            if (st != 0) break;
            if (u.gcmark != kGcUsed) continue;
            names.push_back(trimmed(u.gcuser, sizeof u.gcuser));
          }
        }
        dmufic(h, st);
        for (const std::string& n : names) {
          if (isUserName(n.data(), static_cast<int>(n.size()))) {
            listUser(group, n, t);
          } else {
            problem(ctl, "a slot names \"" + n + "\", which is no user name");
          }
        }
      }
    }
    if (o.summary) printTally(o, "group", drive, group, "", t);
    store.add(t);
  }

  // Every group directory of the store, in the order the directory lists
  // them; a name that is no group name is not a group.
  void listStore() {
    char root[16] = {drive, ':', '\\'};  // room for the drive, ZORVEN and the NUL
    std::strcat(root, kStoreRootName);
    std::vector<std::string> names;
    const int e = host::current().listDir(root, names);
    if (e == kDosNoPath) return;  // no store yet: nothing in it
    if (e != 0) {
      problem(root, "the store's directory cannot be listed");
      return;
    }
    for (const std::string& n : names) {
      if (!isGroupName(n.data(), static_cast<int>(n.size()))) continue;
      std::string path = std::string(root) + "\\" + n;
      int16_t attr = 0;
      int16_t st = 0;
      dmuchm(path.data(), static_cast<int16_t>(path.size()), kAttrGet, attr, st);
      if (st != 0 || (attr & host::kAttrDirectory) == 0) continue;
      listGroup(n, "");
    }
  }
};

// L:, L:GROUP or L:GROUP,USER into o; false when the text is none of these.
bool takeLocation(const std::string& a, Options& o) {
  if (a.size() < 2 || a[1] != ':' || letterDrive(a[0]) == 0) return false;
  o.drive = driveLetter(letterDrive(a[0]));
  std::string rest = a.substr(2);
  upcaseText(rest.data(), rest.size());
  const size_t comma = rest.find(',');
  o.group = rest.substr(0, comma);
  if (comma != std::string::npos) o.user = rest.substr(comma + 1);
  if (!o.group.empty() && !isGroupName(o.group.data(), static_cast<int>(o.group.size()))) return false;
  if (comma != std::string::npos &&
      (o.group.empty() || !isUserName(o.user.data(), static_cast<int>(o.user.size())))) {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int done = cli::startOperatorTool("dgls", argc, argv, kHelp); done >= 0) return done;
  // The arguments take the commands' own way in (their conversion from the
  // terminal's character set included), so DWG= reads as dgxfer reads it.
  static char slots[kPrmSlots][kPrmSlotLen];
  int16_t nslot = 0;
  if (const int t = takeArguments(argc, argv, slots, nslot); t != 0) {
    return usage(t == kArgNoCp932 ? "an argument has a character that code page 932 lacks"
                                  : "too many arguments, or one too long");
  }
  Options o;
  bool placed = false;
  for (int i = 1; i < nslot; ++i) {
    const std::string a = slots[i];
    std::string key = a.substr(0, 4);
    upcaseText(key.data(), key.size());
    if (a == "--summary") {
      o.summary = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (cli::isOption(a.c_str())) {
      return cli::unknownOption("dgls", a.c_str());
    } else if (key == "DWG=") {
      if (o.pattern) return usage("only one DWG= may be given");
      if (a.size() == 4 || a.size() > 4 + 24) return usage("DWG= needs a pattern pn,fn");
      std::string text = a.substr(4);
      upcaseText(text.data(), text.size());
      wilse(text.c_str(), o.image, o.pnlen, o.fnlen);
      o.pattern = true;
    } else if (placed) {
      return usage("only one location may be given");
    } else if (!takeLocation(a, o)) {
      return usage("'" + a + "' is not L:, L:GROUP or L:GROUP,USER");
    } else {
      placed = true;
    }
  }
  if (o.drive == 0) {
    char d[2];
    getdrv(d);
    o.drive = d[0];
  }
  int16_t spc = -1, avail = 0, bps = 0, total = 0;
  dmugds(letterDrive(o.drive), spc, avail, bps, total);
  if (spc == kNoSuchDrive) {
    std::fprintf(stderr, "dgls: drive %c: does not exist\n", o.drive);
    return 1;
  }

  Walk w{o, o.drive, {}};
  if (o.group.empty()) {
    w.listStore();
  } else {
    char drv[2] = {o.drive, '\0'};
    char dir[kStorePathMax];
    const int16_t len = groupDirPath(groupNamed(drv, o.group.c_str()), dir);
    int16_t attr = 0;
    int16_t st = 0;
    dmuchm(dir, len, kAttrGet, attr, st);
    if (st != 0 || (attr & host::kAttrDirectory) == 0) {
      std::fprintf(stderr, "dgls: the group %s does not exist\n", dir);
      return 1;
    }
    w.listGroup(o.group, o.user);
  }
  if (o.json) {
    char b[120];
    std::snprintf(b, sizeof b, "{\"type\":\"totals\",\"drive\":\"%c\",\"groups\":%ld,\"users\":%ld,",
                  o.drive, w.groups, w.users);
    out(b + jsonCounts(w.store) + ",\"unreadable\":" + std::to_string(w.problems) + "}\n", false);
  } else {
    char b[120];
    std::snprintf(b, sizeof b, "dgls: %ld groups, %ld users, ", w.groups, w.users);
    std::string s = b + counts(w.store);
    if (w.problems > 0) s += ", " + std::to_string(w.problems) + " could not be read";
    out(s + "\n", false);
  }
  flushOut();
  // A drawing without its data file could not be read either.
  return w.problems > 0 || w.store.missing > 0 ? 1 : 0;
}
