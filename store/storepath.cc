/*
 * Builds the paths of the store's files, x:\ZORVEN\group\file, in two ways, and sorts bare file
 * names into kinds. The StoreGroup functions go through inGroup, which checks the group name and
 * writes NUL-terminated text into the caller's buffer or returns -1. The builders from drmsdr down
 * to ctlpth work in the shared DRMCM.drmwka from the DRMCM fields, clamping lengths but not
 * checking characters. Each build there overwrites the one before, so a caller must use or copy
 * the path before the next.
 */
#include "store/storepath.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "store/dosfile.h"
#include "store/layout.h"
#include "store/grppath.h"
#include "store/names.h"
#include "store/records.h"

namespace {

// The root prefix after the drive letter, as drmsdr writes it.
constexpr char kRoot[] = ":\\ZORVEN\\";
static_assert(std::string_view(kRoot).substr(2, 6) == kStoreRootName);

// The group and index file name lengths, kept within their fields so that no
// path builder reads past grpnm or sgppat or writes past drmwka.
int16_t groupLengthAtHand() {
  // An igrpln of 7 gives 4 and one of -1 gives 0. Length 0 makes inGroup return -1, while grppth
  // still yields the ten characters x:\ZORVEN\.
  int16_t g = DRMCM.igrpln;
  return g < 0 ? 0 : g > 4 ? 4 : g;
}
int16_t indexNameLengthAtHand() {
  int16_t p = DRMCM.ipathl;
  return p < 0 ? 0 : p > 12 ? 12 : p;
}

// Text laid into a buffer of kStorePathMax bytes as snprintf lays it (what
// does not fit is cut, the text always ends in a NUL), counting the length
// that the whole text has; the path builders run for every file a command
// touches, so they format by hand.
class PathText {
 public:
  explicit PathText(char* out) : out_(out) { out_[0] = '\0'; }
  PathText& add(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i, ++len_) {
      // The + 1 keeps the last byte for the NUL; len_ counts on past the cut, so length() can
      // exceed what out_ holds.
      if (len_ + 1 < static_cast<size_t>(kStorePathMax)) out_[len_] = s[i];
    }
    out_[len_ + 1 < static_cast<size_t>(kStorePathMax) ? len_ : kStorePathMax - 1] = '\0';
    return *this;
  }
  PathText& add(const char* s) { return add(s, std::strlen(s)); }
  PathText& add(char c) { return add(&c, 1); }
  int16_t length() const { return static_cast<int16_t>(len_); }

 private:
  char* out_;
  size_t len_ = 0;
};

// At most n characters of s, up to its first NUL (as "%.*s" takes them).
size_t boundedLength(const char* s, int n) {
  size_t k = 0;
  while (static_cast<int>(k) < n && s[k] != '\0') ++k;
  return k;
}

// x:\ZORVEN\G followed by "\" and file (NUL-terminated) into out; -1 when
// the group name breaks the name rule.
int16_t inGroup(const StoreGroup& g, const char* file, char* out) {
  if (!isGroupName(g.name, g.len)) return -1;
  PathText t(out);
  t.add(static_cast<char>(g.drive)).add(":\\").add(kStoreRootName).add('\\').add(g.name, boundedLength(g.name, g.len));
  if (file != nullptr) t.add('\\').add(file);
  return t.length();
}

}  // namespace

// Clearing bit 0x20 folds case: 'c' (0x63) becomes 0x43, less 0x40 is 3. The letter is not checked
// here; letterDrive gives 0 for anything else.
int16_t driveNumber(char letter) { return static_cast<int16_t>((letter & 0xDF) - 0x40); }

int16_t letterDrive(char c) {
  const char u = static_cast<char>(c & 0xDF);
  return (u >= 'A' && u <= 'Z') ? driveNumber(u) : 0;
}

char driveLetter(int16_t drive) { return static_cast<char>('A' + drive - 1); }

// The result points into DRMCM.grpnm, so a later change of grpnm changes this group too.
StoreGroup groupAtHand() { return StoreGroup{DRMCM.drivno[0], DRMCM.grpnm, groupLengthAtHand()}; }

