// Path builders of the store layout (drmsdr, crtidx, lenidx), the field
// copies (txtcpy, zmovec), the group paths (grppth, ctlpth, grplen, ctllen)
// and the five-digit numbers (numdg5).
#include "store/layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "store/grppath.h"
#include "store/records.h"
#include "tests/support/support.h"

namespace {

std::string wka(size_t n) { return std::string(DRMCM.drmwka, n); }

// Fills DRMCM with drive, group and user the way the commands do.
void atUser(char drive, const std::string& grp, const std::string& user) {
  dgt::resetRecords();
  std::memset(DRMCM.drmwka, '#', sizeof DRMCM.drmwka);
  dgt::setGroupAtHand(drive, grp);
  dgt::setIndexNameAtHand(user);
}

TEST(Layout, IndexPathForms) {
  struct Row {
    char drive;
    const char* grp;
    const char* user;
    const char* path;
  } rows[] = {
      {'C', "AB", "JOE", "C:\\ZORVEN\\AB\\JOE00.XXX"},
      {'C', "ABCD", "ABCDEF", "C:\\ZORVEN\\ABCD\\ABCDEF00.XXX"},
      {'C', "A", "B", "C:\\ZORVEN\\A\\B00.XXX"},
  };
  for (const Row& r : rows) {
    atUser(r.drive, r.grp, r.user);
    int16_t len = -1, len2 = -1;
    crtidx(len);
    lenidx(len2);
    std::string want = r.path;
    EXPECT_EQ(len, static_cast<int16_t>(want.size())) << r.path;
    EXPECT_EQ(len2, len);
    // The path, one blank where the NUL goes, the rest of drmwka untouched.
    EXPECT_EQ(wka(50), want + " " + std::string(50 - want.size() - 1, '#')) << r.path;
  }
}

// Lengths beyond their fields (which the commands refuse before they get
// here) are held to the fields: nothing past grpnm or sgppat is read and
// nothing past drmwka is written.
TEST(Layout, LengthsHeldToTheirFields) {
  atUser('C', "ABCD", "ABCDEF");
  DRMCM.igrpln = 300;
  DRMCM.ipathl = 90;
  std::memcpy(DRMCM.drmend, "@@", 2);
  std::memset(DRMCM.pnfnnm, '%', sizeof DRMCM.pnfnnm);
  int16_t len = -1;
  crtidx(len);
  EXPECT_EQ(len, 27);
  EXPECT_EQ(wka(28), "C:\\ZORVEN\\ABCD\\ABCDEF00.XXX ");
  EXPECT_EQ(std::string(DRMCM.drmend, 2), "@@");
  grppth(len);
  EXPECT_EQ(len, 14);
  ctlpth(len);
  EXPECT_EQ(len, 27);
  EXPECT_EQ(std::string(DRMCM.drmend, 2), "@@");
}

TEST(Layout, RootPrefixChangesOnlyTenPositions) {
  atUser('D', "AB", "JOE");
  drmsdr();
  EXPECT_EQ(wka(50), "D:\\ZORVEN\\" + std::string(40, '#'));
}

TEST(Layout, FieldCopies) {
  char buf[20];
  std::memset(buf, '#', sizeof buf);
  zmovec(buf, 11, 14, "AB", 1, 2);
  EXPECT_EQ(std::string(buf, 20), std::string(10, '#') + "AB  " + std::string(6, '#'));

  // A range that ends before it starts changes nothing.
  std::memset(buf, '#', sizeof buf);
  zmovec(buf, 5, 4, "AB", 1, 2);
  zmovec(buf, 1, 4, "AB", 2, 1);
  EXPECT_EQ(std::string(buf, 20), std::string(20, '#'));

  // A source longer than the destination is cut; source columns count from 1.
  std::memset(buf, '#', sizeof buf);
  zmovec(buf, 1, 3, "ABCDEF", 2, 6);
  EXPECT_EQ(std::string(buf, 5), "BCD##");

  std::memset(buf, '#', sizeof buf);
  txtcpy(buf, 6, "XYZ", 3);
  EXPECT_EQ(std::string(buf, 7), "XYZ   #");
  txtcpy(buf, 0, "Q", 1);
  EXPECT_EQ(buf[0], 'X');
}

TEST(Layout, GroupPaths) {
  atUser('D', "G1", "JOE");
  int16_t len = -1;
  grppth(len);
  EXPECT_EQ(len, 12);
  EXPECT_EQ(wka(len + 1), "D:\\ZORVEN\\G1#");
  ctlpth(len);
  EXPECT_EQ(len, 25);
  EXPECT_EQ(wka(len + 1), "D:\\ZORVEN\\G1\\GROUPCTL.XXX#");

  // The lengths alone write nothing.
  std::memset(DRMCM.drmwka, '#', sizeof DRMCM.drmwka);
  grplen(len);
  EXPECT_EQ(len, 12);
  ctllen(len);
  EXPECT_EQ(len, 25);
  EXPECT_EQ(wka(50), std::string(50, '#'));
}

TEST(Layout, FiveDigitNumbers) {
  struct Row {
    int16_t n;
    const char* out;
  } rows[] = {{0, "00000"}, {7, "00007"}, {23, "00023"}, {32767, "32767"}, {-1, "?????"},
              {-32768, "?????"}};
  for (const Row& r : rows) {
    char out[6] = "#####";
    numdg5(r.n, out);
    EXPECT_EQ(std::string(out), r.out) << r.n;
  }
}

}  // namespace
