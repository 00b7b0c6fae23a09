// DOS file services: one small service per DOS function. Every service takes
// a path with an explicit length (it stores a NUL at path[len] first, so the
// buffer must have room for it), returns its outcome in the status argument
// (0, a DOS error code 1..99, 100 + n for a short read, 100 for a short
// write), returns the latch value DRMDK.dkerrc without touching the disk
// while the latch is set, and prints its trace line when DRMDK.dkerrd is 1.
// Pure inputs are passed by value; in/out and out arguments by reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/codepage.h"
#include "host/host.h"  // the DOS error codes (kDosNoFile, kDosDenied, ...)

// A short read's status is kDosEof + the bytes it moved, so kDosEof alone is
// the end of the file; a short write's status is kDosEof too.
inline constexpr int16_t kDosEof = 100;
// Drive-level error e of the drive mapping service is reported as
// kDriveLevel - e: every status at or below kDriveLevel is one.
inline constexpr int16_t kDriveLevel = -1000;
// The first output of dmugds for a drive that does not exist.
inline constexpr int16_t kNoSuchDrive = -1;

// Start of every program: the trace switch DRMDK.dkerrd := 1 when the host
// says tracing is on (DG_TRACE=1), else 0. Each main calls it first.
void initTraceSwitch();

// Open for reading and writing (access mode 2). In: len = path length; out:
// len = handle on success. Drives A: and B: are probed first.
void dmufio(char* path, int16_t& len, int16_t& status);
// Open for reading only (access mode 0), for the files the commands only ever
// read (privilege file, container, a copy's source drawing). As dmufio.
void openReadOnly(char* path, int16_t& len, int16_t& status);
// Create a normal file (3Ch, attribute 0); len in: length, out: handle.
void dmufig(char* path, int16_t& len, int16_t& status);
// The operator's own files, the message file of "MSG=" and the container of
// "DOS=": as dmufig and openReadOnly, except that a file that lies in a store
// (in or below a mapped drive's ZORVEN, however it is spelt, links
// followed: the host judges the file it opened, not its name) fails with
// status 5, access denied, before any DOS call and before anything is
// emptied or written (a file the create made there is removed again). So no
// spelling of a message file can overwrite the privilege file, an index, a
// control file or a data file, and no container can hand a granted user
// another user's drawing.
void createOwnFile(char* path, int16_t& len, int16_t& status);
void openOwnFile(char* path, int16_t& len, int16_t& status);
// The whole of a file, opened for reading (as openOwnFile where own, else as
// openReadOnly), into bytes, at most limit bytes. 0, or the DOS status of the
// open or of the read that failed.
int16_t readWholeFile(const std::string& path, std::string& bytes, bool own = false,
                      size_t limit = SIZE_MAX);
// Create a hidden file (3Ch, attribute 2); len in: length, out: handle.
void dmufih(char* path, int16_t& len, int16_t& status);
// Close a handle.
void dmufic(int16_t handle, int16_t& status);
// Read count bytes: 0, 100 + bytes read when fewer came, or a DOS error.
void dmufir(int16_t handle, void* buf, int16_t count, int16_t& status);
// Write count bytes: 0, 100 when fewer were written, or a DOS error.
void dmufiw(int16_t handle, const void* buf, int16_t count, int16_t& status);
// Origins of dmulsk and drmlsk.
inline constexpr int16_t kSeekStart = 0;
inline constexpr int16_t kSeekCurrent = 1;
inline constexpr int16_t kSeekEnd = 2;
// Move up to count bytes from handle in's position to handle out's (the
// body of a drawing): got receives the bytes taken from in, put those
// written to out. Status 0 (put == got; got < count only where in ended),
// 100 when out's disk took fewer (put < got), or the DOS error code of the
// failing read (put == got) or write (put < got).
void copyData(int16_t in, int16_t out, uint32_t count, uint32_t& got, uint32_t& put,
              int16_t& status);
