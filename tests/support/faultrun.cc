#include "tests/support/faultrun.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "copy/copy.h"
#include "delete/delcmd.h"
#include "restore/restore.h"
#include "tests/support/copyfix.h"
#include "tests/support/storecheck.h"
#include "tests/support/storefix.h"

namespace fs = std::filesystem;

namespace dgt {

// --- scenarios ---

namespace {

// Drive C: group AB with JOE (P1 A1 P2 B1) and ANN (X1 X2); group CD with
// BOB (Q1), which no delete of AB may touch; a file beside the store.
void purgeStore(Drives& d) {
  makeDirs(d.path('C', "ZORVEN"));
  putPriv(d, 'C', "class 1\ngroup AB: JOE ANN\ngroup CD: BOB\n");
  putCtl(d, 'C', "AB", {{1, "JOE"}, {2, "ANN"}});
  putUser(d, 'C', "AB", "JOE", 1, {{"P1"}, {"A1"}, {"P2"}, {"B1"}});
  putUser(d, 'C', "AB", "ANN", 2, {{"X1"}, {"X2"}});
  putCtl(d, 'C', "CD", {{1, "BOB"}});
  putUser(d, 'C', "CD", "BOB", 1, {{"Q1"}});
  writeFile(d.path('C', "OUTSIDE.TXT"), "not of the store");
}

// Drive C: source group AB with JOE (P1 A1 P2) and ANN (P1 Q1);
// destination group XY with ANN (Z1 P2 read-only, P1), whose P1 and P2
// hold other data than the source's; a file beside the store.
void xferStore(Drives& d) {
  makeDirs(d.path('C', "ZORVEN"));
  putPriv(d, 'C', "class 1\ngroup AB: JOE ANN\ngroup XY: ANN BOB JOE\ngroup NW: ANN BOB JOE\n");
  putCtl(d, 'C', "AB", {{1, "JOE"}, {2, "ANN"}});
  putUser(d, 'C', "AB", "JOE", 1,
          {{"P1", "", "  ", 1, 2, "source 1"}, {"A1"}, {"P2", "", "  ", 1, 2, "source 2"}});
  putUser(d, 'C', "AB", "ANN", 2, {{"P1", "", "  ", 1, 2, "source 3"}, {"Q1"}});
  putCtl(d, 'C', "XY", {{1, "ANN"}});
  putUser(d, 'C', "XY", "ANN", 1, {{"Z1"}, {"P2", "", " 3"}, {"P1"}});
  writeFile(d.path('C', "OUTSIDE.TXT"), "not of the store");
}

// Drive C: group AB with JOE (P1,A Z1 P2,A); the container C:\BOX.DAT with
// new data for P2,A and P1,A.
void loadStore(Drives& d) {
  makeDirs(d.path('C', "ZORVEN"));
  putPriv(d, 'C', "class 1\ngroup AB: JOE ANN\n");
  putCtl(d, 'C', "AB", {{1, "JOE"}});
  putUser(d, 'C', "AB", "JOE", 1, {{"P1", "A"}, {"Z1"}, {"P2", "A"}});
  RunResult r = run("dgmkbox", {d.path('C', "BOX.DAT"), "P2,A seed=7", "P1,A seed=8"});
  if (r.status != 0) throw std::runtime_error("dgmkbox: " + r.out + r.err);
}

std::vector<Scenario> build() {
  std::vector<Scenario> out = {
      {"DeleteByPattern", dgpurge_main, {"FROM=C:AB,JOE", "DWG=P*"}, purgeStore},
      {"DeleteByUser", dgpurge_main, {"FROM=C:AB,ANN", "BY=U"}, purgeStore},
      {"DeleteByGroup", dgpurge_main, {"FROM=C:AB", "BY=G"}, purgeStore},
  };
  struct Copy {
    const char* name;
    std::vector<std::string> args;
  };
  const Copy copies[] = {
      {"CopyByDrawingIntoExistingUser", {"FROM=C:AB,JOE", "TO=C:XY,ANN", "DWG=P*"}},
      {"CopyByDrawingIntoNewUser", {"FROM=C:AB,JOE", "TO=C:XY,BOB", "DWG=P*"}},
      {"CopyByUserIntoExistingUser", {"FROM=C:AB,JOE", "TO=C:XY,ANN", "BY=U"}},
      {"CopyByUserIntoNewGroup", {"FROM=C:AB,JOE", "TO=C:NW,BOB", "BY=U"}},
      {"CopyByGroupIntoExistingGroup", {"FROM=C:AB", "TO=C:XY", "BY=G"}},
      {"CopyByGroupIntoNewGroup", {"FROM=C:AB", "TO=C:NW", "BY=G"}},
  };
  for (const Copy& c : copies) {
    for (const char* opt : {"1", "2", "3"}) {
      Scenario s{std::string(c.name) + "Opt" + opt, dgxfer_main, c.args, xferStore};
      s.args.push_back(std::string("OPT=") + opt);
      out.push_back(s);
    }
  }
  for (const char* opt : {"1", "2", "3"}) {
    out.push_back({std::string("RestoreOverExistingOpt") + opt, dgload_main,
                   {"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", std::string("OPT=") + opt}, loadStore});
  }
  out.push_back({"RestoreIntoNewUser", dgload_main, {"TO=C:AB,ANN", "DOS=C:\\BOX.DAT", "OPT=2"}, loadStore});
  return out;
}

}  // namespace

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> all = build();
  return all;
}

