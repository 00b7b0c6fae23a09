// The audit trail: a run that changes the store writes one JSON line when
// it starts, one per drawing, user and group it adds, replaces, deletes,
// creates or removes, one per repair, and one when it ends; a run that only
// reads the store records nothing but a refusal. The records are read back
// from the file that the test's own drives.conf names (the programs of
// build/localconf read etc/dgtools/drives.conf below the directory they
// run in), and from the system log through a socket of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/drives_conf.h"
#include "store/trail.h"
#include "tests/support/copyfix.h"
#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

// Runs the store commands on small stores made for one test, then parses the JSON lines they
// logged and compares them with what the run did. In the fixture tests run() starts a program in
// the fixture's directory, trail() parses the whole audit file, and gist() cuts a record down to a
// short line, so that a whole trail compares as a list of strings. The file grows from run to run,
// so a test that wants the records of one run empties it first. The two AuditText tests call the
// settings parser and the text helpers directly and need neither a store nor root.
const std::string kLocal = std::string(DG_LOCALCONF_DIR) + "/";

// One record: its fields by name, each value as JSON text ("\"AB\"", "264",
// "null", "true").
using Record = std::map<std::string, std::string>;

// Parses a line that holds one flat JSON object (values strings, numbers,
// true, false or null); false when it is no such line. Strings keep their
// escapes as written, the quotes cut.
bool parseRecord(const std::string& line, Record& out) {
  // The cursor that both lambdas and the main loop move; a false return may leave it, and out,
  // half way through the line.
  size_t i = 0;
  auto ws = [&] {
    while (i < line.size() && line[i] == ' ') ++i;
  };
  // Reads a quoted string from the cursor, appends its inside to s and leaves the cursor behind
  // the closing quote. False when the line ends before that quote.
  auto str = [&](std::string& s) {
    if (i >= line.size() || line[i] != '"') return false;
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      // JSON allows no raw control character inside a string, so a program that wrote one
      // unescaped fails here.
      if (static_cast<unsigned char>(line[i]) < 0x20) return false;
      if (line[i] == '\\') {
        // The backslash and the character after it are both copied without a look at the latter,
        // so an escaped quote does not end the string: a\"b stays four characters and reading goes
        // on.
        s += line[i++];
        if (i >= line.size()) return false;
      }
      s += line[i];
    }
    if (i >= line.size()) return false;
    ++i;
    return true;
  };
  ws();
  if (i >= line.size() || line[i++] != '{') return false;
  for (bool first = true;; first = false) {
    ws();
    // An empty object is taken only before the first key; after a comma the loop comes back with
    // first false, so {"a":1,} fails in str() on the brace. Nothing may follow the closing brace,
    // not even a blank.
    if (i < line.size() && line[i] == '}' && first) return ++i == line.size();
    std::string key, value;
    if (!str(key)) return false;
    ws();
    if (i >= line.size() || line[i++] != ':') return false;
    ws();
    if (i < line.size() && line[i] == '"') {
      std::string s;
      if (!str(s)) return false;
      // The quotes go back on so that the string "null" and the bare null stay different values,
      // which text() and the checks of old_size and new_size rely on.
      value = "\"" + s + "\"";
    } else {
      const size_t b = i;
      while (i < line.size() && line[i] != ',' && line[i] != '}' && line[i] != ' ') ++i;
      value = line.substr(b, i - b);
      // Only digits and minus signs count as a number: 264 passes, while 1.5 or 1e3 makes the
      // whole line fail.
      const bool number = !value.empty() && value.find_first_not_of("-0123456789") == std::string::npos;
      if (!number && value != "true" && value != "false" && value != "null") return false;
    }
    // A key given twice fails the line instead of one value hiding the other.
    if (out.count(key) != 0) return false;
    out[key] = value;
    ws();
    if (i < line.size() && line[i] == ',') {
      ++i;
      continue;
    }
    if (i < line.size() && line[i] == '}') return ++i == line.size();
    return false;
  }
}

