// The audit trail's records (trail.h).
#include "store/trail.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/codepage.h"
#include "host/host.h"
#include "host/trail.h"
#include "store/layout.h"
#include "store/storepath.h"

namespace {

// The run whose trail is open.
struct Run {
  bool active = false;   // a trail was begun
  bool changes = false;  // the run changes the store (else it only reads it)
  bool opened = false;   // the host's trail is open
  bool warned = false;   // the file's failure was said once
  std::string program, command, id, drive, group, user;
  std::string common;    // the fields every record of the run begins with
  std::string reason;    // why the run stopped, "" = it did not
  int added = 0, replaced = 0, deleted = 0, usersCreated = 0, usersRemoved = 0;
  int groupsCreated = 0, groupsRemoved = 0, repaired = 0, refused = 0;
  // The size trailNoteOld saw, for the drawing of that DOS name.
  char oldDos[6] = {};
  long long oldSize = -1;
  // The size trailNoteNew noted, for the next drawing record.
  long long writtenSize = -1;
};
Run& run() {
  static Run r;
  return r;
}

// A NUL-terminated value cut at its first blank, at most max bytes.
std::string field(const char* s, size_t max) {
  size_t n = 0;
  while (s != nullptr && n < max && s[n] != '\0' && s[n] != ' ') ++n;
  return std::string(s != nullptr ? s : "", n);
}

bool validUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

// Appends s to out as a JSON string, quotes included.
void appendJson(std::string& out, const std::string& s) {
  out += '"';
  for (const char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
    } else {
      out += ch;
    }
  }
  out += '"';
}

void add(std::string& rec, const char* key, const std::string& utf8) {
  rec += ",\"";
  rec += key;
  rec += "\":";
  appendJson(rec, utf8);
}
void addNumber(std::string& rec, const char* key, long long v) {
  rec += ",\"";
  rec += key;
  rec += "\":";
  rec += v < 0 ? std::string("null") : std::to_string(v);
}

// Writes one record: the time, the run's common fields, the event and
// what follows. False, with why, when the file did not take it.
bool write(host::TrailLevel level, const char* event, const std::string& rest, std::string& why) {
  const Run& r = run();
  std::string rec;
  rec.reserve(r.common.size() + rest.size() + 64);
  rec += "{\"time\":\"";
  rec += host::utcNow();
  rec += '"';
  rec += r.common;
  rec += ",\"event\":\"";
  rec += event;
  rec += '"';
  rec += rest;
  rec += '}';
  return host::writeTrail(level, rec, why);
}

// Says text once in the run on the standard error stream.
void complainOnce(const std::string& text) {
  Run& r = run();
  if (r.warned) return;
  r.warned = true;
  host::trailComplaint(text);
}

// Writes one record; a failure of the file is said once.
bool emit(host::TrailLevel level, const char* event, const std::string& rest) {
  std::string why;
  if (write(level, event, rest, why)) return true;
  complainOnce("warning: the audit trail cannot be written: " + why);
  return false;
}

// The run's facts, and the fields that every record carries.
void takeRun(bool changes, const char* program, int argc, char* const* argv, const char* id, const char* drive,
             const char* group, const char* user) {
  Run& r = run();
  if (r.opened) host::closeTrail();
  r = Run{};
  r.active = true;
  r.changes = changes;
  r.program = program;
  r.command = trailCommandLine(argc, argv);
  r.id = utf8Name(field(id, 6));
  r.drive = field(drive, 1);
  r.group = utf8Name(field(group, 4));
  r.user = utf8Name(field(user, 6));
  const host::RunFacts f = host::runFacts();
  std::string& c = r.common;
  add(c, "program", r.program);
  add(c, "host", utf8Name(f.hostName));
  addNumber(c, "pid", f.pid);
  add(c, "unix_user", f.unixUser);
  addNumber(c, "uid", f.uid);
  if (!f.sudoUser.empty()) add(c, "sudo_user", f.sudoUser);
  if (f.loginUid >= 0) addNumber(c, "login_uid", f.loginUid);
  add(c, "id", r.id);
}

// The fields of a record that names what the run works on.
std::string where(const std::string& drive, const std::string& group, const std::string& user) {
  std::string s;
  add(s, "drive", drive);
  add(s, "group", group);
  if (!user.empty()) add(s, "user", user);
  return s;
}

// The drive and group of a store path: its first letter, and the component
// after ZORVEN.
void groupOfPath(const char* path, int16_t len, std::string& drive, std::string& group) {
  const std::string p(path, len > 0 ? static_cast<size_t>(len) : 0);
  drive = p.empty() ? "" : p.substr(0, 1);
  std::string up = p;
  for (char& ch : up) ch = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
  const std::string root = std::string("\\") + kStoreRootName + "\\";
  const size_t at = up.find(root);
  if (at == std::string::npos) return;
  const size_t b = at + root.size();
  const size_t e = p.find('\\', b);
  group = utf8Name(p.substr(b, e == std::string::npos ? std::string::npos : e - b));
}

