// dgload end to end: containers written with dgmkbox, restored into a store
// in a temporary directory; the store files, the message file and the
// screen are compared byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/copyfix.h"
#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

// Texts of the run as the message file holds them.
const std::string kConvert = "\r\n\r\n FILE CONVERT\r\n";
// The leading blank lines matter: the last 19 characters of this text are "T BE FILE CONVERT" and
// its line end, so a test that compares the end of the output with kConvert cannot pass on a
// refused run.
const std::string kNotConvert = "\r\n\r\n CAN NOT BE FILE CONVERT\r\n";
// Ends a run that is broken off as a whole: the prompt answered with 9, or no privilege file. A
// run that goes on to its end closes with kConvert or kNotConvert.
const std::string kStopped = "\r\nFILE CONVERT ERROR\r\n";
// This and the next text begin with a blank because they continue the line that already shows the
// drawing's name.
const std::string kExists = " CAN NOT BE RESTORE DUE TO DRAWING EXISTS\r\n";
const std::string kProtected = " CAN NOT BE RESTORE DUE TO READ-ONLY / PASSWORD WITH DRAWING\r\n";
const std::string kReadError = "\r\nDRAWING READ ERROR\r\n";
const std::string kNoSpace = "\r\nNO ENOUGH SPACE IN DESTINATION DISK\r\n";
// Expected only when space runs out before the first drawing has been restored; compare
// BoundaryIsNeedPlus8000 with NewDriveTakesTheRestOfTheRun.
const std::string kCannot = "CAN NOT BE CONVERT\r\n";
// The prompt and the two answers to bad input go to the screen even with /F, and are not expected
// in the message file. They use a bare \n where the logged texts use \r\n.
const std::string kPrompt = "TO CONTINUE TO COPY,KEY IN DRIVE\nKEY IN 9 TO TERMINATE----------->";
const std::string kInputError = "\n INPUT ERROR. RE-KEY IN AND [ENTER]\n";
const std::string kBadDrive = "\n INVALID DRIVE SPECIFIED,RE-KEY IN AND [ENTER]\n";
const std::string kUsage =
    "\r\nPARAMETER INPUT ERROR\r\n\r\ne.g. [ ]-DEFAULT,( )-ABBREVIATION\r\n"
    "TO(t)=drive:group,user\r\nDOS(ds)=dos file name\r\n[OPT(op)=1/2/3]\r\n"
    "[ID(i)=userid,password]\r\n[MSG(m)=msg file name]\r\n[PARM(p)=parameter file name]\r\n";

// One index record: name (20), DOS name (6), flag (2).
struct Entry {
  // The values keep their padding blanks, so compare name with name20() and not with a bare
  // drawing name.
  std::string name, dos, flag;
};

// "   " PN "," FN of a 20-character name.
std::string line(const std::string& pn, const std::string& fn) {
  // PN may have at most 16 characters and FN at most 4; a longer one makes the unsigned
  // subtraction wrap and the string constructor throws. line("PART-001", "A1") gives three blanks,
  // PART-001 with 8 blanks, a comma, and A1 with 2 blanks.
  std::string n = pn + std::string(16 - pn.size(), ' ') + fn + std::string(4 - fn.size(), ' ');
  return "   " + n.substr(0, 16) + "," + n.substr(16);
}
// The same padding without indent and comma, which is the form of the name in an index record and
// at byte 24 of a container record. The length limits of line() hold here too.
std::string name20(const std::string& pn, const std::string& fn) {
  return pn + std::string(16 - pn.size(), ' ') + fn + std::string(4 - fn.size(), ' ');
}

// Fixture for the restore tests. Each test gets its own store on two drives, C and D: box() makes
// a container, load() runs dgload on it, and log(), file() and live() read back what the run left.
// records() and stored() work out from the container's bytes what each data file must hold.
class Dgload : public ::testing::Test {
 protected:
  // The test framework calls this before each test, and fresh() calls it again for a new store.
  // ZORVEN must exist before priv() writes into it.
  void SetUp() override {
    dgt::makeDirs(d_->path('C', "ZORVEN"));
    // The names here decide which targets are allowed: JOE and ANN in AB, Q in WXYZ. BOB is left
    // out, which TargetsThatAreRefused relies on.
    priv("class 1\ngroup AB: JOE ANN\ngroup WXYZ: Q\n");
  }