// The text of a string field, "" when it is none.
std::string text(const Record& r, const std::string& key) {
  auto it = r.find(key);
  // A bare number, true or null gives "" just as a missing field does; use value() where the
  // difference matters.
  if (it == r.end() || it->second.size() < 2 || it->second[0] != '"') return "";
  return it->second.substr(1, it->second.size() - 2);
}
std::string value(const Record& r, const std::string& key) {
  auto it = r.find(key);
  // A missing field gives "", a field that is present but null gives "null".
  return it == r.end() ? "" : it->second;
}

// Each line of text as a record; a line that is none fails the test.
std::vector<Record> records(const std::string& lines) {
  std::vector<Record> out;
  size_t at = 0;
  while (at < lines.size()) {
    const size_t end = lines.find('\n', at);
    EXPECT_NE(end, std::string::npos) << "the last record has no line end";
    // Without a line end, end - at is a very large count, which substr cuts to the rest of the
    // text; the next line then ends the loop.
    const std::string line = lines.substr(at, end - at);
    at = end == std::string::npos ? lines.size() : end + 1;
    Record r;
    EXPECT_TRUE(parseRecord(line, r)) << line;
    // Pushed even when parsing failed, so that the later records keep their positions in the list.
    out.push_back(r);
  }
  return out;
}

// What a record says in short: program, event and action or reason, and
// the name of a drawing, user or group ("dgpurge drawing deleted P1,A").
std::string gist(const Record& r) {
  const std::string ev = text(r, "event");
  std::string s = text(r, "program");
  auto more = [&s](const std::string& part) {
    s += ' ';
    s += part;
  };
  more(ev);
  if (!text(r, "action").empty()) more(text(r, "action"));
  // The comma is written even when the second part is empty, so a drawing P2 without one reads
  // "P2,".
  if (ev == "drawing") more(text(r, "pn") + ',' + text(r, "fn"));
  if (ev == "user") more(text(r, "group") + ',' + text(r, "user"));
  if (ev == "group") more(text(r, "group"));
  if (ev == "repair") more(text(r, "kind"));
  // An end record shows a reason only when it has one: a run that went through reads "dgxfer end",
  // a refused one "dgxfer end privilege refused".
  if (ev == "refused" || (ev == "end" && !text(r, "reason").empty())) more(text(r, "reason"));
  return s;
}

// A store on drive C: group AB with JOE's drawings P1,A and P2 (user 1),
// JOE,SECRET allowed on AB and on CD for JOE and ANN; drives.conf in the
// test's own directory maps drive C and names the audit file.
class AuditTrail : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no test of this fixture has to ask
    // again.
    if (::geteuid() != 0) GTEST_SKIP() << "drives.conf must be owned by root";
    layOut(d_);
    // Only the directory is made, not the audit file, so the file's mode checked in the first test
    // is the one the program gave it.
    dgt::makeDirs(d_.root() + "/log");
    conf("audit=" + auditFile() + "\n");
  }

  // Static and given its drives, so that a test can lay out a second, equal store beside d_.
  static void layOut(const dgt::Drives& d) {
    dgt::makeDirs(d.path('C', "ZORVEN"));
    dgt::putCtl(d, 'C', "AB", {{1, "JOE"}});
    dgt::putUser(d, 'C', "AB", "JOE", 1, {{"P1", "A"}, {"P2"}});
    dgt::putPriv(d, 'C', "class 2\nid JOE,SECRET\n  group AB: JOE\n  group CD: JOE ANN\n");
  }

  // drives.conf: drive C of the fixture, then the lines given.
  void conf(const std::string& lines, const dgt::Drives* d = nullptr) {
    if (d == nullptr) d = &d_;
    // The file is written anew from the lines given: settings of an earlier call are gone, and a
    // caller that still wants the audit file must name it again.
    dgt::writeFile(d->root() + "/etc/dgtools/drives.conf", "C=" + d->dir('C') + "\n" + lines);
  }
  std::string auditFile() const { return d_.root() + "/log/audit.jsonl"; }

  dgt::RunResult run(const std::string& prog, const std::vector<std::string>& args,
                     const dgt::Drives* d = nullptr) {
    // Works on a copy, so the directory set here does not stay in opts, while an input that a test
    // puts into opts serves every later run until it is changed.
    dgt::RunOptions o = opts;
    o.cwd = (d ? d : &d_)->root();
    return dgt::run(kLocal + prog, args, o);
  }
  std::vector<Record> trail() { return records(dgt::readFile(auditFile())); }
  // The whole trail in short form, in the order the records were written.
  std::vector<std::string> gists() {
    std::vector<std::string> g;
    for (const Record& r : trail()) g.push_back(gist(r));
    return g;
  }

  dgt::Drives d_{"C"};
  dgt::RunOptions opts;
};

