// The Linux host: drives, DOS paths, handles, error codes, read-only and
// hidden files, free space, country code and console.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/codepage.h"
#include "host/host.h"
#include "host/syscalls.h"
#include "tests/support/storefix.h"
#include "tests/support/support.h"

namespace {

// Fetched again on each call, so the tests never keep a reference across the resetLinux in the
// fixture's destructor.
host::Host& H() { return host::current(); }

// Runs the body with the process's current directory at dir.
template <class F>
void inDir(const std::string& dir, F body) {
  char old[4096];
  // ASSERT_* returns from the function it stands in. If either call before the body fails, inDir
  // ends without running the body, so the body never works in the wrong directory.
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // The body is a lambda, so a failed ASSERT in it leaves just the lambda, and the change back to
  // the old directory below still happens.
  body();
  ASSERT_EQ(chdir(old), 0);
}

// Reads the whole file through the host; "" plus code when it fails.
int slurp(const char* dosPath, std::string& out) {
  out.clear();
  int16_t h = 0;
  if (int e = H().open(dosPath, 0, h)) return e;
  // There is one read, so at most 256 bytes come back. The fixture's files hold a few bytes each.
  // A test with longer content needs a loop here.
  char buf[256];
  uint16_t done = 0;
  int e = H().read(h, buf, sizeof buf, done);
  // done starts at 0, so an open file that yields nothing gives "". The read's code is kept in e
  // and returned after the close, so a failed read does not leak the handle.
  out.assign(buf, done);
  H().close(h);
  return e;
}

// The file's bytes read through the host, or "DOS error N" when the open
// or the read fails.
std::string readVia(const char* dosPath) {
  std::string got;
  const int e = slurp(dosPath, got);
  return e == 0 ? got : "DOS error " + std::to_string(e);
}

std::string upper(std::string s) {
  // toupper is undefined for negative values, and a plain char above 0x7F may be negative, hence
  // the cast through unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Fixture with two drives that hold the same DOS path but different text, so the content read back
// tells which drive a path reached. The file is spelled in lower case on C and in upper case on D,
// which makes each lookup on C by FILE.TXT a case-blind one.
class HostTest : public ::testing::Test {
 protected:
  HostTest() : d("CD") {
    d.useInProcess('C');
    dgt::writeFile(d.path('C', "ZORVEN/AB/file.txt"), "on C");
    dgt::writeFile(d.path('D', "ZORVEN/AB/FILE.TXT"), "on D");
    // Country and screen output depend on the locale, so the LANG of whoever starts the tests must
    // not leak in.
    unsetenv("LANG");
  }
  // The destructor body runs before the member d is destroyed, so the host is reset while the
  // drives still exist.
  ~HostTest() override { host::resetLinux(); }
  dgt::Drives d;
};

TEST_F(HostTest, DosPathFormsReachTheirFiles) {
  struct Case {
    std::string path;
    int code;
    const char* content;
  } cases[] = {
      {"C:\\ZORVEN\\AB\\FILE.TXT", 0, "on C"},   // case-blind on every component
      {"c:/zorven/ab/file.txt", 0, "on C"},      // "/" separates too
      {"D:\\ZORVEN\\AB\\FILE.TXT", 0, "on D"},
      {"\\ZORVEN\\AB\\FILE.TXT", 0, "on C"},     // default drive
      {"C:ZORVEN\\AB\\FILE.TXT", 0, "on C"},     // relative to the drive's root
      {upper(d.dir('D')) + "/ZORVEN/AB/FILE.TXT", 0, "on D"},  // host absolute, upper-cased
      {"C:\\ZORVEN\\AB\\NONE.TXT", 2, ""},
      {"C:\\ZORVEN\\XX\\FILE.TXT", 3, ""},
      {"C:\\ZORVEN\\AB\\FILE.TXT\\X", 3, ""},   // a file on the way
      {"Q:\\ZORVEN\\AB\\FILE.TXT", 3, ""},      // no such drive
      {"#:\\ZORVEN\\AB\\FILE.TXT", 3, ""},      // no letter: not drive C
      {"$:\\ZORVEN\\AB\\FILE.TXT", 3, ""},      // nor drive D
      {"c:ZORVEN\\AB\\FILE.TXT", 0, "on C"},
      {"C:\\..\\D\\ZORVEN\\AB\\FILE.TXT", 3, ""},  // never above the drive's root
      {"C:\\ZORVEN", 5, ""},                    // a directory
  };
  for (const auto& c : cases) {
    std::string got;
    EXPECT_EQ(slurp(c.path.c_str(), got), c.code) << c.path;
    EXPECT_EQ(got, c.content) << c.path;
  }
  // A relative path without drive is relative to the process's directory.
  inDir(d.dir('D'), [&] {
    EXPECT_EQ(readVia("zorven\\AB\\file.txt"), "on D");
  });
}

TEST_F(HostTest, ExactSpellingWinsAndCreatedNamesKeepTheirSpelling) {
  dgt::writeFile(d.path('C', "abc"), "lower");
  dgt::writeFile(d.path('C', "ABC"), "upper");
  EXPECT_EQ(readVia("C:\\abc"), "lower");
  EXPECT_EQ(readVia("C:\\ABC"), "upper");

  int16_t h = 0;
  ASSERT_EQ(H().create("c:\\zorven\\ab\\NEW.XXX", 0, h), 0);
  EXPECT_EQ(H().close(h), 0);
  EXPECT_EQ(H().mkdir("C:\\Zorven\\NEWDIR"), 0);
  EXPECT_EQ(dgt::listDir(d.path('C', "ZORVEN/AB")), (std::vector<std::string>{"NEW.XXX", "file.txt"}));
  EXPECT_TRUE(dgt::exists(d.path('C', "ZORVEN/NEWDIR")));
  // Missing directories on the way are not created.
  EXPECT_EQ(H().create("C:\\NOPE\\NEW.XXX", 0, h), 3);
  EXPECT_EQ(H().mkdir("C:\\NOPE\\SUB"), 3);
  EXPECT_FALSE(dgt::exists(d.path('C', "NOPE")));
  // Creating over an existing file truncates it.
  ASSERT_EQ(H().create("C:\\ZORVEN\\AB\\FILE.TXT", 0, h), 0);
  H().close(h);
  EXPECT_EQ(dgt::readFile(d.path('C', "ZORVEN/AB/file.txt")), "");
}

TEST_F(HostTest, DriveMapDefaultsAndDefaultDrive) {
  EXPECT_TRUE(H().driveExists(3));
  EXPECT_TRUE(H().driveExists(4));
  EXPECT_FALSE(H().driveExists(5));
  EXPECT_EQ(H().defaultDrive(), 3);
  setenv("DG_DEFAULT_DRIVE", "d", 1);
  EXPECT_EQ(H().defaultDrive(), 4);
  EXPECT_EQ(readVia("\\ZORVEN\\AB\\FILE.TXT"), "on D");
  // Unset: the deepest drive that holds the current directory, else C.
  unsetenv("DG_DEFAULT_DRIVE");
  dgt::makeDirs(d.dir('C') + "/E");
  setenv("DG_DRIVE_E", (d.dir('C') + "/E").c_str(), 1);
  inDir(d.dir('C') + "/E", [&] { EXPECT_EQ(H().defaultDrive(), 5); });
  inDir(d.path('D', "ZORVEN"), [&] { EXPECT_EQ(H().defaultDrive(), 4); });
  inDir("/", [&] { EXPECT_EQ(H().defaultDrive(), 3); });
  // A variable naming a missing directory makes no drive.
  setenv("DG_DRIVE_F", (d.root() + "/missing").c_str(), 1);
  EXPECT_FALSE(H().driveExists(6));
}

TEST_F(HostTest, EmbeddedDefaultMakesDriveCTheCurrentDirectory) {
  unsetenv("DG_DRIVE_C");
  unsetenv("DG_DRIVE_D");
  unsetenv("DG_DEFAULT_DRIVE");
  inDir(d.dir('D'), [&] {
    EXPECT_TRUE(H().driveExists(3));
    EXPECT_FALSE(H().driveExists(4));
    EXPECT_EQ(H().defaultDrive(), 3);
    EXPECT_EQ(readVia("C:\\ZORVEN\\AB\\FILE.TXT"), "on D");
  });
}

TEST_F(HostTest, CurrentDirectoryPerDriveStaysInTheProcess) {
  char before[4096], after[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  char buf[64];
  EXPECT_EQ(H().getCwd(4, buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(H().chdir("d:\\zorven\\ab"), 0);
  EXPECT_EQ(H().getCwd(4, buf), 0);
  EXPECT_STREQ(buf, "ZORVEN\\AB");
  EXPECT_EQ(H().getCwd(3, buf), 0);
  EXPECT_STREQ(buf, "");
  // "D:" without a backslash is relative to the drive's root, whatever its
  // current directory.
  dgt::writeFile(d.path('D', "FILE.TXT"), "root of D");
  EXPECT_EQ(readVia("D:FILE.TXT"), "root of D");
  EXPECT_EQ(readVia("D:ZORVEN\\AB\\FILE.TXT"), "on D");
  EXPECT_EQ(H().chdir("D:\\NONE"), 3);
  EXPECT_EQ(H().chdir("D:\\ZORVEN\\AB\\FILE.TXT"), 3);
  EXPECT_EQ(H().chdir("D:\\"), 0);
  EXPECT_EQ(H().getCwd(4, buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(H().getCwd(9, buf), 15);
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
}

TEST_F(HostTest, DosErrorCodes) {
  int16_t h = 0;
  EXPECT_EQ(H().rmdir("C:\\ZORVEN\\AB"), 5);   // not empty
  EXPECT_EQ(H().rmdir("C:\\ZORVEN\\XX"), 3);
  // A drive's root directory is neither removed nor renamed.
  dgt::makeDirs(d.dir('E'));
  setenv("DG_DRIVE_E", d.dir('E').c_str(), 1);
  // E is empty, so a plain rmdir would succeed. Code 5 can come only from the rule that protects a
  // drive's root, and the next line reaches the same root through "..".
  EXPECT_EQ(H().rmdir("E:\\"), 5);
  EXPECT_EQ(H().rmdir("E:\\ZORVEN\\.."), 5);
  EXPECT_EQ(H().rename("E:\\", "C:\\E"), 5);
  EXPECT_TRUE(dgt::exists(d.dir('E')));
  EXPECT_EQ(H().mkdir("C:\\ZORVEN\\AB"), 5);   // exists
  EXPECT_EQ(H().remove("C:\\ZORVEN\\AB"), 5);  // a directory
  EXPECT_EQ(H().remove("C:\\ZORVEN\\AB\\NONE"), 2);
  EXPECT_EQ(H().remove("C:\\NONE\\NONE"), 3);
  EXPECT_EQ(H().create("C:\\ZORVEN", 0, h), 5);
  // 6 is the DOS code for an invalid handle; 123 and 99 were never handed out.
  EXPECT_EQ(H().close(123), 6);
  uint16_t done = 0;
  char b[4];
  EXPECT_EQ(H().read(99, b, 4, done), 6);
  EXPECT_EQ(H().write(99, b, 4, done), 6);
  // Anything else is 31: a running program cannot be opened for writing
  // (text file busy), where the kernel still refuses that.
  char self[4096] = {};
  // readlink writes no terminator. The buffer is zeroed and one byte is held back, so self stays a
  // proper string.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  if (int busy = H().open(self, 2, h); busy == 0) {
    H().close(h);
  } else {
    EXPECT_EQ(busy, 31);
  }
  // Too many open files.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  // Just the soft limit is lowered. The hard limit stays, so the old value can be set again
  // without privileges.
  low.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int16_t> open;
  int e = 0;
  // Twenty tries against a limit of 16 descriptors, so an open has to fail before the loop ends.
  // The failure must come back as DOS code 4.
  for (int i = 0; i < 20 && e == 0; ++i) {
    e = H().open("C:\\ZORVEN\\AB\\FILE.TXT", 0, h);
    if (e == 0) open.push_back(h);
  }
  EXPECT_EQ(e, 4);
  // The checks between lowering and restoring the limit are EXPECTs, which do not return early, so
  // the handles are closed and the limit is raised again even when the code is wrong.
  for (int16_t x : open) H().close(x);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
}

TEST_F(HostTest, HandlesReadWriteSeekAndRename) {
  int16_t h = 0, h2 = 0;
  ASSERT_EQ(H().create("C:\\ZORVEN\\T.XXX", 0, h), 0);
  // DOS reserves handles 0 to 4 for the standard devices, so files start at 5.
  EXPECT_GE(h, 5);
  ASSERT_EQ(H().open("C:\\ZORVEN\\AB\\FILE.TXT", 0, h2), 0);
  EXPECT_NE(h, h2);
  uint16_t done = 0;
  EXPECT_EQ(H().write(h, "0123456789", 10, done), 0);
  EXPECT_EQ(done, 10);
  EXPECT_EQ(H().flush(h), 0);
  int32_t pos = 0;
  // The second argument is the origin: 0 start, 1 current position, 2 end. On the ten bytes
  // written this gives 0+2=2, then 2+3=5, then 10-1=9. A target before the start fails and sets
  // pos to -1.
  EXPECT_EQ(H().seek(h, 0, 2, pos), 0);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(H().seek(h, 1, 3, pos), 0);
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(H().seek(h, 2, -1, pos), 0);
  EXPECT_EQ(pos, 9);
  EXPECT_NE(H().seek(h, 0, -5, pos), 0);
  EXPECT_EQ(pos, -1);
  char b[8];
  EXPECT_EQ(H().seek(h, 0, 8, pos), 0);
  EXPECT_EQ(H().read(h, b, 8, done), 0);
  // Reading 8 bytes from offset 8 of 10 yields the last two. A short count at the end of the file
  // is no error.
  EXPECT_EQ(done, 2);
  EXPECT_EQ(std::string(b, 2), "89");
  EXPECT_EQ(H().close(h), 0);
  EXPECT_EQ(H().close(h), 6);
  EXPECT_EQ(H().close(h2), 0);
  // Rename finds the old name case-blind and keeps the new name's spelling.
  EXPECT_EQ(H().rename("c:\\zorven\\t.xxx", "C:\\ZORVEN\\AB\\QX000101.XXX"), 0);
  EXPECT_EQ(dgt::readFile(d.path('C', "ZORVEN/AB/QX000101.XXX")), "0123456789");
  // An existing file is replaced, a read-only one is not.
  dgt::writeFile(d.path('C', "ZORVEN/OLD.XXX"), "old");
  dgt::writeFile(d.path('C', "ZORVEN/RO.XXX"), "ro");
  dgt::setReadOnly(d.path('C', "ZORVEN/RO.XXX"));
  // Linux rename looks at the directory's permissions, not at the target file's, so the host
  // itself has to refuse a read-only target.
  EXPECT_EQ(H().rename("C:\\ZORVEN\\OLD.XXX", "C:\\ZORVEN\\RO.XXX"), 5);
  EXPECT_EQ(H().rename("C:\\ZORVEN\\AB\\QX000101.XXX", "C:\\ZORVEN\\OLD.XXX"), 0);
  EXPECT_EQ(dgt::readFile(d.path('C', "ZORVEN/OLD.XXX")), "0123456789");
  EXPECT_EQ(dgt::readFile(d.path('C', "ZORVEN/RO.XXX")), "ro");
  // A missing old name gives 2, a missing directory for the new name gives 3.
  EXPECT_EQ(H().rename("C:\\ZORVEN\\NONE", "C:\\ZORVEN\\X"), 2);
  EXPECT_EQ(H().rename("C:\\ZORVEN\\OLD.XXX", "C:\\NONE\\X"), 3);
}

// The host keeps a closed file's descriptor for the next open of the same
// path; that open must see the file as it is then: another file put there
// (renamed over it from outside, or made anew after the run removed or
// renamed it), another process's new content, and a file made read-only
// meanwhile (whether the run wrote through it or not), which refuses
// writing. Each reopened handle stands at the start.
// In a drawing's steps a kept file is looked at once: its further opens
// and looks in them take that look, yet see every change the run makes to
// it meanwhile (written through another handle, under its own name or
// another link to it); the next drawing's steps see another program's
// change.
TEST_F(HostTest, AKeptFileLookedAtOnceInADrawingSeesTheRunsOwnChanges) {
  const std::string f = d.path('C', "ZORVEN/AB/IX.XXX");
  const char* p = "C:\\ZORVEN\\AB\\IX.XXX";
  dgt::writeFile(f, "first");
  ASSERT_EQ(::link(f.c_str(), d.path('C', "ZORVEN/AB/LINK.XXX").c_str()), 0);
  // What an open for reading sees: the content and the end the seek reports.
  auto seen = [&] {
    int16_t h = 0;
    if (int e = H().open(p, 0, h)) return "DOS error " + std::to_string(e);
    int32_t end = 0;
    EXPECT_EQ(H().seek(h, 2, 0, end), 0);
    int32_t pos = 0;
    EXPECT_EQ(H().seek(h, 0, 0, pos), 0);
    char b[64];
    uint16_t done = 0;
    EXPECT_EQ(H().read(h, b, sizeof b, done), 0);
    EXPECT_EQ(H().close(h), 0);
    int64_t size = -1;
    EXPECT_EQ(H().fileSize(p, size), 0);
    return std::string(b, done) + " end " + std::to_string(end) + " size " + std::to_string(size);
  };
  auto append = [&](const char* path, const char* text) {
    int16_t w = 0;
    int32_t pos = 0;
    uint16_t done = 0;
    ASSERT_EQ(H().open(path, 2, w), 0);
    ASSERT_EQ(H().seek(w, 2, 0, pos), 0);
    ASSERT_EQ(H().write(w, text, static_cast<uint16_t>(std::strlen(text)), done), 0);
    ASSERT_EQ(H().close(w), 0);
  };
  H().beginStep();
  EXPECT_EQ(seen(), "first end 5 size 5");
  EXPECT_EQ(seen(), "first end 5 size 5");
  append(p, "+run");
  EXPECT_EQ(seen(), "first+run end 9 size 9");
  append("C:\\ZORVEN\\AB\\LINK.XXX", "+link");
  EXPECT_EQ(seen(), "first+run+link end 14 size 14");
  dgt::writeFile(f, "by another");
  H().beginStep();
  EXPECT_EQ(seen(), "by another end 10 size 10");
}

// A path in a directory walked before is looked up by its last component
// alone while what the run knows of its directories stands; a directory
// that the run renames, that another program removes and makes anew, or a
// drive mapped elsewhere since leads the next walk to what is there now.
TEST_F(HostTest, APathInADirectoryWalkedBeforeLeadsWhereTheDirectoryIsNow) {
  EXPECT_EQ(readVia("C:\\ZORVEN\\AB\\FILE.TXT"), "on C");
  // Renamed by the run: the old path has no directory, the new one has it.
  ASSERT_EQ(H().rename("C:\\ZORVEN\\AB", "C:\\ZORVEN\\CD"), 0);
  EXPECT_EQ(readVia("C:\\ZORVEN\\AB\\FILE.TXT"), "DOS error 3");
  EXPECT_EQ(readVia("C:\\ZORVEN\\CD\\FILE.TXT"), "on C");
  // Removed and made anew by another program, with another file.
  std::filesystem::remove_all(d.path('C', "ZORVEN/CD"));
  dgt::writeFile(d.path('C', "ZORVEN/CD/OTHER.TXT"), "made anew");
  EXPECT_EQ(readVia("C:\\ZORVEN\\CD\\OTHER.TXT"), "made anew");
  EXPECT_EQ(readVia("C:\\ZORVEN\\CD\\FILE.TXT"), "DOS error 2");
  // Drive C mapped to D's directory: the same text reaches D's file.
  dgt::writeFile(d.path('D', "ZORVEN/CD/OTHER.TXT"), "on D");
  setenv("DG_DRIVE_C", d.dir('D').c_str(), 1);
  EXPECT_EQ(readVia("C:\\ZORVEN\\CD\\OTHER.TXT"), "on D");
}

TEST_F(HostTest, AReopenedFileIsTheFileAsItIsNow) {
  const std::string f = d.path('C', "ZORVEN/AB/IX.XXX");
  const char* p = "C:\\ZORVEN\\AB\\IX.XXX";
  auto readAll = [&](int access) {
    int16_t h = 0;
    if (int e = H().open(p, access, h)) return "DOS error " + std::to_string(e);
    char b[64];
    uint16_t done = 0;
    EXPECT_EQ(H().read(h, b, sizeof b, done), 0);
    EXPECT_EQ(H().close(h), 0);
    return std::string(b, done);
  };
  // Read part of it, close, open again: from the start.
  dgt::writeFile(f, "first");
  int16_t h = 0;
  ASSERT_EQ(H().open(p, 2, h), 0);
  char b[3];
  uint16_t done = 0;
  ASSERT_EQ(H().read(h, b, 3, done), 0);
  ASSERT_EQ(H().close(h), 0);
  EXPECT_EQ(readAll(2), "first");
  // Replaced from outside by a rename: the new file.
  dgt::writeFile(f + ".new", "second");
  ASSERT_EQ(::rename((f + ".new").c_str(), f.c_str()), 0);
  EXPECT_EQ(readAll(2), "second");
  EXPECT_EQ(readAll(0), "second");
  // Rewritten in place by another process: its content.
  dgt::writeFile(f, "third");
  EXPECT_EQ(readAll(2), "third");
  EXPECT_EQ(readAll(0), "third");
  // Renamed or removed by the run, then made anew from outside.
  ASSERT_EQ(H().rename(p, "C:\\ZORVEN\\AB\\OLD.XXX"), 0);
  EXPECT_EQ(readAll(2), "DOS error 2");
  dgt::writeFile(f, "fourth");
  EXPECT_EQ(readAll(2), "fourth");
  EXPECT_EQ(readVia("C:\\ZORVEN\\AB\\OLD.XXX"), "third");
  ASSERT_EQ(H().remove(p), 0);
  EXPECT_EQ(readAll(0), "DOS error 2");
  dgt::writeFile(f, "fifth");
  EXPECT_EQ(readAll(0), "fifth");
  // Grown while open, through another handle of the run and from outside:
  // a read goes on to the end as it is now, past the size the open saw.
  {
    int16_t w = 0;
    int32_t pos = 0;
    ASSERT_EQ(H().open(p, 2, h), 0);
    ASSERT_EQ(H().open(p, 2, w), 0);
    ASSERT_EQ(H().seek(w, 2, 0, pos), 0);
    ASSERT_EQ(H().write(w, "+run", 4, done), 0);
    ASSERT_EQ(H().close(w), 0);
    std::FILE* out = std::fopen(f.c_str(), "ab");
    ASSERT_NE(out, nullptr);
    std::fputs("+other", out);
    std::fclose(out);
    char all[64];
    ASSERT_EQ(H().read(h, all, sizeof all, done), 0);
    EXPECT_EQ(std::string(all, done), "fifth+run+other");
    ASSERT_EQ(H().close(h), 0);
  }
  // Made read-only between two opens (the same file, as Samba or chmod
  // makes it): writing is refused, reading is not.
  for (dgt::ReadOnlyBy by : dgt::kReadOnlyWays) {
    for (bool wrote : {false, true}) {
      SCOPED_TRACE(std::string(dgt::nameOf(by)) + (wrote ? ", written before" : ""));
      dgt::setReadOnly(f, false);
      ::removexattr(f.c_str(), "user.DOSATTRIB");
      dgt::writeFile(f, "sixth");
      ASSERT_EQ(H().open(p, 2, h), 0);
      if (wrote) {
        EXPECT_EQ(H().write(h, "S", 1, done), 0);
      }
      ASSERT_EQ(H().close(h), 0);
      // A change moves the file's change time, which the host relies on; a
      // kernel that keeps it in clock ticks moves it only in the next tick.
      struct stat st;
      ASSERT_EQ(::stat(f.c_str(), &st), 0);
      for (timespec now{}; clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 &&
                           (now.tv_sec < st.st_ctim.tv_sec ||
                            (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec <= st.st_ctim.tv_nsec));) {
        sched_yield();
      }
      if (!dgt::makeReadOnly(f, by)) continue;  // no extended attributes here
      EXPECT_EQ(H().open(p, 2, h), 5);
      EXPECT_EQ(readAll(0), wrote ? "Sixth" : "sixth");
    }
  }
}

// Runs body (0 when all it checks holds, else the number of the check
// that failed) in a child whose mount namespace has a ramfs at dir: a file
// system that is no known local disk one, so that a close there may report
// a failed write. 77 where no mount namespace of a child's own can be had.
int inChildOnRamfs(const std::string& dir, const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", dir.c_str(), "ramfs", 0, nullptr) != 0) {
      _exit(77);
    }
    host::resetLinux();
    _exit(body());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A file that the run wrote through a descriptor it keeps is looked at
// again (where a file server's client would ask the server for what the
// writes moved: only for what tells that it is the same file) with its size
// taken from the handle that wrote it: the next open and the size service
// see every byte the run wrote, through one handle or through two at once,
// and a file that another program put in its place is the one reached. On
// the store's own disk and on a file system whose close may report a
// failed write.
TEST_F(HostTest, AFileTheRunWroteIsTheFileAsTheRunLeftIt) {
  const std::string dir = d.path('C', "ZORVEN/AB");
  auto wroteAndReadBack = [&]() -> int {
    const char* p = "C:\\ZORVEN\\AB\\IX.XXX";
    const std::string f = dir + "/IX.XXX";
    auto sizeOf = [&] {
      int64_t n = -1;
      return H().fileSize(p, n) == 0 ? n : -1;
    };
    auto append = [](int16_t h, const char* text) {
      int32_t pos = 0;
      uint16_t done = 0;
      return H().seek(h, 2, 0, pos) == 0 && H().write(h, text, static_cast<uint16_t>(std::strlen(text)), done) == 0;
    };
    auto readAll = [&] {
      int16_t h = 0;
      if (int e = H().open(p, 2, h)) return "DOS error " + std::to_string(e);
      char b[64];
      uint16_t done = 0;
      const int e = H().read(h, b, sizeof b, done);
      return H().close(h) == 0 && e == 0 ? std::string(b, done) : "failed";
    };
    int16_t a = 0, b = 0;
    if (H().create(p, 0, a) != 0 || !append(a, "abc") || H().close(a) != 0) return 1;
    if (sizeOf() != 3 || readAll() != "abc") return 2;
    if (H().open(p, 2, a) != 0 || !append(a, "de") || H().close(a) != 0) return 3;
    if (sizeOf() != 5 || readAll() != "abcde") return 4;
    // Two handles at once, the one that wrote closed first (and its
    // descriptor taken back and closed again meanwhile), then last.
    std::string now = "abcde";
    for (bool writerFirst : {true, false}) {
      if (H().open(p, 2, a) != 0 || H().open(p, 2, b) != 0 || !append(b, "+")) return 5;
      now += "+";
      if (H().close(writerFirst ? b : a) != 0) return 6;
      if (writerFirst && readAll() != now) return 6;
      if (H().close(writerFirst ? a : b) != 0) return 6;
      if (sizeOf() != static_cast<int64_t>(now.size()) || readAll() != now) return 7;
    }
    // The other closed before the writer writes, and a look meanwhile.
    if (H().open(p, 2, a) != 0 || H().open(p, 2, b) != 0 || H().close(a) != 0 || !append(b, "+")) return 8;
    now += "+";
    if (sizeOf() != static_cast<int64_t>(now.size()) || H().close(b) != 0 || readAll() != now) return 8;
    // Put in its place by another program.
    dgt::writeFile(f + ".new", "other");
    if (::rename((f + ".new").c_str(), f.c_str()) != 0) return 9;
    if (sizeOf() != 5 || readAll() != "other") return 9;
    return 0;
  };
  EXPECT_EQ(wroteAndReadBack(), 0);
  host::resetLinux();
  std::filesystem::remove(dir + "/IX.XXX");
  const int there = inChildOnRamfs(dir, wroteAndReadBack);
  if (there == 77) GTEST_SKIP() << "no mount namespace of a child's own here";
  EXPECT_EQ(there, 0);
}

// A file that the run replaces is let go first: no descriptor kept after
// its close is open on it when the rename replaces it (a file server
// refuses to remove an open file, and a local disk frees it only at the
// close). The rename is watched through the host's system-call seam.
std::string renameTarget;  // the host path that the watched rename replaces
bool targetOpenAtRename = false;
int renameWatchingTarget(int od, const char* o, int nd, const char* n) {
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(e.path(), ec) == renameTarget) targetOpenAtRename = true;
  }
  return ::renameat(od, o, nd, n);
}

TEST_F(HostTest, NoKeptDescriptorIsOpenOnAFileTheRunReplaces) {
  renameTarget = d.path('C', "ZORVEN/AB/KEPT.XXX");
  dgt::writeFile(renameTarget, "kept");
  dgt::writeFile(d.path('C', "ZORVEN/AB/NEW.XXX"), "new");
  ASSERT_EQ(readVia("C:\\ZORVEN\\AB\\KEPT.XXX"), "kept");  // its descriptor kept now
  host::sys::calls().renameat = renameWatchingTarget;
  EXPECT_EQ(H().rename("C:\\ZORVEN\\AB\\NEW.XXX", "C:\\ZORVEN\\AB\\KEPT.XXX"), 0);
  host::sys::useKernelCalls();
  EXPECT_FALSE(targetOpenAtRename);
  EXPECT_EQ(dgt::readFile(renameTarget), "new");
}

// The descriptors kept after a close stay few however many files a run
// opens, and give way when the process has no descriptor left for an open.
TEST_F(HostTest, KeptDescriptorsStayFewAndGiveWay) {
  auto openFds = [] {
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    return static_cast<size_t>(std::distance(begin(fds), end(fds)));
  };
  // The walk holds the directories on the way open: they are open before.
  int16_t h = 0;
  ASSERT_EQ(H().open("C:\\ZORVEN\\AB\\FILE.TXT", 0, h), 0);
  ASSERT_EQ(H().close(h), 0);
  const size_t before = openFds();
  for (int i = 0; i < 40; ++i) {
    const std::string p = "C:\\ZORVEN\\AB\\F" + std::to_string(i) + ".XXX";
    ASSERT_EQ(H().create(p.c_str(), 0, h), 0);
    ASSERT_EQ(H().close(h), 0);
    ASSERT_EQ(H().open(p.c_str(), 2, h), 0);
    ASSERT_EQ(H().close(h), 0);
  }
  EXPECT_LE(openFds(), before + 8);
  // No descriptor number left below the limit but the kept ones.
  const int lowestFree = dup(0);
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  low.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const int e = H().open("C:\\ZORVEN\\AB\\FILE.TXT", 0, h);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_EQ(e, 0);
  if (e == 0) H().close(h);
}

// Where a file system may report a failed write only at the close (one
// that is not a known local disk file system: here a ramfs mounted in a
// mount namespace of a child's own), the DOS close of a written file asks
// the file system through the close of a duplicate: the descriptor is kept
// when that reports nothing; a failed write reported there (made here
// through the host's system-call seam, as a file server's flush reports it)
// fails the DOS close and closes the file for real, and so does a duplicate
// that cannot be made. On the store's own disk no duplicate is closed.
int closesOfDuplicates = 0;
int flushFails(int fd) {
  ++closesOfDuplicates;
  ::close(fd);
  errno = EIO;
  return -1;
}
int noDescriptorLeft(int) {
  errno = EMFILE;
  return -1;
}
int countedClose(int fd) {
  ++closesOfDuplicates;
  return ::close(fd);
}

TEST_F(HostTest, AWrittenFileKeptWhereACloseMayReportAFailedWriteIsAskedAtItsClose) {
  auto heldOpen = [](const std::string& file) {
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      if (std::filesystem::read_symlink(e.path(), ec) == file) return true;
    }
    return false;
  };
  // The DOS close's result of a file made and written: -1 when the create
  // or the write failed.
  auto writeAndClose = [](const char* p) {
    int16_t h = 0;
    if (H().create(p, 0, h) != 0) return -1;
    uint16_t done = 0;
    const bool ok = H().write(h, "abc", 3, done) == 0 && done == 3;
    const int e = H().close(h);
    return ok ? e : -1;
  };
  host::sys::calls().close = countedClose;
  EXPECT_EQ(writeAndClose("C:\\ZORVEN\\AB\\LOCAL.XXX"), 0);
  host::sys::useKernelCalls();
  EXPECT_TRUE(heldOpen(d.path('C', "ZORVEN/AB/LOCAL.XXX")));
  EXPECT_EQ(closesOfDuplicates, 0);

  const std::string net = d.path('C', "ZORVEN/NET");
  dgt::makeDirs(net);
  const int there = inChildOnRamfs(net, [&]() -> int {
    // Nothing reported: kept, and taken back by the next open.
    if (writeAndClose("C:\\ZORVEN\\NET\\WRITTEN.XXX") != 0) return 1;
    if (!heldOpen(net + "/WRITTEN.XXX")) return 2;
    int16_t h = 0;
    if (H().open("C:\\ZORVEN\\NET\\WRITTEN.XXX", 2, h) != 0) return 3;
    char b[8];
    uint16_t done = 0;
    if (H().read(h, b, sizeof b, done) != 0 || std::string(b, done) != "abc") return 4;
    // Written again and the failed write reported at the close.
    if (H().write(h, "d", 1, done) != 0) return 5;
    host::sys::calls().close = flushFails;
    const int failed = H().close(h);
    host::sys::useKernelCalls();
    if (failed == 0 || closesOfDuplicates != 1) return 6;
    if (heldOpen(net + "/WRITTEN.XXX")) return 7;
    // No descriptor left for the duplicate: closed for real as ever.
    host::sys::calls().dup = noDescriptorLeft;
    const int noDup = writeAndClose("C:\\ZORVEN\\NET\\NODUP.XXX");
    host::sys::useKernelCalls();
    if (noDup != 0 || heldOpen(net + "/NODUP.XXX")) return 8;
    // A file only read keeps its descriptor without asking.
    if (H().open("C:\\ZORVEN\\NET\\NODUP.XXX", 0, h) != 0 || H().close(h) != 0) return 9;
    if (!heldOpen(net + "/NODUP.XXX")) return 10;
    return 0;
  });
  if (there == 77) GTEST_SKIP() << "no mount namespace of a child's own here";
  EXPECT_EQ(there, 0);
}

// A read to the known end stops where the run last knew the file to end
// only where asking past that end costs a round trip of its own (a file
// system that is no known local disk); read then goes on to what another
// program added since. On the store's own disk it reads on at once.
TEST_F(HostTest, AReadToTheKnownEndStopsThereOnlyOffALocalDisk) {
  const std::string net = d.path('C', "ZORVEN/NET");
  dgt::makeDirs(net);
  auto readOnAfterAnAppend = [&](const char* p, const std::string& file) -> std::string {
    dgt::writeFile(file, "abcdef");
    int16_t h = 0;
    if (H().open(p, 0, h) != 0) return "not opened";
    const int other = ::open(file.c_str(), O_WRONLY | O_APPEND);
    const bool appended = other >= 0 && ::write(other, "gh", 2) == 2;
    if (other >= 0) ::close(other);
    char b[16];
    uint16_t n = 0, more = 0;
    const bool read = appended && H().readToKnownEnd(h, b, sizeof b, n) == 0;
    std::string got(b, read ? n : 0);
    if (!read || H().read(h, b, sizeof b, more) != 0) got = "failed";
    got += "|" + std::string(b, more);
    return H().close(h) == 0 ? got : "not closed";
  };
  EXPECT_EQ(readOnAfterAnAppend("C:\\ZORVEN\\AB\\KNOWN.XXX", d.path('C', "ZORVEN/AB/KNOWN.XXX")), "abcdefgh|");
  const int there = inChildOnRamfs(net, [&]() -> int {
    return readOnAfterAnAppend("C:\\ZORVEN\\NET\\KNOWN.XXX", net + "/KNOWN.XXX") == "abcdef|gh" ? 0 : 1;
  });
  if (there == 77) GTEST_SKIP() << "no mount namespace of a child's own here";
  EXPECT_EQ(there, 0);
}

// There, too, a file the run wrote and kept open across its DOS close is
// taken back only within the drawing's steps it was kept in; the next
// drawing opens it afresh by its path. A file server's client cannot tell
// the kept file from one another program put in its place (same inode
// number, mode, owner and size): that is played here by putting another
// file's descriptor under the kept descriptor's number, so that a taken-back
// descriptor reads the other file and a fresh open reads the file named.
TEST_F(HostTest, AWrittenFileKeptWhereACloseMayReportAFailedWriteIsOpenedAfreshAtTheNextDrawing) {
  const std::string net = d.path('C', "ZORVEN/NET");
  dgt::makeDirs(net);
  const int there = inChildOnRamfs(net, [&]() -> int {
    const char* p = "C:\\ZORVEN\\NET\\IX.XXX";
    const std::string file = net + "/IX.XXX";
    dgt::writeFile(net + "/OTHER", "old");
    // The kept descriptor of the file now reaches the other file.
    auto keptReachesOther = [&] {
      const int other = ::open((net + "/OTHER").c_str(), O_RDWR);
      bool done = false;
      for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const auto to = std::filesystem::read_symlink(e.path(), ec);
        if (to != file && to != net + "/OTHER") continue;
        done = dup2(other, std::stoi(e.path().filename().string())) >= 0;
        break;
      }
      ::close(other);
      return done;
    };
    auto readAll = [&](int16_t h) {
      char b[16];
      uint16_t n = 0;
      return H().read(h, b, sizeof b, n) == 0 ? std::string(b, n) : "failed";
    };
    int16_t h = 0;
    uint16_t n = 0;
    H().beginStep();
    if (H().create(p, 0, h) != 0 || H().write(h, "abc", 3, n) != 0 || H().close(h) != 0) return 1;
    // At the next drawing written again, then only read; within the
    // drawing's steps that opened it afresh, it is taken back.
    std::string now = "abc";
    for (const bool writes : {true, false}) {
      if (!keptReachesOther()) return 2;
      H().beginStep();
      if (H().open(p, 2, h) != 0 || readAll(h) != now) return 3;
      if (writes && H().write(h, "d", 1, n) != 0) return 4;
      if (writes) now += "d";
      if (H().close(h) != 0 || dgt::readFile(file) != now) return 5;
      if (!keptReachesOther()) return 6;
      if (H().open(p, 2, h) != 0 || readAll(h) != "old" || H().close(h) != 0) return 7;
    }
    return 0;
  });
  if (there == 77) GTEST_SKIP() << "no mount namespace of a child's own here";
  EXPECT_EQ(there, 0);
}

// Samba's binary form of user.DOSATTRIB: the text form (NUL-terminated,
// padded to 2), the version twice, padded to 4, then the version's
// structure: the attribute word first in version 1, after the valid-field
// flags in versions 2 to 5, and the rest of the structure as zeros.
std::string sambaBlob(const std::string& text, int version, int attrib, int switchValue = -1) {
  std::string b = text + '\0';
  if (b.size() % 2) b += '\0';
  dgt::put16(b, version);
  dgt::put16(b, switchValue < 0 ? version : switchValue);
  while (b.size() % 4) b += '\0';
  if (version != 1) dgt::put32(b, 0x11);
  dgt::put32(b, attrib);
  dgt::putZeros(b, version == 5 ? 8 : 28);
  return b;
}

TEST_F(HostTest, ReadOnlyFilesAlsoForRoot) {
  std::string f = d.path('C', "ZORVEN/AB/file.txt");
  dgt::setReadOnly(f);
  const char* p = "C:\\ZORVEN\\AB\\FILE.TXT";
  int16_t h = 0;
  // Permission bits do not stop root, so the host must check the read-only state itself before it
  // opens for writing, truncates or deletes.
  EXPECT_EQ(H().open(p, 2, h), 5);
  EXPECT_EQ(H().open(p, 1, h), 5);
  ASSERT_EQ(H().open(p, 0, h), 0);
  H().close(h);
  EXPECT_EQ(H().create(p, 0, h), 5);
  EXPECT_EQ(H().remove(p), 5);
  // crtRemove answers with C library errno values, not DOS codes: 13 (EACCES) where remove gives
  // 5.
  EXPECT_EQ(H().crtRemove(p), 13);
  EXPECT_EQ(H().crtRemove("C:\\ZORVEN\\AB\\NONE"), 2);
  EXPECT_EQ(dgt::readFile(f), "on C");
  uint16_t a = 0;
  EXPECT_EQ(H().getAttr(p, a), 0);
  // An ordinary file also reports the archive bit, while a directory reports the directory bit
  // alone.
  EXPECT_EQ(a, host::kAttrReadOnly | host::kAttrArchive);
  EXPECT_EQ(H().getAttr("C:\\ZORVEN\\AB", a), 0);
  EXPECT_EQ(a, host::kAttrDirectory);
  // Clearing the attribute makes it writable again.
  EXPECT_EQ(H().setAttr(p, host::kAttrArchive), 0);
  EXPECT_EQ(H().getAttr(p, a), 0);
  EXPECT_EQ(a, host::kAttrArchive);
  EXPECT_EQ(H().crtRemove(p), 0);
  EXPECT_FALSE(dgt::exists(f));
}

// user.DOSATTRIB in both of its forms: its read-only bit refuses writing,
// deleting and replacing as the owner-write bit does (for root too), and
// hidden is read from either form; a value that is neither form counts as
// no attribute.
TEST_F(HostTest, DosAttribInBothForms) {
  const std::string f = d.path('C', "ZORVEN/AB/ATTR.XXX");
  const char* p = "C:\\ZORVEN\\AB\\ATTR.XXX";
  dgt::writeFile(f, "x");
  if (!dgt::setDosAttrib(f, "0x2")) GTEST_SKIP() << "no user extended attributes here";
  ASSERT_EQ(dgt::kSambaReadOnlyHidden.size(), 24u);
  ASSERT_EQ(dgt::kSambaReadOnlyHidden.substr(12, 4), std::string("\x03\0\0\0", 4));
  constexpr uint16_t kRo = host::kAttrReadOnly, kHid = host::kAttrHidden;
  const struct Case {
    const char* what;
    std::string value;
    uint16_t bits;
  } cases[] = {
      {"text", "0x2", kHid},
      {"text with its NUL", std::string("0x2\0", 4), kHid},
      {"text, archive and read-only", "0X21", kRo},
      {"text, upper-case digits", "0x2A", kHid},
      {"text without digits", "0x", 0},
      {"text with a letter that is no digit", "0x2g", 0},
      {"what Samba 4.17 writes: read-only and hidden", dgt::kSambaReadOnlyHidden, kRo | kHid},
      {"version 5, archive", sambaBlob("", 5, 0x20), 0},
      {"version 5, read-only", sambaBlob("", 5, 0x21), kRo},
      {"version 4, hidden", sambaBlob("", 4, 0x22), kHid},
      {"version 3 after its text", sambaBlob("0x21", 3, 0x21), kRo},
      {"version 2 after its text", sambaBlob("0x22", 2, 0x22), kHid},
      {"version 1, the word first", sambaBlob("0x3", 1, 0x03), kRo | kHid},
      {"the binary word counts, not the text", sambaBlob("0x20", 3, 0x23), kRo | kHid},
      {"version 6 is unknown", sambaBlob("", 6, 0x03), 0},
      {"version and switch differ", sambaBlob("", 5, 0x03, 4), 0},
      {"cut before the word", dgt::kSambaReadOnlyHidden.substr(0, 14), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dgt::writeFile(f, "x");
    ASSERT_TRUE(dgt::setDosAttrib(f, c.value));
    uint16_t a = 0;
    EXPECT_EQ(H().getAttr(p, a), 0);
    EXPECT_EQ(a, c.bits | host::kAttrArchive);
    const bool ro = c.bits & kRo;
    int16_t h = 0;
    ASSERT_EQ(H().open(p, 0, h), 0);  // reading serves either way
    H().close(h);
    const int opened = H().open(p, 2, h);
    EXPECT_EQ(opened, ro ? 5 : 0);
    if (opened == 0) H().close(h);
    if (!ro) continue;
    EXPECT_EQ(H().create(p, 0, h), 5);
    EXPECT_EQ(H().remove(p), 5);
    EXPECT_EQ(H().crtRemove(p), 13);
    dgt::writeFile(d.path('C', "ZORVEN/AB/NEW.XXX"), "new");
    EXPECT_EQ(H().rename("C:\\ZORVEN\\AB\\NEW.XXX", p), 5);
    EXPECT_EQ(dgt::readFile(f), "x");
  }
  // Setting the attributes anew clears the read-only bit of either form.
  ASSERT_TRUE(dgt::setDosAttrib(f, dgt::kSambaReadOnlyHidden));
  EXPECT_EQ(H().setAttr(p, host::kAttrArchive), 0);
  uint16_t a = 0;
  EXPECT_EQ(H().getAttr(p, a), 0);
  EXPECT_EQ(a, host::kAttrArchive);
  EXPECT_EQ(H().remove(p), 0);
}

TEST_F(HostTest, HiddenFilesCarryTheDosAttribute) {
  int16_t h = 0;
  ASSERT_EQ(H().create("C:\\ZORVEN\\AB\\HID.XXX", 2, h), 0);
  H().close(h);
  std::string f = d.path('C', "ZORVEN/AB/HID.XXX");
  char v[16] = {};
  ssize_t n = getxattr(f.c_str(), "user.DOSATTRIB", v, sizeof v);
  // Some file systems store no extended attributes. GTEST_SKIP leaves the test, so the checks
  // below run only where the hidden bit can be kept.
  if (n < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) GTEST_SKIP() << "no extended attributes here";
  // The stored text holds just the hidden bit, 2. The archive bit that getAttr reports below is
  // added when the attributes are read.
  EXPECT_EQ(std::string(v, static_cast<size_t>(n)), "0x2");
  uint16_t a = 0;
  EXPECT_EQ(H().getAttr("C:\\ZORVEN\\AB\\HID.XXX", a), 0);
  EXPECT_EQ(a, host::kAttrHidden | host::kAttrArchive);
  // A normal create over it makes it a normal file again.
  ASSERT_EQ(H().create("C:\\ZORVEN\\AB\\HID.XXX", 0, h), 0);
  H().close(h);
  EXPECT_EQ(H().getAttr("C:\\ZORVEN\\AB\\HID.XXX", a), 0);
  EXPECT_EQ(a, host::kAttrArchive);
}

// Where the hidden attribute cannot be set (ramfs keeps no user extended
// attributes, as many FUSE and network mounts), the file is made all the
// same and the run says so once on standard error, nothing on the screen.
TEST_F(HostTest, AHiddenAttributeThatCannotBeSetIsSaidOnce) {
  const std::string net = d.path('C', "ZORVEN/NET");
  const std::string errors = d.root() + "/stderr.txt";
  dgt::makeDirs(net);
  std::fflush(stderr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", net.c_str(), "ramfs", 0, nullptr) != 0) {
      _exit(77);  // no mount namespace here
    }
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, 2) != 2) _exit(1);
    host::resetLinux();
    for (const char* p : {"C:\\ZORVEN\\NET\\A.XXX", "C:\\ZORVEN\\NET\\B.XXX"}) {
      int16_t h = 0;
      if (H().create(p, host::kAttrHidden, h) != 0 || H().close(h) != 0) _exit(2);
    }
    if (H().setAttr("C:\\ZORVEN\\NET\\A.XXX", host::kAttrHidden) != 0) _exit(3);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace of a child's own here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string said = dgt::readFile(errors);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("warning: the hidden attribute (user.DOSATTRIB) cannot be set"), std::string::npos) << said;
}

TEST_F(HostTest, FreeSpaceIsBoundedByDgFree) {
  struct Case {
    const char* cap;
    unsigned long long expectMax;  // product must be <= this and > this - one cluster
    bool exact;
  } cases[] = {
      {"0", 0, true},
      {"1000", 1000, true},
      {"65535", 65535, true},
      {"65536", 65536, false},
      {"100000", 100000, false},
      {"40000000", 40000000, false},
      {"5000000000", 0x7FFFFFFFULL, false},
  };
  for (const auto& c : cases) {
    setenv("DG_FREE_C", c.cap, 1);
    host::DiskFree f{};
    ASSERT_TRUE(H().diskFree(3, nullptr, f)) << c.cap;
    unsigned long long cluster = 1ULL * f.sectorsPerCluster * f.bytesPerSector;
    unsigned long long product = cluster * f.freeClusters;
    if (c.exact) {
      EXPECT_EQ(product, c.expectMax) << c.cap;
      EXPECT_EQ(cluster, 1u) << c.cap;
    } else {
      EXPECT_LE(product, c.expectMax) << c.cap;
      EXPECT_GT(product + cluster, c.expectMax) << c.cap;
    }
    EXPECT_LE(product, 0x7FFFFFFFULL);
  }
  // The real free space applies when it is lower; a garbled bound is ignored.
  setenv("DG_FREE_C", "junk", 1);
  host::DiskFree f{};
  ASSERT_TRUE(H().diskFree(3, nullptr, f));
  EXPECT_GT(1ULL * f.sectorsPerCluster * f.bytesPerSector * f.freeClusters, 0u);
  EXPECT_FALSE(H().diskFree(9, nullptr, f));
  EXPECT_EQ(H().setDriveMap(3), 0);
}

// The free space is that of the file system that will hold the file: a
// group directory or a store root that is a mount of its own answers for
// itself (a missing group for the store root's), and a file system that
// reports no size at all (ramfs, as some FUSE and network mounts) has room
// enough, within DG_FREE_<L> still. Mounts in a child's own mount
// namespace.
TEST_F(HostTest, FreeSpaceIsThatOfTheFileSystemThatWillHoldTheFile) {
  const std::string store = d.path('C', "ZORVEN");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto mountAt = [](const std::string& at, const char* type, const char* opts) {
      dgt::makeDirs(at);
      return ::mount("none", at.c_str(), type, 0, opts) == 0;
    };
    if (unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        !mountAt(store, "tmpfs", "size=1024k") || !mountAt(store + "/AB", "tmpfs", "size=256k") ||
        !mountAt(store + "/NET", "ramfs", nullptr)) {
      _exit(77);  // no mount namespace here
    }
    host::resetLinux();
    auto freeFor = [](const char* dir) {
      host::DiskFree f{};
      if (!H().diskFree(3, dir, f)) return -1LL;
      return 1LL * f.sectorsPerCluster * f.bytesPerSector * f.freeClusters;
    };
    struct Case {
      const char* dir;
      long long atLeast, atMost;
    } cases[] = {
        {"C:\\ZORVEN\\AB", 200 * 1024, 256 * 1024},
        {"C:\\ZORVEN\\AB\\SUB", 200 * 1024, 256 * 1024},
        {"C:\\ZORVEN\\NEW", 900 * 1024, 1024 * 1024},
        {"C:\\ZORVEN", 900 * 1024, 1024 * 1024},
        {"C:\\ZORVEN\\NET", 1LL << 30, 0x7FFFFFFF},
    };
    int failed = 0;
    for (const Case& c : cases) {
      const long long got = freeFor(c.dir);
      if (got < c.atLeast || got > c.atMost) {
        std::fprintf(stderr, "%s: %lld\n", c.dir, got);
        failed = 1;
      }
    }
    setenv("DG_FREE_C", "1000", 1);
    if (freeFor("C:\\ZORVEN\\NET") != 1000) failed = 1;
    _exit(failed);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace of a child's own here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(HostTest, CountryCodeFromDgCountryOrLocale) {
  // The first setting that is not empty decides, in the order DG_COUNTRY, LC_ALL, LC_MESSAGES,
  // LANG. In the row with LC_ALL "C" the Japanese values after it are therefore ignored, and the
  // result is 1.
  struct Case {
    const char* country;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    int expect;
  } cases[] = {
      {"81", nullptr, nullptr, nullptr, 81},
      {"1", "ja_JP.UTF-8", nullptr, nullptr, 1},
      {"", nullptr, nullptr, "ja_JP.UTF-8", 81},
      {nullptr, nullptr, nullptr, "ja_JP.SJIS", 81},
      {nullptr, nullptr, "ja_JP", "en_US.UTF-8", 81},
      {nullptr, "C", "ja_JP", "ja_JP", 1},
      {nullptr, "", "", "ja", 81},  // empty counts as unset
      {nullptr, nullptr, nullptr, "en_US.UTF-8", 1},
      {nullptr, nullptr, nullptr, nullptr, 1},
  };
  // nullptr removes the variable while "" sets it empty, so the table can test the two cases
  // apart.
  auto set = [](const char* n, const char* v) { v ? setenv(n, v, 1) : unsetenv(n); };
  for (const auto& c : cases) {
    set("DG_COUNTRY", c.country);
    set("LC_ALL", c.lcAll);
    set("LC_MESSAGES", c.lcMessages);
    set("LANG", c.lang);
    EXPECT_EQ(H().country(), c.expect) << (c.country ? c.country : "-") << " " << (c.lcAll ? c.lcAll : "-")
                                       << " " << (c.lcMessages ? c.lcMessages : "-") << " "
                                       << (c.lang ? c.lang : "-");
  }
  // The fixture clears LANG alone, so the other variables would carry over into later tests of
  // this process.
  unsetenv("DG_COUNTRY");
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
}

// Runs body with fd (0 or 1) redirected to the file at path.
template <class F>
void withFd(int fd, const std::string& path, int flags, F body) {
  // Text still buffered in stdout belongs to the old target and must go out before the descriptor
  // changes. The flush after the body does the same for the file.
  fflush(stdout);
  int saved = dup(fd);
  int f = ::open(path.c_str(), flags, 0644);
  ASSERT_GE(f, 0);
  dup2(f, fd);
  ::close(f);
  body();
  fflush(stdout);
  // f was closed after the first dup2, so fd is the last descriptor on the file here, and putting
  // the saved one back also closes it.
  dup2(saved, fd);
  ::close(saved);
}

// Japanese texts are shown in the locale's character set when that is UTF-8
// or EUC-JP (the locale's own codeset where it is installed, else the one
// its name gives); in any other locale, and every text not marked as
// Japanese, the bytes go out as they are.
TEST_F(HostTest, ScreenShowsJapaneseInTheLocalesCharacterSet) {
  const std::string utf8 = "日本語、ＡＢＣ\r\n";
  const std::string sjis = dgt::toSjis(utf8);
  const std::string euc = dgt::fromUtf8(utf8, "EUC-JP");
  ASSERT_EQ(sjis.substr(0, 6), "\x93\xfa\x96\x7b\x8c\xea");
  ASSERT_EQ(euc.substr(0, 6), "\xc6\xfc\xcb\xdc\xb8\xec");
  const std::string eucDir = dgt::localeDir("ja_JP.eucJP", "ja_JP", "EUC-JP");
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool sjisFlag;
    const std::string& shown;
    bool installed = false;  // LOCPATH names the compiled ja_JP.eucJP
  } cases[] = {
      {nullptr, nullptr, "ja_JP.UTF-8", true, utf8},
      {nullptr, "C.utf8", "ja_JP.SJIS", true, utf8},  // an installed locale's codeset
      {"C", nullptr, "ja_JP.UTF-8", true, sjis},
      {nullptr, nullptr, "ja_JP.UTF-8", false, sjis},
      {nullptr, nullptr, nullptr, true, sjis},
      {nullptr, nullptr, "ja_JP.eucJP", true, euc},
      {nullptr, nullptr, "ja_JP.ujis", true, euc},
      {nullptr, nullptr, "ja_JP.EUC-JP@cjknarrow", true, euc},
      {nullptr, nullptr, "ja_JP.SJIS", true, sjis},
      {nullptr, nullptr, "ja_JP.eucJP", true, euc, true},
      {nullptr, "C", "ja_JP.eucJP", true, sjis, true},
  };
  auto set = [](const char* n, const char* v) { v ? setenv(n, v, 1) : unsetenv(n); };
  std::string out = d.root() + "/screen.out";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lang ? c.lang : "-") + (c.installed ? " installed" : ""));
    if (c.installed && eucDir.empty()) continue;  // no localedef here
    set("LC_ALL", c.lcAll);
    set("LC_CTYPE", c.lcCtype);
    set("LANG", c.lang);
    set("LOCPATH", c.installed ? eucDir.c_str() : nullptr);
    withFd(1, out, O_WRONLY | O_CREAT | O_TRUNC, [&] { H().screen(sjis.data(), sjis.size(), c.sjisFlag); });
    EXPECT_EQ(dgt::readFile(out), c.shown);
  }
  // The process's own locale is as it was.
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  for (const char* v : {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"}) unsetenv(v);
}

TEST_F(HostTest, ReadWordTakesBlankDelimitedWords) {
  std::string in = d.root() + "/stdin";
  dgt::writeFile(in, "  \n C\t  TOOLONGWORD d\r\nx");
  withFd(0, in, O_RDONLY, [&] {
    // Room for five characters and the terminator, so TOOLONGWORD cannot fit. It must still be
    // consumed whole, since the next read has to return "d" and not the rest of it.
    char buf[6];
    EXPECT_EQ(H().readWord(buf, sizeof buf), host::WordRead::kOk);
    EXPECT_STREQ(buf, "C");
    EXPECT_EQ(H().readWord(buf, sizeof buf), host::WordRead::kTooLong);
    EXPECT_EQ(H().readWord(buf, sizeof buf), host::WordRead::kOk);
    EXPECT_STREQ(buf, "d");
    // The last word ends at the end of input with no blank after it and still counts as a word.
    // kEnd comes on the call after that.
    EXPECT_EQ(H().readWord(buf, sizeof buf), host::WordRead::kOk);
    EXPECT_STREQ(buf, "x");
    EXPECT_EQ(H().readWord(buf, sizeof buf), host::WordRead::kEnd);
  });
}

// What counts as UTF-8 text (the standard's UTF-8 without C1 controls), and
// a host name as the DOS side reads it: a UTF-8 name with a code page 932
// form is that form, every other name its bytes.
TEST(Codepage, Utf8TextAndDosNames) {
  using host::codepage::Charset;
  struct Case {
    std::string bytes;
    bool utf8;
    std::string dos;
  } cases[] = {
      {"GROUPCTL.XXX", true, "GROUPCTL.XXX"},
      {"\xe9\x83\xa8\xe5\x93\x81", true, "\x95\x94\x95\x69"},      // 部品
      {"\xef\xbd\xb1", true, "\xb1"},                                 // halfwidth ｱ
      {"\x95\x94\x95\x69", false, "\x95\x94\x95\x69"},              // code page 932 bytes
      {"\xc3\xa9", true, "\xc3\xa9"},                                 // é: no code page 932 form
      {"\xc2\x85", false, "\xc2\x85"},                                // a C1 control
      {"\xc0\xaf", false, "\xc0\xaf"},                                // overlong "/"
      {"\xed\xa0\x80", false, "\xed\xa0\x80"},                      // a surrogate
      {"\xf4\x90\x80\x80", false, "\xf4\x90\x80\x80"},            // above U+10FFFF
      {"\xe9\x83", false, "\xe9\x83"},                                // cut short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(host::codepage::valid(c.bytes, Charset::kUtf8), c.utf8);
    EXPECT_EQ(host::codepage::dosName(c.bytes), c.dos);
  }
}

// Text typed on a UTF-8 or EUC-JP terminal is read as code page 932; bytes
// that are no text of the terminal's set (code page 932 as old batch files
// hold it) and every text in another locale pass as they are; a character
// that code page 932 lacks is refused. Arguments change in place, prompt
// answers as they are read.
TEST_F(HostTest, TypedTextIsReadAsCodePage932) {
  const std::string utf8 = "\xe9\x83\xa8\xe5\x93\x81-9";  // 部品-9
  const std::string sjis = dgt::toSjis(utf8), euc = dgt::fromUtf8(utf8, "EUC-JP");
  const std::string noForm = "\xf0\x9f\x98\x80";  // an emoji
  ASSERT_EQ(sjis, "\x95\x94\x95\x69-9");
  struct Case {
    const char* lang;
    std::string typed;
    host::Typed result;
    std::string read;
  } cases[] = {
      {"C.UTF-8", utf8, host::Typed::kConverted, sjis},
      {"ja_JP.UTF-8", dgt::toSjis("ｱｲｳ"), host::Typed::kAsIs, dgt::toSjis("ｱｲｳ")},
      {"C.UTF-8", sjis, host::Typed::kAsIs, sjis},
      {"C.UTF-8", "DWG=A*", host::Typed::kAsIs, "DWG=A*"},
      {"C.UTF-8", "A" + noForm, host::Typed::kNoCp932, "A" + noForm},
      {"C.UTF-8", "\xc3\xa9", host::Typed::kNoCp932, "\xc3\xa9"},  // é
      {"ja_JP.eucJP", euc, host::Typed::kConverted, sjis},
      {"ja_JP.eucJP", sjis, host::Typed::kAsIs, sjis},
      {"C", utf8, host::Typed::kAsIs, utf8},
      {"ja_JP.SJIS", sjis, host::Typed::kAsIs, sjis},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " " + c.typed);
    setenv("LANG", c.lang, 1);
    std::string t = c.typed;
    EXPECT_EQ(host::typedToCp932(t), c.result);
    EXPECT_EQ(t, c.read);
  }

  setenv("LANG", "C.UTF-8", 1);
  std::string a1 = "DWG=" + utf8 + ",*", a2 = "ID=ADM,\xe3\x83\x91\xe3\x82\xb9", a3 = "BY=D";
  std::vector<char*> argv = {nullptr, a1.data(), a2.data(), a3.data()};
  EXPECT_EQ(host::typedArgumentsToCp932(4, argv.data()), 0);
  EXPECT_EQ(a1, "DWG=" + sjis + ",*" + std::string(2, '\0'));
  EXPECT_EQ(std::string(a2.c_str()), "ID=ADM," + dgt::toSjis("\xe3\x83\x91\xe3\x82\xb9"));
  EXPECT_EQ(a3, "BY=D");
  std::string bad = "FROM=C:" + noForm;
  argv = {nullptr, a3.data(), bad.data()};
  EXPECT_EQ(host::typedArgumentsToCp932(3, argv.data()), 2);

  const std::string in = d.root() + "/stdin";
  dgt::writeFile(in, "\xef\xbc\xa4 " + noForm + " " + sjis + "\n");  // Ｄ
  withFd(0, in, O_RDONLY, [&] {
    char buf[70];
    EXPECT_EQ(H().readWord(buf, sizeof buf), host::WordRead::kOk);
    EXPECT_EQ(std::string(buf), dgt::toSjis("\xef\xbc\xa4"));
    EXPECT_EQ(H().readWord(buf, sizeof buf), host::WordRead::kNoCp932);
    EXPECT_EQ(H().readWord(buf, sizeof buf), host::WordRead::kOk);
    EXPECT_EQ(std::string(buf), sjis);
  });
  unsetenv("LANG");
}