  // Feeds the description to dgpriv through standard input, which "-" selects. The function has to
  // return void because ASSERT_EQ leaves it with a plain return; a caller other than the framework
  // goes on after such a failure.
  void priv(const std::string& text) {
    dgt::RunOptions o;
    o.input = text;
    dgt::RunResult r = dgt::run("dgpriv", {"write", "-", d_->path('C', "ZORVEN\\PRPRPRPR.PRP")}, o);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  // Writes the container C:\<name> with dgmkbox; returns its bytes.
  std::string box(const std::vector<std::string>& drawings, const std::string& name = "BOX.DAT") {
    std::vector<std::string> args{d_->path('C', name)};
    // Each description becomes one argument. With an empty list dgmkbox gets the path alone, which
    // makes the container without drawings. A second call with the same name replaces the first
    // container, so take its records() before calling again.
    args.insert(args.end(), drawings.begin(), drawings.end());
    dgt::RunResult r = dgt::run("dgmkbox", args);
    // EXPECT and not ASSERT, since a function that returns a value cannot use ASSERT.
    EXPECT_EQ(r.status, 0) << r.out;
    return dgt::readFile(d_->path('C', name));
  }

  // The options come by value, so a caller's country, input and free space are kept while the
  // drives and the default drive are set here. The pointer is fetched on each call because fresh()
  // exchanges the Drives object.
  dgt::RunResult load(std::vector<std::string> args, dgt::RunOptions o = {}) {
    o.drives = d_.get();
    o.defaultDrive = 'C';
    return dgt::run("dgload", args, o);
  }

  // A message or parameter file named without a drive lies in the root directory that holds the
  // drives, not in C:. The tests that use PARM put their files there for the same reason.
  std::string log() { return dgt::readFile(d_->root() + "/LOG.TXT"); }
  std::string file(const std::string& rel, char drive = 'C') {
    return dgt::readFile(d_->path(drive, rel));
  }

  // The live chain of an index, in chain order.
  std::vector<Entry> live(const std::string& rel, char drive = 'C') {
    // The index is read anew on each call, so a result shows the state at that moment and does not
    // follow later runs.
    std::string ix = file(rel, drive);
    std::vector<Entry> out;
    // The first word of record 0 is the number of the first live record, and the first word of
    // each record leads to the next; 0 ends the chain. An index shorter than one record gives an
    // empty list, and the bound of 1024 stops a chain that runs in a circle.
    for (int n = ix.size() >= 32 ? dgt::get16(ix, 0) : 0; n > 0 && out.size() < 1024;) {
      size_t o = size_t(n) * 32;
      // A link that points past the end of the file ends the walk instead of reading outside the
      // string.
      if (o + 32 > ix.size()) break;
      // Four bytes of links come first, then the fields: 4 + 20 + 6 + 2 = 32, the record length.
      out.push_back({ix.substr(o + 4, 20), ix.substr(o + 24, 6), ix.substr(o + 30, 2)});
      n = dgt::get16(ix, o);
    }
    return out;
  }

  // The records of a container.
  static std::vector<std::string> records(const std::string& b) {
    std::vector<std::string> out;
    // 264 is the smallest record, a header of 256 and a body of 8. A shorter rest at the end of
    // the container is left out of the result.
    for (size_t o = 0; o + 264 <= b.size();) {
      // The two counts at the start of the body give its length in units of 4 bytes, the 4 bytes
      // of the counts included: a=64 b=36 gives 256 + 4 * 100 = 656. They are read as unsigned so
      // that a count above 32,767 does not turn negative.
      size_t len = 256 + 4 * size_t(uint16_t(dgt::get16(b, o + 256)) + uint16_t(dgt::get16(b, o + 258)));
      out.push_back(b.substr(o, len));
      o += len;
    }
    return out;
  }

  // What a data file holds: the record with the owner, DOS name and flag
  // fields rewritten and the mark blanked.
  static std::string stored(std::string rec, const std::string& owner8, const std::string& dos,
                            const std::string& flag) {
    // An empty owner8 means that the owner in the record is kept. Otherwise it must be exactly 8
    // characters, as dos must be 6 and flag 2; another length would shift all the bytes behind it.
    if (!owner8.empty()) rec.replace(2, 8, owner8);
    rec.replace(44, 6, dos);
    rec.replace(50, 2, flag);
    // The mark is a single byte at 57. Other values than B pass unchanged.
    if (rec[57] == 'B') rec[57] = ' ';
    return rec;
  }

  // The parameter block that opens the message file. The defaults suit a run with MSG=LOG.TXT/F
  // and no OPT, where rule 3 applies. TO and DOS are given in upper case, as dgload shows them,
  // and id is the user ID without its password.
  static std::string echo(const std::string& to, const std::string& dos, char opt = '3',
                          const std::string& msg = "LOG.TXT/F", const std::string& id = "") {
    return "COMMAND-->DGLOAD\r\n\r\n   TO   = " + to + "\r\n   DOS  = " + dos + "\r\n   OPT  = " +
           std::string(1, opt) + "\r\n   MSG  = " + msg + "\r\n   ID   = " + id + "\r\n";
  }
  // The line between the two names ends in a bare \n, the last one in \r\n. Runs in Japanese do
  // not have this text.
  static std::string source(const std::string& dos, const std::string& to) {
    return "\r\nSource DOS file: " + dos + "\nTarget Drive/Group/User --> " + to + "\r\n";
  }

  // A new, empty store (for the cases of a table that each need one).
  void fresh() {
    // The new drives are made before the old object is destroyed. Strings taken from box(),
    // records() or file() are copies and stay valid, but the files of the old store can no longer
    // be reached through d_.
    d_ = std::make_unique<dgt::Drives>("CD");
    SetUp();
  }

  // Created with the fixture object, so it is there when SetUp() first uses it.
  std::unique_ptr<dgt::Drives> d_ = std::make_unique<dgt::Drives>("CD");
};

// The basic run, checked down to each file it makes: group directory, control file, index and data
// files. The three sizes cover the smallest body, an ordinary one, and one where nothing is left
// after the last full block.
TEST_F(Dgload, ThreeDrawingsIntoANewUser) {
  // 264 bytes (A = 2, B = 0), 656 bytes (A + B = 100), 520 bytes (a body of
  // 256 + 8, so the last block is empty).
  std::string b = box({"PART-001,A1 a=2 b=0", "PART-002,B1 a=64 b=36 flag=N2 owner=JOEY",
                       "PART-003,C1 a=60 b=6 flag=N3 owner=JOE"});
  // Taken before the run; these bytes are the source of what the data files are compared with.
  std::vector<std::string> rec = records(b);
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_EQ(rec[0].size(), 264u);
  EXPECT_EQ(rec[1].size(), 656u);
  EXPECT_EQ(rec[2].size(), 520u);

  // The container is only read: a read-only one serves.
  dgt::setReadOnly(d_->path('C', "BOX.DAT"));
  // The parameters are in lower case on purpose: the echo and the target line below expect them in
  // upper case.
  dgt::RunResult r = load({"to=c:ab,joe", "dos=c:\\box.dat", "msg=log.txt/f"});
  EXPECT_EQ(r.status, 0);
  // With /F the messages go to the file alone, so the screen must stay empty.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(log(), echo("C:AB,JOE", "C:\\BOX.DAT") + source("C:\\BOX.DAT", "C:AB,JOE") +
                       "\nDrawings being restored:\n\r\n" + line("PART-001", "A1") + "\r\n" +
                       line("PART-002", "B1") + "\r\n" + line("PART-003", "C1") + kConvert);