// Tells the host that up to count bytes from in's position are about to be
// read through (a copy's source), so that a file server's client fetches
// them in one request. No status, no trace line: it changes nothing that a
// read returns. Nothing while the latch is set.
void readAhead(int16_t in, uint32_t count);
// Whether the file of handle lies on a known local disk (Host::knownLocalDisk);
// false while the latch is set.
bool knownLocalDisk(int16_t handle);
// Move the file pointer from origin (kSeekStart, kSeekCurrent, kSeekEnd);
// pos receives the new position from the start (-1 when the seek failed;
// status stays 0).
void dmulsk(int16_t handle, int16_t origin, int32_t offset, int32_t& pos, int16_t& status);
// Delete a file.
void dmufdl(char* path, int16_t len, int16_t& status);
// Rename oldp to newp; both NUL-terminated. 0 on success, -1 on failure.
void dmurnm(const char* newp, const char* oldp, int16_t& status);
// Rename oldp to newp only where no file has the name newp (nothing moves
// otherwise); 0 on success, -1 on failure, traced as dmurnm.
void renameToFreeName(const char* newp, const char* oldp, int16_t& status);
// Change, make and remove a directory.
void dmuchd(char* path, int16_t len, int16_t& status);
void dmumkd(char* path, int16_t len, int16_t& status);
void dmurmd(char* path, int16_t len, int16_t& status);
// Modes of dmuchm.
inline constexpr int16_t kAttrGet = 0;  // get the attributes into attr
inline constexpr int16_t kAttrSet = 1;  // set them from attr
// File attributes: kAttrGet gets them into attr, kAttrSet sets them.
void dmuchm(char* path, int16_t len, int16_t mode, int16_t& attr, int16_t& status);
// True when the file path[0..len) is there and read-only as the host tells
// it (the attributes service, kAttrGet): the one question for whether a
// store file may be replaced or deleted.
bool dosReadOnlyFile(char* path, int16_t len);
// Current directory of a drive (0 = current drive) into a 64-byte buffer.
void dmusta(int16_t drive, char* buf64, int16_t& status);
// Free space of a drive. No status: spc = -1 for an invalid drive (others
// left as they were), or the latch value; else the four DOS values. dir,
// when given, is the DOS directory on that drive that a file will be made
// in: the figures are those of the file system that will hold it.
void dmugds(int16_t drive, int16_t& spc, int16_t& avail, int16_t& bps, int16_t& total,
            const char* dir = nullptr);
// True when drive number drive (1 = A) exists: the free-space service
// answers for it, as every command asks. 0 (a character that is no drive
// letter) names no drive and asks nothing.
bool dosDriveExists(int16_t drive);
// Set the logical drive map: 0 on success or "not supported", else -1000 - e.
int16_t dmu44f(int16_t drive);
// Push a handle's written data to the disk (used before a replacing rename).
void flushToDisk(int16_t handle, int16_t& status);

// Upper-case copy of len (1..80) characters; status -1 and nothing copied
// for any other length. Only the single-byte letters a to z change: the
// byte after a code page 932 lead byte is the second half of a double-byte
// character and is copied unchanged, even when it is a lower-case letter
// (so a Japanese name keeps every byte). src and dst may be the same.
void drmupp(const char* src, int16_t len, char* dst, int16_t& status);
// True for a code page 932 lead byte (0x81-0x9F, 0xE0-0xFC): the byte after
// it belongs to the same character.
inline bool sjisLead(unsigned char c) { return host::codepage::isLeadByte(c); }
// Upper-cases text in place as drmupp does: the n bytes of s, or, without
// n, the bytes of s up to its terminating NUL. Any length. The host's
// case-blind lookup and its lock offsets fold names by the same rule.
inline void upcaseText(char* s, size_t n) { host::codepage::upcase(s, n); }
inline void upcaseText(char* s) { host::codepage::upcase(s); }
// Modes of drmmgc.
inline constexpr int16_t kScramble = 1;
inline constexpr int16_t kUnscramble = 2;
// Scramble (kScramble) or unscramble (kUnscramble) len bytes in place; any
// other mode leaves them as they are.
void drmmgc(char* data, int16_t len, int16_t mode);

// Formatted text to the screen (trace lines and the texts that bypass the
// output mode). sjisText marks a code page 932 text.
void screenPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void screenWrite(const char* bytes, int n, bool sjisText);
// How the screen's lines end. The three commands keep their texts' own
// line ends (kScreenAsWritten, the default); the installation's own tools
// (dgdir, dgsave, dgpurge --dry-run) show every line ended by LF alone
// (kScreenLf: a CR before an LF, or at the end of a text, is left out), so
// that grep and awk read them.
enum ScreenLineEnds { kScreenAsWritten, kScreenLf };
void setScreenLineEnds(ScreenLineEnds how);
