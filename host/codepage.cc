#include "host/codepage.h"

#include <iconv.h>

#include <cerrno>

namespace host::codepage {
namespace {

// The iconv names of each character set, the first one the system has
// counting (CP932 is Microsoft's Shift-JIS with its extensions; EUC-JP-MS
// the EUC-JP that carries the same extensions).
const char* const kNames[3][2] = {{"CP932", "SHIFT_JIS"}, {"UTF-8", "UTF-8"}, {"EUC-JP-MS", "EUC-JP"}};

iconv_t noConverter() { return reinterpret_cast<iconv_t>(-1); }

// The converter from one character set to another, opened once for the
// process (the programs convert from one thread).
iconv_t converter(Charset from, Charset to) {
  static iconv_t open[3][3];
  static bool tried[3][3];
  const int f = static_cast<int>(from), t = static_cast<int>(to);
  if (!tried[f][t]) {
    tried[f][t] = true;
    open[f][t] = noConverter();
    for (const char* tn : kNames[t]) {
      for (const char* fn : kNames[f]) {
        if (open[f][t] == noConverter()) open[f][t] = iconv_open(tn, fn);
      }
    }
  }
  if (open[f][t] != noConverter()) iconv(open[f][t], nullptr, nullptr, nullptr, nullptr);
  return open[f][t];
}

// Converts in into out; lenient: a byte that cannot be converted is copied
// as it stands (or replaced by bad) and the conversion goes on after it. false when a byte could
// not be converted (lenient or not) or there is no converter.
bool run(std::string_view in, Charset from, Charset to, std::string& out, bool lenient,
         const char* bad = nullptr) {
  out.clear();
  iconv_t cd = converter(from, to);
  if (cd == noConverter()) {
    if (lenient) out.assign(in);
    return false;
  }
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char buf[512];
  bool whole = true;
  while (left > 0) {
    char* o = buf;
    size_t room = sizeof buf;
    const size_t r = iconv(cd, &src, &left, &o, &room);
    out.append(buf, static_cast<size_t>(o - buf));
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ or EINVAL: no character of from there, none of to for it, or
    // the text ends inside a character.
    whole = false;
    if (!lenient) return false;
    if (bad != nullptr) {
      out += bad;
    } else {
      out += *src;
    }
    ++src;
    --left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // A shift state to close (none of these sets has one; kept for form).
  char* o = buf;
  size_t room = sizeof buf;
  iconv(cd, nullptr, nullptr, &o, &room);
  out.append(buf, static_cast<size_t>(o - buf));
  return whole;
}

}  // namespace

void upcase(char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 'a' && c <= 'z') {
      s[i] = static_cast<char>(c - 'a' + 'A');
    } else if (isLeadByte(c)) {
      ++i;  // the second byte of the character stays as it is
    }
  }
}

void upcase(char* s) {
  for (; *s != '\0'; ++s) {
    const unsigned char c = static_cast<unsigned char>(*s);
    if (c >= 'a' && c <= 'z') {
      *s = static_cast<char>(c - 'a' + 'A');
    } else if (isLeadByte(c) && s[1] != '\0') {
      ++s;
    }
  }
}

std::string upcased(std::string_view s) {
  std::string u(s);
  upcase(u.data(), u.size());
  return u;
}

bool beyondAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

bool convert(std::string_view in, Charset from, Charset to, std::string& out) {
  if (from == to || !beyondAscii(in)) {
    out.assign(in);
    return true;
  }
  return run(in, from, to, out, false);
}

namespace {

// UTF-8 as the standard has it: no overlong forms, no surrogates, nothing
// above U+10FFFF.
bool validUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t more = 0;
    unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (i + more >= s.size()) return false;
    for (size_t k = 1; k <= more; ++k) {
      const unsigned char b = static_cast<unsigned char>(s[i + k]);
      if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return false;
    }
    i += more + 1;
  }
  return true;
}

// True when the UTF-8 text u holds a C1 control character (U+0080 to
// U+009F), which no typed text holds: EUC-JP decoders pass the bytes 0x80
// to 0x9F as such, and they are lead bytes of code page 932.
bool holdsC1(std::string_view u) {
  for (size_t i = 0; i + 1 < u.size(); ++i) {
    if (static_cast<unsigned char>(u[i]) == 0xC2 && static_cast<unsigned char>(u[i + 1]) <= 0x9F) return true;
  }
  return false;
}

}  // namespace

bool valid(std::string_view s, Charset cs) {
  if (!beyondAscii(s)) return true;
  if (cs == Charset::kUtf8) return validUtf8(s) && !holdsC1(s);
  std::string out;
  return run(s, cs, Charset::kUtf8, out, false) && !holdsC1(out);
}

std::string dosName(std::string_view hostName) {
  std::string out;
  if (beyondAscii(hostName) && valid(hostName, Charset::kUtf8) &&
      run(hostName, Charset::kUtf8, Charset::kCp932, out, false)) {
    return out;
  }
  return std::string(hostName);
}

std::string shown(std::string_view cp932, Charset to, const char* bad) {
  std::string out;
  if (to == Charset::kCp932 || !beyondAscii(cp932)) return std::string(cp932);
  run(cp932, Charset::kCp932, to, out, true, bad);
  return out;
}

}  // namespace host::codepage