  // A group that did not exist gets a control file with its first user: the count 1 at byte 0, and
  // at byte 32 the two bytes AA followed by the name padded to 6.
  std::string ctl = file("ZORVEN\\AB\\GROUPCTL.XXX");
  ASSERT_EQ(ctl.size(), 800u);
  EXPECT_EQ(dgt::get16(ctl, 0), 1);
  EXPECT_EQ(ctl.substr(32, 8), "\xAA\xAAJOE   ");
  std::string ix = file("ZORVEN\\AB\\JOE00.XXX");
  // The header record and one record for each drawing: 4 * 32 = 128 bytes.
  ASSERT_EQ(ix.size(), 4u * 32);
  // Records 1 to 3 are in use, so the next new one is 4, while the count beside it is 3.
  EXPECT_EQ(dgt::get16(ix, 8), 4);   // ixnext
  EXPECT_EQ(dgt::get16(ix, 10), 3);  // ixcont
  EXPECT_EQ(dgt::get16(ix, 12), 1);  // ixusno
  std::vector<Entry> e = live("ZORVEN\\AB\\JOE00.XXX");
  ASSERT_EQ(e.size(), 3u);
  // The first two digits follow the user's number and the last four the index record: user 1,
  // record 3 gives 010003. The data file has the same digits after QX.
  const char* dos[] = {"010001", "010002", "010003"};
  const char* flg[] = {"N1", "N2", "N3"};
  // The owner field: another owner is rewritten; one that begins with the
  // target user's name is kept.
  const char* own[] = {"JOE00   ", "", ""};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(e[i].dos, dos[i]);
    EXPECT_EQ(e[i].flag, flg[i]);
    // The whole file is compared, so a byte changed outside the owner, name, flag and mark fields
    // also fails the test.
    EXPECT_EQ(file(std::string("ZORVEN\\AB\\QX") + dos[i] + ".XXX"),
              stored(rec[i], own[i], dos[i], flg[i]))
        << i;
  }
  EXPECT_EQ(e[1].name, name20("PART-002", "B1"));
  // The exact list also proves that the temporary file QXTMPDRW.XXX is gone after the run.
  EXPECT_EQ(dgt::listDir(d_->path('C', "ZORVEN\\AB")),
            (std::vector<std::string>{"GROUPCTL.XXX", "JOE00.XXX", "QX010001.XXX",
                                      "QX010002.XXX", "QX010003.XXX"}));
}