TEST_F(HostTest, PrivateFilesAreReplacedWholeOrNotAtAll) {
  auto mode = [](const std::string& f) {
    struct stat st;
    return ::stat(f.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 0777) : 0u;
  };
  dgt::makeDirs(d.path('C', "ZORVEN/SUB.PRP"));
  dgt::writeFile(d.path('C', "ZORVEN/old.prp"), "old");
  ::chmod(d.path('C', "ZORVEN/old.prp").c_str(), 0444);
  struct Case {
    std::string path;
    int code;
    const char* file;     // host file below drive C that must hold bytes
    const char* content;  // what it holds afterwards
  } cases[] = {
      {"C:\\ZORVEN\\NEW.PRP", 0, "ZORVEN/NEW.PRP", "secret"},
      {"C:\\ZORVEN\\OLD.PRP", 0, "ZORVEN/old.prp", "secret"},  // found case-blind, read-only or not
      {d.dir('C') + "/ZORVEN/HOST.PRP", 0, "ZORVEN/HOST.PRP", "secret"},
      {"C:\\ZORVEN\\SUB.PRP", 5, "ZORVEN/SUB.PRP", nullptr},  // a directory stays
      {"C:\\NONE\\P.PRP", 3, "NONE", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(H().writePrivate(c.path.c_str(), "secret", 6, false), c.code) << c.path;
    std::string f = d.path('C', c.file);
    if (c.content) {
      EXPECT_EQ(dgt::readFile(f), c.content) << c.path;
      EXPECT_EQ(mode(f), 0600u) << c.path;
    } else {
      EXPECT_EQ(dgt::exists(f), c.code == 5) << c.path;
    }
  }
  // Readable by the group on request, whatever the umask; owner-only again
  // when written without.
  const mode_t mask = ::umask(077);
  EXPECT_EQ(H().writePrivate("C:\\ZORVEN\\NEW.PRP", "shared", 6, true), 0);
  ::umask(mask);
  EXPECT_EQ(mode(d.path('C', "ZORVEN/NEW.PRP")), 0640u);
  EXPECT_EQ(dgt::readFile(d.path('C', "ZORVEN/NEW.PRP")), "shared");
  EXPECT_EQ(H().writePrivate("C:\\ZORVEN\\NEW.PRP", "secret", 6, false), 0);
  EXPECT_EQ(mode(d.path('C', "ZORVEN/NEW.PRP")), 0600u);
  // Nothing is left beside the files.
  EXPECT_EQ(dgt::listDir(d.path('C', "ZORVEN")),
            (std::vector<std::string>{"AB", "HOST.PRP", "NEW.PRP", "SUB.PRP", "old.prp"}));
  EXPECT_TRUE(dgt::listDir(d.path('C', "ZORVEN/SUB.PRP")).empty());
}

TEST_F(HostTest, TextFilesReadInDosTextModeAndTraceSwitch) {
  dgt::writeFile(d.path('C', "PARM.TXT"), "FROM=C\r\nGRP=AB \nA\rB\r\n");
  std::string t;
  ASSERT_TRUE(H().readTextFile("c:\\parm.txt", t));
  EXPECT_EQ(t, "FROM=C\nGRP=AB \nA\rB\n");
  EXPECT_FALSE(H().readTextFile("C:\\NONE.TXT", t));
  EXPECT_FALSE(H().readTextFile("C:\\ZORVEN", t));
  dgt::writeFile(d.path('C', "BIG.TXT"), std::string(100000, 'x'));
  ASSERT_TRUE(H().readTextFile("C:\\BIG.TXT", t));  // only its beginning
  EXPECT_EQ(t.size(), 65536u);
  EXPECT_FALSE(H().readTextFile("/DEV/ZERO", t));  // no regular file
  unsetenv("DG_TRACE");
  EXPECT_FALSE(H().traceOn());
  setenv("DG_TRACE", "0", 1);
  EXPECT_FALSE(H().traceOn());
  setenv("DG_TRACE", "1", 1);
  EXPECT_TRUE(H().traceOn());
  unsetenv("DG_TRACE");
}

}  // namespace

