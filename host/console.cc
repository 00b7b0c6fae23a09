// The country, the screen (the process's standard output, code page 932
// shown in the locale's character set where that is UTF-8 or EUC-JP), the
// keyboard (standard input, and the command line: text typed in that
// character set read as code page 932) and the trace switch.
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/codepage.h"
#include "host/linux_host.h"

namespace host::linuxhost {
namespace {

// The first of the locale variables that is set (and not empty).
const char* localeOf(const char* a, const char* b, const char* c) {
  if (const char* v = envNonEmpty(a)) return v;
  if (const char* v = envNonEmpty(b)) return v;
  if (const char* v = envNonEmpty(c)) return v;
  return "";
}

// A character set's name reduced for comparing: upper case, without "-"
// and "_" ("utf-8" and "UTF8" alike, "eucJP" and "EUC-JP" alike).
std::string bare(const char* name) {
  std::string s;
  for (const char* p = name; *p != '\0'; ++p) {
    char c = *p;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != '-' && c != '_') s += c;
  }
  return s;
}

// The character set of the screen: nl_langinfo(CODESET) under the locale
// the environment names (LC_ALL, LC_CTYPE, LANG). Where that locale is not
// installed, the character set its name gives ("ja_JP.UTF-8" -> "UTF-8").
// The process's own locale is put back afterwards.
std::string screenCharset() {
  const char* now = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = now != nullptr ? now : "C";
  std::string cs;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    cs = nl_langinfo(CODESET);
  } else {
    const std::string loc = localeOf("LC_ALL", "LC_CTYPE", "LANG");
    const size_t dot = loc.find('.');
    if (dot != std::string::npos) cs = loc.substr(dot + 1, loc.find('@', dot) - dot - 1);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return cs;
}

bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = retry([&] { return ::write(fd, p, n); });
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}


}  // namespace
}  // namespace host::linuxhost

namespace host {

std::string cp932ToUtf8(const char* bytes, size_t n) {
  // U+FFFD, the replacement character, for a byte that is no character.
  return codepage::shown(std::string_view(bytes, n), codepage::Charset::kUtf8, "\xef\xbf\xbd");
}

}  // namespace host

namespace host::linuxhost {

// The terminal's character set when Japanese texts are converted between
// it and code page 932 (UTF-8 or EUC-JP): false when they pass as they are.
bool japaneseTerminal(codepage::Charset& cs) {
  const std::string name = bare(screenCharset().c_str());
  if (name == "UTF8") {
    cs = codepage::Charset::kUtf8;
  } else if (name == "EUCJP" || name == "UJIS") {
    cs = codepage::Charset::kEucJp;
  } else {
    return false;
  }
  return true;
}

int LinuxHost::country() {
  if (const long c = envNumber("DG_COUNTRY", 1, 999, 0)) return static_cast<int>(c);
  const char* loc = localeOf("LC_ALL", "LC_MESSAGES", "LANG");
  return (loc[0] == 'j' && loc[1] == 'a') ? 81 : 1;
}

void LinuxHost::screen(const char* bytes, size_t n, bool sjis) {
  std::fflush(stdout);  // keep order with anything buffered in stdio
  codepage::Charset to;
  if (!sjis || !japaneseTerminal(to)) {
    writeAll(1, bytes, n);
    return;
  }
  // A byte that is no code page 932 character is shown as it stands.
  const std::string out = codepage::shown(std::string_view(bytes, n), to);
  writeAll(1, out.data(), out.size());
}

WordRead LinuxHost::readWord(char* buf, size_t cap) {
  std::fflush(stdout);
  auto getc = [](char& c) { return retry([&] { return ::read(0, &c, 1); }) == 1; };
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  char c;
  do {
    if (!getc(c)) {
      if (cap) buf[0] = 0;
      return WordRead::kEnd;
    }
  } while (blank(c));
  size_t n = 0;
  bool tooLong = false;
  for (;;) {
    if (n + 1 < cap) {
      buf[n++] = c;
    } else {
      tooLong = true;  // the rest of the word is read and dropped
    }
    if (!getc(c) || blank(c)) break;
  }
  if (cap) buf[n] = 0;
  if (tooLong) return WordRead::kTooLong;
  std::string word(buf, n);
  switch (typedToCp932(word)) {
    case Typed::kAsIs:
      break;
    case Typed::kConverted:
      std::memcpy(buf, word.data(), word.size() + 1);  // never longer
      break;
    case Typed::kNoCp932:
      return WordRead::kNoCp932;
  }
  return WordRead::kOk;
}

bool LinuxHost::traceOn() {
  const char* v = std::getenv("DG_TRACE");
  return v && std::strcmp(v, "1") == 0;
}

void warn(const std::string& text) {
  const std::string line = std::string(program_invocation_short_name) + ": warning: " + text;
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t w = retry([&] { return ::write(2, line.data() + done, line.size() - done); });
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
}

}  // namespace host::linuxhost

namespace host {

Typed typedToCp932(std::string& text) {
  codepage::Charset cs;
  if (!codepage::beyondAscii(text) || !linuxhost::japaneseTerminal(cs)) return Typed::kAsIs;
  if (!codepage::valid(text, cs)) return Typed::kAsIs;
  std::string out;
  if (!codepage::convert(text, cs, codepage::Charset::kCp932, out)) return Typed::kNoCp932;
  text = std::move(out);
  return Typed::kConverted;
}

int typedArgumentsToCp932(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const Typed t = typedToCp932(a);
    if (t == Typed::kNoCp932) return i;
    if (t == Typed::kConverted) {
      // In place, so that whatever later overwrites an argument (the
      // password of ID=) overwrites what the process table shows.
      const size_t was = std::strlen(argv[i]);
      std::memcpy(argv[i], a.data(), a.size());
      std::memset(argv[i] + a.size(), 0, was - a.size());
    }
  }
  return 0;
}

}  // namespace host