// Runs the same two containers under each rule and expects, for a drawing that already exists,
// either the new content under the old DOS name or no change at all.
TEST_F(Dgload, ExistingDrawingsByRule) {
  struct Case {
    char opt;
    bool replaced[3];  // plain N1, password N2, read-only N3
  };
  // Rule 1 replaces nothing, rule 2 spares password and read-only drawings, rule 3 replaces all
  // three. With OPT=2, P1 goes from N1 to X1, while P2 keeps N2 and gets the protected message.
  const Case cases[] = {{'1', {false, false, false}}, {'2', {true, false, false}},
                        {'3', {true, true, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("OPT=") + c.opt);
    // Each rule has to meet the original flags N1, N2 and N3; after a run with rule 3 they would
    // all be X1.
    fresh();
    std::vector<std::string> old =
        records(box({"P1,A flag=N1 seed=1", "P2,A flag=N2 seed=2", "P3,A flag=N3 seed=3"}));
    // The first load fills an empty store, so the rule plays no part in it.
    ASSERT_EQ(load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT"}).status, 0);
    // The new drawings have other seeds and flags than the old ones, so each data file shows which
    // container it came from.
    std::vector<std::string> neu = records(
        box({"P1,A flag=X1 a=9 seed=11", "P2,A flag=X1 a=9 seed=12", "P3,A flag=X1 a=9 seed=13"}));
    dgt::RunResult r = load(
        {"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", std::string("OPT=") + c.opt, "MSG=LOG.TXT"});
    EXPECT_EQ(r.status, 0);
    // The screen shows no parameter echo; that is written to the message file alone and is added
    // in front for the log comparison below.
    std::string want = source("C:\\BOX.DAT", "C:AB,JOE") + "\nDrawings being restored:\n";
    const char* pn[] = {"P1", "P2", "P3"};
    const char* flg[] = {"N1", "N2", "N3"};
    // Replacing does not move an entry in the chain, so e[0] to e[2] are still P1, P2 and P3.
    std::vector<Entry> e = live("ZORVEN\\AB\\JOE00.XXX");
    ASSERT_EQ(e.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      std::string dos = "01000" + std::to_string(i + 1);
      want += "\r\n" + line(pn[i], "A");
      // The reason follows on the name's own line: under rule 1 it is that the drawing exists,
      // under rule 2 that it is protected.
      if (!c.replaced[i]) want += c.opt == '1' ? kExists : kProtected;
      // A replaced drawing keeps its DOS name and takes the new flags.
      EXPECT_EQ(e[i].dos, dos);
      EXPECT_EQ(e[i].flag, c.replaced[i] ? "X1" : flg[i]) << i;
      EXPECT_EQ(file("ZORVEN\\AB\\QX" + dos + ".XXX"),
                c.replaced[i] ? stored(neu[i], "JOE00   ", dos, "X1")
                              : stored(old[i], "JOE00   ", dos, flg[i]))
          << i;
    }
    // Drawings passed over by rule do not count as a failure: the run still ends in FILE CONVERT.
    want += kConvert;
    EXPECT_EQ(r.out, want);
    // MSG without a letter is echoed as /N and sends the messages to both the screen and the file.
    EXPECT_EQ(log(), echo("C:AB,JOE", "C:\\BOX.DAT", c.opt, "LOG.TXT/N") + want);
    EXPECT_FALSE(dgt::exists(d_->path('C', "ZORVEN\\AB\\QXTMPDRW.XXX")));
  }
}

TEST_F(Dgload, LargeBodiesAreCopiedWhole) {
  // Bodies of many copy blocks: 32,004 bytes, and 8,200 (8 + 8,192).
  std::vector<std::string> rec = records(box({"BIG,X a=5000 b=3001", "EVEN,Y a=2050"}));
  ASSERT_EQ(rec.size(), 2u);
  dgt::RunResult r = load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT"});
  EXPECT_EQ(r.out.substr(r.out.size() - kConvert.size()), kConvert) << r.out;
  EXPECT_EQ(file("ZORVEN\\AB\\QX010001.XXX"), stored(rec[0], "JOE00   ", "010001", "N1"));
  EXPECT_EQ(file("ZORVEN\\AB\\QX010002.XXX"), stored(rec[1], "JOE00   ", "010002", "N1"));
}

// A blank name is also the name of every freed entry: a drawing of that name
// takes the freed entry as a new drawing, under every rule, and is listed.
TEST_F(Dgload, BlankNameIsNoFreedEntry) {
  // Rule 1 would report a match with the freed entry as an existing drawing; rule 3 would replace
  // it. Both must treat the drawing as new.
  for (const char* opt : {"OPT=1", "OPT=3"}) {
    SCOPED_TRACE(opt);
    fresh();
    std::string b = box({"X,A seed=4"});
    // The name field is blanked in the finished container, at bytes 24 to 43. Its length stays the
    // same, so the rest of the record is not shifted.
    b.replace(24, 20, std::string(20, ' '));
    dgt::writeFile(d_->path('C', "BOX.DAT"), b);
    // JOE: record 1 freed, record 2 the drawing P1.
    dgt::putCtl(*d_, 'C', "AB", {{1, "JOE"}});
    // ixBuild is given record 2 alone as live, which leaves record 1 freed with a blank name, the
    // very name the lookup could wrongly match.
    dgt::writeFile(d_->path('C', "ZORVEN\\AB\\JOE00.XXX"), dgt::ixBuild(1, {{2, dgt::pfn("P1")}}));
    dgt::writeFile(d_->path('C', "ZORVEN\\AB\\QX010002.XXX"), "P1");
    dgt::RunResult r = load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", opt});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, source("C:\\BOX.DAT", "C:AB,JOE") + "\nDrawings being restored:\n\r\n" +
                         line("", "") + kConvert);
    std::vector<Entry> e = live("ZORVEN\\AB\\JOE00.XXX");
    // The reused record is 1, yet it comes second: a new entry goes to the end of the chain, so
    // chain order and record order differ here.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[1].name, std::string(20, ' '));
    EXPECT_EQ(e[1].dos, "010001");
    EXPECT_EQ(file("ZORVEN\\AB\\QX010001.XXX"), stored(records(b)[0], "JOE00   ", "010001", "N1"));
  }
}

TEST_F(Dgload, TwoRecordsOfOneNameTheSecondReplacesTheFirst) {
  // The seeds differ and the second body is given its own count, so the final data file tells
  // which of the two was kept.
  std::vector<std::string> rec = records(box({"SAME,X seed=1", "SAME,X a=5 seed=2"}));
  dgt::RunResult r = load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT"});
  EXPECT_EQ(r.status, 0);
  // Both are listed, as the second is a restore of its own under rule 3, but they share one index
  // entry and one data file.
  EXPECT_NE(r.out.find(line("SAME", "X") + "\r\n" + line("SAME", "X") + kConvert),
            std::string::npos);
  std::vector<Entry> e = live("ZORVEN\\AB\\JOE00.XXX");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(file("ZORVEN\\AB\\QX010001.XXX"), stored(rec[1], "JOE00   ", "010001", "N1"));
}

// Names at the limits of their fields: the group fills its 4 characters and the user has just 1,
// which gives the owner "Q00     " and the index Q00.XXX. The second load must find the entry that
// the first one made, or there would be two.
TEST_F(Dgload, FourCharacterGroupAndOneCharacterUser) {
  box({"W,1 seed=1"});
  ASSERT_EQ(load({"TO=C:WXYZ,Q", "DOS=C:\\BOX.DAT"}).status, 0);
  std::vector<std::string> rec = records(box({"W,1 seed=2"}));
  dgt::RunResult r = load({"TO=C:WXYZ,Q", "DOS=C:\\BOX.DAT"});
  EXPECT_EQ(r.out.substr(r.out.size() - kConvert.size()), kConvert);
  EXPECT_EQ(file("ZORVEN\\WXYZ\\QX010001.XXX"), stored(rec[0], "Q00     ", "010001", "N1"));
  EXPECT_EQ(live("ZORVEN\\WXYZ\\Q00.XXX").size(), 1u);
}

TEST_F(Dgload, MarkBNewAndReplacing) {
  std::vector<std::string> rec = records(box({"MARKED,M flag=N2 mark=B"}));
  // Makes sure that the container really has the mark; without it the checks below would say
  // nothing about marked drawings.
  ASSERT_EQ(rec[0][57], 'B');
  ASSERT_EQ(load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT"}).status, 0);
  // New: the index says "BD", the data file keeps the drawing's own flags.
  EXPECT_EQ(live("ZORVEN\\AB\\JOE00.XXX")[0].flag, "BD");
  std::string data = file("ZORVEN\\AB\\QX010001.XXX");
  EXPECT_EQ(data, stored(rec[0], "JOE00   ", "010001", "N2"));
  EXPECT_EQ(data[57], ' ');
  // Replacing: both get "BD".
  rec = records(box({"MARKED,M flag=N2 mark=B seed=7"}));
  // Runs under rule 3, since the drawing is already there and has to be replaced.
  ASSERT_EQ(load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT"}).status, 0);
  EXPECT_EQ(live("ZORVEN\\AB\\JOE00.XXX")[0].flag, "BD");
  EXPECT_EQ(file("ZORVEN\\AB\\QX010001.XXX"), stored(rec[0], "JOE00   ", "010001", "BD"));
}

// The index and the listing take the name in upper case, while the data file keeps the 20 bytes of
// the container as they are.
TEST_F(Dgload, LowerCaseNameIsRegisteredInUpperCase) {
  std::vector<std::string> rec = records(box({"part-9x,ab"}));
  // A Linux path reaches the container although it arrives upper-cased.
  dgt::RunResult r = load({"TO=C:AB,JOE", "DOS=" + d_->path('C', "BOX.DAT")});
  EXPECT_NE(r.out.find(line("PART-9X", "AB") + kConvert), std::string::npos);
  EXPECT_EQ(live("ZORVEN\\AB\\JOE00.XXX")[0].name, name20("PART-9X", "AB"));
  std::string data = file("ZORVEN\\AB\\QX010001.XXX");
  EXPECT_EQ(data.substr(24, 20), name20("part-9x", "ab"));
  EXPECT_EQ(data, stored(rec[0], "JOE00   ", "010001", "N1"));
}

// 部品-1 is 95 94 95 69 2D 31: the "i" that is the second byte of 品 stays as
// it is, only the single-byte letters of the name are upper-cased.
TEST_F(Dgload, DoubleByteNameIsRegisteredAsGiven) {
  const std::string buhin = "\x95\x94\x95\x69-1";
  std::vector<std::string> rec = records(box({buhin + "x,ab"}));
  dgt::RunResult r = load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT"});
  EXPECT_NE(r.out.find(line(buhin + "X", "AB") + kConvert), std::string::npos) << r.out;
  EXPECT_EQ(live("ZORVEN\\AB\\JOE00.XXX")[0].name, name20(buhin + "X", "AB"));
  EXPECT_EQ(file("ZORVEN\\AB\\QX010001.XXX"), stored(rec[0], "JOE00   ", "010001", "N1"));
}

// The heading, the group directory and the index come with the first drawing, so a container
// without drawings leaves none of them and still counts as converted.
TEST_F(Dgload, EmptyContainerCreatesNothing) {
  box({});
  dgt::RunResult r = load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "MSG=LOG.TXT/F"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(log(), echo("C:AB,JOE", "C:\\BOX.DAT") + source("C:\\BOX.DAT", "C:AB,JOE") + kConvert);
  EXPECT_FALSE(dgt::exists(d_->path('C', "ZORVEN\\AB")));
}

TEST_F(Dgload, DamagedContainerIsRefusedAfterTheGoodDrawings) {
  struct Case {
    const char* what;
    const char* bad;
  };
  const Case cases[] = {
      {"header cut short", "BAD,X cut=100"},
      {"body shorter than its counts", "BAD,X a=100 cut=300"},
      {"only the 8 leading bytes of a longer body", "BAD,X a=3 cut=264"},
      {"A + B below 2", "BAD,X a=1 b=0"},
      {"header without body", "BAD,X cut=256"},
      {"counts cut short", "BAD,X cut=260"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    std::vector<std::string> rec = records(box({"GOOD,G", c.bad}));
    dgt::RunResult r = load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "MSG=LOG.TXT/F"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), echo("C:AB,JOE", "C:\\BOX.DAT") + source("C:\\BOX.DAT", "C:AB,JOE") +
                         "\nDrawings being restored:\n\r\n" + line("GOOD", "G") + kReadError +
                         kNotConvert);
    std::vector<Entry> e = live("ZORVEN\\AB\\JOE00.XXX");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(file("ZORVEN\\AB\\QX010001.XXX"), stored(rec[0], "JOE00   ", "010001", "N1"));
    EXPECT_EQ(dgt::listDir(d_->path('C', "ZORVEN\\AB")),
              (std::vector<std::string>{"GROUPCTL.XXX", "JOE00.XXX", "QX010001.XXX"}));
  }
}

// Read-only by its mode or through a Samba share alike.
TEST_F(Dgload, ReadOnlyDataFileIsNotReplaced) {
  for (const dgt::ReadOnlyBy by : dgt::kReadOnlyWays) {
    SCOPED_TRACE(dgt::nameOf(by));
    d_ = std::make_unique<dgt::Drives>("CD");
    SetUp();
    std::vector<std::string> old = records(box({"RO,A flag=N3 seed=1"}));
    ASSERT_EQ(load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT"}).status, 0);
    if (!dgt::makeReadOnly(d_->path('C', "ZORVEN\\AB\\QX010001.XXX"), by)) GTEST_SKIP() << "no user xattrs";
    box({"RO,A flag=X1 seed=2"});
    dgt::RunResult r = load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, source("C:\\BOX.DAT", "C:AB,JOE") + "\nDrawings being restored:\n\r\n" +
                         kNotConvert);
    // The drawing stays as it was: its data and the flags of its entry.
    EXPECT_EQ(file("ZORVEN\\AB\\QX010001.XXX"), stored(old[0], "JOE00   ", "010001", "N3"));
    std::vector<Entry> e = live("ZORVEN\\AB\\JOE00.XXX");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].flag, "N3");
    EXPECT_FALSE(dgt::exists(d_->path('C', "ZORVEN\\AB\\QXTMPDRW.XXX")));
  }
}

