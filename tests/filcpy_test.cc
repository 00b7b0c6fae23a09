// The drawing data file transfer in process: filcpy's statuses and block
// edges, and what a failing finish leaves behind (with a host that fails
// chosen calls).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "copy/copy.h"
#include "host/host.h"
#include "store/records.h"
#include "tests/support/copyfix.h"
#include "tests/support/support.h"

namespace {

class Filcpy : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.useInProcess();
    CPY = CpyRec{};
  }
  // filcpy from C:\<src> to C:\<dst>, the header fixed on the way with
  // fix where given; dst left open in *keep where given.
  int16_t copy(const std::string& src, const std::string& dst, HeaderFix* fix = nullptr,
               int16_t* keep = nullptr) {
    std::string s = "C:\\" + src, t = "C:\\" + dst;
    char sp[64], tp[64];
    std::strcpy(sp, s.c_str());
    std::strcpy(tp, t.c_str());
    int16_t st = -99;
    filcpy(sp, static_cast<int16_t>(s.size()), tp, static_cast<int16_t>(t.size()), st, 0, keep, -1, fix);
    return st;
  }
  static HeaderFix fixOf(const char* dos) {
    HeaderFix fix;
    fix.usrnm = "ANN";
    std::memcpy(fix.dosnm, dos, sizeof fix.dosnm);
    return fix;
  }
  std::string at(const std::string& rel) { return dgt::readFile(drives_.path('C', rel)); }

  dgt::Drives drives_{"C"};
};

// Runs dgxfer in this process with args after the program's name: its exit
// status.
int dgxferHere(std::vector<std::string> args) {
  args.insert(args.begin(), "dgxfer");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return dgxfer_main(static_cast<int>(args.size()), argv.data());
}

TEST_F(Filcpy, CopiesEveryByteAcrossBlockEdges) {
  for (size_t n : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{4095}, size_t{4096}, size_t{4097},
                   size_t{31999}, size_t{32000}, size_t{32001}, size_t{96000}, size_t{100003}}) {
    std::string data;
    for (size_t i = 0; i < n; ++i) data += static_cast<char>((i * 31 + i / 256) & 0xFF);
    dgt::writeFile(drives_.path('C', "SRC"), data);
    EXPECT_EQ(copy("SRC", "DST"), 0) << n;
    EXPECT_EQ(at("DST"), data) << n;
    // With the owner and DOS name written on the way: where the source
    // holds the header's part that they lie in.
    HeaderFix fix = fixOf("010007");
    EXPECT_EQ(copy("SRC", "FIX", &fix), 0) << n;
    EXPECT_EQ(fix.written, n >= 64) << n;
    EXPECT_EQ(at("FIX"), n >= 64 ? dgt::fixPatch(data, "ANN", "010007") : data) << n;
  }
}

// The finish of a new drawing writes the header again only where the copy
// wrote another DOS name than the entry's (or none): every write fails
// once the copy is made, so a finish that writes fails.
TEST_F(Filcpy, AHeaderTheCopyWroteIsWrittenAgainOnlyWhereTheEntryNamesAnother) {
  std::string data;
  for (size_t i = 0; i < 5000; ++i) data += static_cast<char>((i * 7) & 0xFF);
  dgt::writeFile(drives_.path('C', "SRC"), data);
  struct Row {
    const char* copied;  // the DOS name the copy wrote; nullptr none
    const char* entry;   // the new entry's
    int result;
  } rows[] = {{"010007", "010007", FixResult::kDone},
              {"010007", "010008", FixResult::kWriteFailed},
              {nullptr, "010007", FixResult::kWriteFailed}};
  for (const Row& r : rows) {
    std::filesystem::remove(drives_.path('C', "DST.XXX"));
    HeaderFix fix = fixOf(r.copied != nullptr ? r.copied : "000000");
    int16_t out = -1;
    ASSERT_EQ(copy("SRC", "TMP.XXX", r.copied != nullptr ? &fix : nullptr, &out), 0);
    dgt::FaultHost fail;
    fail.fail(dgt::FaultHost::kWrite, 1, 29, true);
    char entry[32] = {};
    std::memcpy(entry + 24, r.entry, 6);
    char tmp[] = "C:\\TMP.XXX", newp[] = "C:\\DST.XXX";
    EXPECT_EQ(fixnew("ANN", tmp, entry, newp, out, nullptr, &fix), r.result) << r.entry;
    if (r.result == FixResult::kDone) {
      EXPECT_EQ(at("DST.XXX"), dgt::fixPatch(data, "ANN", r.entry));
    }
  }
}

