// The delete command's preview mode. While a preview is under way the
// deletion routines (delpnfn, delusr, delgrp) run exactly as they run for
// dgpurge - the same names, privilege, drive, index and group checks, the
// same listing and selection - but each step that would change the store
// only asks whether it would succeed: removing a data file asks the host
// whether the remove would (Host::removable), freeing an index entry
// whether its record is known, removing an emptied user nothing. Each
// drawing the routine meets gets a verdict instead of its report line, and
// where the real run would stop at a drawing the preview names the drawing
// and why, then lists the drawings of that user the run would not reach.
// Nothing is written, no lock is taken.
//
// dgdir and "dgpurge --dry-run" print the verdicts (previewPurge); dgsave
// takes the drawings a purge would meet from the same walk.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What a purge would do with one drawing.
enum class DelVerdict {
  kDelete,      // its data file is removed and its entry freed
  kRefuse,      // protected by its flag: kept, with the refusal's message
  kStop,        // the user's walk stops at it: it and the rest are kept
  kNotReached,  // after a stop: the walk never gets to it
};

// One drawing as the walk meets it: the drive letter, group and user of
// the walk, the 20-character PN,FN name and the DOS name and flag (8
// characters), each NUL-terminated; why says what stops or refuses it
// ("" for a plain delete or a drawing not reached); deletedAnyway: a stop
// after the data file went (the entry alone stays).
struct DelSeen {
  char drive;
  const char* group;
  const char* user;
  const char* name;
  const char* dosflg;
  DelVerdict verdict;
  const char* why;
  bool deletedAnyway;
};

// Receives every drawing of the walk, in the order the delete meets them,
// and each user whose last drawing goes (user: the user's name).
struct DelObserver {
  std::function<void(const DelSeen&)> drawing;
  std::function<void(const char* user)> userGoes;
};

// The preview under way, nullptr in a real run. The deletion routines ask
// it at each step that would write.
class DelPreview;
DelPreview* deletePreview();

class DelPreview {
 public:
  // Installs itself as the preview under way for its lifetime.
  explicit DelPreview(DelObserver observer);
  ~DelPreview();
  DelPreview(const DelPreview&) = delete;
  DelPreview& operator=(const DelPreview&) = delete;

  // The listing of a user has opened (nothing kept yet).
  void beginUser();
  // The listing delivered an entry with status st (kPnpMore or kPnpLast);
  // its DOS name and flag stand in DRMCM.sgpnm.
  void listed(int16_t st);
  // The entry delivered last stays in the index (no match, or refused).
  void kept() { keptAny_ = true; }
  // The entry delivered last is refused for its protection.
  void refuse(const char* name, const char* why);
  // The entry's data file dat would be removed: 0, or the DOS error code
  // of the remove that would fail, with why the text for it.
  int removable(const char* dat, std::string& why) const;
  // The entry delivered last would be deleted.
  void deleted(const char* name);
  // True when the entry delivered last would be the user's last: it is the
  // list's last and every entry before it would go.
  bool lastOfUser() const { return lastListed_ && !keptAny_; }
  // The walk would stop at the entry delivered last (name) for why; the
  // rest of the listing is walked here, each entry that matches (matches
  // nullptr: every entry) reported as not reached. counter is the walk's.
  void stop(const char* name, const char* why, bool deletedAnyway, int16_t& counter,
            const std::function<bool(const char* name)>& matches);
  // The user's last drawing would go, and with it the index and the slot.
  void userGoes(const char* user);

 private:
  void tell(const char* name, DelVerdict v, const char* why, bool deletedAnyway);

  DelObserver observer_;
  DelPreview* outer_;
  bool lastListed_ = false;
  bool keptAny_ = false;
};

// The preview of a purge: the keywords of dgpurge (MSG= accepted and
// ignored) parsed by dgpurge's own parser, then the deletion routine that
// "BY=" names run in the preview mode, one LF line per drawing on the
// screen: PN,FN, data file, flag, data file size and the verdict (why
// before it): "delete", "refuse", "stop", "not reached"; then a line of
// totals. program names the caller in its messages (dgdir, dgpurge).
// Returns the exit status: 0 listed, 1 refused or failed, 2 usage.
int previewPurge(const char* program, int argc, char* argv[]);

// The word of a verdict as the preview prints it.
const char* verdictWord(DelVerdict v);