// Four runs on one store, where each builds on the one before: the copy creates CD,ANN, the
// restore adds one drawing to it and replaces another, the purge empties it until user and group
// go too, and the repair removes a leftover file in AB.
TEST_F(AuditTrail, CopyRestorePurgeAndRepairRecordEveryChangeAndEveryRun) {
  const std::string box = d_.root() + "/s.box";
  // P1,A is in the box because the copy puts a drawing of that name into CD,ANN first, so the
  // restore must record a replacement for it and an addition for Q1,A.
  ASSERT_EQ(dgt::run("dgmkbox", {box, "Q1,A", "P1,A a=40 b=8"}).status, 0);
  // A leftover temporary file, the one thing the repair at the end finds; it lies in AB, which the
  // other three runs do not write to.
  dgt::writeFile(dgt::storePath(d_, 'C', "AB", "QXTMPDRW.XXX"), dgt::dataOf(dgt::pfn("Z9"), ""));
  const std::string id = "ID=JOE,SECRET";
  EXPECT_EQ(run("dgxfer", {"FROM=C:AB,JOE", "TO=C:CD,ANN", "BY=U", id}).status, 0);
  const std::string p1 = dgt::storePath(d_, 'C', "CD", "QX010001.XXX");
  // The size is taken now because the restore overwrites this file and the purge then deletes it.
  const long long copied = static_cast<long long>(dgt::readFile(p1).size());
  EXPECT_EQ(run("dgload", {"TO=C:CD,ANN", "DOS=" + box, "OPT=3", id}).status, 0);
  const long long restored = static_cast<long long>(dgt::readFile(p1).size());
  EXPECT_EQ(run("dgpurge", {"FROM=C:CD,ANN", "DWG=*", id}).status, 0);
  // Status 1 is a check that found something and repaired it, not a failure.
  EXPECT_EQ(run("dgcheck", {"--repair", "C:AB"}).status, 1);

  // The checks below use positions in this list: 0 to 5 are dgxfer, 6 to 9 dgload, 10 to 16
  // dgpurge and 17 to 19 dgcheck. A line put in or taken out moves them.
  const std::vector<std::string> want = {
      "dgxfer start",
      "dgxfer group created CD",
      "dgxfer user created CD,ANN",
      "dgxfer drawing added P1,A",
      "dgxfer drawing added P2,",
      "dgxfer end",
      "dgload start",
      "dgload drawing added Q1,A",
      "dgload drawing replaced P1,A",
      "dgload end",
      "dgpurge start",
      "dgpurge drawing deleted P1,A",
      "dgpurge drawing deleted P2,",
      "dgpurge drawing deleted Q1,A",
      "dgpurge user removed CD,ANN",
      "dgpurge group removed CD",
      "dgpurge end",
      "dgcheck start",
      "dgcheck repair temp",
      "dgcheck end",
  };
  EXPECT_EQ(gists(), want);
  const std::vector<Record> t = trail();
  // Stops the test here on a wrong count, since the indexes below would otherwise run past the
  // end.
  ASSERT_EQ(t.size(), want.size());
  for (const Record& r : t) {
    SCOPED_TRACE(gist(r));
    EXPECT_EQ(text(r, "unix_user"), "root");
    EXPECT_EQ(value(r, "uid"), "0");
    // dgcheck is run without an ID= keyword, so its records have no id to show.
    EXPECT_EQ(text(r, "id"), text(r, "program") == "dgcheck" ? "" : "JOE");
    // 24 characters: ten of date, the T, twelve of time with milliseconds, and the Z of UTC.
    EXPECT_EQ(text(r, "time").size(), 24u) << text(r, "time");  // 2027-01-02T02:34:26.123Z
    EXPECT_EQ(text(r, "time").back(), 'Z');
  }
  // What the records name of the run and of each drawing.
  EXPECT_EQ(text(t[0], "command"), kLocal + "dgxfer FROM=C:AB,JOE TO=C:CD,ANN BY=U ID=JOE,*");
  // The three fields joined, "C" + "CD" + "ANN": the start record of a copy names the target, not
  // the source.
  EXPECT_EQ(text(t[0], "drive") + text(t[0], "group") + text(t[0], "user"), "CCDANN");
  EXPECT_EQ(text(t[3], "dos"), "QX010001.XXX");
  EXPECT_EQ(value(t[3], "old_size"), "null");
  EXPECT_EQ(value(t[3], "new_size"), std::to_string(copied));
  // The sizes form a chain over P1,A: the copy's new size is the restore's old one, and the
  // restore's new size is the purge's old one. An addition has no old size and a deletion no new
  // one, both null.
  EXPECT_EQ(value(t[8], "old_size"), std::to_string(copied));
  EXPECT_EQ(value(t[8], "new_size"), std::to_string(restored));
  EXPECT_EQ(value(t[11], "old_size"), std::to_string(restored));
  EXPECT_EQ(value(t[11], "new_size"), "null");
  // parseRecord keeps escapes, so each backslash of the path is two in the record and four in this
  // literal.
  EXPECT_EQ(text(t[18], "file"), "C:\\\\ZORVEN\\\\AB\\\\QXTMPDRW.XXX");
  for (size_t end : {5u, 9u, 16u, 19u}) EXPECT_EQ(value(t[end], "ok"), "true") << end;
  EXPECT_EQ(value(t[5], "added"), "2");
  EXPECT_EQ(value(t[9], "replaced"), "1");
  EXPECT_EQ(value(t[16], "deleted"), "3");
  EXPECT_EQ(value(t[16], "users_removed"), "1");
  EXPECT_EQ(value(t[19], "repaired"), "1");
  // The repair run ends with ok true and status 1, so ok cannot be read off a zero status.
  EXPECT_EQ(value(t[19], "status"), "1");
  // Never the password.
  const std::string all = dgt::readFile(auditFile());
  EXPECT_EQ(all.find("SECRET"), std::string::npos);
  struct stat st;
  ASSERT_EQ(::stat(auditFile().c_str(), &st), 0);
  // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The first two cases are commands that would change the store, so even when refused they write
// start, refusal and end; the read-only commands, dgpurge --dry-run among them, write the refusal
// alone, or nothing when they are let through. The copy to XY has the right password but a group
// that JOE,SECRET is not allowed on.
TEST_F(AuditTrail, ARunThatOnlyReadsRecordsNothingButARefusal) {
  struct Case {
    std::string prog;
    std::vector<std::string> args;
    std::vector<std::string> want;
  } cases[] = {
      {"dgpurge", {"FROM=C:AB,JOE", "DWG=*", "ID=JOE,WRONG"},
       {"dgpurge start", "dgpurge refused privilege refused", "dgpurge end privilege refused"}},
      {"dgxfer", {"FROM=C:AB,JOE", "TO=C:XY,JOE", "BY=U", "ID=JOE,SECRET"},
       {"dgxfer start", "dgxfer refused privilege refused", "dgxfer end privilege refused"}},
      {"dgdir", {"FROM=C:AB,JOE", "DWG=*", "ID=JOE,WRONG"}, {"dgdir refused privilege refused"}},
      {"dgpurge", {"--dry-run", "FROM=C:AB,JOE", "DWG=*", "ID=JOE,WRONG"}, {"dgpurge refused privilege refused"}},
      {"dgsave", {"FROM=C:AB,JOE", "DWG=*", "ID=JOE,WRONG", "DOS=" + d_.root() + "/b.box"},
       {"dgsave refused privilege refused"}},
      {"dgpurge", {"--dry-run", "FROM=C:AB,JOE", "DWG=*", "ID=JOE,SECRET"}, {}},
      {"dgdir", {"FROM=C:AB,JOE", "DWG=*", "ID=JOE,SECRET"}, {}},
      {"dgcheck", {"C:AB"}, {}},
  };
  const auto before = dgt::snapshot(d_.dir('C'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prog + " " + c.args[0]);
    // Emptied before the run, so that gists() sees the records of this case only.
    dgt::writeFile(auditFile(), "");
    run(c.prog, c.args);
    EXPECT_EQ(gists(), c.want);
  }
  // One comparison for all cases: neither the refused runs nor the reading ones may have touched
  // drive C.
  EXPECT_EQ(dgt::snapshot(d_.dir('C')), before);
  const std::vector<Record> t = trail();
  EXPECT_TRUE(t.empty());
  dgt::writeFile(auditFile(), "");
  // The password is right here, but JOE,SECRET is allowed on AB for JOE only, so the refusal must
  // name ANN, the user asked for, and still hide the password in the command.
  run("dgdir", {"FROM=C:AB,ANN", "DWG=*", "ID=JOE,SECRET"});
  ASSERT_EQ(trail().size(), 1u);
  const Record r = trail()[0];
  EXPECT_EQ(text(r, "group") + "," + text(r, "user"), "AB,ANN");
  EXPECT_EQ(text(r, "command"), kLocal + "dgdir FROM=C:AB,ANN DWG=* ID=JOE,*");
}

// Only the last record is looked at: a run that stops early must still write its end record, with
// ok false and the reason.
TEST_F(AuditTrail, ARunThatStopsSaysWhy) {
  struct Case {
    std::string name;
    std::string confLines;
    std::string input;
    std::function<void()> before;
    std::vector<std::string> args;
    std::string reason;
    int status;
  } cases[] = {
      {"the operator ends the run at the prompt", "free.C=100\n", "9\n", [] {},
       {"FROM=C:AB,JOE", "TO=C:CD,JOE", "BY=U", "ID=JOE,SECRET"}, "prompt ended", 0},
      {"the lock file cannot be opened", "", "",
       [this] {
         const std::string lock = d_.path('C', std::string("ZORVEN\\") + dgt::kLockFile);
         // The run of the case before may have left a lock file, which must go before a directory
         // can take its name; a directory there cannot be opened as a lock file. It stays in
         // place, so this case has to come last.
         std::remove(lock.c_str());
         dgt::makeDirs(lock);
       },
       {"FROM=C:AB,JOE", "TO=C:CD,JOE", "BY=U", "ID=JOE,SECRET"}, "lock not taken", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dgt::writeFile(auditFile(), "");
    // Written for every case, so that the free.C line of one does not reach the next.
    conf("audit=" + auditFile() + "\n" + c.confLines);
    c.before();
    opts.input = c.input;
    EXPECT_EQ(run("dgxfer", c.args).status, c.status);
    const std::vector<Record> t = trail();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(text(t.back(), "event"), "end");
    EXPECT_EQ(text(t.back(), "reason"), c.reason);
    // False in both cases, though the run ended at the prompt has status 0: a script that reads
    // the trail has to look at ok, not at status.
    EXPECT_EQ(value(t.back(), "ok"), "false");
    EXPECT_EQ(value(t.back(), "status"), std::to_string(c.status));
  }
}

// Each command runs against two audit files that cannot be opened and must stop before it prints
// or changes anything, with a status of its own: 4, 6, 5 or 8.
TEST_F(AuditTrail, ARequiredTrailThatCannotBeWrittenChangesNothing) {
  const std::string box = d_.root() + "/s.box";
  ASSERT_EQ(dgt::run("dgmkbox", {box, "Q1,A"}).status, 0);
  // Gives dgcheck --repair something to repair; without it an unchanged store would prove nothing
  // for that command.
  dgt::writeFile(dgt::storePath(d_, 'C', "AB", "QXTMPDRW.XXX"), dgt::dataOf(dgt::pfn("Z9"), ""));
  struct Case {
    std::string prog;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"dgpurge", {"FROM=C:AB,JOE", "DWG=*", "ID=JOE,SECRET"}, 4},
      {"dgxfer", {"FROM=C:AB,JOE", "TO=C:CD,JOE", "BY=U", "ID=JOE,SECRET"}, 6},
      {"dgload", {"TO=C:AB,JOE", "DOS=" + box, "ID=JOE,SECRET"}, 5},
      {"dgcheck", {"--repair", "C:AB"}, 8},
  };
  // A directory where the file should be, and a file in a directory that
  // is not there.
  dgt::makeDirs(d_.root() + "/log/dir.jsonl");
  // Taken once before the loops: as no run may change the store, it holds for all eight.
  const auto before = dgt::snapshot(d_.dir('C'));
  for (const std::string& file : {d_.root() + "/log/dir.jsonl", d_.root() + "/missing/audit.jsonl"}) {
    conf("audit=" + file + "\naudit.required=yes\n");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.prog + " " + file);
      const dgt::RunResult r = run(c.prog, c.args);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
      EXPECT_EQ(dgt::snapshot(d_.dir('C')), before);
    }
  }
  // Not required: the run goes on, and says once that its records are lost.
  conf("audit=" + d_.root() + "/missing/audit.jsonl\n");
  // P1* picks P1,A alone, so the run has one drawing to delete.
  const dgt::RunResult r = run("dgpurge", {"FROM=C:AB,JOE", "DWG=P1*", "ID=JOE,SECRET"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("FILE DELETED"), std::string::npos) << r.out;
  // The whole error text is compared, so a second warning for a later record of the same run would
  // fail here.
  EXPECT_EQ(r.err, "dgpurge: warning: the audit trail cannot be written: " + d_.root() +
                       "/missing/audit.jsonl: No such file or directory\n");
}

