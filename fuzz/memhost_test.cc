// The in-memory host of the fuzzers: it must answer as the Linux host does
// (DOS error codes, paths, short writes), or the fuzzers would explore
// outcomes the programs never see. Built with the normal suite, so a change
// of the host interface reaches it at once.
#include "fuzz/memhost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fuzz/fuzz.h"
#include "store/listing.h"
#include "store/registry.h"

namespace {

using dgfuzz::MemHost;

std::string readAll(MemHost& h, int16_t fd) {
  std::string out;
  // A small buffer makes files longer than 7 bytes take several reads, which also checks that the
  // position moves on.
  char buf[7];
  for (;;) {
    uint16_t done = 0;
    EXPECT_EQ(h.read(fd, buf, sizeof buf, done), 0);
    if (done == 0) return out;
    out.append(buf, done);
  }
}

TEST(MemHost, PathsAreCaseBlindAndResolvedFromTheDriveAndItsDirectory) {
  MemHost h;
  h.put("C:\\ZORVEN\\AB\\JOE00.XXX", "abc");
  // The third path has no backslash after the drive, so it depends on the current directory, which
  // is still the root here. The last one climbs out of AB and back in.
  for (const char* p : {"C:\\zorven\\ab\\joe00.xxx", "\\ZORVEN\\AB\\JOE00.XXX", "C:ZORVEN\\AB\\JOE00.XXX",
                        "C:\\ZORVEN\\.\\AB\\..\\AB\\JOE00.XXX"}) {
    int16_t fd = 0;
    ASSERT_EQ(h.open(p, 0, fd), 0) << p;
    EXPECT_EQ(readAll(h, fd), "abc") << p;
    EXPECT_EQ(h.close(fd), 0);
  }
  ASSERT_EQ(h.chdir("C:\\ZORVEN"), 0);
  char cwd[64];
  ASSERT_EQ(h.getCwd(0, cwd), 0);
  // The drive and the leading backslash are not part of the answer.
  EXPECT_STREQ(cwd, "ZORVEN");
  int16_t fd = 0;
  EXPECT_EQ(h.open("AB\\JOE00.XXX", 0, fd), 0);
  EXPECT_EQ(h.open("Q:\\X", 0, fd), 15);
}

TEST(MemHost, ErrorCodesOfTheFileServices) {
  MemHost h;
  h.makeDirs("C:\\ZORVEN\\AB");
  h.put("C:\\ZORVEN\\AB\\RO.XXX", "x", host::kAttrReadOnly);
  int16_t fd = 0;
  // The calls run in order while the array is being filled, and the results are compared
  // afterwards. Each call is meant to fail and so leaves the fixture unchanged for the next; a
  // case that succeeds could alter what later ones find.
  struct Case {
    int got, want;
    const char* what;
  } cases[] = {
      {h.open("C:\\ZORVEN\\AB\\NONE.XXX", 0, fd), 2, "open of a missing file"},
      {h.open("C:\\ZORVEN\\XY\\NONE.XXX", 0, fd), 3, "open in a missing directory"},
      {h.open("C:\\ZORVEN\\AB", 0, fd), 5, "open of a directory"},
      {h.open("C:\\ZORVEN\\AB\\RO.XXX", 2, fd), 5, "write open of a read-only file"},
      {h.create("C:\\ZORVEN\\XY\\NEW.XXX", 0, fd), 3, "create in a missing directory"},
      {h.remove("C:\\ZORVEN\\AB\\RO.XXX"), 5, "remove of a read-only file"},
      {h.crtRemove("C:\\ZORVEN\\AB\\RO.XXX"), 13, "crtRemove of a read-only file"},
      {h.crtRemove("C:\\ZORVEN\\AB\\NONE.XXX"), 2, "crtRemove of a missing file"},
      {h.mkdir("C:\\ZORVEN\\AB"), 5, "mkdir of an existing directory"},
      {h.mkdir("C:\\A\\B"), 3, "mkdir below a missing directory"},
      {h.rmdir("C:\\ZORVEN\\AB"), 5, "rmdir of a directory with files"},
      {h.rename("C:\\ZORVEN\\AB\\NONE.XXX", "C:\\ZORVEN\\AB\\X.XXX"), 2, "rename of a missing file"},
      {h.close(99), 6, "close of a handle never given"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(MemHost, WriteSeekReadRenameAndTheSizeLimit) {
  MemHost h;
  h.makeDirs("C:\\D");
  int16_t fd = 0;
  ASSERT_EQ(h.create("C:\\D\\F", host::kAttrHidden, fd), 0);
  uint16_t done = 0;
  ASSERT_EQ(h.write(fd, "hello", 5, done), 0);
  EXPECT_EQ(done, 5);
  int32_t pos = 0;
  ASSERT_EQ(h.seek(fd, 0, 8, pos), 0);  // past the end: the gap reads as zero bytes
  ASSERT_EQ(h.write(fd, "!", 1, done), 0);
  // The position is 9 after the write at 8, so going back 100 would land before the start: error 1
  // and pos -1.
  EXPECT_EQ(h.seek(fd, 1, -100, pos), 1);
  EXPECT_EQ(pos, -1);
  // The refused seek has not harmed the handle. The file is 9 bytes long, so 2 before its end is
  // 7.
  ASSERT_EQ(h.seek(fd, 2, -2, pos), 0);
  EXPECT_EQ(pos, 7);
  ASSERT_EQ(h.close(fd), 0);
  ASSERT_EQ(h.rename("C:\\D\\F", "C:\\D\\G"), 0);
  // The length is given because the text contains zero bytes, where a plain C string would end.
  EXPECT_EQ(h.get("C:\\D\\G"), std::string("hello\0\0\0!", 9));
  uint16_t attr = 0;
  ASSERT_EQ(h.getAttr("C:\\D\\G", attr), 0);
  // The hidden attribute given to create has moved with the file.
  EXPECT_TRUE(attr & host::kAttrHidden);
  EXPECT_EQ(h.getAttr("C:\\D\\F", attr), 2);

  ASSERT_EQ(h.open("C:\\D\\G", 2, fd), 0);
  ASSERT_EQ(h.seek(fd, 0, static_cast<int32_t>(dgfuzz::kMemFileMax) - 2, pos), 0);
  ASSERT_EQ(h.write(fd, "abcd", 4, done), 0);
  EXPECT_EQ(done, 2);  // a full disk: a short count, no error
  ASSERT_EQ(h.open("C:\\D\\G", 0, fd), 0);
  // A handle opened with access 0 refuses writes with 5, although the file itself is not
  // read-only.
  EXPECT_EQ(h.write(fd, "x", 1, done), 5);
}

TEST(MemHost, TextFilesKeyboardAndDiskFree) {
  MemHost h;
  // Holds both kinds of carriage return: the one before a line feed is dropped, the lone one after
  // B=2 must stay.
  h.put("C:\\P1", "A=1\r\nB=2\rC\n");
  std::string text;
  ASSERT_TRUE(h.readTextFile("C:\\P1", text));
  EXPECT_EQ(text, "A=1\nB=2\rC\n");
  EXPECT_FALSE(h.readTextFile("C:\\P2", text));

  h.setKeyboard("  D 123456789 9");
  // Room for three characters and the closing zero, so the nine-digit word is too long. It must be
  // used up all the same, or the next call would meet it again instead of "9".
  char word[4];
  EXPECT_EQ(h.readWord(word, sizeof word), host::WordRead::kOk);
  EXPECT_STREQ(word, "D");
  EXPECT_EQ(h.readWord(word, sizeof word), host::WordRead::kTooLong);
  EXPECT_EQ(h.readWord(word, sizeof word), host::WordRead::kOk);
  EXPECT_STREQ(word, "9");
  EXPECT_EQ(h.readWord(word, sizeof word), host::WordRead::kEnd);

  h.setFreeClusters(3);
  host::DiskFree f{};
  ASSERT_TRUE(h.diskFree(4, nullptr, f));
  // 3 free clusters of 8 * 512 bytes; drive 4 reports the same count as the others, and drive 5
  // does not exist.
  EXPECT_EQ(uint32_t(f.sectorsPerCluster) * f.freeClusters * f.bytesPerSector, 3u * 4096u);
  EXPECT_FALSE(h.diskFree(5, nullptr, f));
}

// The store routines run on it as on a drive: a user registered in a new
// group, then listed (empty).
TEST(MemHost, StoreRoutinesRunOnIt) {
  MemHost h;
  host::install(&h);
  // These records are global and may hold what an earlier test left, so they are reset before the
  // store routines use them.
  DRMCM = DrmcmRec{};
  DRMDK = DrmdkRec{};
  dgfuzz::atGroupAB();
  // Starts at a value other than 0, so that the 0 expected below must come from the call.
  int16_t st = 9;
  drmfgu(st);
  EXPECT_EQ(st, 0);
  char idx[40] = "C:\\ZORVEN\\AB\\JOE00.XXX";
  drmfiu(idx, 22, "JOE", 3, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(h.get("C:\\ZORVEN\\AB\\JOE00.XXX").size(), 32u);
  drmgop(idx, 22, st);
  ASSERT_EQ(st, 0);
  int16_t counter = 0;
  char name[20], dos[8];
  drmpnp(counter, name, dos, st);
  // An index without drawings opens normally; the first request for an entry is what reports it,
  // with status 10.
  EXPECT_EQ(st, 10);
  drmgcl(st);
  // h ends with this test, so it must not stay installed as the current host.
  host::install(nullptr);
}

}  // namespace
