/*
 * Sends report text to the screen, the message file or both, and settles which of these a run
 * uses. The echo routines and pnfnset build small pieces and hand them to chrprt, which either
 * writes through put at once or adds to the shared gathered state while a ReportLine lives. msgerr
 * goes straight to the screen, so its text does not wait for gathered pieces.
 */
#include "front/report.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "front/msgtab.h"
#include "host/host.h"
#include "store/dosfile.h"
#include "store/records.h"

namespace {

// msgerr's text.
constexpr MsgText kPrvLine = {
    "\nPRIVILEGE FILE NOT FOUND\n",
    // "\nプリビリッジファイル がありません.\n"
    "\n\x83v\x83\x8a\x83r\x83\x8a\x83"
    "b\x83W\x83t\x83@\x83"
    "C\x83\x8b \x82\xaa\x82\xa0\x82\xe8"
    "\x82\xdc\x82\xb9\x82\xf1.\n"};

constexpr const char* kDevices[] = {"CON",  "AUX",  "PRN",  "NUL", "COM1",
                                    "COM2", "LPT1", "LPT2", "LPT3"};

bool hasHigh(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // char may be signed, where 0x83 would read as negative and never exceed 0x7F; hence the cast.
    if (static_cast<unsigned char>(s[i]) > 0x7F) return true;
  }
  return false;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Writes len bytes of text by mode, as chrprt says; high: a code page 932
// text.
void put(const char* text, size_t len, bool high, int16_t handle, int16_t mode) {
  if (mode != kOutFile) screenWrite(text, static_cast<int>(len), high);
  if (mode == kOutBoth || mode == kOutFile) {
    int16_t st = 0;
    dmufiw(handle, text, static_cast<int16_t>(len), st);  // a failing write is ignored
  }
}

// What a living ReportLine has gathered (ReportLines do not nest: an inner
// one gathers into the outer one's).
struct Gathered {
  // Number of living ReportLines. The fields after text describe the pending text and mean nothing
  // while it is empty.
  int depth = 0;
  std::string text;
  bool high = false;
  int16_t handle = 0;
  int16_t mode = 0;
};
Gathered gathered;

void putGathered() {
  if (gathered.text.empty()) return;
  put(gathered.text.data(), gathered.text.size(), gathered.high, gathered.handle, gathered.mode);
  gathered.text.clear();
}

}  // namespace

ReportLine::ReportLine() { ++gathered.depth; }

ReportLine::~ReportLine() {
  // With two alive, the inner one's end takes depth from 2 to 1 and writes nothing; the outer
  // one's end reaches 0 and writes.
  if (--gathered.depth == 0) putGathered();
}

int chrprt(const char* text, int16_t handle, int16_t mode) {
  const size_t len = std::strlen(text);
  const bool high = hasHigh(text, len);
  if (gathered.depth == 0) {
    put(text, len, high, handle, mode);
    return 0;
  }
  // Pending text must go out before its kind, handle or mode is overwritten below, or it would be
  // written under the new piece's settings.
  if (!gathered.text.empty() && (gathered.high != high || gathered.handle != handle || gathered.mode != mode)) {
    putGathered();
  }
  gathered.text.append(text, len);
  gathered.high = high;
  gathered.handle = handle;
  gathered.mode = mode;
  if (len > 0 && text[len - 1] == '\r') putGathered();
  return 0;
}

void pnfnset(char* work, int16_t handle, int16_t mode, const char* name) {
  char pnfn[22];
  // Takes exactly 20 bytes from name, which needs no NUL; 16 + 1 + 4 + 1 fills pnfn.
  std::memcpy(pnfn, name, 16);
  pnfn[16] = ',';
  std::memcpy(pnfn + 17, name + 16, 4);
  pnfn[21] = '\0';
  std::snprintf(work, 80, "   %s", pnfn);
  chrprt(work, handle, mode);
}

void echoCommand(int16_t handle, const char* command, const char* parnm) {
  chrprt(command, handle, kOutFile);
  if (parnm[0] != '\0') {
    char buf[120];
    std::snprintf(buf, sizeof buf, "PARM = %s", parnm);
    chrprt(buf, handle, kOutFile);
    chrprt("\r\n", handle, kOutFile);
  }
}

void echoLocation(int16_t handle, const char* key, const char* drivn, const char* grpnm,
                  const char* usrnm) {
  // Room for a key of up to 11 characters: the key, " = ", the letter and the NUL make 16.
  char buf[16];
  chrprt("   ", handle, kOutFile);
  std::snprintf(buf, sizeof buf, "%s = %c", key, drivn[0]);
  chrprt(buf, handle, kOutFile);
  if (grpnm[0] != '\0') {
    chrprt(":", handle, kOutFile);
    chrprt(grpnm, handle, kOutFile);
    if (usrnm[0] != '\0') {
      chrprt(",", handle, kOutFile);
      chrprt(usrnm, handle, kOutFile);
    }
  }
  chrprt("\r\n", handle, kOutFile);
}

void echoLine(int16_t handle, const char* text) {
  chrprt("   ", handle, kOutFile);
  chrprt(text, handle, kOutFile);
  chrprt("\r\n", handle, kOutFile);
}

int16_t msgchk(const char* name) {
  for (const char* dev : kDevices) {
    // A name that ends early stops the loop at its NUL, so nothing behind it is read. Both must
    // end together: "com1" matches, "COM10" does not.
    size_t i = 0;
    while (dev[i] != '\0' && upper(name[i]) == dev[i]) ++i;
    if (dev[i] == '\0' && name[i] == '\0') return kMsgDevice;
  }
  return kMsgFile;
}

void msgerr() {
  const char* text = msgpick(kPrvLine);
  screenWrite(text, static_cast<int>(std::strlen(text)), ENG.msgflg != kMsgEnglish);
}

int16_t gtcinf() { return static_cast<int16_t>(host::current().country() & 0xFF); }

int16_t messageFileMode(const char* flnm, int16_t flag, const char* msopt) {
  if (flnm[0] == '\0') return flag == 1 ? kMsgAskUsage : kOutScreen;
  const char letter = upper(msopt[0]);
  if (letter == 'N') return kOutBoth;
  if (letter == 'F') return kOutFile;
  return kMsgAskUsage;
}

bool makeMessageFile(char* flnm, int16_t& handle) {
  // len goes in as the name's length and comes back as the handle, so it is handed on only when st
  // is 0.
  int16_t len = static_cast<int16_t>(std::strlen(flnm));
  int16_t st = 0;
  createOwnFile(flnm, len, st);
  if (st != 0) return false;
  handle = len;
  return true;
}

void sayNotAMessageFile(const MsgText& text, const char* flnm) {
  char line[200];
  std::snprintf(line, sizeof line, msgpick(text), flnm);
  chrprt(line, 0, kOutScreen);
}
