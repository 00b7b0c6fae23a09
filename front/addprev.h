// The preview mode of the two commands that add drawings to a user: the
// copy (dgxfer --dry-run) and the restore (dgload --dry-run). While a
// preview is under way the commands' own routines run as they run for
// real - the same parameter scan, privilege check, selection, space check,
// index search and existing-drawing rule - but every step that would write
// asks the preview instead: making the group and the user notes that the
// run would make them, adding or replacing a drawing notes its verdict and
// what the destination's index would then hold, so that a later drawing of
// the same name meets it as the run would. Where the run would stop to ask
// for another drive the preview says so and ends there. Nothing is
// written, no lock is taken, no message file is made.
//
//   AddPreview preview("dgxfer");     // for the run's lifetime
//   if (AddPreview* p = addPreview()) p->verdict(name, AddVerdict::kNew, "");
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "front/grouplock.h"

// What the run would do with one drawing.
enum class AddVerdict {
  kNew,      // copied or restored as a new drawing of the destination
  kReplace,  // put in place of the destination's drawing of that name
  kKeep,     // kept: the destination has it and OPT=1 keeps it
  kRefuse,   // refused: the destination's drawing is protected (OPT=2)
  kFail,     // the run fails at it and ends there
};
// The word of a verdict as the preview prints it.
const char* addVerdictWord(AddVerdict v);

// The line that --help of the copy and the restore adds to their usage
// text.
inline constexpr char kDryRunUsage[] =
    "[--dry-run: show what the run would do with each drawing; nothing is written]\r\n";

// Takes "--dry-run" out of the arguments (wherever it stands; no keyword
// of the commands starts with "--"), moving the rest up. True when it was
// there.
bool takeDryRunOption(int& argc, char** argv);

class AddPreview;
// The preview under way, nullptr in a real run.
AddPreview* addPreview();

class AddPreview {
 public:
  // Installs itself as the preview under way for its lifetime; program
  // names the command in the closing lines.
  explicit AddPreview(const char* program);
  ~AddPreview();
  AddPreview(const AddPreview&) = delete;
  AddPreview& operator=(const AddPreview&) = delete;

  // The run would make the group of DRMCM (drive, group) when its control
  // file is missing, then register user and make its index idx[0..len):
  // notes both once. Returns the status drmfiu would give as far as it can
  // be told without writing: 0, or kGcFailed when the group control file
  // has no slot left for a new user (with the why noted).
  int16_t makeUser(const char* idx, const char* user);
  // True when the index idx is one that only this preview made: there is
  // no file to open or search.
  bool madeIndex(const char* idx) const;

  // The index search of the run, seen through what the preview has added
  // and replaced: found (in/out) and flags (the entry's two flag
  // characters, in/out) for drawing name of index idx. previewed receives
  // true when the entry is one the preview added (it has no data file).
  void lookUp(const char* idx, const char* name, bool& found, char* flags, bool& previewed) const;
  // Whether drmfih and the rename after it would give index idx one more
  // drawing: a free entry or a record below 1024 never used, counting what
  // the preview added, whose data file name no file takes yet. A full,
  // damaged or unreadable index, or a name taken, notes why and answers
  // false.
  bool roomFor(const char* idx);
  // The run would add drawing name with flags to idx (kNew), or replace it
  // there, the entry then holding flags (kReplace): the index as the
  // preview sees it from now on.
  void added(const char* idx, const char* name, const char* flags);
  void replaced(const char* idx, const char* name, const char* flags);

  // The verdict on drawing name (20 characters); why ("" for none) goes
  // before the verdict's word. A kFail without a why takes the one noted
  // last, else the run's closing.
  void verdict(const char* name, AddVerdict v, const std::string& why);
  // Notes why the step at hand fails, for the verdict that follows.
  void because(const std::string& why) { why_ = why; }

  // The space check of a drawing of need bytes on drive, which reports
  // avail bytes free (kept for the verdict that follows and the totals).
  void space(char drive, int64_t need, int64_t avail);
  // The run would stop here and ask for another drive: says where, and
  // why, and the preview ends there.
  void askedForDrive();

  // The closing lines: the verdicts counted, the space needed against what
  // the drive reports.
  void close();

 private:
  struct Index {
    bool made = false;            // made by the preview
    bool read = false, sound = true;  // what is to come read (and readable)
    std::vector<std::string> freeDos;  // DOS names of the free entries, oldest first
    int16_t usno = 0, next = 1;   // ixusno and ixnext
    size_t adds = 0;              // drawings the preview added
    std::map<std::string, std::string> names;  // name -> flags, as the preview left them
    std::set<std::string> previewed;           // names the preview added
  };
  Index& at(const char* idx);
  const Index* find(const char* idx) const;

  const char* program_;
  AddPreview* outer_;
  std::map<std::string, Index> indexes_;
  std::set<std::string> groups_;  // group control files looked at
  std::map<std::string, size_t> slotsGiven_;  // per group control file: new users
  std::string why_;
  long counts_[5] = {};
  char drive_ = 0;                // the destination drive last checked
  int64_t need_ = 0, avail_ = 0;  // the last space check
  int64_t total_ = 0;             // bytes of the drawings new or replaced
  bool asked_ = false;
};

// What a copy or restore holds while it works: the destination group's
// lock (GroupLock), or, for a preview, the preview instead and no lock.
class LockOrPreview {
 public:
  // dry: a preview of program; else the lock of group grpnm on drive
  // drivn[0], with GroupLock's lines through handle and mode.
  LockOrPreview(bool dry, const char* program, const char* drivn, const char* grpnm,
                int16_t handle, int16_t mode);
  // Another run held the group until the wait ran out (never in a preview).
  bool busy() const { return lock_ && lock_->busy(); }
  // The preview, nullptr in a real run.
  AddPreview* preview() { return preview_ ? &*preview_ : nullptr; }

 private:
  std::optional<GroupLock> lock_;
  std::optional<AddPreview> preview_;
};