std::string actionText(TrailAct act, bool drawing) {
  switch (act) {
    case TrailAct::kAdded: return drawing ? "added" : "created";
    case TrailAct::kReplaced: return "replaced";
    case TrailAct::kDeleted: return drawing ? "deleted" : "removed";
  }
  return "";
}

bool changing() { return run().active && run().changes; }

}  // namespace

std::string jsonText(const std::string& s) {
  std::string o;
  appendJson(o, s);
  return o;
}

std::string utf8Name(const std::string& cp932) {
  using host::codepage::Charset;
  std::string out;
  if (host::codepage::convert(cp932, Charset::kCp932, Charset::kUtf8, out)) return out;
  // Character by character: what is no code page 932 character is U+FFFD.
  out.clear();
  for (size_t i = 0; i < cp932.size();) {
    const unsigned char c = static_cast<unsigned char>(cp932[i]);
    const size_t n = host::codepage::isLeadByte(c) && i + 1 < cp932.size() ? 2 : 1;
    std::string one;
    if (host::codepage::convert(cp932.substr(i, n), Charset::kCp932, Charset::kUtf8, one)) {
      out += one;
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += n;
  }
  return out;
}

std::string trailCommandLine(int argc, char* const* argv) {
  std::string line;
  for (int i = 0; i < argc && argv[i] != nullptr; ++i) {
    std::string a = argv[i];
    std::string up = a.substr(0, 3);
    for (char& ch : up) ch = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
    if (i > 0 && (up == "ID=" || up.compare(0, 2, "I=") == 0)) {
      const size_t comma = a.find(',');
      // The commands blank the password in argv as they start; whatever
      // stands after the comma is shown as "*" all the same.
      if (comma != std::string::npos) a = a.substr(0, comma + 1) + "*";
    }
    if (!validUtf8(a)) a = utf8Name(a);
    if (i > 0) line += ' ';
    if (a.find_first_of(" \t") != std::string::npos) {
      line += '\'' + a + '\'';
    } else {
      line += a;
    }
  }
  return line;
}

bool trailBegin(const char* program, int argc, char* const* argv, const char* id, const char* drive,
                const char* group, const char* user) {
  takeRun(true, program, argc, argv, id, drive, group, user);
  Run& r = run();
  bool required = false;
  std::string why;
  bool ok = host::openTrail(program, required, why);
  r.opened = true;
  std::string rest;
  add(rest, "command", r.command);
  rest += where(r.drive, r.group, r.user);
  // The system log hears of the run also where the file cannot.
  std::string wrote;
  if (!write(host::TrailLevel::kInfo, "start", rest, wrote) && ok) {
    ok = false;
    why = wrote;
  }
  if (ok) return true;
  if (!required) {
    complainOnce("warning: the audit trail cannot be written: " + why);
    return true;
  }
  complainOnce("the audit trail cannot be written: " + why + "; nothing was changed");
  r.reason = "audit trail not writable";
  return false;
}

void trailLooks(const char* program, int argc, char* const* argv, const char* id, const char* drive,
                const char* group, const char* user) {
  takeRun(false, program, argc, argv, id, drive, group, user);
}

void trailStopped(TrailStop why) {
  if (!changing()) return;
  run().reason = why == TrailStop::kPromptEnded ? "prompt ended" : "lock not taken";
}

void trailRefused(const char* reason, const char* group, const char* user) {
  Run& r = run();
  if (!r.active) return;
  ++r.refused;
  if (!r.opened) {
    bool required = false;
    std::string why;
    if (!host::openTrail(r.program.c_str(), required, why)) {
      complainOnce("warning: the audit trail cannot be written: " + why);
    }
    r.opened = true;
  }
  std::string rest;
  add(rest, "reason", reason);
  add(rest, "command", r.command);
  rest += where(r.drive, utf8Name(field(group, 4)), utf8Name(field(user, 6)));
  emit(host::TrailLevel::kWarning, "refused", rest);
}

void trailNoteOld(const char* dos) {
  if (!changing() || !host::trailHeard()) return;
  Run& r = run();
  char path[kStorePathMax];
  int64_t size = -1;
  if (dataFilePath(groupAtHand(), dos, path) < 0 || host::current().fileSize(path, size) != 0) size = -1;
  std::memcpy(r.oldDos, dos, sizeof r.oldDos);
  r.oldSize = size;
}

void trailNoteNew(long long size) {
  if (changing()) run().writtenSize = size;
}

void trailDrawing(TrailAct act, const char* pnfn, const char* dos, const char* user) {
  if (!changing()) return;
  Run& r = run();
  (act == TrailAct::kAdded ? r.added : act == TrailAct::kReplaced ? r.replaced : r.deleted) += 1;
  // Where nothing hears the record, neither it nor the sizes it carries are
  // looked for: only the count stays, for the end of the run.
  if (!host::trailHeard()) return;
  const StoreGroup g = groupAtHand();
  long long oldSize = -1, newSize = -1;
  if (act != TrailAct::kAdded && std::memcmp(r.oldDos, dos, sizeof r.oldDos) == 0) oldSize = r.oldSize;
  r.oldSize = -1;
  std::memset(r.oldDos, 0, sizeof r.oldDos);
  const long long written = r.writtenSize;
  r.writtenSize = -1;
  if (act != TrailAct::kDeleted && written >= 0) {
    newSize = written;
  } else if (act != TrailAct::kDeleted) {
    char path[kStorePathMax];
    int64_t size = -1;
    if (dataFilePath(g, dos, path) >= 0 && host::current().fileSize(path, size) == 0) newSize = size;
  }
  std::string rest;
  rest.reserve(256);
  add(rest, "action", actionText(act, true));
  rest += where(std::string(1, g.drive), utf8Name(std::string(g.name, static_cast<size_t>(g.len))),
                utf8Name(field(user, 6)));
  add(rest, "pn", utf8Name(unpadded(pnfn, 16)));
  add(rest, "fn", utf8Name(unpadded(pnfn + 16, 4)));
  add(rest, "dos", "QX" + std::string(dos, 6) + ".XXX");
  addNumber(rest, "old_size", oldSize);
  addNumber(rest, "new_size", newSize);
  emit(host::TrailLevel::kInfo, "drawing", rest);
}

void trailUser(TrailAct act, const char* path, int16_t len, const char* name, int16_t n) {
  if (!changing()) return;
  Run& r = run();
  (act == TrailAct::kAdded ? r.usersCreated : r.usersRemoved) += 1;
  std::string drive, group;
  groupOfPath(path, len, drive, group);
  std::string rest;
  add(rest, "action", actionText(act, false));
  rest += where(drive, group, utf8Name(unpadded(name, n > 0 ? static_cast<size_t>(n) : 0)));
  emit(host::TrailLevel::kInfo, "user", rest);
}

void trailGroup(TrailAct act, const char* path, int16_t len) {
  if (!changing()) return;
  Run& r = run();
  (act == TrailAct::kAdded ? r.groupsCreated : r.groupsRemoved) += 1;
  std::string drive, group;
  groupOfPath(path, len, drive, group);
  std::string rest;
  add(rest, "action", actionText(act, false));
  rest += where(drive, group, "");
  emit(host::TrailLevel::kInfo, "group", rest);
}

void trailRepair(const std::string& file, int record, const char* kind, const std::string& text) {
  if (!changing()) return;
  ++run().repaired;
  std::string rest;
  add(rest, "file", utf8Name(file));
  addNumber(rest, "record", record);
  add(rest, "kind", kind);
  add(rest, "text", utf8Name(text));
  emit(host::TrailLevel::kInfo, "repair", rest);
}

int trailEnd(int status) { return trailEnd(status, status == 0); }

int trailEnd(int status, bool succeeded) {
  Run& r = run();
  if (!changing()) {
    if (r.opened) host::closeTrail();
    r = Run{};
    return status;
  }
  if (r.reason.empty() && r.refused > 0 && r.added + r.replaced + r.deleted == 0) r.reason = "privilege refused";
  const bool ok = succeeded && r.reason.empty();
  std::string rest;
  addNumber(rest, "status", status);
  rest += ok ? ",\"ok\":true" : ",\"ok\":false";
  if (!r.reason.empty()) add(rest, "reason", r.reason);
  addNumber(rest, "added", r.added);
  addNumber(rest, "replaced", r.replaced);
  addNumber(rest, "deleted", r.deleted);
  addNumber(rest, "users_created", r.usersCreated);
  addNumber(rest, "users_removed", r.usersRemoved);
  addNumber(rest, "groups_created", r.groupsCreated);
  addNumber(rest, "groups_removed", r.groupsRemoved);
  addNumber(rest, "repaired", r.repaired);
  addNumber(rest, "refused", r.refused);
  emit(ok ? host::TrailLevel::kNotice : host::TrailLevel::kWarning, "end", rest);
  host::closeTrail();
  r = Run{};
  return status;
}
