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
//                                      its order: the source index's next
//                                      record; the looks at both group
//                                      directories (by path), at the new
//                                      index (and its attribute) and at the
//                                      source data file; the open's
//                                      identity of both files; the two
//                                      header fields of the space check and
//                                      the free space; the search of the new
//                                      index (all of it in one read, which
//                                      the new entry's records come from);
//                                      the new index entry (three records
//                                      written); the new file's owner field
//                                      and DOS name (one read, one write);
//                                      the look at the temporary name; the
//                                      report line's write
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
  if (index < 0 || fsetxattr(index, "user.DOSATTRIB", "0x2", 3, 0) != 0 || pwrite(index, rec, 32, 0) != 32) {
    std::perror("SRC00.XXX");
    return 1;
  }
  const int fromIndex = openat(from, "SRC00.XXX", O_RDONLY);
  if (calls && fromIndex < 0) {
    std::perror("SRC00.XXX");
    return 1;
  }
  std::vector<char> whole(32769);
  off_t listed = 32;
  for (const std::string& name : names) {
    struct stat st;
    if (calls) {
      // The next record of the source index; the looks at the held
      // destination directory (by path), the kept index (and its
      // attribute), the held source directory (by path) and the source.
      if (pread(fromIndex, rec, 32, listed) != 32 || stat(to, &st) != 0 ||
          fstatat(into, "SRC00.XXX", &st, AT_SYMLINK_NOFOLLOW) != 0 ||
          fgetxattr(index, "user.DOSATTRIB", rec, sizeof rec) < 0 || stat(argv[1], &st) != 0 ||
          fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return 1;
      }
      listed += 32;
    }
    const int in = openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0 || fstat(in, &st) != 0) {
      std::perror(name.c_str());
      return 1;
    }
    const off_t size = st.st_size;
    if (calls) {
      // The space check's two counts and the free space (of the directory
      // held open); the search of the new index (all of it in one read),
      // the read that the new entry's records then come from.
      struct statfs fs;
      if (pread(in, rec, 4, 190) != 4 || fstatfs(into, &fs) != 0 || pread(index, whole.data(), whole.size(), 0) != end) {
        return 1;
      }
    }
    const int out = openat(into, "QXTMPDRW.XXX", O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (out < 0) {
      std::perror("QXTMPDRW.XXX");
      return 1;
    }
    fsetxattr(out, "user.DOSATTRIB", "0x2", 3, 0);
    if (calls && fstat(out, &st) != 0) return 1;
    // Until the kernel says the end (as cp), or, as the copy, the size known.
    off_t a = 0, b = 0;
    while ((!calls || a < size) && copy_file_range(in, &a, out, &b, 1 << 30, 0) > 0) {
    }
    const std::string newName = name;  // user 1 in both groups
    if (calls) {
      // The new index entry (the new record, the header, the last record's
      // link); the new file's owner field and DOS name (one read, one
      // write); the look at the temporary name before the rename.
      const off_t last = end - 32;
      if (pwrite(index, rec, 32, end) != 32 || pwrite(index, rec, 32, 0) != 32 ||
          pwrite(index, rec, 32, last) != 32) {
        return 1;
      }
      end += 32;
      if (pread(out, rec, 64, 0) != 64 || pwrite(out, rec + 2, 62, 2) != 62) return 1;
    }
    close(in);
    if (calls && fstatat(into, "QXTMPDRW.XXX", &st, AT_SYMLINK_NOFOLLOW) != 0) return 1;
    close(out);
    if (renameat2(into, "QXTMPDRW.XXX", into, newName.c_str(), RENAME_NOREPLACE) != 0) {
      std::perror(newName.c_str());
      return 1;
    }
    if (calls && write(1, "   P000001         ,A    COPY COMPLETED\r\n", 41) != 41) return 1;
  }
  if (fromIndex >= 0) close(fromIndex);
  return close(index) == 0 ? 0 : 1;
}
