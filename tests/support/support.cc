/*
 * Gives the tests scratch directories, drives, file and byte helpers, a runner for programs and
 * hosts that stand between the code and the system. A Drives object maps letters to directories:
 * useInProcess() publishes them through this process's environment, while run() passes them to a
 * child in an environment of its own. CaptureHost records screen output and feeds typed words.
 * FaultHost counts calls and answers chosen ones with an error code.
 */
#include "tests/support/support.h"

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "host/codepage.h"
#include "store/records.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace fs = std::filesystem;

namespace dgt {

TempDir::TempDir() {
  const char* t = std::getenv("TMPDIR");
  std::string tmpl = std::string(t && *t ? t : "/tmp") + "/dgtest.XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in a zero
  // byte.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  // Errors go into ec and are dropped, because a destructor must not throw.
  std::error_code ec;
  // Read-only files and directories must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // A directory gets its rights back before the iterator moves on and tries to enter it.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

Drives::Drives(const std::string& letters) {
  for (char c : letters) add(c);
}

// 'c' and 'C' are the same drive, and adding a letter twice lists it once.
void Drives::add(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (letters_.find(letter) == std::string::npos) letters_ += letter;
  makeDirs(dir(letter));
}

std::string Drives::dir(char letter) const {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  return root() + "/" + std::string(1, letter);
}

// "\\LOG.TXT" and "LOG.TXT" name the same file: leading separators are cut after backslashes have
// become slashes. An empty rel gives the drive's directory without a trailing slash.
std::string Drives::path(char letter, const std::string& rel) const {
  std::string p = dir(letter);
  std::string r = rel;
  std::replace(r.begin(), r.end(), '\\', '/');
  while (!r.empty() && r[0] == '/') r.erase(0, 1);
  return r.empty() ? p : p + "/" + r;
}

void Drives::useInProcess(char defaultDrive) const {
  // Names are collected first and removed afterwards, since unsetenv changes the very array this
  // loop walks.
  std::vector<std::string> drop;
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, "DG_", 3) == 0) {
      const char* eq = std::strchr(*e, '=');
      if (eq) drop.emplace_back(*e, static_cast<size_t>(eq - *e));
    }
  }
  for (const auto& n : drop) unsetenv(n.c_str());
  // A suite run through sudo: the host would judge the tests' own files as
  // an operator's under sudo.
  unsetenv("SUDO_UID");
  for (char c : letters_) setenv(("DG_DRIVE_" + std::string(1, c)).c_str(), dir(c).c_str(), 1);
  // With defaultDrive 0 the variable stays unset, as the loop above has removed any earlier value.
  if (defaultDrive) setenv("DG_DEFAULT_DRIVE", std::string(1, defaultDrive).c_str(), 1);
  // The records are globals, so values left by an earlier test would otherwise carry over into
  // this one.
  resetRecords();
  host::resetLinux();
}

void writeFile(const std::string& path, const std::string& bytes) {
  fs::path p(path);
  if (p.has_parent_path()) makeDirs(p.parent_path().string());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file and an empty one both give ""; use exists() to tell them apart.
std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return "";
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool exists(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself, so a link whose target is gone still counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

// Errors are ignored here; in writeFile() a directory that could not be made shows up as a failed
// open.
void makeDirs(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
}

// Shared by the owner and its thread. It lives on the heap, so the thread's pointer stays valid if
// the HoldOpen object moves; held is read only after the join in end().
struct HoldOpen::Hold {
  int watch = -1;  // inotify, for kFirstMadeIn
  std::atomic<bool> stop{false};
  std::string held;
  std::thread thread;
};

HoldOpen::HoldOpen(What what, const std::string& path, int ms) : h_(std::make_unique<Hold>()) {
  const auto holdFor = [ms](int fd) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    close(fd);
  };
  if (what == kThisFile) {
    // Opened before the constructor returns, so the file is already held when the test goes on.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    h_->held = std::filesystem::path(path).filename().string();
    h_->thread = std::thread(holdFor, fd);
    return;
  }
  // The watch is set before the thread starts; a file made between the two waits in the queue and
  // is not missed.
  h_->watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (h_->watch < 0 || inotify_add_watch(h_->watch, path.c_str(), IN_CREATE) < 0) {
    throw std::runtime_error("cannot watch " + path);
  }
  // The raw pointer is good for the thread's whole life, because the destructor joins through
  // end() before h_ is freed.
  h_->thread = std::thread([h = h_.get(), path, holdFor] {
    while (!h->stop) {
      pollfd p{h->watch, POLLIN, 0};
      alignas(inotify_event) char buf[4096];
      // The 20 ms limit lets the loop notice stop soon even when no file is ever made.
      if (poll(&p, 1, 20) <= 0 || read(h->watch, buf, sizeof buf) <= 0) continue;
      const auto* ev = reinterpret_cast<const inotify_event*>(buf);
      const int fd = open((path + "/" + ev->name).c_str(), O_RDONLY | O_CLOEXEC);
      // The file may be gone again already; the thread then waits for the next one.
      if (fd < 0) continue;
      h->held = ev->name;
      holdFor(fd);
      return;
    }
  });
}

// stop ends only the waiting: once a file is held, the join lasts until its ms have passed. A
// second call finds no thread and watch -1, so the destructor may follow an explicit end().
std::string HoldOpen::end() {
  h_->stop = true;
  if (h_->thread.joinable()) h_->thread.join();
  if (h_->watch >= 0) close(h_->watch);
  h_->watch = -1;
  return h_->held;
}

HoldOpen::~HoldOpen() { end(); }

// A directory that can't be read gives an empty list. Sorting is needed because the file system's
// order is unspecified.
std::vector<std::string> listDir(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.path().filename() != kLockFile) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // The parent made relative, not the entry: relative() follows a link
    // in the last component too, and a link is listed by its own name.
    const std::string rel =
        (fs::relative(e.path().parent_path(), dir) / e.path().filename()).lexically_normal().string();
    if (e.path().filename() == kLockFile) continue;
    // Links come first, since is_directory() follows them and would list a link to a directory as
    // a directory.
    if (e.is_symlink()) {
      files[rel] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      files[rel + "/"] = "";
    } else {
      files[rel] = readFile(e.path().string());
    }
  }
  return files;
}