TEST_F(Filcpy, Failures) {
  dgt::CaptureHost cap;
  EXPECT_EQ(copy("NONE", "DST"), 1);
  EXPECT_EQ(cap.screenBytes, "\r\nSOURCE DRAWING NOT FOUND\r\n");
  EXPECT_FALSE(dgt::exists(drives_.path('C', "DST")));
  dgt::writeFile(drives_.path('C', "SRC"), "abc");
  EXPECT_EQ(copy("SRC", "NODIR\\DST"), 2);
}

// A new drawing whose temporary file cannot be renamed: its fresh index
// entry goes back onto the free chain, so no entry is left without data.
TEST_F(Filcpy, FailedNewDrawingGivesItsEntryBack) {
  dgt::Drives d("C");
  const auto src = dgt::putJoeStore(d, {{"P1"}, {"P2"}});
  d.useInProcess();
  dgt::FaultHost fail;  // every rename of the temporary drawing file
  fail.fail(dgt::FaultHost::kRename, 1, 5, true).onPath("QXTMPDRW");
  dgt::CaptureHost cap;
  EXPECT_EQ(dgxferHere({"FROM=C:AB,JOE", "TO=C:XY,ANN", "BY=U"}), 0);
  EXPECT_EQ(cap.screenBytes.substr(cap.screenBytes.size() - 21), "\r\nCAN NOT BE COPIED\r\n");
  const std::string idx = dgt::readFile(d.path('C', "ZORVEN\\XY\\ANN00.XXX"));
  EXPECT_EQ(idx, dgt::ixBuild(1, {}, 2));
  EXPECT_EQ(dgt::ixChain(idx, false), std::vector<int>{1});
  EXPECT_FALSE(dgt::exists(d.path('C', "ZORVEN\\XY\\QX010001.XXX")));
  // The patched copy waits in the temporary file.
  EXPECT_EQ(dgt::readFile(d.path('C', "ZORVEN\\XY\\QXTMPDRW.XXX")),
            dgt::fixPatch(src[0], "ANN", "010001"));
}

// Installed for its lifetime: the host's answer for files on a file
// server's share, where no file system counts as a known local disk.
class AsOnAShare : public host::HostWrapper {
 public:
  AsOnAShare() : host::HostWrapper(host::current()) { host::install(this); }
  ~AsOnAShare() override { host::install(&base_); }
  bool knownLocalDisk(int16_t) override { return false; }
};

// The copy writes the owner and DOS name with its first page off a local
// disk and after the kernel's copy of the whole file on one: the same bytes
// either way, for a new drawing, a replaced one, and a source shorter than
// a page.
TEST_F(Filcpy, OwnerAndDosNameTheSameOnAShareAndOnALocalDisk) {
  for (const bool share : {false, true}) {
    SCOPED_TRACE(share ? "share" : "local disk");
    dgt::Drives d("C");
    const auto src = dgt::putJoeStore(d, {{"P1", "", "  ", 1, 2, std::string(9000, 'p')}, {"P2"}});
    dgt::putCtl(d, 'C', "XY", {{1, "ANN"}});
    dgt::putUser(d, 'C', "XY", "ANN", 1, {{"P2"}});
    d.useInProcess();
    std::optional<AsOnAShare> onShare;
    if (share) onShare.emplace();
    dgt::CaptureHost cap;
    EXPECT_EQ(dgxferHere({"FROM=C:AB,JOE", "TO=C:XY,ANN", "BY=U", "OPT=3"}), 0);
    EXPECT_EQ(CPY.cpycnt, 2);
    // P2 replaced the drawing of record 1, P1 is new in record 2.
    EXPECT_EQ(dgt::readFile(d.path('C', "ZORVEN\\XY\\QX010001.XXX")), dgt::fixPatch(src[1], "ANN", "010001"));
    EXPECT_EQ(dgt::readFile(d.path('C', "ZORVEN\\XY\\QX010002.XXX")), dgt::fixPatch(src[0], "ANN", "010002"));
  }
}