// An index that is there but cannot be opened for writing is no missing
// user: the restore ends as when the index cannot be made, without USER
// NOT FOUND, and leaves the index as it is.
TEST_F(Dgload, AnIndexThatCannotBeOpenedIsNoMissingUser) {
  struct Way {
    const char* what;
    std::function<bool(const std::string&)> make;
  };
  const Way ways[] = {
      {"read-only by its mode", [](const std::string& p) { return dgt::makeReadOnly(p, dgt::ReadOnlyBy::kMode); }},
      {"read-only by Samba's attribute",
       [](const std::string& p) { return dgt::makeReadOnly(p, dgt::ReadOnlyBy::kSamba); }},
      {"a directory",
       [](const std::string& p) {
         std::remove(p.c_str());
         dgt::makeDirs(p);
         return true;
       }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    fresh();
    box({"OLD,A"});
    ASSERT_EQ(load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT"}).status, 0);
    const std::string index = d_->path('C', "ZORVEN\\AB\\JOE00.XXX");
    const std::string before = dgt::readFile(index);
    if (!w.make(index)) continue;  // no user xattrs here
    box({"NEW,B"});
    dgt::RunResult r = load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, source("C:\\BOX.DAT", "C:AB,JOE") + kNotConvert);
    if (std::string(w.what) != "a directory") {
      EXPECT_EQ(dgt::readFile(index), before);
    }
    EXPECT_FALSE(dgt::exists(d_->path('C', "ZORVEN\\AB\\QX010002.XXX")));
  }
}

TEST_F(Dgload, ExtractionFailureIsNotReportedAsConverted) {
  box({"FIRST,A", "SECOND,B"});
  ASSERT_EQ(load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT"}).status, 0);
  // The temporary drawing file cannot be created: its name is taken by a
  // directory.
  dgt::makeDirs(d_->path('C', "ZORVEN\\AB\\QXTMPDRW.XXX"));
  box({"THIRD,C"});
  dgt::RunResult r = load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT"});
  EXPECT_EQ(r.status, 0);
  // Extraction comes before the heading is written, so the error follows the source line directly.
  EXPECT_EQ(r.out, source("C:\\BOX.DAT", "C:AB,JOE") + "\r\nDRAWING CAN NOT BE CREATED\r\n" +
                       kNotConvert);
  // The index still has FIRST and SECOND: a drawing that was not extracted gets no entry.
  EXPECT_EQ(live("ZORVEN\\AB\\JOE00.XXX").size(), 2u);
}

TEST_F(Dgload, NewEntryIsTakenBackWhenTheDataFileCannotBeMade) {
  box({"FIRST,A"});
  ASSERT_EQ(load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT"}).status, 0);
  // The name of the next data file is taken by a directory: the rename fails.
  dgt::makeDirs(d_->path('C', "ZORVEN\\AB\\QX010002.XXX"));
  box({"SECOND,B"});
  // The entry for SECOND gets record 2, and with it the data file name QX010002.XXX that the
  // directory occupies. Since the failure comes after that, the entry must be undone.
  dgt::RunResult r = load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(r.out.size() - kNotConvert.size()), kNotConvert);
  std::vector<Entry> e = live("ZORVEN\\AB\\JOE00.XXX");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].name, name20("FIRST", "A"));
  // Record 2 is on the free chain, with its DOS name, and no temporary file
  // is left.
  std::string ix = file("ZORVEN\\AB\\JOE00.XXX");
  EXPECT_EQ(dgt::get16(ix, 4), 2);   // idhead
  EXPECT_EQ(dgt::get16(ix, 10), 1);  // ixcont
  // Record 2 starts at byte 64 and its fields at 68. Freeing blanks the 20 characters of the name
  // but leaves the DOS name and the flag.
  EXPECT_EQ(ix.substr(64 + 4, 28), std::string(20, ' ') + "010002N1");
  EXPECT_FALSE(dgt::exists(d_->path('C', "ZORVEN\\AB\\QXTMPDRW.XXX")));
}