TEST_F(AuditTrail, TheScreenAndTheMessageFileStayAsTheyWere) {
  // The same runs on two copies of the store, one with the trail's file and
  // one without: every byte of the screens and message files is the same.
  dgt::Drives other("C");
  layOut(other);
  // No lines after the drive, so this copy names no audit file, while d_ keeps the one set in
  // SetUp.
  conf("", &other);
  // A relative name, found from the directory each run starts in: both copies get the same
  // arguments, so the screens cannot differ by a path.
  const std::string box = "s.box";
  for (const dgt::Drives* d : {&d_, &other}) {
    ASSERT_EQ(dgt::run("dgmkbox", {d->root() + "/" + box, "Q1,A", "P1,A"}).status, 0);
  }
  const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
      {"dgxfer", {"FROM=C:AB,JOE", "TO=C:CD,JOE", "BY=U", "ID=JOE,SECRET", "MSG=C:COPY.TXT"}},
      {"dgload", {"TO=C:CD,JOE", "DOS=" + box, "OPT=3", "ID=JOE,SECRET", "MSG=C:LOAD.TXT"}},
      {"dgpurge", {"FROM=C:CD,JOE", "DWG=*", "ID=JOE,SECRET", "MSG=C:PURGE.TXT"}},
      {"dgpurge", {"FROM=C:AB,JOE", "DWG=*", "ID=JOE,WRONG"}},
  };
  // The order matters: the restore goes into the CD,JOE that the copy created, and the purge then
  // empties it.
  for (const auto& [prog, args] : runs) {
    SCOPED_TRACE(prog);
    const dgt::RunResult with = run(prog, args);
    const dgt::RunResult without = run(prog, args, &other);
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(with.err, without.err);
    EXPECT_EQ(with.status, without.status);
  }
  for (const char* msg : {"COPY.TXT", "LOAD.TXT", "PURGE.TXT"}) {
    EXPECT_EQ(dgt::readFile(d_.path('C', msg)), dgt::readFile(other.path('C', msg))) << msg;
    // Equal but empty message files would say nothing.
    EXPECT_NE(dgt::readFile(d_.path('C', msg)), "") << msg;
  }
  // Six from the copy (start, group, user, two drawings, end), four from the restore (one added,
  // one replaced), seven from the purge (three drawings, user, group) and three from the refused
  // purge. It shows that the trail was really being written while the screens stayed equal.
  EXPECT_EQ(trail().size(), 6u + 4u + 7u + 3u);
}