// Clearing takes write permission from everyone, 0664 becoming 0444; setting it back gives it to
// the owner alone, 0444 becoming 0644. A path that can't be examined is left alone without a word.
void setReadOnly(const std::string& path, bool ro) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return;
  mode_t m = st.st_mode & 07777;
  chmod(path.c_str(), ro ? (m & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (m | S_IWUSR));
}

bool setDosAttrib(const std::string& path, const std::string& value) {
  return setxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0) == 0;
}

// The Samba way leaves the mode bits as they are and returns false if the attribute could not be
// stored.
bool makeReadOnly(const std::string& path, ReadOnlyBy by) {
  if (by == ReadOnlyBy::kSamba) return setDosAttrib(path, kSambaReadOnlyHidden);
  setReadOnly(path);
  return true;
}

// Low byte first: 0x0102 is appended as 02 01, and -1 as FF FF.
void put16(std::string& b, int v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& b, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b += static_cast<char>((u >> (8 * i)) & 0xFF);
}

// Longer text is cut and shorter text padded, so exactly width bytes are appended and the fields
// behind keep their offsets.
void putField(std::string& b, const std::string& s, size_t width, char pad) {
  std::string f = s.substr(0, std::min(s.size(), width));
  f.resize(width, pad);
  b += f;
}

void putZeros(std::string& b, size_t n) { b.append(n, '\0'); }

// The bytes FF FF read as -1. An offset past the end throws, unlike at16() in storefix.cc.
int16_t get16(const std::string& b, size_t off) {
  auto u = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(b.at(off + i))); };
  return static_cast<int16_t>(u(0) | (u(1) << 8));
}

int32_t get32(const std::string& b, size_t off) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b.at(off + i));
  return static_cast<int32_t>(v);
}

// Overwrites in place and never grows b; at() throws if the bytes aren't there yet.
void set16(std::string& b, size_t off, int v) {
  b.at(off) = static_cast<char>(v & 0xFF);
  b.at(off + 1) = static_cast<char>((v >> 8) & 0xFF);
}

void set32(std::string& b, size_t off, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b.at(off + i) = static_cast<char>((u >> (8 * i)) & 0xFF);
}

std::string toSjis(const std::string& utf8) { return fromUtf8(utf8, "CP932"); }

std::string fromUtf8(const std::string& utf8, const char* charset) {
  iconv_t cd = iconv_open(charset, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1) && std::strcmp(charset, "CP932") == 0) {
    // Some iconv libraries don't know CP932, so the close relative SHIFT_JIS is tried before
    // giving up.
    cd = iconv_open("SHIFT_JIS", "UTF-8");
  }
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("no converter to ") + charset);
  // Two bytes for each input byte plus a reserve of 8; a text that needed more would make iconv
  // fail and end in the exception below.
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t oLeft = out.size();
  size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
  // Closed before the result is judged, so the throw leaks no descriptor.
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) throw std::runtime_error("text has no " + std::string(charset) + " form: " + utf8);
  out.resize(out.size() - oLeft);
  return out;
}