// Cuts a file short, or writes other bytes in its place, when the temporary
// drawing file is made: as another program may change the source between
// the space check's read of its counts and the copy.
class CutAtCreate : public dgt::InterceptHost {
 public:
  std::string file;  // host path; "" once cut
  size_t keep = 0;   // bytes left
  std::string now;   // where given, the bytes written in place instead

 protected:
  int onCall(const Call& c) override {
    if (c.op == kCreate && c.path.find("QXTMPDRW") != std::string::npos && !file.empty()) {
      dgt::writeFile(file, now.empty() ? dgt::readFile(file).substr(0, keep) : now);
      file.clear();
    }
    return 0;
  }
};

// The new file's owner and DOS name are written only where the copy put at
// least the header's first 64 bytes, which hold them: a source cut below
// those since the space check fails the drawing, its fresh entry given
// back, and no drawing is made of the cut bytes; a source cut to more than
// those bytes is copied as it now is.
TEST_F(Filcpy, SourceCutShortAfterTheSpaceCheck) {
  for (size_t keep : {size_t{40}, size_t{100}}) {
    dgt::Drives d("C");
    const auto src = dgt::putJoeStore(d, {{"P1"}});
    d.useInProcess();
    CutAtCreate cut;
    cut.file = d.path('C', "ZORVEN\\AB\\QX010001.XXX");
    cut.keep = keep;
    dgt::CaptureHost cap;
    EXPECT_EQ(dgxferHere({"FROM=C:AB,JOE", "TO=C:XY,ANN", "BY=U"}), 0) << keep;
    const std::string copied = d.path('C', "ZORVEN\\XY\\QX010001.XXX");
    const std::string idx = dgt::readFile(d.path('C', "ZORVEN\\XY\\ANN00.XXX"));
    if (keep < 64) {
      EXPECT_EQ(cap.screenBytes.substr(cap.screenBytes.size() - 21), "\r\nCAN NOT BE COPIED\r\n");
      EXPECT_EQ(dgt::ixChain(idx, false), std::vector<int>{1});
      EXPECT_FALSE(dgt::exists(copied));
    } else {
      EXPECT_EQ(dgt::readFile(copied), dgt::fixPatch(src[0].substr(0, keep), "ANN", "010001"));
    }
  }
}

// A source longer than a page that another program changes in place after
// the space check (cut, rewritten, grown, as a program saving the drawing
// over its file does) is copied as it is at the copy, never the space
// check's first page joined to the rest of the new bytes.
TEST_F(Filcpy, ASourceChangedAfterTheSpaceCheckIsCopiedAsItIsThen) {
  const std::string other(9000, 'n');
  struct Row {
    size_t keep;
    std::string now;
  } rows[] = {{100, ""}, {5000, ""}, {0, other.substr(0, 8192)}, {0, other}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.keep);
    dgt::Drives d("C");
    const auto src = dgt::putJoeStore(d, {{"P1", "", "  ", 1, 2, std::string(8192 - 256, 'o')}});
    d.useInProcess();
    CutAtCreate cut;
    cut.file = d.path('C', "ZORVEN\\AB\\QX010001.XXX");
    cut.keep = r.keep;
    cut.now = r.now;
    const std::string then = r.now.empty() ? src[0].substr(0, r.keep) : r.now;
    dgt::CaptureHost cap;
    EXPECT_EQ(dgxferHere({"FROM=C:AB,JOE", "TO=C:XY,ANN", "BY=U"}), 0);
    const std::string got = dgt::readFile(d.path('C', "ZORVEN\\XY\\QX010001.XXX"));
    const std::string want = dgt::fixPatch(then, "ANN", "010001");
    const size_t from = std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin();
    EXPECT_TRUE(got == want) << got.size() << " bytes copied of " << want.size() << ", first differing at " << from;
  }
}

}  // namespace