const Scenario& scenario(const std::string& name) {
  for (const Scenario& s : scenarios()) {
    if (s.name == name) return s;
  }
  throw std::runtime_error("no scenario " + name);
}

int runScenario(const Drives& d, const Scenario& s) {
  d.useInProcess();
  std::vector<std::string> slots{"prog"};
  slots.insert(slots.end(), s.args.begin(), s.args.end());
  std::vector<char*> argv;
  for (std::string& a : slots) argv.push_back(a.data());
  return s.main(static_cast<int>(argv.size()), argv.data());
}

void relay(const Drives& d, const Tree& t) {
  for (const auto& e : fs::directory_iterator(d.dir('C'))) fs::remove_all(e.path());
  lay(d.dir('C'), t);
}

namespace {

// Drive C, now holding the files of now, made to hold exactly those of t
// again: only the files that differ are written or removed, then the
// directories that t has no file in.
void restore(const Drives& d, const Tree& now, const Tree& t) {
  const std::string root = d.dir('C');
  for (const auto& [p, b] : now) {
    if (!t.count(p)) fs::remove(root + "/" + p);
  }
  for (const auto& [p, b] : t) {
    auto it = now.find(p);
    if (it == now.end() || it->second != b) writeFile(root + "/" + p, b);
  }
  std::set<std::string> keep;
  for (const auto& [p, b] : t) {
    for (size_t s = p.find('/'); s != std::string::npos; s = p.find('/', s + 1)) keep.insert(p.substr(0, s));
  }
  std::vector<std::string> dirs;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_directory()) dirs.push_back(fs::relative(it->path(), root).generic_string());
  }
  // Deepest first, so that a directory is empty when it goes.
  std::sort(dirs.rbegin(), dirs.rend());
  for (const std::string& dir : dirs) {
    if (!keep.count(dir)) fs::remove_all(root + "/" + dir);
  }
}

// The drives of a driver: on a memory file system where there is one, since
// the driver lays out and reads back the store thousands of times.
struct FastDrives {
  FastDrives() {
    const char* t = std::getenv("TMPDIR");
    if (t != nullptr) saved = t;
    had = t != nullptr;
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec)) {
      setenv("TMPDIR", "/dev/shm", 1);
      try {
        d = std::make_unique<Drives>("C");
      } catch (const std::exception&) {
        d.reset();
      }
    }
    if (had) {
      setenv("TMPDIR", saved.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    if (!d) d = std::make_unique<Drives>("C");
  }
  std::string saved;
  bool had = false;
  std::unique_ptr<Drives> d;
};

}  // namespace

// --- the promise ---

