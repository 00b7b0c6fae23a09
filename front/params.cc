#include "front/params.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "front/msgtab.h"
#include "front/report.h"
#include "host/host.h"
#include "store/dosfile.h"
#include "store/records.h"

namespace {

// The parameter table: dmparm reads a parameter file into it, the scan
// copies its rows into the argument slots.
char parameterFileLines[kPrmSlots][kPrmSlotLen];

// dmparm's message; both texts end in the code page 932 full stop 0xA1.
constexpr MsgText kNoFileLine = {
    "\nPARAMETER FILE NOT FOUND\xa1\n",
    // "\nパラメータ ファイルがありません｡\n"
    "\n\x83p\x83\x89\x83\x81\x81[\x83^ \x83t\x83@\x83"
    "C\x83\x8b\x82\xaa\x82\xa0\x82\xe8\x82\xdc"
    "\x82\xb9\x82\xf1\xa1\n"};

// takeArguments' message for an argument typed with a character that code
// page 932 lacks; %d is the argument's number.
constexpr MsgText kNoCp932Line = {
    "\r\nARGUMENT %d HAS A CHARACTER THAT IS NOT IN CODE PAGE 932\r\n",
    // "\r\n引数 %d にコードページ 932 にない文字があります\r\n"
    "\r\n\x88\xf8\x90\x94 %d \x82\xc9\x83R\x81[\x83h\x83y\x81[\x83W 932 \x82\xc9\x82\xc8\x82\xa2"
    "\x95\xb6\x8e\x9a\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7\r\n"};

// Upper-cases a slot in place, whole.
void upcaseSlot(char* s) {
  s[kPrmSlotLen - 1] = '\0';
  const auto len = static_cast<int16_t>(std::strlen(s));
  int16_t st = 0;
  if (len > 0) drmupp(s, len, s, st);
}

bool fits(const PrmFld& f, size_t len) {
  return f.p != nullptr && len + 1 <= static_cast<size_t>(f.n);
}

// Stores len characters of src in the field, zero-filling the rest. The
// caller has checked that they fit.
void put(const PrmFld& f, const char* src, size_t len) {
  std::memset(f.p, 0, static_cast<size_t>(f.n));
  std::memcpy(f.p, src, len);
}

// Length of the keyword that begins s (long form first), 0 for none.
size_t match(const PrmKey& k, const char* s) {
  const size_t ln = std::strlen(k.lng);
  if (std::strncmp(s, k.lng, ln) == 0) return ln;
  if (k.shrt != nullptr) {
    const size_t sn = std::strlen(k.shrt);
    if (std::strncmp(s, k.shrt, sn) == 0) return sn;
  }
  return 0;
}

// drive:group,user (or the drive alone where the keyword allows it).
int parseLocation(const PrmKey& k, const char* v) {
  const size_t vlen = std::strlen(v);
  if (k.flag != nullptr && vlen == 1) {
    put(k.f[0], v, 1);
    put(k.f[1], "", 0);
    put(k.f[2], "", 0);
    *k.flag = 1;
    return kPrmOk;
  }
  if (vlen < 2 || v[1] != ':' || v[2] == '\0') return kPrmBad;
  const char* grp = v + 2;
  const char* comma = std::strchr(grp, ',');
  const size_t glen = comma != nullptr ? static_cast<size_t>(comma - grp) : std::strlen(grp);
  const char* usr = comma != nullptr ? comma + 1 : "";
  const size_t ulen = std::strlen(usr);
  if (!fits(k.f[0], 1) || !fits(k.f[1], glen) || !fits(k.f[2], ulen)) return kPrmLong;
  put(k.f[0], v, 1);
  put(k.f[1], grp, glen);
  put(k.f[2], usr, ulen);
  if (k.flag != nullptr) *k.flag = 0;
  return kPrmOk;
}

// userid,password.
int parseIdentity(const PrmKey& k, const char* v) {
  const char* comma = std::strchr(v, ',');
  if (comma == nullptr || comma[1] == '\0') return kPrmBad;
  const auto ilen = static_cast<size_t>(comma - v);
  const size_t plen = std::strlen(comma + 1);
  if (!fits(k.f[0], ilen) || !fits(k.f[1], plen)) return kPrmLong;
  put(k.f[0], v, ilen);
  put(k.f[1], comma + 1, plen);
  return kPrmOk;
}

int parseText(const PrmKey& k, const char* v) {
  const size_t len = std::strlen(v);
  if (len == 0) return kPrmOk;
  if (!fits(k.f[0], len)) return kPrmLong;
  put(k.f[0], v, len);
  return kPrmOk;
}

int parseWholeValue(const PrmKey& k, const char* v) {
  const size_t len = std::strlen(v);
  if (!fits(k.f[0], len)) return kPrmLong;
  put(k.f[0], v, len);
  return kPrmOk;
}

// name[/letters]: the name ends at the first "/", each letter after it in
// turn becomes the option letter.
int parseMessageFile(const PrmKey& k, const char* v) {
  if (k.flag != nullptr) *k.flag = 1;
  const char* slash = std::strchr(v, '/');
  const size_t nlen = slash != nullptr ? static_cast<size_t>(slash - v) : std::strlen(v);
  if (!fits(k.f[0], nlen)) return kPrmLong;
  put(k.f[0], v, nlen);
  if (slash != nullptr) {
    for (const char* c = slash + 1; *c != '\0'; ++c) {
      if (k.skipsl && *c == '/') continue;
      put(k.f[1], c, 1);
    }
  }
  if (msgchk(k.f[0].p) == kMsgDevice) return kPrmDevice;
  return kPrmOk;
}

// True when the argument begins with the identity keyword, in either form
// and any case, as the scan that upper-cases its slot would find it.
bool isIdArgument(const char* a) {
  auto is = [a](const char* key) {
    size_t i = 0;
    for (; key[i] != '\0'; ++i) {
      char c = a[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != key[i]) return false;
    }
    return true;
  };
  return is("ID=") || is("I=");
}

// Overwrites the password of an identity argument, everything after its
// first ",", with NULs in the process's own argument strings, so that the
// process table no longer shows it once the slots hold their copy.
void hidePassword(char* a) {
  if (a == nullptr || !isIdArgument(a)) return;
  char* comma = std::strchr(a, ',');
  if (comma == nullptr) return;
  std::memset(comma + 1, 0, std::strlen(comma + 1));
}

}  // namespace