std::string sjisToUtf8(const std::string& cp932) {
  std::string out;
  if (!host::codepage::convert(cp932, host::codepage::Charset::kCp932, host::codepage::Charset::kUtf8, out)) {
    throw std::runtime_error("no code page 932 text: " + cp932);
  }
  return out;
}

// Returns the directory that contains the locale, or "" if localedef is not found or made nothing.
// The name alone decides whether a locale is reused; source and charset are not compared.
std::string localeDir(const std::string& name, const std::string& source, const std::string& charset) {
  static TempDir dir;  // lives as long as the test program
  const std::string at = dir.path() + "/" + name;
  if (exists(at)) return dir.path();
  const std::string localedef = onPath("localedef");
  if (localedef.empty()) return "";
  RunOptions o;
  o.timeoutSeconds = 120;
  run(localedef, {"-i", source, "-f", charset, at}, o);
  return exists(at) ? dir.path() : "";  // a warning alone still makes the locale
}

std::string numbered(const std::string& prefix, long n) {
  std::string s = prefix;
  s += std::to_string(n);
  return s;
}

// Of ENG only msgflg is set; its other fields keep what they had.
void resetRecords() {
  DRMCM = DrmcmRec{};
  DRMDK = DrmdkRec{};
  ENG.msgflg = 1;
}

// The name is blank-padded without a zero byte, and igrpln tells its real length: "AB" gives 2.
void setGroupAtHand(char drive, const std::string& grp) {
  DRMCM.drivno[0] = drive;
  std::memset(DRMCM.grpnm, ' ', sizeof DRMCM.grpnm);
  std::memcpy(DRMCM.grpnm, grp.data(), std::min(grp.size(), sizeof DRMCM.grpnm));
  DRMCM.igrpln = static_cast<int16_t>(grp.size());
  std::memcpy(DRMCM.expnm, "XXX ", 4);
}

// "JOE" gives the pattern JOE00.XXX and the length 9.
void setIndexNameAtHand(const std::string& user) {
  const std::string pat = user + "00.XXX";
  std::memset(DRMCM.sgppat, ' ', sizeof DRMCM.sgppat);
  std::memcpy(DRMCM.sgppat, pat.data(), std::min(pat.size(), sizeof DRMCM.sgppat));
  DRMCM.ipathl = static_cast<int16_t>(pat.size());
}

std::string onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t b = 0;
  // <= rather than <, so that an empty last entry is looked at too; an empty entry of PATH means
  // the current directory.
  while (b <= dirs.size()) {
    size_t e = dirs.find(':', b);
    if (e == std::string::npos) e = dirs.size();
    const std::string p = (e > b ? dirs.substr(b, e - b) : std::string(".")) + "/" + name;
    if (access(p.c_str(), X_OK) == 0) return p;
    b = e + 1;
  }
  return "";
}