namespace {

bool under(const std::string& p, const std::string& dir) { return p.compare(0, dir.size(), dir) == 0; }

// An index file of the store: ZORVEN/G/U00.XXX.
bool isIndex(const std::string& p) {
  if (!under(p, "ZORVEN/") || std::count(p.begin(), p.end(), '/') != 2) return false;
  const std::string b = baseOf(p);
  return b.size() > 6 && b.compare(b.size() - 6, 6, "00.XXX") == 0 && b.compare(0, 2, "QX") != 0;
}

const std::string* in(const Tree& t, const std::string& p) {
  auto it = t.find(p);
  return it != t.end() ? &it->second : nullptr;
}

struct Listed {
  std::map<std::string, std::string> dos;  // name -> DOS name
  std::string why;                         // where the listing fails; "" = it ends cleanly
};

Listed listOf(const std::string* ix) {
  Listed l;
  if (ix == nullptr) return l;
  for (int r : listedRecords(*ix, l.why)) {
    const size_t o = static_cast<size_t>(r) * 32;
    l.dos[ix->substr(o + 4, 20)] = ix->substr(o + 24, 6);
  }
  return l;
}

// A data file's bytes with its own DOS name (header bytes 44..49) left out.
std::string body(const std::string* data) {
  if (data == nullptr) return std::string();
  std::string b = *data;
  if (b.size() >= 50) b.replace(44, 6, 6, '.');
  return b;
}

// The bytes of the drawing name of index ix in tree t ("" when not listed or
// without data), and whether it has a data file.
const std::string* dataOf(const Tree& t, const std::string& ix, const Listed& l, const std::string& name) {
  auto it = l.dos.find(name);
  if (it == l.dos.end()) return nullptr;
  return in(t, dirOf(ix) + "QX" + it->second + ".XXX");
}

std::string shown(const std::string& name) {
  std::string n = name;
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return "\"" + n + "\"";
}

}  // namespace

std::vector<std::string> brokenPromises(const Tree& before, const Tree& after, const Tree& got) {
  std::vector<std::string> out;
  std::set<std::string> paths;
  for (const Tree* t : {&before, &after, &got}) {
    for (const auto& [p, b] : *t) paths.insert(p);
  }
  for (const std::string& p : paths) {
    const std::string* b = in(before, p);
    const std::string* g = in(got, p);
    // Outside the store, and the privilege file, nothing changes.
    if (!under(p, "ZORVEN/") || p == "ZORVEN/PRPRPRPR.PRP") {
      if (b == nullptr ? g != nullptr : g == nullptr || *g != *b) out.push_back(p + " changed outside the store");
      continue;
    }
    if (!isIndex(p)) continue;
    const Listed lb = listOf(b), la = listOf(in(after, p)), lg = listOf(g);
    if (g != nullptr) {
      if (!lg.why.empty()) out.push_back(p + ": the listing fails: " + lg.why);
      for (const Found& f : ixCheck(*g)) {
        if (f.kind == Fault::kIndex && f.text.find("listed and free") != std::string::npos) {
          out.push_back(p + ": " + f.text);
        }
      }
    }
    // Every drawing listed before and after the run without a fault (kept)
    // is listed, with its data before or after that run.
    for (const auto& [name, dos] : lb.dos) {
      if (!la.dos.count(name)) continue;
      const std::string* gd = dataOf(got, p, lg, name);
      if (!lg.dos.count(name)) {
        out.push_back("lost: " + p + " " + shown(name) + " not listed");
      } else if (gd == nullptr) {
        out.push_back("lost: " + p + " " + shown(name) + " without its data file");
      } else if (body(gd) != body(dataOf(before, p, lb, name)) && body(gd) != body(dataOf(after, p, la, name))) {
        out.push_back("lost: " + p + " " + shown(name) + " with data neither old nor new");
      }
    }
    // A listed drawing that has a data file has whole data, old or new.
    for (const auto& [name, dos] : lg.dos) {
      const std::string* gd = dataOf(got, p, lg, name);
      if (gd == nullptr) continue;
      const bool old = lb.dos.count(name) && body(gd) == body(dataOf(before, p, lb, name));
      const bool fresh = la.dos.count(name) && body(gd) == body(dataOf(after, p, la, name));
      if (!old && !fresh) out.push_back(p + " " + shown(name) + " listed with data neither old nor new");
    }
  }
  // Every user who keeps drawings stays registered in the group's control
  // file, so that a group's copy and delete still find the user.
  for (const auto& [p, ix] : before) {
    if (!isIndex(p)) continue;
    const Listed lb = listOf(&ix), la = listOf(in(after, p));
    bool keeps = false;
    for (const auto& [name, dos] : lb.dos) keeps = keeps || la.dos.count(name) != 0;
    if (!keeps) continue;
    const std::string user = baseOf(p).substr(0, baseOf(p).size() - 6);
    const std::string* gc = in(got, dirOf(p) + "GROUPCTL.XXX");
    bool found = false;
    if (gc != nullptr) {
      for (const auto& [k, u] : gcUsers(*gc)) found = found || u == user;
    }
    if (!found) out.push_back("lost: " + dirOf(p) + "GROUPCTL.XXX no longer registers " + user);
  }
  return out;
}

