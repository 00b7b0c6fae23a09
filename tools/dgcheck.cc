// dgcheck: verifies the drawing store of a drive, a group or a user, and
// with --repair repairs what has one safe answer. The front of the store
// checker (store/check.h): it parses the command line, runs the check and
// prints what it found, one line per problem or as JSON.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "front/privchk.h"
#include "host/host.h"
#include "store/check.h"
#include "store/dosfile.h"
#include "store/trail.h"
#include "tools/cli.h"

namespace {

// The exit statuses listed at the end are a contract with the code below: 16 is kUsage and 8 is
// what main passes on when the trail cannot be begun, so text and code have to change together.
const char kHelp[] =
    "Usage: dgcheck [--repair] [--json] [L:[GROUP[,USER]]]\n"
    "\n"
    "Checks the drawing store below L:\\ZORVEN (default: the default drive's\n"
    "whole store; L:GROUP one group; L:GROUP,USER one user of it): the index\n"
    "headers against their chains, both chains of every index walked both ways,\n"
    "records on no chain, every drawing's data file (there, of the length its\n"
    "counts give, its own DOS name in its header), data files that no drawing\n"
    "names, a leftover temporary drawing file, the group control file against\n"
    "the indexes, and names that are no store names. Each problem is one line:\n"
    "the file, the record or slot, the kind and what is wrong.\n"
    "\n"
    "  --repair   also repair what has one safe answer: the links and header\n"
    "             of a chain that one way of it shows whole, freed records on\n"
    "             no chain, the entry of a drawing whose data file is gone (an\n"
    "             add or a delete that stopped), an index without drawings and\n"
    "             a slot without an index (removed as the delete removes a\n"
    "             user), the group's user count, a leftover temporary or .NEW\n"
    "             file, a data file no entry names (registered again as the\n"
    "             drawing its whole header names, where an add stopped before\n"
    "             its index write, else moved aside to .SV0 .. .SV9). Each group\n"
    "             is checked, repaired and checked again under its lock. No\n"
    "             drawing's data file is ever removed; what cannot be repaired\n"
    "             safely is left.\n"
    "  --json     print the result as one JSON object\n"
    "  --help, -h print this text\n"
    "  --version  print the version\n"
    "\n"
    "Exit status (as fsck): 0 nothing wrong, 1 problems found and all repaired,\n"
    "4 problems left, 8 the check could not run, 16 usage error.\n";

// A usage error has fsck's status, not the tools' usual 2 (which fsck
// gives a repaired system that must be rebooted).
constexpr int kUsage = 16;

// Empty fields widen the scope: no user means the whole group, no group the whole drive. A drive
// of 0 means that no location was given, and main then puts in the default drive.
struct Options {
  bool repair = false;
  bool json = false;
  char drive = 0;
  std::string group, user;
};

// The 2 that cli::usageError returns is dropped on purpose; only its message is wanted.
int usage(const std::string& why) {
  cli::usageError("dgcheck", why);
  return kUsage;
}

// L:, L:GROUP or L:GROUP,USER. false when it is none of these.
bool location(const std::string& a, Options& o) {
  // The length test comes first so that a[1] exists; "C:" alone passes and leaves group and user
  // empty.
  if (a.size() < 2 || a[1] != ':') return false;
  const char d = a[0];
  if (!((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z'))) return false;
  o.drive = d;
  const std::string rest = a.substr(2);
  const size_t comma = rest.find(',');
  // Without a comma find gives npos, and substr then takes all of rest. For "C:AB,JOE" rest is
  // "AB,JOE" and comma is 2, so the group is "AB" and the user "JOE".
  o.group = rest.substr(0, comma);
  if (comma != std::string::npos) {
    o.user = rest.substr(comma + 1);
    // A comma promises both names, so "C:AB," and "C:,JOE" are refused here rather than widened to
    // a whole group or drive.
    if (o.group.empty() || o.user.empty()) return false;
  }
  return true;
}

std::string jsonString(const std::string& s) {
  std::string o = "\"";
  // The unsigned type matters: as a negative char, 0x95 would be sign-extended and print as more
  // than four hex digits, which b could not hold.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      o += b;
    } else {
      o += static_cast<char>(c);
    }
  }
  return o + "\"";
}

void printText(const ChkRun& r, bool repair) {
  size_t fixed = 0;
  for (const ChkProblem& p : r.problems) {
    std::cout << p.file;
    // A negative record means that the problem belongs to no single record; the JSON form prints
    // the number as it is.
    if (p.record >= 0) std::cout << " record " << p.record;
    std::cout << ": " << problemName(p.kind) << ": " << p.text;
    if (p.repaired) {
      std::cout << " (repaired)";
      ++fixed;
    }
    std::cout << "\n";
  }
  std::cout << "dgcheck: " << r.groups << " groups, " << r.users << " users, " << r.drawings
            << " drawings; " << r.problems.size() << " problems";
  if (repair) std::cout << ", " << fixed << " repaired";
  std::cout << "\n";
}

// Also prints a whole object when the check did not run, with "ran" false and the reason under
// "error", so a reading program gets valid JSON either way.
void printJson(const ChkRun& r, char drive, int status) {
  std::cout << "{\"drive\":" << jsonString(std::string(1, drive))
            << ",\"ran\":" << (r.ran ? "true" : "false");
  if (!r.ran) std::cout << ",\"error\":" << jsonString(r.why);
  std::cout << ",\"groups\":" << r.groups << ",\"users\":" << r.users
            << ",\"drawings\":" << r.drawings << ",\"problems\":[";
  for (size_t i = 0; i < r.problems.size(); ++i) {
    const ChkProblem& p = r.problems[i];
    std::cout << (i ? "," : "") << "{\"file\":" << jsonString(p.file) << ",\"record\":" << p.record
              << ",\"kind\":" << jsonString(problemName(p.kind))
              << ",\"text\":" << jsonString(p.text)
              << ",\"repaired\":" << (p.repaired ? "true" : "false") << "}";
  }
  std::cout << "],\"status\":" << status << "}\n";
}

}  // namespace

int main(int argc, char** argv) {
  host::openClosedStandardStreams();
  initTraceSwitch();
  // Must come before the loop, which copies group and user out of argv. A nonzero result is the
  // number of the argument that could not be converted.
  if (const int bad = host::typedArgumentsToCp932(argc, argv)) {
    return usage("argument " + std::to_string(bad) + " has a character that code page 932 lacks");
  }
  Options o;
  bool placed = false;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Only the first "--" is taken this way; whatever follows it, a second "--" included, is
    // treated as a location.
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      std::cout << kHelp;
      return 0;
    } else if (options && a == "--version") {
      return cli::version("dgcheck");
    } else if (options && a == "--repair") {
      o.repair = true;
    } else if (options && a == "--json") {
      o.json = true;
    } else if (options && cli::isOption(argv[i])) {
      // As in usage(), the status 2 from cli is replaced by 16.
      cli::unknownOption("dgcheck", argv[i]);
      return kUsage;
    } else if (placed) {
      return usage("only one location may be given");
    } else if (!location(a, o)) {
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
  const char drive[2] = {o.drive, '\0'};
  // Only a repairing run begins a trail, and it does so before checkStore, so that a trail that
  // cannot be begun stops the run before the store is changed.
  if (o.repair && !trailBegin("dgcheck", argc, argv, "", drive, o.group.c_str(), o.user.c_str())) {
    return trailEnd(8);
  }
  const ChkRun r = checkStore(o.drive, o.group, o.user, o.repair);
  const int status = checkExitStatus(r);
  // Does not depend on r.ran: repairs reported by a run that then failed still reach the trail.
  for (const ChkProblem& p : r.problems) {
    if (p.repaired) trailRepair(p.file, p.record, problemName(p.kind), p.text);
  }
  if (o.json) {
    printJson(r, o.drive, status);
  } else if (r.ran) {
    printText(r, o.repair);
  }
  // The reason goes to standard error in both modes, which keeps standard output pure JSON under
  // --json.
  if (!r.ran) std::cerr << "dgcheck: " << r.why << "\n";
  std::cout.flush();
  // All repaired is a repair that succeeded.
  return trailEnd(status, status <= 1);
}