namespace {

// The helper that runs the built programs: output, status, clean
// environment, and a missing program.
TEST(SupportRun, CapturesOutputAndExitStatus) {
  dgt::Drives d("C");
  dgt::RunResult r = dgt::run("dgpurge", {}, {.drives = &d});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 3);  // no arguments: the usage text
  EXPECT_NE(r.out.find("PARAMETER INPUT ERROR"), std::string::npos);
  r = dgt::run("no-such-program", {}, {.drives = &d});
  // 127 is the status a shell gives for a command it cannot find.
  EXPECT_EQ(r.status, 127);
}

// A screen nobody reads any more (a pipe into "head" that has ended) does
// not stop a run halfway: every drawing is deleted, index and group with
// them, and the message file has every report.
TEST(HostRun, ScreenWithoutReaderDoesNotStopTheRun) {
  dgt::Drives d("C");
  std::vector<dgt::IxLive> live;
  for (int rec = 1; rec <= 40; ++rec) live.push_back({rec, dgt::pfn(dgt::numbered("P", rec))});
  dgt::putGroup(d, 'C', "AB", {{1, "JOE", live}});
  dgt::writeFile(d.path('C', "ZORVEN\\PRPRPRPR.PRP"), dgt::prvFile('2', {{"ADM", "PW", {{"AB", {"JOE"}}}}}));
  dgt::RunOptions o;
  o.drives = &d;
  o.defaultDrive = 'C';
  o.stdoutGone = true;
  dgt::RunResult r = dgt::run("dgpurge", {"FROM=C:AB,JOE", "BY=U", "ID=ADM,PW", "MSG=C:\\LOG.TXT"}, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(dgt::exists(dgt::storePath(d, 'C', "AB")));
  const std::string log = dgt::readFile(d.path('C', "LOG.TXT"));
  size_t n = 0;
  for (size_t p = log.find("FILE DELETED"); p != std::string::npos; p = log.find("FILE DELETED", p + 1)) ++n;
  EXPECT_EQ(n, 40u);
}

}  // namespace