// --- the quiet host ---

QuietHost::QuietHost() : host::HostWrapper(host::current()) { host::install(this); }

QuietHost::~QuietHost() { host::install(&base_); }

int QuietHost::flush(int16_t) { return 0; }

void QuietHost::screen(const char* b, size_t n, bool) { screenBytes.append(b, n); }

host::WordRead QuietHost::readWord(char* b, size_t cap) {
  if (cap > 0) b[0] = '\0';
  return host::WordRead::kEnd;
}

// --- the driver ---

namespace {

// The drives of a driver with the scenario's store laid out on drive C, and
// that store's tree before any run.
struct LaidOut {
  explicit LaidOut(const Scenario& s) : d(*fast.d) {
    s.store(d);
    before = snap(d.dir('C'));
  }
  FastDrives fast;
  Drives& d;
  Tree before;
};

// What both drivers judge a run by: the store before the scenario's run and
// after it without a fault; the tally and the broken promises so far.
struct Verdicts {
  const Tree& before;
  const Tree& after;
  Tally& t;
  std::vector<std::string>& out;

  // The promises that the store now breaks, each counted and named after
  // the run and when it was judged.
  void judge(const Tree& now, const std::string& run, const char* when) {
    for (const std::string& b : brokenPromises(before, after, now)) {
      ++t.broken;
      if (b.compare(0, 5, "lost:") == 0) ++t.lost;
      out.push_back(run + ", " + when + ": " + b);
    }
  }
  // The scenario made again without a fault, as an operator does after a
  // failed run, and the store then judged.
  void judgeRunAgain(const Drives& d, const Scenario& s, Tree& now, const std::string& run) {
    {
      QuietHost q;
      runScenario(d, s);
    }
    now = snap(d.dir('C'));
    judge(now, run, "after it was run again");
  }
};

}  // namespace