StoreGroup groupNamed(const char* drivn, const char* grpnm) {
  return StoreGroup{drivn[0], grpnm, static_cast<int>(std::strlen(grpnm))};
}

int16_t groupDirPath(const StoreGroup& g, char* out) { return inGroup(g, nullptr, out); }

int16_t controlFilePath(const StoreGroup& g, char* out) { return inGroup(g, kControlFileName, out); }

int16_t indexFilePath(const StoreGroup& g, const char* user, int ulen, char* out) {
  if (!isUserName(user, ulen)) return -1;
  char file[16];
  std::snprintf(file, sizeof file, "%.*s%s", ulen, user, kIndexNameEnd);
  return inGroup(g, file, out);
}

std::string dataFileName(const char* dosnm) {
  return std::string(kDataNameStart) + std::string(dosnm, boundedLength(dosnm, 6)) + kStoreExtension;
}

int16_t dataFilePath(const StoreGroup& g, const char* dosnm, char* out) {
  // All six characters must pass, so a shorter name ended by a NUL or filled with blanks gives -1.
  if (!isDosName(dosnm, 6)) return -1;
  return inGroup(g, dataFileName(dosnm).c_str(), out);
}

int16_t tempFilePath(const StoreGroup& g, char* out) { return inGroup(g, kTempFileName, out); }

// Keeps the last two of the user number's five characters and the last four of the record
// number's: 00012 and 00345 give 120345. Record numbers 00001 and 10001 therefore end in the same
// four. out receives six bytes and no NUL.
void newDosName(int16_t usno, int16_t recno, char* out) {
  char u[5], r[5];
  numdg5(usno, u);
  numdg5(recno, r);
  std::memcpy(out, u + 3, 2);
  std::memcpy(out + 2, r + 1, 4);
}

bool newFilePath(const char* path, int16_t len, char* out) {
  const int16_t ext = static_cast<int16_t>(sizeof kStoreExtension - 1);
  if (len < ext || len >= kStorePathMax ||
      std::memcmp(path + len - ext, kStoreExtension, static_cast<size_t>(ext)) != 0) {
    return false;
  }
  // Equal extension lengths make the new path exactly len characters long too; createWhole reuses
  // len for it.
  static_assert(sizeof kNewFileExtension == sizeof kStoreExtension);
  std::memcpy(out, path, static_cast<size_t>(len - ext));
  std::memcpy(out + len - ext, kNewFileExtension, sizeof kNewFileExtension);
  return true;
}

int16_t controlFileOfIndex(const char* path, int16_t len, char* out) {
  int seen = 0, cut = -1;
  for (int i = 0; i < len && cut < 0; ++i)
    if (path[i] == '\\' && ++seen == 3) cut = i + 1;
  const int n = static_cast<int>(sizeof kControlFileName - 1);
  if (cut < 0 || cut + n >= kStorePathMax) return -1;
  std::memcpy(out, path, static_cast<size_t>(cut));
  std::memcpy(out + cut, kControlFileName, sizeof kControlFileName);
  return static_cast<int16_t>(cut + n);
}

// Overwrites drmwka through crtidx; out needs up to 28 bytes, for 11 + 4 + 12 characters and the
// NUL.
int16_t indexPathAtHand(char* out) {
  int16_t len = 0;
  crtidx(len);
  std::memcpy(out, DRMCM.drmwka, static_cast<size_t>(len));
  out[len] = '\0';
  return len;
}

bool setIndexName(const char* user, int ulen) {
  if (!isUserName(user, ulen)) return false;
  char pat[16];
  const int p = std::snprintf(pat, sizeof pat, "%.*s%s", ulen, user, kIndexNameEnd);
  txtcpy(DRMCM.sgppat, sizeof DRMCM.sgppat, pat, static_cast<int16_t>(p));
  DRMCM.ipathl = static_cast<int16_t>(p);
  return true;
}

