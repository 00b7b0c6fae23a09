// Code page 932 (Shift-JIS), the character set of every name and text the
// commands hold: its lead bytes, the one upper-casing that every comparison
// of names uses (the commands', the host's case-blind lookup, the lock
// offsets), and the conversions to and from the character sets of the Linux
// side (UTF-8, EUC-JP). Pure functions of their arguments: nothing here
// reads the locale or the environment.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host::codepage {

// True for a code page 932 lead byte (0x81-0x9F, 0xE0-0xFC): the byte after
// it belongs to the same character.
inline bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Upper-cases the n bytes of s in place: only the single-byte letters a to
// z change; the byte after a lead byte is the second half of a double-byte
// character and stays as it is even when it is a lower-case letter (肘 is
// 95 49 and 品 95 69: they stay two names). A lead byte at the end of the n
// bytes shields nothing beyond them.
void upcase(char* s, size_t n);
// The same up to the terminating NUL.
void upcase(char* s);
// An upper-cased copy.
std::string upcased(std::string_view s);

// True when some byte is beyond ASCII (0x80 or above).
bool beyondAscii(std::string_view s);

enum class Charset { kCp932, kUtf8, kEucJp };

// Converts the whole of in from one character set into another: false
// (out unspecified) when some part of in is no character of from, or a
// character of it has no form in to. A text of ASCII alone is copied.
bool convert(std::string_view in, Charset from, Charset to, std::string& out);

// True when the whole of s is text of the character set cs (no C1 control
// character counts as text).
bool valid(std::string_view s, Charset cs);

// A host file name as the DOS side reads it: a name that is UTF-8 (valid,
// beyond ASCII, as Samba writes names with its default unix charset) and
// has a code page 932 form is that form; any other name is code page 932
// bytes as it stands.
std::string dosName(std::string_view hostName);

// A code page 932 text shown in another character set: a byte that is no
// code page 932 character (or has no form there) goes out as it stands, so
// nothing is lost from a text that is not what it claims to be, or as bad
// where that is given (a replacement character, for output that must be
// valid text).
std::string shown(std::string_view cp932, Charset to, const char* bad = nullptr);

}  // namespace host::codepage