std::vector<std::string> driveFaults(const Scenario& s, Tally& t) {
  std::vector<std::string> out;
  const LaidOut store(s);
  const Drives& d = store.d;
  const Tree& before = store.before;
  int counts[FaultHost::kOpCount] = {};
  {
    QuietHost q;
    FaultHost h;
    runScenario(d, s);
    std::copy(std::begin(h.calls), std::end(h.calls), counts);
  }
  const Tree after = snap(d.dir('C'));
  for (const std::string& b : brokenPromises(before, after, after)) out.push_back(s.name + ": without a fault: " + b);

  Verdicts v{before, after, t, out};
  Tree now = after;
  for (FaultHost::Op k : kFaultKinds) {
    for (int n = 1; n <= counts[k]; ++n) {
      for (bool onward : {false, true}) {
        restore(d, now, before);
        {
          QuietHost q;
          FaultHost h;
          auto& rule = h.fail(k, n, k == FaultHost::kCrtRemove ? 13 : 31, onward);
          if (k == FaultHost::kWrite) rule.fullDisk();
          runScenario(d, s);
          const int made = h.calls[k];
          t.faults += made < n ? 0 : onward ? made - n + 1 : 1;
        }
        ++t.runs;
        const std::string run = s.name + ", " + InterceptHost::name(k) + " " + std::to_string(n) +
                                (onward ? " and on" : " once");
        now = snap(d.dir('C'));
        v.judge(now, run, "after the run");
        v.judgeRunAgain(d, s, now, run);
        // The store checker repairs what is left, losing nothing, and then
        // finds the chains whole. What it reports and leaves (a data file no
        // entry names, an index without drawings) loses nothing. A store
        // that the command made again ended as the run without a fault has
        // nothing to repair.
        if (now == after) continue;
        storeProblems(d, 'C', true);
        now = snap(d.dir('C'));
        v.judge(now, run, "after the store checker's repair");
        for (const ChkProblem& p : storeProblems(d, 'C')) {
          if (p.kind != ChkKind::kChain && p.kind != ChkKind::kLoose) continue;
          ++t.broken;
          out.push_back(run + ", left after the repair: " + p.file + " record " + std::to_string(p.record) + ": " +
                        problemName(p.kind) + ": " + p.text);
        }
      }
    }
  }
  return out;
}

namespace {

// Whether a finding of crashCheck in a stopped run's store loses a drawing
// (see driveStops for what is allowed).
bool stopLoses(const Found& f) {
  switch (f.kind) {
    case Fault::kIndex: return f.existed;
    case Fault::kNoData: return f.kept;
    case Fault::kFlag:
    case Fault::kLinks: return false;
    // A group control file may hold a user more or less, or be made or
    // removed with its group part-way; brokenPromises checks that every
    // user who keeps drawings stays registered.
    case Fault::kChanged: return baseOf(f.file) != "GROUPCTL.XXX";
    default: return true;  // lost, entry, bad data
  }
}

}  // namespace

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

std::string scenarioTestName(const ::testing::TestParamInfo<Scenario>& i) { return i.param.name; }

void expectNoBrokenPromise(std::vector<std::string> (*driver)(const Scenario&, Tally&), const Scenario& s) {
  Tally t;
  const std::vector<std::string> broken = driver(s, t);
  for (size_t i = 0; i < broken.size() && i < 20; ++i) ADD_FAILURE() << broken[i];
  EXPECT_TRUE(broken.empty()) << broken.size() << " broken promises in " << t.runs << " runs";
}

std::vector<std::string> driveStops(const Scenario& s, Tally& t) {
  std::vector<std::string> out;
  const LaidOut store(s);
  const Drives& d = store.d;
  const Tree& before = store.before;
  int calls = 0;
  std::vector<std::string> log;
  {
    QuietHost q;
    CrashHost h;
    h.keepLog = true;
    runScenario(d, s);
    calls = h.calls;
    log = h.log;
  }
  const Tree after = snap(d.dir('C'));
  for (const Found& f : crashCheck(before, after, after)) {
    out.push_back(s.name + ": without a stop: " + faultName(f.kind) + ": " + f.text);
  }

  Verdicts v{before, after, t, out};
  Tree now = after;
  for (int n = 1; n <= calls; ++n) {
    restore(d, now, before);
    {
      QuietHost q;
      CrashHost h;
      h.stopAt = n;
      runScenario(d, s);
    }
    ++t.runs;
    ++t.faults;
    const std::string run = s.name + ", stopped at call " + std::to_string(n) + " (" + log[n - 1] + ")";
    now = snap(d.dir('C'));
    for (const Found& f : crashCheck(before, after, now)) {
      if (!stopLoses(f)) continue;
      ++t.broken;
      if (f.kind == Fault::kLost || f.kind == Fault::kIndex || f.kind == Fault::kNoData) ++t.lost;
      out.push_back(run + ": " + faultName(f.kind) + ": " + f.text);
    }
    v.judge(now, run, "after the run");
    v.judgeRunAgain(d, s, now, run);
  }
  return out;
}

}  // namespace dgt
