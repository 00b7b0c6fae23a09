// The audit trail's way out of the process, and what only the host knows of
// a run. Every record goes to the system log (syslog(3), tagged with the
// program's name, facility user) and, where the installation's drives.conf
// names one (audit=/path), to an append-only file of JSON Lines: opened
// with O_APPEND, each record one whole line in one write, never rewritten,
// a new file made with mode 0640. The records themselves are built by
// store/trail.h; nothing here knows what they say.
#pragma once

#include <string>

namespace host {

// Who runs the program, and where.
struct RunFacts {
  std::string unixUser;     // login name of the real user id, else its number
  long long uid = -1;       // the real user id
  std::string sudoUser;     // SUDO_USER as sudo sets it, "" when unset
  long long loginUid = -1;  // the kernel's login user id, which sudo cannot change; -1 unset
  long long pid = 0;
  std::string hostName;
};
RunFacts runFacts();

// The time now in UTC, ISO 8601 with milliseconds: "2027-01-02T02:34:26.123Z".
std::string utcNow();

// The priority of a record in the system log.
enum class TrailLevel { kInfo, kNotice, kWarning };

// Opens the trail for a run of program (its syslog tag). The system log is
// always there (a machine without one loses those records silently). The
// file of drives.conf, when it names one, is opened for appending (a
// missing file is made, mode 0640; a link in its place or anything but a
// regular file is refused). True when the records can go where they
// should; false, with why (the file and the reason), when drives.conf names
// a file that cannot be opened. required receives audit.required of
// drives.conf. A second call for another run closes what the first opened.
bool openTrail(const char* program, bool& required, std::string& why);

// Writes one record, line (one JSON object without a line end): to the
// file as one whole line, and as the message of a system log entry of the
// level given. False, with why, when the file is named and did not take the
// whole line (after a short write the next record starts on a line of its
// own). Without an open trail it does nothing and answers true.
bool writeTrail(TrailLevel level, const std::string& line, std::string& why);

// Whether a record written now would go anywhere: a system log listens, or
// drives.conf names a file. Without either, a record need not be built.
bool trailHeard();

// Closes what openTrail opened.
void closeTrail();

// Writes "<program>: <text>\n" on the standard error stream: the trail's
// own complaints, which never mix with the screen of a command.
void trailComplaint(const std::string& text);

}  // namespace host