// Ranges are 1-based and inclusive: the drive letter is byte 1 and the root fills 2 to 10, so a
// group name starts at 11. makeGroup passes only the first 9 bytes, leaving off the last
// backslash.
void drmsdr() {
  zmovec(DRMCM.drmwka, 1, 1, DRMCM.drivno, 1, 1);
  zmovec(DRMCM.drmwka, 2, 10, kRoot, 1, 9);
}

void lenidx(int16_t& len) {
  len = static_cast<int16_t>(groupLengthAtHand() + indexNameLengthAtHand() + 11);
}

void crtidx(int16_t& len) {
  int16_t g = groupLengthAtHand();
  int16_t p = indexNameLengthAtHand();
  drmsdr();
  zmovec(DRMCM.drmwka, 11, static_cast<int16_t>(10 + g), DRMCM.grpnm, 1, g);
  zmovec(DRMCM.drmwka, static_cast<int16_t>(11 + g), static_cast<int16_t>(11 + g), "\\", 1, 1);
  // The blank behind the file name is where the file services put the NUL.
  zmovec(DRMCM.drmwka, static_cast<int16_t>(12 + g), static_cast<int16_t>(12 + g + p),
         DRMCM.sgppat, 1, p);
  lenidx(len);
}

void grplen(int16_t& len) { len = static_cast<int16_t>(groupLengthAtHand() + 10); }

void ctllen(int16_t& len) { len = static_cast<int16_t>(groupLengthAtHand() + 23); }

void grppth(int16_t& len) {
  int16_t g = groupLengthAtHand();
  drmsdr();
  zmovec(DRMCM.drmwka, 11, static_cast<int16_t>(10 + g), DRMCM.grpnm, 1, g);
  grplen(len);
}

void ctlpth(int16_t& len) {
  int16_t g = groupLengthAtHand();
  grppth(len);
  zmovec(DRMCM.drmwka, static_cast<int16_t>(11 + g), static_cast<int16_t>(20 + g), "\\GROUPCTL.", 1, 10);
  // The extension comes from expnm, not from kControlFileName. With a group of 3 it fills bytes 24
  // to 26, and ctllen gives 26.
  zmovec(DRMCM.drmwka, static_cast<int16_t>(21 + g), static_cast<int16_t>(23 + g), DRMCM.expnm, 1, 3);
  ctllen(len);
}

StoreFileKind storeFileKind(std::string_view name,
                            const std::function<bool(std::string_view user)>& registered) {
  // Upper-cased as the commands do it (code page 932 trail bytes kept).
  std::string up(name);
  upcaseText(up.data(), up.size());
  const std::string_view u(up);
  const auto endsWith = [&](std::string_view e) {
    return u.size() >= e.size() && u.substr(u.size() - e.size()) == e;
  };
  if (u == kControlFileName) return StoreFileKind::kControl;
  if (u == kTempFileName) return StoreFileKind::kTemp;
  if (endsWith(kNewFileExtension)) return StoreFileKind::kNewFile;
  const size_t endLen = sizeof kIndexNameEnd - 1;
  const bool indexShaped = endsWith(kIndexNameEnd) && u.size() > endLen &&
                           isUserName(up.data(), static_cast<int>(u.size() - endLen));
  const std::string_view user = indexShaped ? u.substr(0, u.size() - endLen) : std::string_view();
  // Tested before the data shape, so a name that fits both is an index when its user is
  // registered. With an empty registered function no name is kIndex. The view passed points into
  // the local up, so the callback must not keep it.
  if (indexShaped && registered && registered(user)) return StoreFileKind::kIndex;
  const size_t start = sizeof kDataNameStart - 1, ext = sizeof kStoreExtension - 1;
  if (u.size() == start + 6 + ext && u.substr(0, start) == kDataNameStart && endsWith(kStoreExtension)) {
    bool digits = true;
    for (char c : u.substr(start, 6)) digits = digits && c >= '0' && c <= '9';
    if (digits) return StoreFileKind::kData;
  }
  // Only the ending counts here, so a name whose user part is empty or too long lands here as
  // well.
  if (endsWith(kIndexNameEnd)) return StoreFileKind::kUnregisteredIndex;
  return StoreFileKind::kOther;
}