namespace {

// The copy between two handles, through the Linux host itself (the kernel's
// copy) and through a wrapper (the block loop of read and write calls).
TEST(HostCopy, MovesTheBytesBetweenThePositionsAndStopsWhereTheSourceEnds) {
  dgt::Drives d("C");
  d.useInProcess('C');
  host::HostWrapper wrapper(host::current());
  struct Case {
    size_t size;    // source bytes
    int32_t from;   // source position at the start
    uint32_t count; // bytes asked for
  };
  const Case cases[] = {
      {0, 0, UINT32_MAX},       {1, 0, UINT32_MAX},     {31999, 0, UINT32_MAX},
      {32000, 0, UINT32_MAX},   {32001, 0, UINT32_MAX}, {300007, 0, UINT32_MAX},
      {300007, 256, 200000},    {70000, 100, 69900},    {70000, 100, 80000},
  };
  for (host::Host* via : {&host::current(), static_cast<host::Host*>(&wrapper)}) {
    for (const Case& c : cases) {
      std::string data;
      for (size_t i = 0; i < c.size; ++i) data += static_cast<char>((i * 7 + i / 253) & 0xFF);
      dgt::writeFile(d.path('C', "SRC"), data);
      int16_t in = 0, out = 0;
      ASSERT_EQ(via->open("C:\\SRC", 0, in), 0);
      ASSERT_EQ(via->create("C:\\DST", 0, out), 0);
      uint16_t done = 0;
      ASSERT_EQ(via->write(out, "HEAD", 4, done), 0);
      int32_t pos = 0;
      ASSERT_EQ(via->seek(in, 0, c.from, pos), 0);
      uint32_t got = 1, put = 1;
      EXPECT_EQ(via->copy(in, out, c.count, got, put), 0) << c.size;
      const size_t want = std::min<size_t>(c.size - c.from, c.count);
      EXPECT_EQ(got, want) << c.size;
      EXPECT_EQ(put, want) << c.size;
      // Both positions moved on by what was copied.
      EXPECT_EQ(via->seek(in, 1, 0, pos), 0);
      EXPECT_EQ(pos, static_cast<int32_t>(c.from + want));
      EXPECT_EQ(via->seek(out, 1, 0, pos), 0);
      EXPECT_EQ(pos, static_cast<int32_t>(4 + want));
      via->close(in);
      via->close(out);
      EXPECT_EQ(dgt::readFile(d.path('C', "DST")), "HEAD" + data.substr(c.from, want)) << c.size;
    }
  }
}

TEST(HostCopy, RefusesABadHandle) {
  dgt::Drives d("C");
  d.useInProcess('C');
  dgt::writeFile(d.path('C', "SRC"), std::string(100000, 'x'));
  host::HostWrapper wrapper(host::current());
  for (host::Host* via : {&host::current(), static_cast<host::Host*>(&wrapper)}) {
    int16_t in = 0;
    ASSERT_EQ(via->open("C:\\SRC", 0, in), 0);
    uint32_t got = 0, put = 0;
    EXPECT_EQ(via->copy(in, 999, 10, got, put), 6);
    EXPECT_EQ(via->copy(999, in, 10, got, put), 6);
    via->close(in);
  }
}

}  // namespace

