// The store paths and drive numbers of store/storepath.h: each path form,
// the name rule applied before anything is built, and the drive letters.
#include "store/storepath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "store/records.h"
#include "tests/support/support.h"

namespace {

class StorePath : public ::testing::Test {
 protected:
  // The tests write the global DRMCM record through setGroupAtHand and setIndexName, so it is
  // reset after each test to keep one test's group or index name out of the next.
  ~StorePath() override { dgt::resetRecords(); }
};

TEST_F(StorePath, EveryPathForm) {
  const StoreGroup g = groupNamed("D", "G1");
  struct Row {
    const char* path;
    // A plain function pointer, which only lambdas without captures convert to; that is why the
    // user and DOS names are literals inside each row's lambda.
    int16_t (*build)(const StoreGroup&, char*);
  } rows[] = {
      {"D:\\ZORVEN\\G1", [](const StoreGroup& s, char* o) { return groupDirPath(s, o); }},
      {"D:\\ZORVEN\\G1\\GROUPCTL.XXX",
       [](const StoreGroup& s, char* o) { return controlFilePath(s, o); }},
      {"D:\\ZORVEN\\G1\\JOE00.XXX",
       [](const StoreGroup& s, char* o) { return indexFilePath(s, "JOE", 3, o); }},
      {"D:\\ZORVEN\\G1\\QX050023.XXX",
       [](const StoreGroup& s, char* o) { return dataFilePath(s, "050023", o); }},
      {"D:\\ZORVEN\\G1\\QXTMPDRW.XXX",
       [](const StoreGroup& s, char* o) { return tempFilePath(s, o); }},
  };
  for (const Row& r : rows) {
    char out[kStorePathMax];
    // A builder returns the path's length without the terminating null, so D:\ZORVEN\G1 gives 12.
    EXPECT_EQ(r.build(g, out), static_cast<int16_t>(std::strlen(r.path))) << r.path;
    EXPECT_EQ(std::string(out), r.path);
  }
}

TEST_F(StorePath, TheLongestPathFits) {
  char out[kStorePathMax];
  const int16_t n = indexFilePath(groupNamed("C", "ABCD"), "ABCDEF", 6, out);
  EXPECT_EQ(n, 27);
  EXPECT_EQ(std::string(out), "C:\\ZORVEN\\ABCD\\ABCDEF00.XXX");
}

// Each row breaks the rule with one name; the paths built from that name
// are refused and nothing is written into the buffer.
TEST_F(StorePath, NamesThatBreakTheRuleBuildNothing) {
  enum Bad { kGroup, kUser, kDos };
  struct Row {
    const char* what;
    Bad bad;
    // The control character row splits its literal because a hex escape would otherwise take the
    // digits after it as its own.
    const char* name;
  } rows[] = {
      {"group with a dot", kGroup, "A.B"},
      {"group too long", kGroup, "ABCDE"},
      {"empty group", kGroup, ""},
      {"group with a backslash", kGroup, "A\\B"},
      {"user with a blank", kUser, "JO E"},
      {"user too long", kUser, "ABCDEFG"},
      {"user with a slash", kUser, "J/E"},
      {"DOS name with a slash", kDos, "01/001"},
      {"DOS name with a control character", kDos, "01\x01" "001"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const StoreGroup g = groupNamed("C", r.bad == kGroup ? r.name : "AB");
    const char* user = r.bad == kUser ? r.name : "JOE";
    const char* dos = r.bad == kDos ? r.name : "010001";
    char out[kStorePathMax];
    // The filler shows whether a refused call wrote anything: a path would put the drive letter
    // over the first #.
    std::memset(out, '#', sizeof out);
    // An index path uses the group and the user but no DOS name, so it must still be built in the
    // kDos rows.
    EXPECT_EQ(indexFilePath(g, user, static_cast<int>(std::strlen(user)), out) < 0, r.bad != kDos);
    if (r.bad != kDos) {
      EXPECT_EQ(out[0], '#');
    }
    // Filled again because in a kDos row the index path has just been written here.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(dataFilePath(g, dos, out) < 0, r.bad != kUser);
    if (r.bad == kGroup) {
      EXPECT_LT(groupDirPath(g, out), 0);
      EXPECT_LT(controlFilePath(g, out), 0);
      EXPECT_LT(tempFilePath(g, out), 0);
    }
    // In a kUser row the data path was rightly built and the filler is gone. In a kGroup row this
    // one check covers all four refused calls since the refill.
    if (r.bad != kUser) {
      EXPECT_EQ(out[0], '#');
    }
  }
}

TEST_F(StorePath, TheGroupAtHandAndItsIndexName) {
  dgt::setGroupAtHand('E', "XY");
  ASSERT_TRUE(setIndexName("ANN", 3));
  // The name field is padded with blanks to 12 bytes and compared by its size; ipathl holds the
  // length without the padding, 9 here.
  EXPECT_EQ(std::string(DRMCM.sgppat, sizeof DRMCM.sgppat), "ANN00.XXX   ");
  EXPECT_EQ(DRMCM.ipathl, 9);
  char out[kStorePathMax];
  EXPECT_EQ(indexPathAtHand(out), 22);
  EXPECT_EQ(std::string(out), "E:\\ZORVEN\\XY\\ANN00.XXX");
  EXPECT_EQ(dataFilePath(groupAtHand(), "010002", out), 25);
  EXPECT_EQ(std::string(out), "E:\\ZORVEN\\XY\\QX010002.XXX");
  // A refused user changes nothing.
  EXPECT_FALSE(setIndexName("TOOLONG", 7));
  EXPECT_FALSE(setIndexName("A.B", 3));
  EXPECT_EQ(std::string(DRMCM.sgppat, sizeof DRMCM.sgppat), "ANN00.XXX   ");
  EXPECT_EQ(DRMCM.ipathl, 9);
}

TEST_F(StorePath, ControlFileBesideAnIndex) {
  char idx[] = "C:\\ZORVEN\\AB\\JOE00.XXX";
  char out[kStorePathMax];
  EXPECT_EQ(controlFileOfIndex(idx, static_cast<int16_t>(std::strlen(idx)), out), 25);
  EXPECT_EQ(std::string(out), "C:\\ZORVEN\\AB\\GROUPCTL.XXX");
  // With no group directory between the store root and the index, there is no place for a control
  // file and the call fails.
  char flat[] = "C:\\ZORVEN\\JOE00.XXX";
  EXPECT_LT(controlFileOfIndex(flat, static_cast<int16_t>(std::strlen(flat)), out), 0);
}

TEST_F(StorePath, TheNameANewFileIsWrittenUnder) {
  char out[kStorePathMax];
  char idx[] = "C:\\ZORVEN\\AB\\JOE00.XXX";
  ASSERT_TRUE(newFilePath(idx, static_cast<int16_t>(std::strlen(idx)), out));
  EXPECT_EQ(std::string(out), "C:\\ZORVEN\\AB\\JOE00.NEW");
  char other[] = "C:\\ZORVEN\\AB\\JOE00.TXT";
  // Only the .XXX ending is exchanged for .NEW; a path with another ending is refused.
  EXPECT_FALSE(newFilePath(other, static_cast<int16_t>(std::strlen(other)), out));
}

TEST_F(StorePath, NewDosNames) {
  struct Row {
    int16_t usno, recno;
    const char* dos;
  } rows[] = {{5, 23, "050023"}, {1, 1, "010001"}, {99, 1023, "991023"}, {123, 12345, "232345"}};
  for (const Row& r : rows) {
    char dos[6];
    newDosName(r.usno, r.recno, dos);
    // The user number gives two digits and the record number four, zero-filled, and higher digits
    // are dropped: 123 and 12345 give 23 and 2345. The six bytes have no terminator, hence the
    // explicit length.
    EXPECT_EQ(std::string(dos, 6), r.dos) << r.usno << " " << r.recno;
  }
}

TEST_F(StorePath, DriveLettersAndNumbers) {
  EXPECT_EQ(driveNumber('A'), 1);
  EXPECT_EQ(driveNumber('a'), 1);
  EXPECT_EQ(driveNumber('Z'), 26);
  EXPECT_EQ(driveNumber('@'), 0);
  EXPECT_EQ(letterDrive('c'), 3);
  EXPECT_EQ(letterDrive('C'), 3);
  // In ASCII @, [ and { stand right beside the letter ranges, so a bound that is off by one shows
  // here.
  for (char c : {'1', '@', '[', ' ', '\0', '{'}) EXPECT_EQ(letterDrive(c), 0) << int(c);
  EXPECT_EQ(driveLetter(1), 'A');
  EXPECT_EQ(driveLetter(26), 'Z');
}

// The store's file names decide what a file is, in one place: an index is
// a registered user's name and 00.XXX, a data file QX and six digits.
TEST(StoreFileNames, KindsFromTheStoresNaming) {
  // QX0101 is registered because its index, QX010100.XXX, also has the form of a data file, and
  // registration must win. QX020100.XXX has the same form but no such user, so it is data. The
  // comparison is exact, so joe00.xxx counts as an index only if the name is put in upper case
  // before this is asked.
  const auto reg = [](std::string_view u) { return u == "JOE" || u == "QX0101"; };
  const struct {
    const char* name;
    StoreFileKind kind;
  } rows[] = {
      {"QX020100.XXX", StoreFileKind::kData},      {"qx010200.xxx", StoreFileKind::kData},
      {"JOE00.XXX", StoreFileKind::kIndex},        {"joe00.xxx", StoreFileKind::kIndex},
      {"CAT00.XXX", StoreFileKind::kUnregisteredIndex},
      {"QX0101" "00.XXX", StoreFileKind::kIndex},  {"GROUPCTL.XXX", StoreFileKind::kControl},
      {"QXTMPDRW.XXX", StoreFileKind::kTemp},      {"JOE00.NEW", StoreFileKind::kNewFile},
      {"GROUPCTL.NEW", StoreFileKind::kNewFile},   {"QX01A1B2.XXX", StoreFileKind::kOther},
      {"QX0101.XXX", StoreFileKind::kOther},       {"NOTES.TXT", StoreFileKind::kOther},
  };
  for (const auto& r : rows) EXPECT_EQ(storeFileKind(r.name, reg), r.kind) << r.name;
  // Without a lookup no user counts as registered, so the name that was kIndex above is now an
  // unregistered index.
  EXPECT_EQ(storeFileKind("JOE00.XXX", nullptr), StoreFileKind::kUnregisteredIndex);
}

}  // namespace
