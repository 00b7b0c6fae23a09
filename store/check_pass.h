// The store checker's passes and what they share, for store/check*.cc only:
// the files of the store as the checker reads them (check_files.cc), the
// index pass (check_index.cc), the group pass - control file, indexes,
// directory (check_group.cc) - and the repair plan of a group and its
// application (check_repair.cc). store/check.cc runs them group by group.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "store/check.h"
#include "store/check_image.h"
#include "store/layout.h"

namespace chk {

// --- files of the store (check_files.cc) ---

// A path as the file services take it: a buffer with room for the NUL.
struct Dpath {
  explicit Dpath(const std::string& s) : b(s.begin(), s.end()) { b.push_back('\0'); }
  char* p() { return b.data(); }
  int16_t n() const { return static_cast<int16_t>(b.size() - 1); }
  std::vector<char> b;
};

std::string storeRootPath(char drive);
std::string groupPath(char drive, const std::string& g);
std::string inGroup(char drive, const std::string& g, const std::string& file);
std::string indexName(const std::string& user);
std::string dataName(const char* dos);

// The names of the entries of the directory dir (a DOS path), as the host
// lists them; false when it cannot be listed.
bool listNames(const std::string& dir, std::vector<std::string>& names);
// The first bytes (up to n) and the length of a file. 0, or the DOS status
// of the open.
int16_t readFileHead(const std::string& path, std::string& head, size_t n, int32_t& length);
// The DOS status of asking for the file's attributes: 0 there, a missing
// file's status (isMissingFile) when it is not, another when that cannot be
// told; attr receives them.
int16_t attributesOf(const std::string& path, int16_t& attr);
// Whether the file is there (0), surely not (1) or that cannot be told (-1).
int fileThere(const std::string& path);
bool isDir(const std::string& path);

// Text helpers of the reports (check_image.cc).
std::string upper(std::string s);
// A drawing's 20-character name as a report shows it: quoted, blanks cut.
std::string shown(const char* name20);
std::string num(long v);

// --- what the passes find ---

// The problems of a run, added by code.
struct Found {
  std::vector<ChkProblem>& out;
  void add(ChkCode code, const std::string& file, int rec, const std::string& text);
  void add(const std::string& file, const ChkFinding& f) { add(f.code, file, f.record, f.text); }
};

struct UserSlot {
  int slot;
  std::string name;
};

// One user's index as the index pass read it.
struct Index {
  std::string path, user;
  int slot = 0;
  IxImage x;
  bool empty = false;  // an index without a drawing or a record holding one
  int listed = 0;      // drawings the listing hands out
};

// What the group pass found out about a group that its repair needs.
struct GroupState {
  std::vector<Index> ixs;
  std::set<std::string> liveDos;   // DOS names of the listed drawings
  std::set<std::string> namedDos;  // DOS names of every entry that holds a drawing
  std::vector<UserSlot> noIndex;   // used slots whose user has no index
  bool tmpThere = false;
  std::string tmpName;             // PN,FN in the temporary file's header, upper case
  std::set<std::string> newFiles;  // new indexes or control files never renamed into place
  std::vector<std::string> strays; // data files no entry names (DOS paths)
  bool haveCtl = false;
  // Every index of the group was read: no index that could not be read and
  // none without a slot, so a data file no entry names is no drawing of an
  // index the checker could not look into.
  bool everyIndexRead = true;
};

// --- the passes ---

// Reads and checks one user's index (x.path, x.user, x.slot set); x receives
// it. false when it could not be read.
bool checkIndex(char drive, const std::string& g, Index& x, Found& f, GroupState& gs);
// Checks group g (and only user, when not empty); gs receives what the
// repair needs, run the counts.
void checkGroup(char drive, const std::string& g, const std::string& user, Found& f,
                GroupState& gs, ChkRun& run);
// Repairs group g from what checkGroup found, under the group's lock that
// the caller holds. The texts of problems that the repair mends with a name
// of its own (a stray moved aside) are completed in found.
void repairGroup(char drive, const std::string& g, const std::string& user, GroupState& gs,
                 std::vector<ChkProblem>& found);

}  // namespace chk
