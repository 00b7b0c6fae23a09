/*
 * Builds the stores that copy tests start from and reads back one file attribute. The drawing list
 * given to putUser drives both sides of a user: each entry yields an index record and a data file
 * that agree on name, DOS name and flag. putJoeStore chains the other writers into one small
 * store.
 */
#include "tests/support/copyfix.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cerrno>

namespace dgt {

std::string fixData(const std::string& owner, const std::string& dos, const FixDwg& d, int seed) {
  std::string h;
  // The step 7 is odd, so the 256 bytes all differ; seed 11 starts 144, 151, 158.
  for (int i = 0; i < 256; ++i) h += static_cast<char>((i * 7 + seed * 13 + 1) & 0xFF);
  h = fixPatch(h, owner, dos);
  // The drawing's name, as the entry image of a real header carries it.
  h.replace(24, 20, pfn(d.pn, d.fn));
  h.replace(50, 2, d.flag);
  set16(h, 190, d.a);
  set16(h, 192, d.b);
  if (!d.body.empty()) return h + d.body;
  // No body given: the smallest sound one, its two counts (2 and 0) and
  // four bytes of the pattern.
  std::string body;
  put16(body, 2);
  put16(body, 0);
  for (int i = 0; i < 4; ++i) body += static_cast<char>((seed * 31 + i) & 0xFF);
  return h + body;
}

std::string fixPatch(std::string data, const std::string& owner, const std::string& dos) {
  std::string own = owner + "00";
  own.resize(8, ' ');
  // Both replacements keep later offsets only if dos has exactly 6 characters; a shorter one would
  // shift the flag and counts.
  data.replace(2, 8, own);
  data.replace(44, 6, dos);
  return data;
}

void putCtl(const Drives& d, char drive, const std::string& group,
            const std::map<int, std::string>& used) {
  writeFile(d.path(drive, "ZORVEN\\" + group + "\\GROUPCTL.XXX"), gcBuild(used));
}

std::vector<std::string> putUser(const Drives& d, char drive, const std::string& group,
                                 const std::string& user, int usno,
                                 const std::vector<FixDwg>& dwgs) {
  std::vector<IxLive> live;
  std::vector<std::string> data;
  for (size_t i = 0; i < dwgs.size(); ++i) {
    const int rec = static_cast<int>(i) + 1;
    const FixDwg& w = dwgs[i];
    live.push_back({rec, pfn(w.pn, w.fn), w.flag});
    // Seeds differ between users only up to ten drawings each: user 1 record 11 and user 2 record
    // 1 both give 21.
    data.push_back(fixData(user, dosName(usno, rec), w, rec + 10 * usno));
    const std::string file = "ZORVEN\\" + group + "\\QX" + dosName(usno, rec) + ".XXX";
    writeFile(d.path(drive, file), data.back());
  }
  writeFile(d.path(drive, "ZORVEN\\" + group + "\\" + user + "00.XXX"), ixBuild(usno, live));
  return data;
}

int hiddenAttr(const std::string& path) {
  char v[16] = {};
  const ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", v, sizeof v);
  // A missing attribute, or a value longer than 16 bytes, counts as not hidden.
  if (n < 0) return errno == ENOTSUP || errno == EOPNOTSUPP ? -1 : 0;
  return std::string(v, static_cast<size_t>(n)) == "0x2" ? 1 : 0;
}

std::vector<std::string> putJoeStore(const Drives& d, const std::vector<FixDwg>& dwgs) {
  makeDirs(d.path('C', "ZORVEN"));
  putPriv(d, 'C', "class 1\ngroup AB: JOE\ngroup XY: ANN\n");
  putCtl(d, 'C', "AB", {{1, "JOE"}});
  return putUser(d, 'C', "AB", "JOE", 1, dwgs);
}

void putPriv(const Drives& d, char drive, const std::string& text) {
  RunOptions o;
  o.input = text;
  RunResult r = run("dgpriv", {"write", "-", d.path(drive, "ZORVEN\\PRPRPRPR.PRP")}, o);
  // A failed ASSERT leaves only this function, so the caller carries on without a privilege file
  // it can rely on.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace dgt
