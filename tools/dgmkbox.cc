// dgmkbox: writes drawing containers for dgload from a short description of
// each drawing, and lists the drawings of a container.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "store/dosfile.h"
#include "store/records.h"
#include "store/storepath.h"
#include "tools/cli.h"

namespace {

// Turns one-line text descriptions into the bytes of a container, or walks such bytes and prints
// what they hold. On the writing path main gathers the descriptions, converts them to code page
// 932 and gives each to parse, which fills a Drawing; record makes header and body from it, and
// main joins the records in memory and writes them in one go. On the --show path, show reads a
// container back. Both paths rest on one layout: a record's length follows from the counts A and B
// in the first four bytes of its body.
const char kHelp[] =
    "Usage: dgmkbox OUTPUT DRAWING...\n"
    "       dgmkbox OUTPUT -f DESCRIPTION\n"
    "       dgmkbox --show CONTAINER\n"
    "       dgmkbox --help | --version\n"
    "\n"
    "Writes a drawing container for dgload (DOS=): the drawings one after\n"
    "another, each a 256-byte drawing header followed by its body, with no\n"
    "gaps. OUTPUT is a Linux path; it is replaced. With no DRAWING the\n"
    "container is empty. --show lists the drawings of a container.\n"
    "\n"
    "A DRAWING is one argument, or one line of the DESCRIPTION file (blank\n"
    "lines and lines beginning with # are skipped): the drawing's name, then\n"
    "settings key=value, separated by blanks.\n"
    "  PN,FN          the name: part number (up to 16 characters), \",\", file\n"
    "                 name (up to 4); kept as written, lower case included\n"
    "  flag=XY        the two flag characters (default N1; a second character\n"
    "                 2 marks a password, 3 a read-only drawing)\n"
    "  a=N b=N        the body counts A and B (default a=2 b=0): the body is\n"
    "                 4 x (A + B) bytes, its 8 leading bytes included\n"
    "  nunint=N ndatao=N\n"
    "                 the header counts of the space estimate (default A, B)\n"
    "  owner=NAME     the owner's user name (default SRC); \"00\" and blanks\n"
    "                 are added\n"
    "  dos=NNNNNN     the DOS name in the store the drawing came from\n"
    "                 (default 01 and the record number in four digits)\n"
    "  mark=C         the mark character at header byte 57 (default blank;\n"
    "                 B marks the drawing)\n"
    "  password=TEXT  the password field of the header (up to 8 characters)\n"
    "  seed=N         varies the filler bytes of header and body (default:\n"
    "                 the record number)\n"
    "  cut=N          writes only the first N bytes of this record, for a\n"
    "                 damaged container\n"
    "\n"
    "Exit status: 0 done, 1 the container cannot be read or written or is\n"
    "damaged (--show), 2 usage or a DRAWING that is no description.\n"
    "\n"
    "Example:\n"
    "  dgmkbox save.dat 'PART-001,A1 a=30 b=6' 'PART-002,B1 flag=N2 mark=B'\n"
    "  dgload TO=C:AB,JOE DOS=save.dat\n";

const char kName[] = "dgmkbox";

// One parsed description. A -1 in a number, or an empty dos, means "not given"; record fills in
// the default, since some defaults depend on the record number or on A and B. number refuses
// negative input, so -1 can't come from the user.
struct Drawing {
  std::string pn, fn;
  std::string flag = "N1";
  long a = 2, b = 0;
  long nunint = -1, ndatao = -1;
  std::string owner = "SRC";
  std::string dos;
  char mark = ' ';
  std::string password;
  long seed = -1;
  long cut = -1;
};

// Takes decimal digits from 0 to max and leaves out untouched on failure. The empty text needs its
// own test because strtol would read it as 0; a value too large for long comes back as LONG_MAX
// and fails the max test.
bool number(const std::string& v, long max, long& out) {
  if (v.empty()) return false;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  if (*end != '\0' || n < 0 || n > max) return false;
  out = n;
  return true;
}

// Fills d from one description; an error text when it is not one.
std::string parse(const std::string& text, Drawing& d) {
  // Words are split at white space, so neither the name nor a value can contain a blank. When a
  // key is repeated, the later setting wins.
  std::istringstream in(text);
  std::string word;
  if (!(in >> word)) return "empty drawing description";
  // The first comma divides the name, so "A,B,C" gives PN "A" and FN "B,C". The lengths below
  // count bytes, and a double-byte character takes two.
  size_t comma = word.find(',');
  if (comma == std::string::npos) return "the name must be PN,FN: " + word;
  d.pn = word.substr(0, comma);
  d.fn = word.substr(comma + 1);
  if (d.pn.size() > 16 || d.fn.size() > 4) return "PN has at most 16, FN at most 4 characters: " + word;
  while (in >> word) {
    // Only the first "=" separates, so "password=A=B" sets the password to "A=B".
    size_t eq = word.find('=');
    if (eq == std::string::npos) return "expected key=value: " + word;
    std::string k = word.substr(0, eq), v = word.substr(eq + 1);
    bool ok = true;
    if (k == "flag") {
      ok = v.size() == 2;
      d.flag = v;
    } else if (k == "a") {
      ok = number(v, 65535, d.a);
    } else if (k == "b") {
      ok = number(v, 65535, d.b);
    } else if (k == "nunint") {
      ok = number(v, 65535, d.nunint);
    } else if (k == "ndatao") {
      ok = number(v, 65535, d.ndatao);
    } else if (k == "owner") {
      ok = !v.empty() && v.size() <= 6;
      d.owner = v;
    } else if (k == "dos") {
      ok = v.size() == 6;
      d.dos = v;
    } else if (k == "mark") {
      ok = v.size() == 1;
      d.mark = ok ? v[0] : ' ';
    } else if (k == "password") {
      ok = v.size() <= 8;
      d.password = v;
    } else if (k == "seed") {
      ok = number(v, 1000000, d.seed);
    } else if (k == "cut") {
      ok = number(v, 1L << 30, d.cut);
    } else {
      return "unknown key: " + k;
    }
    if (!ok) return "bad value: " + word;
  }
  return "";
}

// Fills a fixed-width field: v padded with blanks, without a closing NUL, and cut at n bytes if
// longer.
void blanks(char* field, size_t n, const std::string& v) {
  std::memset(field, ' ', n);
  std::memcpy(field, v.data(), v.size() < n ? v.size() : n);
}

// The record of drawing d, the recno-th of the container (from 1).
std::string record(const Drawing& d, int recno) {
  // An explicit seed=0 counts as given; only -1 falls back to the record number.
  unsigned seed = unsigned(d.seed >= 0 ? d.seed : recno);
  DrmcmRec h;
  unsigned char* hb = reinterpret_cast<unsigned char*>(&h);
  // The filler must come first: it covers the whole header, and the assignments after it overwrite
  // the fields that carry meaning. The rest keeps a pattern that is the same on each run; with
  // seed 1 the bytes start 32, 39, 46.
  for (int i = 0; i < kHeaderSize; ++i) hb[i] = static_cast<unsigned char>(seed * 31 + i * 7 + 1);
  h.idxfor = 0;
  h.idxbak = 0;
  blanks(h.usernm, sizeof h.usernm, d.owner + "00");
  blanks(h.passwd, sizeof h.passwd, d.password);
  blanks(h.idxpfn, 16, d.pn);
  blanks(h.idxpfn + 16, 4, d.fn);
  // The DOS name that user 1 of the store it came from gave record recno.
  char dos[6];
  // The number is held to four digits, so record 10001 gets the same default name as record 1.
  newDosName(1, static_cast<int16_t>(recno % 10000), dos);
  blanks(h.idxdos, sizeof h.idxdos, d.dos.empty() ? std::string(dos, sizeof dos) : d.dos);
  blanks(h.idxflg, sizeof h.idxflg, d.flag);
  h.drmmy2[3] = d.mark;
  // Counts above 32767 keep their 16 bits but turn negative as int16_t: 40000 is stored as -25536.
  // These header counts may differ from the body's A and B, and show doesn't use them.
  h.nunint = static_cast<int16_t>(uint16_t(d.nunint >= 0 ? d.nunint : d.a));
  h.ndatao = static_cast<int16_t>(uint16_t(d.ndatao >= 0 ? d.ndatao : d.b));

  std::string out(reinterpret_cast<const char*>(hb), kHeaderSize);
  // With a=30 b=6 the body is 4 x 36 = 144 bytes.
  size_t body = size_t(4 * (d.a + d.b));
  std::string bb(body < 8 ? 8 : body, '\0');
  for (size_t i = 0; i < bb.size(); ++i) bb[i] = static_cast<char>(seed * 17 + i * 13 + 5);
  // A and B go in low byte first, over the filler: a=300 gives the bytes 44 and 1. word16 reads
  // them back the same way.
  bb[0] = char(d.a & 0xFF);
  bb[1] = char(d.a >> 8);
  bb[2] = char(d.b & 0xFF);
  bb[3] = char(d.b >> 8);
  // A + B below 2 is no valid drawing: its 8 leading bytes are still written.
  out += bb;
  // The cut counts from the start of the header, and cut=0 drops the record entirely. The next
  // record follows directly, so a reader that goes by A and B loses its place from here on.
  if (d.cut >= 0 && size_t(d.cut) < out.size()) out.resize(size_t(d.cut));
  return out;
}

// A file that cannot be read or written: the reason on standard error.
int fail(const std::string& why) {
  std::cerr << kName << ": " << why << "\n";
  return 1;
}

uint16_t word16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Steps from record to record by the computed length and stops at the first damage, since nothing
// marks where a later record begins. An empty container is valid and lists 0 drawings.
int show(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(std::string("cannot open ") + path + ": " + std::strerror(errno));
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t off = 0;
  int n = 0;
  screenPrintf("%-8s %-16s,%-4s %-4s %-8s %-6s %-4s %6s %6s %8s\n", "offset", "PN", "FN", "flag",
         "owner", "dos", "mark", "A", "B", "length");
  while (off < all.size()) {
    // The 8 bytes beyond the header guarantee that both counts can be read below. The loop
    // condition keeps off under the size, so the subtraction can't wrap.
    if (all.size() - off < size_t(kHeaderSize) + 8) {
      screenPrintf("%-8zu damaged: %zu bytes left, no complete header and body start\n", off,
             all.size() - off);
      return fail("damaged container");
    }
    DrmcmRec h;
    // Copied rather than cast, because a record may start at an offset that doesn't suit the
    // struct's alignment.
    std::memcpy(&h, all.data() + off, kHeaderSize);
    const unsigned char* body = reinterpret_cast<const unsigned char*>(all.data()) + off + kHeaderSize;
    unsigned a = word16(body), b = word16(body + 2);
    size_t len = size_t(kHeaderSize) + 4 * size_t(a + b);
    // The names are code page 932: shown in the terminal's character set.
    char line[160];
    // The precisions bound the fields, which have no closing NUL. snprintf returns the length the
    // full text would need, hence the clamp before writing.
    const int w = std::snprintf(line, sizeof line, "%-8zu %.16s,%.4s %.2s   %.8s %.6s %c    %6u %6u %8zu\n", off,
                                h.idxpfn, h.idxpfn + 16, h.idxflg, h.usernm, h.idxdos, h.drmmy2[3], a, b, len);
    screenWrite(line, w < int(sizeof line) ? w : int(sizeof line) - 1, true);
    ++n;
    // Tested after the line is printed, so the counts of the damaged record are still seen. Both
    // tests are needed: a + b of at least 2 covers the 8 leading bytes, and the second catches a
    // body running past the end of the file.
    if (a + b < 2 || off + len > all.size()) {
      screenPrintf("%-8zu damaged: the body is cut short or shorter than 8 bytes\n", off);
      return fail("damaged container");
    }
    off += len;
  }
  screenPrintf("%d drawing(s), %zu bytes\n", n, all.size());
  return 0;
}

}  // namespace