// Runs program in a child process and returns its outputs and exit status. A name without a slash
// is taken from DG_BIN_DIR. The child gets only the variables listed here, so the tester's own
// language or drive settings can't change the result.
RunResult run(const std::string& program, const std::vector<std::string>& args, const RunOptions& opt) {
  const std::string exe =
      program.find('/') != std::string::npos ? program : std::string(DG_BIN_DIR) + "/" + program;
  std::vector<std::string> env;
  const char* path = std::getenv("PATH");
  env.push_back(std::string("PATH=") + (path ? path : "/usr/bin:/bin"));
  if (opt.drives) {
    for (char c : opt.drives->letters()) env.push_back("DG_DRIVE_" + std::string(1, c) + "=" + opt.drives->dir(c));
  }
  if (opt.defaultDrive) env.push_back("DG_DEFAULT_DRIVE=" + std::string(1, opt.defaultDrive));
  if (!opt.country.empty()) env.push_back("DG_COUNTRY=" + opt.country);
  for (const auto& [l, v] : opt.freeBytes) env.push_back("DG_FREE_" + std::string(1, l) + "=" + v);
  if (!opt.lang.empty()) env.push_back("LANG=" + opt.lang);
  if (!opt.lcAll.empty()) env.push_back("LC_ALL=" + opt.lcAll);
  for (const auto& [k, v] : opt.env) env.push_back(k + "=" + v);
  // A sanitized build's settings (where reports go, halt on the first)
  // reach the programs the tests run, so a report there fails the run too.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  }
  std::string cwd = !opt.cwd.empty() ? opt.cwd : opt.drives ? opt.drives->root() : "";

  // These arrays point into exe, args and env, which must not change until execve. They are built
  // before fork because a child of a threaded process should not allocate memory.
  std::vector<char*> argv, envp;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The originals must go: a child still holding the write end of its own stdin would never see
    // end of file there.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (opt.stdoutGone) {
      // A pipe without a reader stands in for a vanished stdout.
      int gone[2];
      if (pipe(gone) != 0) _exit(126);
      close(gone[0]);
      dup2(gone[1], 1);
      close(gone[1]);
      // This process ignores SIGPIPE once it has run a program, and an ignored signal stays
      // ignored across execve; without the reset the child would not be killed by its write.
      signal(SIGPIPE, SIG_DFL);
    }
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    // Comes after the redirections, so that descriptors 0 to 2 can be closed as well.
    for (int fd : opt.closedFds) close(fd);
    execve(exe.c_str(), argv.data(), envp.data());
    // Reached only if execve fails. 127 means the program could not be started, 126 that the
    // set-up before it failed.
    _exit(127);
  }
  // While this process kept the write ends open, the outputs would never reach end of file and the
  // loop would run to its deadline.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Feed stdin and drain both outputs together, so no pipe fills up.
  signal(SIGPIPE, SIG_IGN);
  RunResult r;
  size_t fed = 0;
  int inFd = in[1];
  // With whileRunning set, stdin is held back until whileOut has appeared, so the child can be
  // caught waiting for input.
  bool waiting = static_cast<bool>(opt.whileRunning);
  if (opt.input.empty() && !waiting) {
    close(inFd);
    inFd = -1;
  }
  int outFd = out[0], errFd = err[0];
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(opt.timeoutSeconds);
  while (outFd >= 0 || errFd >= 0) {
    pollfd p[3];
    int n = 0;
    if (outFd >= 0) p[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) p[n++] = {errFd, POLLIN, 0};
    if (inFd >= 0 && !waiting) p[n++] = {inFd, POLLOUT, 0};
    // Worked out anew in each round, so a child that keeps printing can't push the deadline back.
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    if (left <= 0) {
      kill(pid, SIGKILL);  // a hanging program fails its test instead of the run
      r.timedOut = true;
      break;
    }
    int ready = poll(p, n, left);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (!p[i].revents) continue;
      if (p[i].fd == inFd) {
        ssize_t w = write(inFd, opt.input.data() + fed, opt.input.size() - fed);
        if (w > 0) fed += static_cast<size_t>(w);
        // A write may take only part of the input; fed remembers how far it got. A child that
        // exits without reading makes write fail, which ends the feeding but not the reading of
        // its output.
        if (w < 0 || fed == opt.input.size()) {
          close(inFd);
          inFd = -1;
        }
      } else {
        char buf[4096];
        ssize_t k = read(p[i].fd, buf, sizeof buf);
        // End of file or an error closes this pipe; once both outputs are at -1 the outer loop
        // ends.
        if (k <= 0) {
          close(p[i].fd);
          (p[i].fd == outFd ? outFd : errFd) = -1;
        } else {
          (p[i].fd == outFd ? r.out : r.err).append(buf, static_cast<size_t>(k));
          // Searches the whole output so far, so text split between two reads is still found.
          if (waiting && r.out.find(opt.whileOut) != std::string::npos) {
            waiting = false;
            // Runs inside this loop: until it returns, no output is read and the deadline is not
            // checked.
            opt.whileRunning(pid);
            if (opt.input.empty()) {
              close(inFd);
              inFd = -1;
            }
          }
        }
      }
    }
  }
  if (inFd >= 0) close(inFd);
  if (outFd >= 0) close(outFd);
  if (errFd >= 0) close(errFd);
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal gives 128 plus its number, so a program killed at the deadline reports 128 +
  // 9 = 137.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

// Wraps the host in force and takes its place; the destructor puts that one back. Nested hosts
// must therefore go in reverse order of their making.
CaptureHost::CaptureHost() : host::HostWrapper(host::current()) { host::install(this); }

CaptureHost::~CaptureHost() { host::install(&base_); }

void CaptureHost::screen(const char* b, size_t n, bool sjis) {
  screenBytes.append(b, n);
  // One flag for each call, not for each byte.
  sjisFlags.push_back(sjis);
}

