// Store fixtures for the tests, written from the file formats themselves
// (not from the library's records): drawing indexes, group control files,
// privilege files, and a group laid out on a drive with its users and
// drawing data files; readers that take such files apart again.
//
//   dgt::Drives d("C");
//   dgt::putGroup(d, 'C', "AB", {{1, "JOE", {{1, dgt::pfn("P1")}, {2, dgt::pfn("P2", "A")}}}});
//   dgt::writeFile(d.path('C', "ZORVEN\\PRPRPRPR.PRP"), dgt::prvFile('2', {{"ID", "PW", {{"AB", {"JOE"}}}}}));
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace dgt {

// A 20-character drawing name: part number blank-padded to 16, file name to 4.
std::string pfn(const std::string& pn, const std::string& fn = "");
// The DOS name of a record used for the first time: the last two digits of
// the user number and the last four of the record number.
std::string dosName(int usno, int rec);

// --- drawing index (32-byte records, record 0 the header) ---
// A live entry at record rec; flag "  " (deletable), "x3" read-only,
// "x2" password.
struct IxLive {
  int rec;
  std::string name;          // 20 characters (pfn)
  std::string flag = "  ";
  std::string dos = "";      // "" = dosName(usno, rec)
};
// An index of user usno whose live chain holds live in the order given;
// every other record below ixnext (default: one past the highest record) is
// a freed entry (blank name, "N1", its DOS name) on the free chain in
// record order.
std::string ixBuild(int usno, const std::vector<IxLive>& live, int ixnext = 0);

struct IxHdr {
  int ixhead, ixtail, idhead, idtail, ixnext, ixcont, ixusno;
};
IxHdr ixHdr(const std::string& file);
// Record numbers on the live (or free) chain, head to tail, following the
// forward links; each record's back link must name its predecessor, else
// the list ends with -1.
std::vector<int> ixChain(const std::string& file, bool live = true);
// Fields of record rec.
std::string ixName(const std::string& file, int rec);
std::string ixDos(const std::string& file, int rec);
std::string ixFlag(const std::string& file, int rec);

// --- group control file (32-byte header, 8-byte slots) ---
// A file of 96 slots (more when a used slot number asks for it): the used
// slots named in users (slot number -> user name), every other slot free
// with its own number. gcucnt = count (-1: the number of used slots).
std::string gcBuild(const std::map<int, std::string>& users, int count = -1);
// Used slots of a group control file: slot number -> user name (blanks cut).
std::map<int, std::string> gcUsers(const std::string& file);
int gcCount(const std::string& file);
// The 8 bytes of slot k.
std::string gcSlot(const std::string& file, int k);

// --- privilege file ---
struct PrvIdent {
  std::string usrid, paswad;
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;  // group -> users
};
// Class byte cls ('1' or '2') at offset 0, identity blocks of 1500 bytes
// from offset 1496, every record scrambled (bits rotated left by 3).
std::string prvFile(char cls, const std::vector<PrvIdent>& idents);

// --- a group on a drive ---
struct UserFix {
  int usno;
  std::string name;
  std::vector<IxLive> live;
};
// Writes ZORVEN\<group>\GROUPCTL.XXX registering every user at its number,
// and per user <name>00.XXX and a data file QX<dos>.XXX per live entry
// (its content names the drawing).
void putGroup(const Drives& d, char drive, const std::string& group,
              const std::vector<UserFix>& users);
// Respells on the disk, as Samba with its default unix charset spells
// them, the directory of group and the index file of each of users
// (written by putGroup or putCtl and putUser in code page 932 bytes) in
// UTF-8; names of ASCII alone stay as they are.
void spellInUtf8(const Drives& d, char drive, const std::string& group, const std::vector<std::string>& users);
// The host path of ZORVEN\<group>\<file> on drive.
std::string storePath(const Drives& d, char drive, const std::string& group,
                      const std::string& file = "");
// The data file putGroup writes for drawing name with DOS name dos: a
// 256-byte header holding the name (offset 24) and the DOS name (44), then a
// body whose counts (its first two words) give its length, which ends with
// "drawing " and the name.
std::string dataOf(const std::string& name, const std::string& dos);

}  // namespace dgt
