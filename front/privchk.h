// The privilege file and the access check. The privilege file
// "x:\ZORVEN\PRPRPRPR.PRP" on the default drive lists identities (user id and
// password) and, for each, the groups it may work on and the users within
// each group. Byte 0 holds the privilege class ('1': one identity block whose
// identity record is not examined; anything else: class 2, a sequence of
// identity blocks). Every record is stored scrambled (drmmgc mode 1) and is
// unscrambled with mode 2 after it is read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/storepath.h"

#pragma pack(push, 1)
// Identity record: user id and password, blank-padded.
struct PrvIdRec {
  char usrid[6];
  char paswad[8];
  char prvmy1;  // not examined
};

// Group record: group name, blank-padded.
struct PrvGrpRec {
  char grpnm[4];
  char prvmy2[4];  // not examined
};

// Group entry: the group record and the 20 users of that group it grants.
struct PrvGrpEnt {
  PrvGrpRec grp;
  char usrnm[20][6];
};

// Identity block: one identity and its group table of 10 entries.
struct PrvBlock {
  PrvIdRec id;
  PrvGrpEnt grps[10];
  char prvmy3[205];  // not examined
};
#pragma pack(pop)

static_assert(sizeof(PrvIdRec) == 15);
static_assert(sizeof(PrvGrpRec) == 8);
static_assert(sizeof(PrvGrpEnt) == 128);
static_assert(offsetof(PrvBlock, grps) == 15);
static_assert(offsetof(PrvBlock, prvmy3) == 1295);
static_assert(sizeof(PrvBlock) == 1500);

// Offset of identity block 0; block k lies at kPrvFirst + kPrvBlkLen * k.
// The bytes before it are not read by the check, except byte 0 (the class).
inline constexpr int32_t kPrvFirst = 1496;
inline constexpr int32_t kPrvBlkLen = 1500;
inline constexpr int kPrvGroups = 10;
inline constexpr int kPrvUsers = 20;
// Class byte value that selects class 1.
inline constexpr char kPrvClass1 = '1';
// The privilege file's path after the drive letter (21 characters).
inline constexpr const auto& kPrvPath = kPrivilegePathTail;
static_assert(sizeof(kPrvPath) - 1 == 21);

// Result codes of prpchk.
inline constexpr int16_t kPrvOk = 0;       // allowed
inline constexpr int16_t kPrvNoFile = 1;   // the privilege file cannot be opened
inline constexpr int16_t kPrvRead = 2;     // a read of a group or user record failed
inline constexpr int16_t kPrvSeek = 3;     // a seek failed
inline constexpr int16_t kPrvClose = 4;    // closing failed (replaces 0 and 5)
inline constexpr int16_t kPrvDenied = 5;   // no matching identity, group or user

// Levels of prpchk.
inline constexpr int16_t kPrvLevelUser = 0;   // the group and the user of it
inline constexpr int16_t kPrvLevelKnown = 1;  // the identity alone
inline constexpr int16_t kPrvLevelGroup = 2;  // the group, whatever the user

// May the identity usrid/paswad work on group grpnm (kPrvLevelGroup), on
// user usrnm of that group (kPrvLevelUser), or is it merely known
// (kPrvLevelKnown)? All four are
// NUL-terminated strings; each is upper-cased in place when it is compared.
// Reads the privilege file of the default drive (opened read-only) and
// returns one of the results above. An empty group name (levels 0 and 2) or
// user name (level 0) is never granted: result 5. Prints nothing.
int16_t prpchk(int16_t level, char* usrid, char* paswad, char* grpnm, char* usrnm);

// Writes the current default drive's letter and a NUL into drv (two
// characters). Returns 0.
int16_t getdrv(char* drv);

// The value of a blank-padded field of n characters: its length, i.e. the
// number of characters before the first blank (n when there is none).
int fieldLength(const char* field, int n);
