/*
 * Sets up a store on drive C, runs dgpurge on it and checks the outcome. The constructor writes
 * the privilege file and group() adds a group's files; the readers then look at what a run left
 * behind. purge() holds the message file against the screen output, and purgeChangesNothing()
 * takes a tree() picture before and after such a run.
 */
#include "tests/support/purgefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace dgt::purge {
namespace {

namespace fs = std::filesystem;

// "ID=ADM,PW" gives "ADM": the count stops before the comma. Without a comma the count is huge, so
// substr takes the rest.
std::string idOf(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (a.rfind("ID=", 0) == 0) return a.substr(3, a.find(',') - 3);
  }
  return "";
}

}  // namespace

Store::Store() { privilege('2', {{"ADM", "PW", {{"AB", {"JOE", "ANN", "BOB"}}, {"CD", {"JOE", "ANN"}}}}}); }

// A later call replaces the file the constructor wrote.
void Store::privilege(char cls, const std::vector<PrvIdent>& ids) {
  writeFile(d.path('C', "ZORVEN\\PRPRPRPR.PRP"), prvFile(cls, ids));
}

void Store::group(const std::string& grp, const std::vector<UserFix>& users) { putGroup(d, 'C', grp, users); }

std::string Store::at(const std::string& grp, const std::string& file) const {
  return storePath(d, 'C', grp, file);
}

std::string Store::ix(const std::string& grp, const std::string& usr) const {
  return readFile(at(grp, usr + "00.XXX"));
}

// Looks for the default DOS name: user 2, record 13 is QX020013.XXX.
bool Store::data(const std::string& grp, int usno, int rec) const {
  return exists(at(grp, "QX" + dosName(usno, rec) + ".XXX"));
}

Store::Users Store::users(const std::string& grp) const { return gcUsers(readFile(at(grp, "GROUPCTL.XXX"))); }

std::map<std::string, std::string> Store::tree() const {
  std::map<std::string, std::string> t;
  for (const auto& e : fs::recursive_directory_iterator(d.dir('C'))) {
    // purge() writes LOG.TXT itself, so counting it would make a run that deletes nothing look
    // like a change.
    if (e.path().filename() == "LOG.TXT" || e.path().filename() == kLockFile) continue;
    const std::string b = e.is_regular_file() ? readFile(e.path().string()) : "<dir>";
    t[e.path().string().substr(d.dir('C').size())] =
        std::to_string(b.size()) + ":" + std::to_string(std::hash<std::string>{}(b));
  }
  return t;
}

std::string Store::purge(std::vector<std::string> args, const std::string& screenOnly) {
  bool id = false;
  for (const auto& a : args) id = id || a.rfind("ID=", 0) == 0;
  if (!id) args.push_back("ID=ADM,PW");
  args.push_back("MSG=C:\\LOG.TXT");
  RunOptions opt;
  opt.drives = &d;
  opt.defaultDrive = 'C';
  opt.country = country;
  RunResult r = run("dgpurge", args, opt);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const std::string log = readFile(d.path('C', "LOG.TXT"));
  EXPECT_EQ(log.rfind("COMMAND-->DGPURGE\r\n", 0), 0u) << log;
  // The ID line closes the echo and carries no password; the text after it is what must equal the
  // screen.
  const std::string tail = "\r\n   ID   = " + idOf(args) + "\r\n";
  const size_t echo = log.find(tail);
  EXPECT_NE(echo, std::string::npos) << log;
  std::string screen = r.out;
  if (!screenOnly.empty()) {
    const size_t p = screen.find(screenOnly);
    EXPECT_NE(p, std::string::npos) << screen;
    if (p != std::string::npos) screen.erase(p, screenOnly.size());
  }
  // With echo at npos the sum would wrap round to a small offset and compare the wrong text.
  if (echo != std::string::npos) {
    EXPECT_EQ(log.substr(echo + tail.size()), screen);
  }
  return r.out;
}

void Store::purgeChangesNothing(const std::vector<std::string>& args, const std::string& out,
                                const std::string& screenOnly) {
  std::string named;
  for (const std::string& a : args) named += (named.empty() ? "" : " ") + a;
  SCOPED_TRACE(named);
  const auto before = tree();
  EXPECT_EQ(purge(args, screenOnly), out);
  EXPECT_EQ(tree(), before);
}

}  // namespace dgt::purge
