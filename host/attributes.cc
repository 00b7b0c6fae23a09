// DOS file attributes on the host: read-only is the owner-write bit or the
// read-only bit of the extended attribute user.DOSATTRIB, the directory bit
// the file's type, and hidden lives in user.DOSATTRIB. That attribute comes
// in two forms: the text "0x2" (what WINE, Samba 3 and DOS emulators write,
// and what we write), and the binary form that current Samba writes once a
// client changes a file's attributes through a share.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/dircache.h"
#include "host/linux_host.h"

namespace host::linuxhost {
namespace {

constexpr const char* kAttrName = "user.DOSATTRIB";

// The binary form, little-endian, each field aligned from the value's start:
//   the text form, NUL-terminated ("" from version 4 on), padded to 2;
//   uint16 version (1 to 5); uint16 the same number again (the union's
//   switch), padded to 4; then the version's structure, whose attribute
//   word is its first 32-bit field in version 1 and its second (after the
//   flags of which fields are valid) in versions 2 to 5.
constexpr uint16_t kFirstVersion = 1;
constexpr uint16_t kLastVersion = 5;

size_t align(size_t off, size_t to) { return (off + to - 1) / to * to; }
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The text form "0x" followed by 1 to 8 hex digits, exactly n bytes.
bool parseHex(const unsigned char* v, size_t n, uint32_t& attrib) {
  if (n < 3 || n > 10 || v[0] != '0' || (v[1] != 'x' && v[1] != 'X')) return false;
  uint32_t a = 0;
  for (size_t i = 2; i < n; ++i) {
    const unsigned char c = v[i];
    const int d = c >= '0' && c <= '9' ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return false;
    a = a << 4 | static_cast<uint32_t>(d);
  }
  attrib = a;
  return true;
}

}  // namespace

bool parseDosAttrib(const unsigned char* v, size_t n, uint32_t& attrib) {
  const unsigned char* nul = static_cast<const unsigned char*>(std::memchr(v, 0, n));
  const size_t text = nul != nullptr ? static_cast<size_t>(nul - v) : n;
  const size_t verAt = align(text + 1, 2);
  if (nul == nullptr || verAt + 4 > n) {
    // Text alone, with or without its NUL.
    return parseHex(v, text, attrib);
  }
  const uint16_t version = le16(v + verAt);
  if (version < kFirstVersion || version > kLastVersion || le16(v + verAt + 2) != version) return false;
  const size_t wordAt = align(verAt + 4, 4) + (version == 1 ? 0 : 4);
  if (wordAt + 4 > n) return false;
  attrib = le32(v + wordAt);
  return true;
}

namespace {

// The attribute word read by get(buffer, size), a getxattr of some kind.
template <class Get>
uint32_t readDosAttrib(Get get) {
  // Every form fits in 256 bytes but version 2's, which may carry a name.
  std::vector<unsigned char> v(256);
  ssize_t n = get(v.data(), v.size());
  if (n < 0 && errno == ERANGE) {
    const ssize_t size = get(nullptr, 0);
    if (size <= 0 || size > 65536) return 0;
    v.resize(static_cast<size_t>(size));
    n = get(v.data(), v.size());
  }
  uint32_t attrib = 0;
  if (n <= 0 || !parseDosAttrib(v.data(), static_cast<size_t>(n), attrib)) return 0;
  return attrib;
}

}  // namespace

uint32_t dosAttrBits(const std::string& hostPath, bool follow) {
  return readDosAttrib([&](void* buf, size_t size) {
    return follow ? getxattr(hostPath.c_str(), kAttrName, buf, size)
                  : lgetxattr(hostPath.c_str(), kAttrName, buf, size);
  });
}

uint32_t dosAttrBitsFd(int fd) {
  return readDosAttrib([&](void* buf, size_t size) { return fgetxattr(fd, kAttrName, buf, size); });
}

bool dosReadOnly(const std::string& hostPath, mode_t mode, bool follow) {
  return readOnlyAsDos(mode, [&] { return dosAttrBits(hostPath, follow); });
}

namespace {

// A hidden attribute that could not be set: said once per run on standard
// error (the screen stays as it is), since a Windows client of the share
// then sees the file. Most often the file system keeps no user extended
// attributes (a FUSE or network mount).
bool hiddenFailureSaid = false;

void hiddenNotSet(int err) {
  bool& said = hiddenFailureSaid;
  if (said) return;
  said = true;
  warn(std::string("the hidden attribute (user.DOSATTRIB) cannot be set here: ") + std::strerror(err) +
       "; Windows clients of the store see the files it would hide\n");
}

}  // namespace

void sayHiddenFailureAgain() { hiddenFailureSaid = false; }

void setDosHiddenFd(int fd, bool hidden) {
  if (hidden) {
    if (fsetxattr(fd, kAttrName, "0x2", 3, 0) != 0) hiddenNotSet(errno);
  } else {
    fremovexattr(fd, kAttrName);
  }
}

void setDosHidden(const std::string& hostPath, bool hidden) {
  if (hidden) {
    if (setxattr(hostPath.c_str(), kAttrName, "0x2", 3, 0) != 0) hiddenNotSet(errno);
  } else {
    removexattr(hostPath.c_str(), kAttrName);
  }
}

int LinuxHost::getAttr(const char* path, uint16_t& attr) {
  int64_t size = 0;
  return getAttrAndSize(path, attr, size);
}

int LinuxHost::getAttrAndSize(const char* path, uint16_t& attr, int64_t& size) {
  Resolved r;
  if (int e = resolve(path, r)) return e;
  if (r.throughLink()) return kDosDenied;
  struct stat st;
  if (int e = statResolved(r, st)) return dosError(e);
  attr = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  const uint32_t bits = dosAttrBits(r.host);
  if (readOnlyAsDos(st.st_mode, [&] { return bits; })) attr |= kAttrReadOnly;
  if (bits & kAttrHidden) attr |= kAttrHidden;
  size = st.st_size;
  return 0;
}

int LinuxHost::fileSize(const char* path, int64_t& size) {
  Resolved r;
  if (int e = resolve(path, r)) return e;
  if (r.throughLink()) return kDosDenied;
  struct stat st;
  if (int e = statResolved(r, st)) return dosError(e);
  size = st.st_size;
  return 0;
}

int LinuxHost::setAttr(const char* path, uint16_t attr) {
  Resolved r;
  if (int e = resolve(path, r)) return e;
  if (r.throughLink()) return kDosDenied;
  struct stat st;
  if (int e = statResolved(r, st)) return dosError(e);
  mode_t m = st.st_mode & 07777;
  m = (attr & kAttrReadOnly) ? (m & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (m | S_IWUSR);
  if (::chmod(r.host.c_str(), m) != 0) return dosError(errno);
  setDosHidden(r.host, attr & kAttrHidden);
  invalidate(Change::kReplaced, r.host);
  return 0;
}

}  // namespace host::linuxhost