// The options are collected first and acted on afterwards, so --help wins over --version, and that
// over --show, in whatever order they stand. An unknown option ends the run at once, even next to
// --help.
int main(int argc, char* argv[]) {
  host::openClosedStandardStreams();
  initTraceSwitch();
  // Options anywhere; the words are OUTPUT and the drawings (or, with
  // --show, the container). "--" ends the options.
  bool help = false, version = false, showing = false, options = true;
  const char* descr = nullptr;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (options && std::strcmp(a, "--") == 0) {
      options = false;
    } else if (!options || !cli::isOption(a)) {
      words.push_back(a);
    } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      help = true;
    } else if (std::strcmp(a, "--version") == 0) {
      version = true;
    } else if (std::strcmp(a, "--show") == 0) {
      showing = true;
    } else if (std::strcmp(a, "-f") == 0) {
      // The next argument is taken as the file name even if it begins with "-"; a second -f
      // replaces the first.
      if (i + 1 == argc) return cli::usageError(kName, "-f takes a description file");
      descr = argv[++i];
    } else {
      return cli::unknownOption(kName, a);
    }
  }
  if (help) {
    std::cout << kHelp;
    return 0;
  }
  if (version) return cli::version(kName);
  if (showing) {
    if (words.size() != 1 || descr != nullptr) return cli::usageError(kName, "--show takes one container");
    return show(words[0].c_str());
  }
  if (words.empty()) return cli::usageError(kName, "OUTPUT is missing");
  std::vector<std::string> texts(words.begin() + 1, words.end());
  // Descriptions typed in the terminal's character set (UTF-8, EUC-JP) as
  // code page 932, as the commands read their arguments; the paths stay
  // Linux paths as typed.
  auto typed = [](std::string& t) { return host::typedToCp932(t) != host::Typed::kNoCp932; };
  // The conversion has to precede parse, whose limits are in code page 932 bytes: eight kanji fill
  // the 16 bytes of PN, but would take 24 in UTF-8.
  for (std::string& t : texts) {
    if (!typed(t)) return cli::usageError(kName, "a character that code page 932 lacks: " + t);
  }
  if (descr != nullptr) {
    if (!texts.empty()) return cli::usageError(kName, "-f and DRAWING arguments exclude each other");
    std::ifstream in(descr);
    if (!in) return fail(std::string("cannot open ") + descr + ": " + std::strerror(errno));
    std::string line;
    while (std::getline(in, line)) {
      // Without this, an empty line of a file with CRLF endings would hold a lone CR, pass the
      // blank test below and be refused by parse as an empty description.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      size_t first = line.find_first_not_of(" \t");
      // "#" opens a comment only as the first non-blank character; later in a line it is read as
      // part of a setting.
      if (first == std::string::npos || line[first] == '#') continue;
      if (!typed(line)) return cli::usageError(kName, "a character that code page 932 lacks: " + line);
      texts.push_back(line);
    }
  }
  // The container is complete in memory before OUTPUT is opened, so a bad description leaves an
  // existing file as it was.
  std::string out;
  int recno = 0;
  for (const std::string& t : texts) {
    Drawing d;
    std::string err = parse(t, d);
    if (!err.empty()) return cli::usageError(kName, err);
    out += record(d, ++recno);
  }
  std::ofstream of(words[0], std::ios::binary | std::ios::trunc);
  // The flush belongs to the test: a full disk may show only when the buffered bytes are really
  // written, and the exit status must tell.
  if (!of || !of.write(out.data(), std::streamsize(out.size())) || !of.flush())
    return fail("cannot write " + words[0] + ": " + std::strerror(errno));
  return 0;
}
