// What the kernel must do for a copy of a user's drawings into a new
// group, without the store's routines and without any check: the floor
// that bench/speed.sh --floor sets beside dgxfer and cp -a.
//
//   copy_floor FROM-DIR TO-DIR bare    per drawing: open the data file, make
//                                      QXTMPDRW.XXX (exclusive, archive
//                                      attribute), copy the body in the
//                                      kernel, close both, rename onto the
//                                      new name without replacing
//   copy_floor FROM-DIR TO-DIR calls   the same with the rest of the calls
//                                      that a copy of one drawing makes in
//                                      its order: the two header fields of
//                                      the space check and the free space;
//                                      the new index entry (three records
//                                      read, three written at the end and in
//                                      the chain); the new file's owner field
//                                      and DOS name (two reads, two writes);
//                                      the lookup of the new name; the two
//                                      screen writes
//
// A reference program like cp and tar: it speaks to the kernel directly and
// writes no valid store (its index holds blank records).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[3], "bare") != 0 && std::strcmp(argv[3], "calls") != 0)) {
    std::fprintf(stderr, "usage: copy_floor FROM-DIR TO-DIR bare|calls\n");
    return 2;
  }
  const bool calls = std::strcmp(argv[3], "calls") == 0;
  const char* to = argv[2];
  if (mkdir(to, 0755) != 0) {
    std::perror(to);
    return 1;
  }
  const int from = open(argv[1], O_PATH | O_DIRECTORY);
  const int into = open(to, O_PATH | O_DIRECTORY);
  if (from < 0 || into < 0) {
    std::perror("open");
    return 1;
  }
  std::vector<std::string> names;
  DIR* d = opendir(argv[1]);
  while (dirent* e = d ? readdir(d) : nullptr) {
    if (std::strncmp(e->d_name, "QX", 2) == 0) names.push_back(e->d_name);
  }
  if (d) closedir(d);
  std::sort(names.begin(), names.end());
  const int index = openat(into, "SRC00.XXX", O_RDWR | O_CREAT | O_EXCL, 0644);
  char rec[64] = {};
  off_t end = 32;
  if (index < 0 || pwrite(index, rec, 32, 0) != 32) {
    std::perror("SRC00.XXX");
    return 1;
  }
  for (const std::string& name : names) {
    const int in = openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0) {
      std::perror(name.c_str());
      return 1;
    }
    if (calls) {
      struct statfs fs;
      if (pread(in, rec, 2, 190) != 2 || pread(in, rec, 2, 192) != 2 || statfs(to, &fs) != 0) return 1;
    }
    const int out = openat(into, "QXTMPDRW.XXX", O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (out < 0) {
      std::perror("QXTMPDRW.XXX");
      return 1;
    }
    fsetxattr(out, "user.DOSATTRIB", "0x2", 3, 0);
    off_t a = 0, b = 0;
    while (copy_file_range(in, &a, out, &b, 1 << 30, 0) > 0) {
    }
    const std::string newName = name;  // user 1 in both groups
    if (calls) {
      const off_t last = end - 32, before = end > 64 ? end - 64 : 0;
      if (pread(index, rec, 32, 0) != 32 || pread(index, rec, 32, last) != 32 || pread(index, rec, 32, before) != 32 ||
          pwrite(index, rec, 32, end) != 32 || pwrite(index, rec, 32, 0) != 32 || pwrite(index, rec, 32, last) != 32) {
        return 1;
      }
      end += 32;
      if (pread(out, rec, 10, 0) != 10 || pwrite(out, rec + 2, 8, 2) != 8 || pread(out, rec, 54, 10) != 54 ||
          pwrite(out, rec, 20, 44) != 20) {
        return 1;
      }
      struct stat there;
      if (fstatat(into, newName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) return 1;
      if (write(1, "   P000001         ,A   ", 24) != 24 || write(1, " COPY COMPLETED\r\n", 17) != 17) return 1;
    }
    close(out);
    close(in);
    if (renameat2(into, "QXTMPDRW.XXX", into, newName.c_str(), RENAME_NOREPLACE) != 0) {
      std::perror(newName.c_str());
      return 1;
    }
  }
  return close(index) == 0 ? 0 : 1;
}