TEST_F(Dgload, NewDrawingNeverReplacesAFileOfItsName) {
  // User 101 of an existing group gets the DOS names of user 1: the data
  // file name of the new drawing is taken, and the rename fails as on DOS.
  dgt::putGroup(*d_, 'C', "AB", {{1, "JOE", {{1, dgt::pfn("J1")}}}, {101, "ANN", {}}});
  box({"P,A"});
  dgt::RunResult r = load({"TO=C:AB,ANN", "DOS=C:\\BOX.DAT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(r.out.size() - kNotConvert.size()), kNotConvert) << r.out;
  EXPECT_EQ(file("ZORVEN\\AB\\QX010001.XXX"), dgt::dataOf(dgt::pfn("J1"), "010001"));
  EXPECT_TRUE(live("ZORVEN\\AB\\ANN00.XXX").empty());
  EXPECT_FALSE(dgt::exists(d_->path('C', "ZORVEN\\AB\\QXTMPDRW.XXX")));
}

TEST_F(Dgload, TargetsThatAreRefused) {
  box({"P,A"});
  struct Case {
    std::vector<std::string> args;
    std::string tail;  // the end of the screen output
  };
  const Case cases[] = {
      // User name too long for an index file name; nothing is written.
      {{"TO=C:AB,ABCDEFG", "DOS=C:\\BOX.DAT"}, kNotConvert},
      // An empty user or group name: the blank records of the privilege
      // file grant none.
      {{"TO=C:AB", "DOS=C:\\BOX.DAT"}, "\r\n\r\nNOT FOUND IN PRIVILEGE FILE DUE TO" + kNotConvert},
      {{"TO=C:AB,", "DOS=C:\\BOX.DAT"}, "\r\n\r\nNOT FOUND IN PRIVILEGE FILE DUE TO" + kNotConvert},
      {{"TO=C:,JOE", "DOS=C:\\BOX.DAT"}, "\r\n\r\nNOT FOUND IN PRIVILEGE FILE DUE TO" + kNotConvert},
      {{"TO=C:,", "DOS=C:\\BOX.DAT"}, "\r\n\r\nNOT FOUND IN PRIVILEGE FILE DUE TO" + kNotConvert},
      {{"TO=C:A.B,JOE", "DOS=C:\\BOX.DAT"}, kNotConvert},
      {{"TO=Q:AB,JOE", "DOS=C:\\BOX.DAT"}, "\r\n\r\nDRIVE INPUT ERROR DUE TO\r\n" + kNotConvert},
      // The privilege check, which refuses the empty user name, comes before
      // the drive.
      {{"TO=Q:AB", "DOS=C:\\BOX.DAT"}, "\r\n\r\nNOT FOUND IN PRIVILEGE FILE DUE TO" + kNotConvert},
      {{"TO=C:AB,BOB", "DOS=C:\\BOX.DAT"},
       "\r\n\r\nNOT FOUND IN PRIVILEGE FILE DUE TO" + kNotConvert},
      {{"TO=C:AB,JOE", "DOS=C:\\NONE.DAT"}, "\r\nDOS FILE NOT FOUND\r\n" + kNotConvert},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    dgt::RunResult r = load(c.args);
    EXPECT_EQ(r.status, 0);
    ASSERT_GE(r.out.size(), c.tail.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - c.tail.size()), c.tail);
    EXPECT_FALSE(dgt::exists(d_->path('C', "ZORVEN\\AB")));
  }
  // Without a privilege file the run stops.
  std::remove(d_->path('C', "ZORVEN\\PRPRPRPR.PRP").c_str());
  dgt::RunResult r = load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT"});
  EXPECT_EQ(r.out, "\r\nSource DOS file: C:\\BOX.DAT\nTarget Drive/Group/User --> C:AB,JOE"
                   "\nPRIVILEGE FILE NOT FOUND\n" + kStopped);
}

// Checks how the command line is read. Status 3 goes with the usage text, 1 with a bad option or a
// missing parameter file, 4 with a device name as message file, and 0 with a run that was carried
// out.
TEST_F(Dgload, Parameters) {
  box({"P,A"});
  dgt::writeFile(d_->root() + "/RUN.PRM", "TO=C:AB,JOE\nDOS=C:\\BOX.DAT\n");
  // The third line has no "=", which must refuse the whole file although its first two lines are
  // complete.
  dgt::writeFile(d_->root() + "/BAD.PRM", "TO=C:AB,JOE\nDOS=C:\\BOX.DAT\nNOKEY\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // the whole screen output; "*" = ends in FILE CONVERT
  };
  // TO and DOS are both required, and PARM cannot be combined with them. ID needs a password, so
  // "ABC" and "ABC," fail, but an empty user ID as in "I=,PW" is accepted. The last row also tries
  // the short forms of the keys.
  const Case cases[] = {
      {{}, 3, kUsage},
      {{"TO=C", "DOS=C:\\BOX.DAT"}, 3, kUsage},
      {{"TO=C:", "DOS=C:\\BOX.DAT"}, 3, kUsage},
      {{"TO=C:AB,JOE"}, 3, kUsage},
      {{"DOS=C:\\BOX.DAT"}, 3, kUsage},
      {{"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "ID=ABC"}, 3, kUsage},
      {{"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "ID=ABC,"}, 3, kUsage},
      {{"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "EXTRA"}, 3, kUsage},
      {{"TO=C:ABCDE,JOE", "DOS=C:\\BOX.DAT"}, 3, kUsage},
      {{"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "MSG=LOG.TXT/X"}, 3, kUsage},
      {{"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "MSG=/F"}, 3, kUsage},
      {{"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "OPT=4"}, 1, "\r\nOPTION INPUT ERROR\r\n"},
      {{"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "OPT="}, 1, "\r\nOPTION INPUT ERROR\r\n"},
      {{"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "MSG=prn"}, 4, "\r\nPRN CAN NOT BE USED MSG FILE.\r\n"},
      {{"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "MSG=NODIR\\LOG.TXT"}, 3,
       "\r\nMSG FILE OPEN ERROR\r\n" + kUsage},
      {{"PARM=RUN.PRM"}, 0, "*"},
      {{"DOS=X", "PARM=RUN.PRM"}, 3, kUsage},
      {{"PARM=BAD.PRM"}, 3, kUsage},
      {{"PARM=NONE.PRM"}, 1, "\nPARAMETER FILE NOT FOUND\xa1\n"},
      {{"T=C:AB,JOE", "DS=C:\\BOX.DAT", "OP=2", "I=,PW"}, 0, "*"},
  };
  for (const Case& c : cases) {
    // back() must not be called on the empty argument list of the first row.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
    dgt::RunResult r = load(c.args);
    EXPECT_EQ(r.status, c.status);
    if (c.out == "*") {
      EXPECT_EQ(r.out.substr(r.out.size() - kConvert.size()), kConvert) << r.out;
    } else {
      EXPECT_EQ(r.out, c.out);
    }
  }
  // The echo: the parameter file, the user ID and never the password.
  dgt::writeFile(d_->root() + "/ECHO.PRM", "TO=C:AB,JOE\nDOS=C:\\BOX.DAT\nMSG=LOG.TXT/F\n");
  ASSERT_EQ(load({"PARM=ECHO.PRM"}).status, 0);
  std::string want = echo("C:AB,JOE", "C:\\BOX.DAT");
  // The PARM line stands between the command line and the TO line, so it is inserted right after
  // the heading.
  want.insert(std::string("COMMAND-->DGLOAD\r\n\r\n").size(), "PARM = ECHO.PRM\r\n");
  // Only the start is compared, because the messages of the run follow the echo in the same file.
  EXPECT_EQ(log().substr(0, want.size()), want);
  ASSERT_EQ(load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "ID=ADMIN,SECRET", "M=LOG.TXT/F"}).status, 0);
  want = echo("C:AB,JOE", "C:\\BOX.DAT", '3', "LOG.TXT/F", "ADMIN");
  EXPECT_EQ(log().substr(0, want.size()), want);
  EXPECT_EQ(log().find("SECRET"), std::string::npos);
  // Every "/" after the name is passed over: the last letter counts.
  dgt::RunResult r = load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "MSG=LOG.TXT/N/F/"});
  EXPECT_EQ(r.status, 0);
  // An empty screen shows that F took effect, not the N before it; the echo below gives the name
  // with that one letter.
  EXPECT_EQ(r.out, "");
  want = echo("C:AB,JOE", "C:\\BOX.DAT", '3', "LOG.TXT/F");
  EXPECT_EQ(log().substr(0, want.size()), want);
}

TEST_F(Dgload, JapaneseMessages) {
  box({"P,A"});
  dgt::RunOptions o;
  o.country = "81";
  dgt::RunResult r = load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "MSG=LOG.TXT/F"}, o);
  EXPECT_EQ(r.status, 0);
  // No source/target line; message 17 in code page 932.
  EXPECT_EQ(log(), echo("C:AB,JOE", "C:\\BOX.DAT") + "\r\n\nDrawings being restored:\n\r\n" +
                       line("P", "A") + dgt::toSjis("\r\n\r\nのファイルに変換しました\r\n"));
  r = load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "MSG=aux"}, o);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, dgt::toSjis("\r\nAUX はMSG FILE名として使用できません.\r\n"));
}

// --- the new-drive prompt ---

class DgloadSpace : public Dgload {
 protected:
  // Runs dgload with a given number of free bytes on C and with the operator's answers as standard
  // input. D gets no such setting, so a test can move the run there.
  dgt::RunResult loadWith(const std::string& freeC, const std::string& input,
                          std::vector<std::string> args = {"TO=C:AB,JOE", "DOS=C:\\BOX.DAT",
                                                           "MSG=LOG.TXT/F"}) {
    dgt::RunOptions o;
    o.freeBytes['C'] = freeC;
    o.input = input;
    return load(args, o);
  }
};

TEST_F(DgloadSpace, BoundaryIsNeedPlus8000) {
  // nunint + ndatao = 36: need = 400.
  box({"P,A a=30 b=6"});
  // 256 + 4 * 36 = 400 bytes for the drawing and 8,000 in reserve: exactly 8,400 is still enough,
  // and one byte less below is not.
  dgt::RunResult r = loadWith("8400", "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(live("ZORVEN\\AB\\JOE00.XXX").size(), 1u);

  // The first half has restored this drawing, so the second needs a store without it to check that
  // nothing is created.
  fresh();
  box({"P,A a=30 b=6"});
  r = loadWith("8399", "");
  // End of input is the answer 9. The prompt is on the screen only.
  EXPECT_EQ(r.out, kPrompt);
  // CAN NOT BE CONVERT is expected since no drawing had been restored yet.
  EXPECT_EQ(log(), echo("C:AB,JOE", "C:\\BOX.DAT") + source("C:\\BOX.DAT", "C:AB,JOE") + kCannot +
                       kNoSpace + kStopped);
  // Space is checked before the group directory is made, so a run stopped here leaves no trace in
  // the store.
  EXPECT_FALSE(dgt::exists(d_->path('C', "ZORVEN\\AB")));
}

// The space check asks the file system that will hold the data file: where
// the group directory is a small mount of its own on a large drive, the
// prompt comes before the drawing that does not fit (run in a mount
// namespace of the program's own, the group's files copied into the mount).
TEST_F(DgloadSpace, TheGroupDirectorysOwnFileSystemIsAsked) {
  box({"OLD,A a=30 b=6"});
  ASSERT_EQ(load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT"}).status, 0);
  box({"BIG,B a=16000 b=0"});  // 64,256 bytes: more than a 64 KiB mount holds beside 8,000
  const std::string ab = d_->path('C', "ZORVEN/AB"), keep = d_->root() + "/AB.KEEP";
  const std::string mounts = "cp -a '" + ab + "' '" + keep + "' && mount -t tmpfs -o size=64k none '" + ab +
                             "' && cp -a '" + keep + "'/. '" + ab + "'";
  dgt::RunOptions o;
  o.drives = d_.get();
  o.defaultDrive = 'C';
  const dgt::RunResult probe = dgt::run("/usr/bin/unshare", {"-m", "sh", "-c", mounts}, o);
  if (probe.status != 0) GTEST_SKIP() << "no mount namespace of its own for a test: " << probe.err;
  std::filesystem::remove_all(keep);
  const dgt::RunResult r =
      dgt::run("/usr/bin/unshare",
               {"-m", "sh", "-c", mounts + " && exec \"$0\" \"$@\"", std::string(DG_BIN_DIR) + "/dgload",
                "TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "MSG=LOG.TXT/F"},
               o);
  EXPECT_EQ(r.out, kPrompt) << r.err;
  EXPECT_EQ(log(), echo("C:AB,JOE", "C:\\BOX.DAT") + source("C:\\BOX.DAT", "C:AB,JOE") + kCannot + kNoSpace +
                       kStopped);
}

TEST_F(DgloadSpace, LargeFreeSpaceIsTakenWithoutSign) {
  box({"P,A a=30 b=6"});
  // The low 16 bits of 2,000,000,000 are 0x9400, which as a signed number would be -27,648. Such a
  // reading would bring up the prompt on an almost empty disk.
  dgt::RunResult r = loadWith("2000000000", "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(live("ZORVEN\\AB\\JOE00.XXX").size(), 1u);
}

TEST_F(DgloadSpace, Answers) {
  box({"P,A"});
  struct Case {
    std::string input;
    std::string screen;  // after the prompt
  };
  // A 9 in front ends the run whatever follows it. A long line of 69 or 70 characters counts as
  // one wrong answer, not several, and Q and @ are no drives here. The prompt itself is not
  // repeated after an error.
  const Case cases[] = {
      {"9\n", ""},
      {"9AB\n", ""},
      {"DE\n9\n", kInputError},
      {std::string(70, 'D') + "\n9\n", kInputError},
      {std::string(69, 'D') + "\n9\n", kInputError},
      {"Q\n@\n9\n", kBadDrive + kBadDrive},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // 100 bytes are less than the reserve alone, so even the smallest drawing brings up the
    // prompt.
    dgt::RunResult r = loadWith("100", c.input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kPrompt + c.screen);
    EXPECT_EQ(log().substr(log().size() - kStopped.size()), kStopped);
    EXPECT_FALSE(dgt::exists(d_->path('C', "ZORVEN\\AB")));
  }
}

TEST_F(DgloadSpace, JapaneseNewDriveLines) {
  box({"P,A"});
  dgt::RunOptions o;
  o.country = "81";
  o.freeBytes['C'] = "100";
  // A lower-case letter without a line end, so this also covers an answer that is cut off by the
  // end of input.
  o.input = "d";
  dgt::RunResult r = load({"TO=C:AB,JOE", "DOS=C:\\BOX.DAT", "MSG=LOG.TXT/F"}, o);
  EXPECT_EQ(r.status, 0);
  const std::string changed =
      "\r\n\x95\xa1\x8e\xca\x90\xe6\x82\xcc\x83h\x83\x89\x83" "C\x83u\x82\xf0 D \x82\xc9"
      "\x95\xcf\x8dX\x82\xb5\x82\xdc\x82\xb5\x82\xbd\xa1\r\n\r\nDOS FILE--C:\\BOX.DAT "
      "\x82\xf0 D:AB,JOE \x82\xcc\x83t\x83@\x83" "C\x83\x8b\r\n";
  // Searches for the text instead of comparing the whole log, as the other lines are covered by
  // JapaneseMessages.
  EXPECT_NE(log().find(changed), std::string::npos);
  EXPECT_EQ(live("ZORVEN\\AB\\JOE00.XXX", 'D').size(), 1u);
}

TEST_F(DgloadSpace, NewDriveTakesTheRestOfTheRun) {
  // The first drawing fits on C, the second needs more than C has.
  std::vector<std::string> rec =
      records(box({"SMALL,S", "BIG,B a=2 nunint=3000", "AFTER,A"}));
  // SMALL leaves room within 9,000, but BIG claims at least 256 + 4 * 3000 = 12,256 bytes. The
  // need is taken from nunint in the header, so its body in the container can stay small with a=2.
  dgt::RunResult r = loadWith("9000", "d\n");
  EXPECT_EQ(r.status, 0);
  // The prompt comes once: after the change, AFTER goes to D without another question.
  EXPECT_EQ(r.out, kPrompt);
  // "CAN NOT BE CONVERT" belongs to the first drawing only.
  EXPECT_EQ(log(), echo("C:AB,JOE", "C:\\BOX.DAT") + source("C:\\BOX.DAT", "C:AB,JOE") +
                       "\nDrawings being restored:\n\r\n" + line("SMALL", "S") + kNoSpace +
                       "\r\nDESTINATION DRIVE D CHENGED TO\r\n"
                       "\r\nDOS FILE--C:\\BOX.DAT  D:AB,JOE  FILE\r\n"
                       "\r\n" + line("BIG", "B") + "\r\n" + line("AFTER", "A") + kConvert);
  // What was restored before the change stays on C; nothing is moved to the new drive.
  std::vector<Entry> c = live("ZORVEN\\AB\\JOE00.XXX", 'C');
  std::vector<Entry> d = live("ZORVEN\\AB\\JOE00.XXX", 'D');
  ASSERT_EQ(c.size(), 1u);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].name, name20("BIG", "B"));
  // D has its own index and counts from record 1 again, so BIG is 010001 there although SMALL has
  // the same DOS name on C.
  EXPECT_EQ(file("ZORVEN\\AB\\QX010001.XXX", 'D'), stored(rec[1], "JOE00   ", "010001", "N1"));
  EXPECT_EQ(file("ZORVEN\\AB\\QX010002.XXX", 'D'), stored(rec[2], "JOE00   ", "010002", "N1"));
}

}  // namespace