int takeArguments(int argc, char* argv[], char slots[][kPrmSlotLen], int16_t& nslot) {
  std::memset(slots, 0, sizeof(char[kPrmSlots][kPrmSlotLen]));
  nslot = 1;
  // What the terminal typed, as code page 932 before anything reads it.
  if (const int bad = host::typedArgumentsToCp932(argc, argv)) {
    for (int i = 1; i < argc; ++i) hidePassword(argv[i]);
    char line[160];
    std::snprintf(line, sizeof line, msgpick(kNoCp932Line), bad);
    screenWrite(line, static_cast<int>(std::strlen(line)), true);
    return kArgNoCp932;
  }
  int r = argc > kPrmSlots ? 1 : 0;
  if (r == 0 && argc >= 1 && argv[0] != nullptr) {
    std::strncpy(slots[0], argv[0], kPrmSlotLen - 1);
  }
  for (int i = 1; i < argc && r == 0; ++i) {
    if (std::strlen(argv[i]) > kPrmSlotLen - 1) {
      r = 1;
    } else {
      std::memcpy(slots[i], argv[i], std::strlen(argv[i]));
    }
  }
  for (int i = 1; i < argc; ++i) hidePassword(argv[i]);
  if (r == 0 && argc > 1) nslot = static_cast<int16_t>(argc);
  return r;
}