namespace {

// What the host keeps of the directories it walks: names made, renamed or
// removed by other programs meanwhile are found as they are now.
TEST(HostDirectoryCache, FindsWhatOthersChangedMeanwhile) {
  dgt::Drives d("C");
  d.useInProcess('C');
  const std::string ab = d.path('C', "ZORVEN/AB");
  dgt::writeFile(ab + "/one.xxx", "1");
  std::string got;
  ASSERT_EQ(slurp("C:\\ZORVEN\\AB\\ONE.XXX", got), 0);  // the listing of AB is kept now
  EXPECT_EQ(got, "1");
  // An exact name made by another program is found at once.
  dgt::writeFile(ab + "/TWO.XXX", "2");
  EXPECT_EQ(slurp("C:\\ZORVEN\\AB\\TWO.XXX", got), 0);
  EXPECT_EQ(got, "2");
  // A spelling the listing names but that has gone: the listing is read
  // afresh and the new spelling found.
  ASSERT_EQ(std::rename((ab + "/one.xxx").c_str(), (ab + "/One.xxx").c_str()), 0);
  EXPECT_EQ(slurp("C:\\ZORVEN\\AB\\ONE.XXX", got), 0);
  EXPECT_EQ(got, "1");
  // A group directory removed and made again in another spelling.
  ASSERT_EQ(std::system(("rm -r '" + ab + "'").c_str()), 0);
  EXPECT_EQ(slurp("C:\\ZORVEN\\AB\\ONE.XXX", got), 3);
  dgt::writeFile(d.path('C', "ZORVEN/ab/one.xxx"), "3");
  EXPECT_EQ(slurp("C:\\ZORVEN\\AB\\ONE.XXX", got), 0);
  EXPECT_EQ(got, "3");
  // The drive's directory itself gone.
  ASSERT_EQ(std::system(("rm -r '" + d.path('C', "ZORVEN") + "'").c_str()), 0);
  EXPECT_EQ(slurp("C:\\ZORVEN\\AB\\ONE.XXX", got), 3);
}

// A rename or mkdir into a directory whose listing the run keeps does not
// look at that directory first; when another program has removed it
// meanwhile, the call still fails as a path not found, and the directory
// made again is used at once.
TEST(HostDirectoryCache, ADirectoryGoneSinceItWasListedIsPathNotFound) {
  dgt::Drives d("C");
  d.useInProcess('C');
  const std::string cd = d.path('C', "ZORVEN/CD");
  dgt::writeFile(d.path('C', "ZORVEN/AB/OLD.XXX"), "o");
  host::Host& h = host::current();
  const std::function<int()> calls[] = {
      [&] { return h.rename("C:\\ZORVEN\\AB\\OLD.XXX", "C:\\ZORVEN\\CD\\NEW.XXX"); },
      [&] { return h.mkdir("C:\\ZORVEN\\CD\\SUB"); },
  };
  for (const auto& call : calls) {
    dgt::makeDirs(cd);
    uint16_t attr = 0;
    ASSERT_EQ(h.getAttr("C:\\ZORVEN\\CD\\NONE.XXX", attr), 2);  // CD's listing is kept
    ASSERT_EQ(::rmdir(cd.c_str()), 0);
    EXPECT_EQ(call(), 3);
    dgt::makeDirs(cd);
    EXPECT_EQ(call(), 0);
    ASSERT_EQ(std::system(("rm -r '" + cd + "'").c_str()), 0);
  }
  EXPECT_FALSE(dgt::exists(d.path('C', "ZORVEN/AB/OLD.XXX")));
}

// The run holds the directories it walks open. One that another program
// then removes and makes again, or moves aside and makes again, is the one
// the calls reach, as the path names it now.
TEST(HostDirectoryCache, ADirectoryMadeAgainMeanwhileIsTheOneReached) {
  host::Host& h = host::current();
  auto createAndClose = [&](const char* path) {
    int16_t fd = 0;
    const int e = h.create(path, 0, fd);
    if (e == 0) h.close(fd);
    return e;
  };
  std::vector<std::string> names;
  struct Case {
    const char* what;
    bool movedAside;  // else removed
    std::function<int()> call;
    std::vector<std::string> after;  // the new AB afterwards
  };
  const std::vector<Case> cases = {
      {"remove", false, [&] { return h.remove("C:\\ZORVEN\\AB\\F.XXX"); }, {"T.XXX"}},
      {"remove, moved aside", true, [&] { return h.remove("C:\\ZORVEN\\AB\\F.XXX"); }, {"T.XXX"}},
      {"open", false, [&] { return readVia("C:\\ZORVEN\\AB\\F.XXX") == "f" ? 0 : 1; }, {"F.XXX", "T.XXX"}},
      {"open, moved aside", true, [&] { return readVia("C:\\ZORVEN\\AB\\F.XXX") == "f" ? 0 : 1; },
       {"F.XXX", "T.XXX"}},
      {"rename in it", false, [&] { return h.rename("C:\\ZORVEN\\AB\\T.XXX", "C:\\ZORVEN\\AB\\N.XXX"); },
       {"F.XXX", "N.XXX"}},
      {"rename in it, moved aside", true,
       [&] { return h.rename("C:\\ZORVEN\\AB\\T.XXX", "C:\\ZORVEN\\AB\\N.XXX"); }, {"F.XXX", "N.XXX"}},
      {"rename out of it, moved aside", true,
       [&] { return h.rename("C:\\ZORVEN\\AB\\T.XXX", "C:\\ZORVEN\\XY\\N.XXX"); }, {"F.XXX"}},
      {"attributes, moved aside", true,
       [&] {
         uint16_t a = 0;
         return h.setAttr("C:\\ZORVEN\\AB\\F.XXX", host::kAttrReadOnly) == 0 &&
                        h.getAttr("C:\\ZORVEN\\AB\\F.XXX", a) == 0 && a == (host::kAttrReadOnly | host::kAttrArchive)
                    ? 0
                    : 1;
       },
       {"F.XXX", "T.XXX"}},
      {"rename into it", false, [&] { return h.rename("C:\\ZORVEN\\XY\\T.XXX", "C:\\ZORVEN\\AB\\N.XXX"); },
       {"F.XXX", "N.XXX", "T.XXX"}},
      {"rename into it, moved aside", true,
       [&] { return h.rename("C:\\ZORVEN\\XY\\T.XXX", "C:\\ZORVEN\\AB\\N.XXX"); }, {"F.XXX", "N.XXX", "T.XXX"}},
      {"create", false, [&] { return createAndClose("C:\\ZORVEN\\AB\\N.XXX"); }, {"F.XXX", "N.XXX", "T.XXX"}},
      {"create, moved aside", true, [&] { return createAndClose("C:\\ZORVEN\\AB\\N.XXX"); },
       {"F.XXX", "N.XXX", "T.XXX"}},
      {"mkdir", false, [&] { return h.mkdir("C:\\ZORVEN\\AB\\SUB"); }, {"F.XXX", "SUB", "T.XXX"}},
      {"mkdir, moved aside", true, [&] { return h.mkdir("C:\\ZORVEN\\AB\\SUB"); }, {"F.XXX", "SUB", "T.XXX"}},
      {"listing", false,
       [&] {
         const int e = h.listDir("C:\\ZORVEN\\AB", names);
         std::sort(names.begin(), names.end());
         return e == 0 && names == std::vector<std::string>{"F.XXX", "T.XXX"} ? 0 : 1;
       },
       {"F.XXX", "T.XXX"}},
  };
  // The directories walked with their listings kept (a name looked up that
  // is not there), walked only (names found at once, nothing listed), or
  // with the files read before (their descriptors kept after the close),
  // also by a command that checks once per drawing (the change made
  // between two drawings).
  for (const char* before : {"listed", "walked only", "read", "read in the drawing before"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(before);
      dgt::Drives d("C");
      d.useInProcess('C');
      const std::string ab = d.path('C', "ZORVEN/AB");
      dgt::writeFile(d.path('C', "ZORVEN/XY/T.XXX"), "xy");
      dgt::writeFile(ab + "/F.XXX", "old f");
      dgt::writeFile(ab + "/T.XXX", "old t");
      uint16_t attr = 0;
      const bool inSteps = before == std::string("read in the drawing before");
      if (inSteps) h.beginStep();
      for (const char* p : {"C:\\ZORVEN\\AB\\F.XXX", "C:\\ZORVEN\\AB\\T.XXX", "C:\\ZORVEN\\XY\\T.XXX"}) {
        if (before == std::string("listed")) {
          ASSERT_EQ(h.getAttr((std::string(p) + "X").c_str(), attr), 2);
        } else if (before == std::string("walked only")) {
          ASSERT_EQ(h.getAttr(p, attr), 0);
        } else {
          ASSERT_NE(readVia(p).rfind("DOS error", 0), 0u);
        }
      }
      if (c.movedAside) {
        ASSERT_EQ(std::rename(ab.c_str(), (ab + "2").c_str()), 0);
      } else {
        ASSERT_EQ(std::system(("rm -r '" + ab + "'").c_str()), 0);
      }
      dgt::writeFile(ab + "/F.XXX", "f");
      dgt::writeFile(ab + "/T.XXX", "t");
      if (inSteps) h.beginStep();
      EXPECT_EQ(c.call(), 0) << c.what;
      EXPECT_EQ(dgt::listDir(ab), c.after) << c.what;
      if (c.movedAside) {
        // The directory moved aside is left as it was.
        EXPECT_EQ(dgt::listDir(ab + "2"), (std::vector<std::string>{"F.XXX", "T.XXX"})) << c.what;
        EXPECT_EQ(dgt::readFile(ab + "2/F.XXX"), "old f") << c.what;
        EXPECT_NE(std::filesystem::status(ab + "2/F.XXX").permissions() & std::filesystem::perms::owner_write, std::filesystem::perms::none)
            << c.what;
      }
      host::resetLinux();
    }
  }
}

// A file system without the rename that replaces nothing (RENAME_NOREPLACE
// fails with EINVAL, as on FUSE and network mounts), and one where hard
// links fail too, answered through the host's system-call seam.
int renameFailedCalls = 0;
int renameWithoutNoReplace(int od, const char* o, int nd, const char* n, unsigned flags) {
  if (flags & RENAME_NOREPLACE) {
    ++renameFailedCalls;
    errno = EINVAL;
    return -1;
  }
  return ::renameat(od, o, nd, n);
}
int linkFailedCalls = 0;
int noHardLinks(int, const char*, int, const char*, int) {
  ++linkFailedCalls;
  errno = EPERM;
  return -1;
}

// A rename or create onto a name that the kept listing lacks does not look
// the name up first; one that another program has made meanwhile is still
// replaced or emptied only as a name the walk found would be: a read-only
// file or a link below the store root is refused; a rename onto a free
// name leaves whatever is there as it is. So also where the file system has
// no rename that replaces nothing and where it has no hard links either
// (the run finds each out once and remembers it).
TEST(HostDirectoryCache, ARenameOrCreateOntoANameMadeMeanwhileChecksIt) {
  host::Host& h = host::current();
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    int dos;
  };
  const std::vector<Case> cases = {
      {"a file", [](const std::string& p) { dgt::writeFile(p, "other"); }, 0},
      {"a read-only file",
       [](const std::string& p) {
         dgt::writeFile(p, "other");
         dgt::setReadOnly(p);
       },
       5},
      {"a link", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/null", p.c_str()), 0); }, 5},
  };
  struct FileSystem {
    const char* what;
    bool noReplace, hardLinks;
  };
  for (const FileSystem fs : {FileSystem{"local", true, true}, FileSystem{"no RENAME_NOREPLACE", false, true},
                              FileSystem{"no RENAME_NOREPLACE, no hard links", false, false}}) {
    SCOPED_TRACE(fs.what);
    if (!fs.noReplace) host::sys::calls().renameat2 = renameWithoutNoReplace;
    if (!fs.hardLinks) host::sys::calls().linkat = noHardLinks;
    for (const Case& c : cases) {
      renameFailedCalls = linkFailedCalls = 0;
      dgt::Drives d("C");
      d.useInProcess('C');
      dgt::writeFile(d.path('C', "ZORVEN/AB/TMP.XXX"), "new");
      dgt::writeFile(d.path('C', "ZORVEN/AB/TMP2.XXX"), "new 2");
      dgt::writeFile(d.path('C', "ZORVEN/AB/TMP3.XXX"), "new 3");
      uint16_t attr = 0;
      ASSERT_EQ(h.getAttr("C:\\ZORVEN\\AB\\NONE.XXX", attr), 2);  // AB's listing is kept
      const std::string target = d.path('C', "ZORVEN/AB/QX.XXX");
      c.make(target);
      const std::string before = std::filesystem::is_symlink(target) ? "" : dgt::readFile(target);
      EXPECT_EQ(h.renameToFreeName("C:\\ZORVEN\\AB\\TMP3.XXX", "C:\\ZORVEN\\AB\\QX.XXX"), host::Host::kExists)
          << c.what;
      EXPECT_TRUE(dgt::exists(d.path('C', "ZORVEN/AB/TMP3.XXX"))) << c.what;
      if (!before.empty()) {
        EXPECT_EQ(dgt::readFile(target), before) << c.what;
      }
      ASSERT_EQ(h.remove("C:\\ZORVEN\\AB\\TMP3.XXX"), 0);
      EXPECT_EQ(h.rename("C:\\ZORVEN\\AB\\TMP.XXX", "C:\\ZORVEN\\AB\\QX.XXX"), c.dos) << c.what;
      EXPECT_EQ(dgt::exists(d.path('C', "ZORVEN/AB/TMP.XXX")), c.dos != 0) << c.what;
      if (c.dos == 0) {
        EXPECT_EQ(dgt::readFile(target), "new") << c.what;
      }
      // A new name of its own is renamed onto as ever, the old name gone.
      EXPECT_EQ(h.rename("C:\\ZORVEN\\AB\\TMP2.XXX", "C:\\ZORVEN\\AB\\QX2.XXX"), 0) << c.what;
      EXPECT_EQ(dgt::listDir(d.path('C', "ZORVEN/AB")).size(), c.dos == 0 ? 2u : 3u) << c.what;
      EXPECT_EQ(dgt::readFile(d.path('C', "ZORVEN/AB/QX2.XXX")), "new 2") << c.what;
      EXPECT_EQ(h.renameToFreeName("C:\\ZORVEN\\AB\\QX2.XXX", "C:\\ZORVEN\\AB\\QX3.XXX"), 0) << c.what;
      EXPECT_EQ(dgt::readFile(d.path('C', "ZORVEN/AB/QX3.XXX")), "new 2") << c.what;
      // Found out once per run.
      EXPECT_EQ(renameFailedCalls, fs.noReplace ? 0 : 1) << c.what;
      EXPECT_EQ(linkFailedCalls, fs.hardLinks ? 0 : 1) << c.what;
      const std::string made = d.path('C', "ZORVEN/AB/MADE.XXX");
      c.make(made);
      int16_t fd = 0;
      EXPECT_EQ(h.create("C:\\ZORVEN\\AB\\MADE.XXX", 0, fd), c.dos) << c.what;
      if (c.dos == 0) {
        h.close(fd);
        EXPECT_EQ(dgt::readFile(made), "") << c.what;  // emptied, as a create empties a file
      }
      host::resetLinux();
    }
    host::sys::useKernelCalls();
  }
}

TEST(HostDirectoryCache, KeepsTheRunsOwnChanges) {
  dgt::Drives d("C");
  d.useInProcess('C');
  dgt::writeFile(d.path('C', "ZORVEN/AB/OLD.XXX"), "o");
  host::Host& h = host::current();
  uint16_t attr = 0;
  EXPECT_EQ(h.getAttr("C:\\ZORVEN\\AB\\NONE.XXX", attr), 2);  // AB's listing is kept
  int16_t fd = 0;
  ASSERT_EQ(h.create("C:\\ZORVEN\\AB\\NEW.XXX", 0, fd), 0);
  h.close(fd);
  std::string got;
  EXPECT_EQ(slurp("C:\\ZORVEN\\AB\\new.xxx", got), 0);
  EXPECT_EQ(h.rename("C:\\ZORVEN\\AB\\new.xxx", "C:\\ZORVEN\\AB\\MOVED.XXX"), 0);
  EXPECT_EQ(h.getAttr("C:\\ZORVEN\\AB\\NEW.XXX", attr), 2);
  EXPECT_EQ(h.getAttr("C:\\ZORVEN\\AB\\moved.xxx", attr), 0);
  EXPECT_EQ(h.remove("C:\\ZORVEN\\AB\\Moved.Xxx"), 0);
  EXPECT_EQ(h.getAttr("C:\\ZORVEN\\AB\\MOVED.XXX", attr), 2);
  EXPECT_EQ(h.mkdir("C:\\ZORVEN\\AB\\SUB"), 0);
  EXPECT_EQ(h.create("C:\\ZORVEN\\AB\\sub\\F.XXX", 0, fd), 0);
  h.close(fd);
  EXPECT_TRUE(dgt::exists(d.path('C', "ZORVEN/AB/SUB/F.XXX")));
  EXPECT_EQ(h.remove("C:\\ZORVEN\\AB\\SUB\\F.XXX"), 0);
  EXPECT_EQ(h.rmdir("C:\\ZORVEN\\AB\\SUB"), 0);
  EXPECT_EQ(h.create("C:\\ZORVEN\\AB\\SUB\\F.XXX", 0, fd), 3);
}

}  // namespace