// Skips blanks, then takes one word. cap includes the closing zero: with cap 4, "ABCDE" gives
// "ABC" and kTooLong. The rest of a long word is consumed too, so the next call starts at the next
// word.
host::WordRead CaptureHost::readWord(char* b, size_t cap) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (inputPos < input.size() && blank(input[inputPos])) ++inputPos;
  if (inputPos >= input.size()) {
    if (cap) b[0] = 0;
    return host::WordRead::kEnd;
  }
  size_t n = 0;
  bool tooLong = false;
  while (inputPos < input.size() && !blank(input[inputPos])) {
    if (n + 1 < cap) {
      b[n++] = input[inputPos];
    } else {
      tooLong = true;
    }
    ++inputPos;
  }
  if (cap) b[n] = 0;
  return tooLong ? host::WordRead::kTooLong : host::WordRead::kOk;
}

// Stored in upper case because matches() compares in upper case; any part of a path is enough for
// a match.
FaultHost::Rule& FaultHost::Rule::onPath(const std::string& part) {
  path_.clear();
  for (char ch : part) path_ += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return *this;
}

FaultHost::Rule& FaultHost::Rule::fullDisk() {
  code_ = kFullDisk;
  return *this;
}

bool FaultHost::Rule::matches(const Call& c) const {
  if (c.op != op_) return false;
  if (path_.empty()) return true;
  auto has = [&](const std::string& p) {
    std::string up;
    for (char ch : p) up += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return up.find(path_) != std::string::npos;
  };
  // For a call with two paths, either one may match.
  return has(c.path) || has(c.target);
}

FaultHost::FaultHost() = default;

FaultHost::~FaultHost() = default;

// nth counts from 1 and counts matching calls only. The rule is returned so that onPath() or
// fullDisk() can refine it before the first call.
FaultHost::Rule& FaultHost::fail(Op op, int nth, int code, bool forGood) {
  Rule& r = rules_.emplace_back();
  r.op_ = op;
  r.nth_ = nth;
  r.code_ = code;
  r.forGood_ = forGood;
  return r;
}

// Only the rules go; the call counts and the recorded values stay.
void FaultHost::clear() { rules_.clear(); }

int FaultHost::total() const {
  int n = 0;
  for (int c : calls) n += c;
  return n;
}

int FaultHost::onCall(const Call& c) {
  ++calls[c.op];
  // Calls that work on an open file are left out, so lastPath keeps the last name used; for a call
  // with a target it is the target.
  if (!c.path.empty() && c.op != kClose && c.op != kRead && c.op != kWrite && c.op != kSeek &&
      c.op != kFlush)
    lastPath = c.target.empty() ? c.path : c.target;
  int outcome = 0;
  for (Rule& r : rules_) {
    if (!r.matches(c)) continue;
    // Counted even when an earlier rule has already decided the outcome, so rules don't disturb
    // each other's counts. With nth 2 the second match gets the code; with forGood the later ones
    // get it too.
    const int n = ++r.seen_;
    if (outcome == 0 && (n == r.nth_ || (r.forGood_ && n > r.nth_))) outcome = r.code_;
  }
  return outcome;
}

int FaultHost::open(const char* p, int a, int16_t& h) {
  lastAccess = a;
  return InterceptHost::open(p, a, h);
}

int FaultHost::create(const char* p, int a, int16_t& h) {
  lastAttr = a;
  return InterceptHost::create(p, a, h);
}

int FaultHost::write(int16_t h, const void* b, uint16_t c, uint16_t& d) {
  // A negative diskRoom means no limit.
  if (diskRoom < 0) return InterceptHost::write(h, b, c, d);
  // With room for 100 bytes, a first write of 60 leaves 40 and a second is cut to 40. The caller
  // learns of the full disk from the short count in d, not from an error made here.
  const uint16_t n = static_cast<uint16_t>(c < diskRoom ? c : diskRoom);
  const int e = InterceptHost::write(h, b, n, d);
  diskRoom -= d;
  return e;
}

bool FaultHost::diskFree(int d, const char* dir, host::DiskFree& o) {
  freeSpaceDrives.push_back(d);
  return InterceptHost::diskFree(d, dir, o);
}

int FaultHost::setDriveMap(int d) {
  driveMaps.push_back(d);
  const int e = InterceptHost::setDriveMap(d);
  // A real error goes before the answer the test has set.
  return e != 0 ? e : driveMapAnswer;
}

// Lists removed and changed paths in order, then added ones; a renamed file shows as removed and
// added. Equal snapshots give "".
std::string snapshotChanges(const std::map<std::string, std::string>& before,
                            const std::map<std::string, std::string>& after) {
  std::string out;
  for (const auto& [path, bytes] : before) {
    auto it = after.find(path);
    if (it == after.end()) out += "removed " + path + "\n";
    else if (it->second != bytes) out += "changed " + path + "\n";
  }
  for (const auto& [path, bytes] : after) {
    if (before.count(path) == 0) out += "added " + path + "\n";
  }
  return out;
}

}  // namespace dgt