int scanKeywords(const PrmKey* keys, int nkeys, int16_t& count, int16_t& nslot,
           char slots[][kPrmSlotLen]) {
  count = 0;
  int depth = 0;
  int i = 0;
  while (i < nslot && i < kPrmSlots) {
    char* s = slots[i];
    upcaseSlot(s);
    const PrmKey* k = nullptr;
    size_t klen = 0;
    for (int j = 0; j < nkeys && k == nullptr; ++j) {
      klen = match(keys[j], s);
      if (klen > 0) k = &keys[j];
    }
    if (k == nullptr) {
      ++i;
      continue;
    }
    const char* v = s + klen;
    int r = kPrmOk;
    switch (k->rule) {
      case PrmRule::kParm: {
        const size_t len = std::strlen(v);
        // The first file read is the one of the command line; each later
        // one is a parameter file leading to another.
        if (!fits(k->f[0], len) || ++depth > kPrmDepth + 1) return kPrmLong;
        char name[kPrmSlotLen];
        std::memcpy(name, v, len + 1);
        put(k->f[0], name, len);
        int16_t nline = 0;
        if (dmparm(name, parameterFileLines, nline) != kParmRead) return kPrmNoFile;
        std::memcpy(slots, parameterFileLines, static_cast<size_t>(nline) * kPrmSlotLen);
        nslot = nline;
        --count;
        i = 0;
        continue;
      }
      case PrmRule::kLoc:
        r = parseLocation(*k, v);
        break;
      case PrmRule::kId:
        r = parseIdentity(*k, v);
        break;
      case PrmRule::kText:
        r = parseText(*k, v);
        break;
      case PrmRule::kMsg:
        r = parseMessageFile(*k, v);
        break;
      case PrmRule::kWhole:
        r = parseWholeValue(*k, v);
        break;
    }
    if (r != kPrmOk) return r;
    ++count;
    ++i;
  }
  return kPrmOk;
}

int dmparm(const char* name, char table[][kPrmSlotLen], int16_t& nline) {
  nline = 0;
  std::string txt;
  if (!host::current().readTextFile(name, txt)) {
    const char* text = msgpick(kNoFileLine);
    screenWrite(text, static_cast<int>(std::strlen(text)), true);
    return kParmNoFile;
  }
  size_t pos = 0;
  while (nline < kPrmSlots && pos < txt.size()) {
    char* row = table[nline];
    std::memset(row, 0, kPrmSlotLen);
    int n = 0;
    bool ended = false;
    while (n < kPrmLineMax && pos < txt.size()) {
      const char c = txt[pos++];
      if (c == '\n') {
        ended = true;
        break;
      }
      row[n++] = c;
    }
    // A line of exactly 79 characters keeps its own line end; only the
    // rest of a longer line becomes the next line.
    if (!ended && pos < txt.size() && txt[pos] == '\n') ++pos;
    ++nline;
  }
  for (int r = 0; r < kPrmSlots; ++r) table[r][kPrmSlotLen - 1] = '\0';
  return kParmRead;
}

void writeUsageLines(int16_t handle, int16_t mode, const char* const* lines, int n) {
  for (int i = 0; i < n; ++i) chrprt(lines[i], handle, mode);
}

std::string unusableKeyword(const PrmKey* keys, int nkeys, const char slots[][kPrmSlotLen], int16_t nslot) {
  for (int i = 1; i < nslot && i < kPrmSlots; ++i) {
    char one[2][kPrmSlotLen] = {};
    std::memcpy(one[1], slots[i], kPrmSlotLen);
    one[1][kPrmSlotLen - 1] = '\0';
    upcaseText(one[1]);
    if (std::strncmp(one[1], "PARM=", 5) == 0 || std::strncmp(one[1], "P=", 2) == 0) continue;
    int16_t count = 0, n = 2;
    const int r = scanKeywords(keys, nkeys, count, n, one);
    if ((r == kPrmOk || r == kPrmDevice) && count == 1) continue;
    const char* eq = std::strchr(slots[i], '=');
    return eq == nullptr ? std::string(slots[i]) : std::string(slots[i], static_cast<size_t>(eq - slots[i] + 1));
  }
  return "";
}