TEST_F(AuditTrail, JapaneseNamesAreUtf8) {
  const std::string box = d_.root() + "/j.box";
  // The names go into the box in Shift JIS and must come out of the trail in UTF-8.
  ASSERT_EQ(dgt::run("dgmkbox", {box, dgt::toSjis("部品-1,ア")}).status, 0);
  EXPECT_EQ(run("dgload", {"TO=C:AB,JOE", "DOS=" + box, "ID=JOE,SECRET"}).status, 0);
  const std::vector<Record> t = trail();
  // Start, one drawing, end; the drawing is t[1].
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(text(t[1], "pn"), "部品-1");
  EXPECT_EQ(text(t[1], "fn"), "ア");
}

// Keywords and yes or no are taken in either case, blanks around the equals sign and a comment
// behind the value are dropped, and a blank inside the path stays. A setting that is refused
// leaves its default, no file and not required, and adds a line with its number to problems.
TEST(AuditText, TheSettingsOfDrivesConf) {
  struct Case {
    std::string lines, problems, file;
    bool required;
  } cases[] = {
      {"audit=/var/log/dgtools/audit.jsonl\naudit.required=yes\n", "", "/var/log/dgtools/audit.jsonl", true},
      {"AUDIT = /a b.jsonl  # a comment\nAudit.Required=No\n", "", "/a b.jsonl", false},
      {"audit.required=YES\n", "", "", true},
      {"audit=log/audit.jsonl\n", "line 1: the audit file must be an absolute path\n", "", false},
      {"audit.required=1\n", "line 1: audit.required must be yes or no\n", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    std::string problems;
    const host::DrivesConf conf = host::parseDrivesConf(c.lines, problems);
    EXPECT_EQ(problems, c.problems);
    EXPECT_EQ(conf.audit, c.file);
    EXPECT_EQ(conf.auditRequired, c.required);
  }
}

TEST(AuditText, NamesCommandLinesAndJson) {
  EXPECT_EQ(utf8Name(dgt::toSjis("部品")), "部品");
  EXPECT_EQ(utf8Name("AB"), "AB");
  // EF BF BD is U+FFFD, the replacement character, so a name that cannot be converted still gives
  // valid UTF-8.
  EXPECT_EQ(utf8Name(std::string("A\x81", 2)), "A\xEF\xBF\xBD");  // a lead byte with no trail byte
  EXPECT_EQ(jsonText("a\"b\\c\r\n\x01"), "\"a\\\"b\\\\c\\u000d\\u000a\\u0001\"");
  // The value of ID= or I= is cut to its name and a star, in either case, even when the password
  // is already zero bytes; IDX= is another keyword and stays whole. An argument with a blank is
  // put in single quotes, a star alone needs none. Shift JIS is turned into UTF-8, and text that
  // is UTF-8 already stays as it is.
  struct Case {
    std::vector<std::string> argv;
    std::string line;
  } cases[] = {
      {{"dgpurge", "ID=JOE,SECRET", "FROM=C:AB,JOE"}, "dgpurge ID=JOE,* FROM=C:AB,JOE"},
      {{"dgpurge", "i=joe,secret"}, "dgpurge i=joe,*"},
      {{"dgpurge", std::string("ID=JOE,\0\0\0", 10)}, "dgpurge ID=JOE,*"},  // blanked as the commands do
      {{"dgpurge", "IDX=1,2", "DWG=A B,*"}, "dgpurge IDX=1,2 'DWG=A B,*'"},
      {{"dgpurge", "DWG=" + dgt::toSjis("部品*,*")}, "dgpurge DWG=部品*,*"},
      {{"dgpurge", "DWG=部品*,*"}, "dgpurge DWG=部品*,*"},
  };
  for (Case& c : cases) {
    std::vector<char*> argv;
    // The pointers lead into the strings of the case itself, hence the loop by non-const
    // reference; a copy made inside the loop would leave them dangling.
    for (std::string& a : c.argv) argv.push_back(a.data());
    EXPECT_EQ(trailCommandLine(static_cast<int>(argv.size()), argv.data()), c.line);
  }
}

// The system log: the program runs in a mount namespace of its own whose
// /dev/log is a datagram socket of the test, as syslog(3) finds it.
TEST_F(AuditTrail, TheSystemLogHearsTheSameRecords) {
  // The child's way to hand back what it heard: what it collects in memory is lost to the parent
  // when it exits.
  const std::string got = d_.root() + "/syslog.txt";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The order matters: first a namespace of its own, then all mounts made private, so that the
    // tmpfs put over /dev does not spread to the rest of the machine. Status 3 tells the parent
    // that this was not possible.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/dev", "tmpfs", 0, "mode=0755") != 0) {
      _exit(3);
    }
    // The new tmpfs hides the old /dev and starts empty, so the null device (major 1, minor 3) is
    // made again for whatever opens it.
    mknod("/dev/null", S_IFCHR | 0666, makedev(1, 3));
    const int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, "/dev/log");
    // Bound before the program starts, since a message sent earlier would find no socket; the
    // messages then wait in its queue until the loop below reads them.
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(3);
    dgt::RunOptions o;
    o.cwd = d_.root();
    dgt::run(kLocal + "dgpurge", {"FROM=C:AB,JOE", "DWG=P1*", "ID=JOE,SECRET"}, o);
    std::string all;
    char buf[8192];
    for (;;) {
      // One call takes one datagram, so one message. With MSG_DONTWAIT an empty queue gives -1 and
      // ends the loop instead of blocking for ever, which is enough because the program has
      // already ended.
      const ssize_t n = recv(s, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      all.append(buf, static_cast<size_t>(n));
      all += '\n';
    }
    dgt::writeFile(got, all);
    // Leaves at once, so the child runs neither the fixture's destructors nor the rest of the
    // tests.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Where the namespace cannot be had, the test is skipped rather than failed; any other bad end
  // of the child fails it on the next line.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "no mount namespace of the test's own";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Each message: "<priority>time dgpurge[pid]: " and the record.
  const std::string log = dgt::readFile(got);
  std::vector<std::string> events;
  size_t at = 0;
  while (at < log.size()) {
    const size_t end = log.find('\n', at);
    const std::string m = log.substr(at, end - at);
    at = end + 1;
    // The number is facility times 8 plus severity: 14 is user (1) with info (6), 13 notice and 12
    // warning.
    EXPECT_EQ(m.compare(0, 4, "<14>") == 0 || m.compare(0, 4, "<13>") == 0 || m.compare(0, 4, "<12>") == 0,
              true)
        << m;
    const size_t tag = m.find(" dgpurge[");
    // Searched from the tag on. When the tag is missing, the search starts at npos and finds
    // nothing, so the check below catches both cases.
    const size_t colon = m.find("]: ", tag);
    ASSERT_NE(colon, std::string::npos) << m;
    Record r;
    EXPECT_TRUE(parseRecord(m.substr(colon + 3), r)) << m;
    events.push_back(gist(r));
  }
  EXPECT_EQ(events, (std::vector<std::string>{"dgpurge start", "dgpurge drawing deleted P1,A", "dgpurge end"}));
  EXPECT_EQ(log.find("SECRET"), std::string::npos);
  // Compared in short form: the same events in the same order in the system log and in the file.
  EXPECT_EQ(gists(), events);  // and the file the same
}

}  // namespace
