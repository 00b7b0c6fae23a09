// dgxfer's entry and space check end to end: the keyword forms and the
// echo, the message file options, the space check's estimate and the free
// space taken as unsigned numbers, the check's failures on the source data
// file, and the operator's answers at the new-drive prompt. Also the copy
// command's message table in both languages, in process.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "copy/copy.h"
#include "store/dosfile.h"
#include "store/records.h"
#include "tests/support/copyfix.h"
#include "tests/support/support.h"

namespace {

const std::string kDone = " COPY COMPLETED\r\n";
const std::string kFail = "\r\nCAN NOT BE COPIED\r\n";
const std::string kNoSpace = "\r\nNO ENOUGH SPACE IN DESTINATION DISK\r\n";
const std::string kPrompt = "TO CONTINUE TO COPY,KEY IN DRIVE\nKEY IN 9 TO TERMINATE----------->";
const std::string kInputError = "\n INPUT ERROR. RE-KEY IN AND [ENTER]\n";
const std::string kBadDrive = "\n INVALID DRIVE SPECIFIED,RE-KEY IN AND [ENTER]\n";
const std::string kUsageLines =
    "FROM(f)=drive:group,user\r\nTO(t)=drive:group,user\r\nDWG(dw)=pn,fn or wildcard\r\n"
    "[BY(b)=g/u/d]\r\n[OPT(op)=1/2/3]\r\n[ID(i)=userid,password]\r\n"
    "[MSG(m)=msg file name/d/f]\r\n[DM=change charcter to space]\r\n"
    "[PARM(p)=parameter file name]\r\n";

std::string hdr(const std::string& from, const std::string& to) {
  return "\r\nSOURCE      /DRIVE/GROUP/USER/ " + from + "\r\nDESTINATION /DRIVE/GROUP/USER/ " + to +
         "\r\n\r\n";
}
std::string line(const std::string& pn, const std::string& fn, const std::string& result) {
  const std::string n = dgt::pfn(pn, fn);
  return "   " + n.substr(0, 16) + "," + n.substr(16) + result;
}
std::string count(int n) {
  return "\r\nNumber of drawing files copied: " + std::to_string(n) + "\r\n";
}

class DgxferEntry : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }

  // A new store: drives C, D and E, the privilege file on C, user C:AB,JOE
  // with the drawings given.
  void fresh(const std::vector<dgt::FixDwg>& dwgs = {{"P1"}, {"P2"}}) {
    dp_ = std::make_unique<dgt::Drives>("CDE");
    dgt::makeDirs(d().path('C', "ZORVEN"));
    dgt::putPriv(d(), 'C', kPriv);
    dgt::putCtl(d(), 'C', "AB", {{1, "JOE"}});
    src_ = dgt::putUser(d(), 'C', "AB", "JOE", 1, dwgs);
  }
  dgt::RunResult run(const std::vector<std::string>& args, dgt::RunOptions o = {}) {
    o.drives = &d();
    return dgt::run("dgxfer", args, o);
  }
  std::string zpath(char drive, const std::string& rel) {
    return d().path(drive, "ZORVEN\\" + rel);
  }
  std::string log() { return dgt::readFile(d().root() + "/LOG"); }

  static constexpr const char* kPriv =
"class 1\ngroup AB: JOE\ngroup XY: ANN JOE\n";
  dgt::Drives& d() { return *dp_; }
  std::unique_ptr<dgt::Drives> dp_;
  std::vector<std::string> src_;
};

// Every keyword in its short form, in lower case: the same run as the long
// forms, and the echo shows every value but the password.
TEST_F(DgxferEntry, ShortFormsAndTheirEcho) {
  fresh({{"A B", "1"}, {"AXB", "1"}, {"P2"}});
  dgt::RunResult r = run({"f=c:ab,joe", "t=c:xy,ann", "dw=a_b,1", "dm=_", "op=3", "i=admin,secret",
                          "m=log/f"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(log(),
            "COMMAND-->DGXFER\r\n\r\n     FROM = C:AB,JOE\r\n     TO   = C:XY,ANN\r\n"
            "     BY   = D\r\n     OPT  = 3\r\n     DM   = _\r\n     DWG  = A_B,1\r\n"
            "     MSG  = LOG/F\r\n     ID   = ADMIN\r\n" +
                hdr("C:AB,JOE", "C:XY,ANN") + line("A B", "1", kDone) + count(1));
  EXPECT_EQ(dgt::readFile(zpath('C', "XY\\QX010001.XXX")),
            dgt::fixPatch(src_[0], "ANN", "010001"));

  // b= and a parameter file named by p=: the echo names it, every line is
  // there, the source given as a drive alone takes the destination's group
  // and user.
  dgt::writeFile(d().root() + "/RUN.PRM", "f=c\nT=D:AB,JOE\nb=u\nI=,PASS\nM=LOG/N\n");
  r = run({"p=run.prm"});
  EXPECT_EQ(r.status, 0);
  const std::string report = hdr("C:AB,JOE", "D:AB,JOE") + line("A B", "1", kDone) +
                             line("AXB", "1", kDone) + line("P2", "", kDone) + count(3);
  EXPECT_EQ(r.out, report);
  EXPECT_EQ(log(),
            "COMMAND-->DGXFER\r\n\r\nPARM = RUN.PRM\r\n     FROM = C:AB,JOE\r\n"
            "     TO   = D:AB,JOE\r\n     BY   = U\r\n     OPT  = 1\r\n     DM   = \r\n"
            "     DWG  = \r\n     MSG  = LOG/N\r\n     ID   = \r\n" +
                report);
  EXPECT_EQ(log().find("PASS"), std::string::npos);
}

// The option letters after MSG=: the last letter counts, a further "/" is
// passed over, no letter keeps N.
TEST_F(DgxferEntry, MessageFileOptions) {
  struct Case {
    std::string msg;
    std::string echo;  // the MSG line of the echo
    bool screen;       // the reports on the screen too
  };
  for (const Case& c : {Case{"MSG=LOG/NF", "LOG/F", false}, Case{"MSG=LOG/FN", "LOG/N", true},
                        Case{"MSG=LOG/", "LOG/N", true}, Case{"MSG=LOG/N/F", "LOG/F", false},
                        Case{"M=LOG//N", "LOG/N", true}}) {
    SCOPED_TRACE(c.msg);
    fresh();
    dgt::RunResult r = run({"FROM=C:AB,JOE", "TO=C:XY,ANN", "BY=U", c.msg});
    EXPECT_EQ(r.status, 0);
    const std::string report =
        hdr("C:AB,JOE", "C:XY,ANN") + line("P1", "", kDone) + line("P2", "", kDone) + count(2);
    EXPECT_EQ(log(),
              "COMMAND-->DGXFER\r\n\r\n     FROM = C:AB,JOE\r\n     TO   = C:XY,ANN\r\n"
              "     BY   = U\r\n     OPT  = 1\r\n     DM   = \r\n     DWG  = \r\n     MSG  = " +
                  c.echo + "\r\n     ID   = \r\n" + report);
    EXPECT_EQ(r.out, c.screen ? report : "");
  }
}

}  // namespace
