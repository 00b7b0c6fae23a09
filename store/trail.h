// The audit trail: who changed which drawings of the store, when, and with
// what result. A run that changes the store writes one record when it
// starts (the program, its command line with the password blanked, the
// Unix user and sudo's, the identity of ID=, the drive, group and user it
// works on), one per drawing it adds, replaces or deletes, one per user and
// group it creates or removes, one per repair of the store checker, and
// one when it ends (what it did, its exit status or why it stopped). A run
// that only reads the store records nothing but a privilege refusal. Each
// record is one JSON object (names in UTF-8, times in UTC, ISO 8601),
// written through host/trail.h to the system log and to the file that
// drives.conf names. Nothing here writes to a command's screen or message
// file; the password of ID= reaches no record.
//
//   if (!trailBegin("dgpurge", argc, argv, DEL.usrid, DEL.drivn, DEL.grpnm, DEL.usrnm))
//     return ...;                        // audit.required and no record written: change nothing
//   ...
//   trailNoteOld(dos);                   // before a data file is replaced or deleted
//   trailDrawing(TrailAct::kDeleted, name, dos, usrnm);   // once it is done
//   ...
//   return trailEnd(status);             // in main, around the command's work
#pragma once

#include <cstdint>
#include <string>

// Begins the trail of a run that changes the store and writes its first
// record. id, drive, group and user are the run's values as parsed (NUL-
// terminated; id without its password). False only when drives.conf says
// audit.required=yes and the record could not be written to its file: the
// run must then change nothing (the reason has been said on the standard
// error stream, and trailEnd records it in the system log). Otherwise true,
// also when the file failed without being required (said once as a warning).
bool trailBegin(const char* program, int argc, char* const* argv, const char* id, const char* drive,
                const char* group, const char* user);

// Begins the trail of a run that only reads the store (a preview, a backup,
// a check without repair): it records a privilege refusal and nothing else.
void trailLooks(const char* program, int argc, char* const* argv, const char* id, const char* drive,
                const char* group, const char* user);

// Why a run stopped before its work was done.
enum class TrailStop {
  kPromptEnded,   // the operator ended the run at the new-drive prompt (or input ended there)
  kLockNotTaken,  // the group was in use by another run, or its lock file could not be opened
};
void trailStopped(TrailStop why);

// The privilege check refused the run for group and user (NUL- or
// blank-terminated, as the check was asked); reason says how ("privilege
// refused", "no privilege file"). A record of its own, in every kind of run.
void trailRefused(const char* reason, const char* group, const char* user);

// What happened to a drawing, a user or a group.
enum class TrailAct {
  kAdded,     // a drawing added; a user or group created
  kReplaced,  // a drawing's data replaced by new data
  kDeleted,   // a drawing deleted; a user or group removed
};

// Notes the size of the data file of DOS name dos (6 characters) in the
// group at hand (DRMCM) before it is replaced or deleted, for the next
// drawing record of that DOS name.
void trailNoteOld(const char* dos);

// Notes the size of the temporary file that the run has just written in
// full (the bytes it put there; the header is then finished in place), for
// the next drawing record, which takes it as the new size of the drawing
// added or replaced from that file without looking at the file again.
void trailNoteNew(long long size);

// Records a drawing of the group at hand (DRMCM) that the run has just
// added, replaced or deleted: its PN,FN name (20 characters), DOS name (6
// characters) and user (NUL-terminated), its old size as trailNoteOld saw
// it and its new size as trailNoteNew noted it (else as the file is now).
void trailDrawing(TrailAct act, const char* pnfn, const char* dos, const char* user);

// Records a user name[0..n) created (kAdded) or removed (kDeleted) in the
// group that path[0..len) lies in or names ("C:\ZORVEN\AB\JOE00.XXX",
// "C:\ZORVEN\AB").
void trailUser(TrailAct act, const char* path, int16_t len, const char* name, int16_t n);
// Records the group that path[0..len) lies in or names, created or removed.
void trailGroup(TrailAct act, const char* path, int16_t len);

// Records a repair of the store checker: the file, its record (-1 the
// whole file), the kind of problem and what was wrong.
void trailRepair(const std::string& file, int record, const char* kind, const std::string& text);

// Ends the trail of a run that changes the store with its last record (the
// counts, the exit status, why it stopped, and whether it succeeded: by
// default when status is 0) and closes it; hands status back. Nothing for
// a run that began no trail or only reads the store.
int trailEnd(int status);
int trailEnd(int status, bool succeeded);

// --- the record's text (for the tests; jsonText also for dgls's JSON lines) ---
// s as a JSON string, quotes included; s is UTF-8.
std::string jsonText(const std::string& s);
// Code page 932 text as UTF-8; a byte that starts no code page 932
// character becomes U+FFFD.
std::string utf8Name(const std::string& cp932);
// The command line of argv as the trail shows it: the arguments joined by
// blanks (one that holds a blank in single quotes), the password of every
// ID= or I= argument (what follows its first ",") shown as "*".
std::string trailCommandLine(int argc, char* const* argv);
