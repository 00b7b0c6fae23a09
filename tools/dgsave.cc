// dgsave: the backup before a purge. Takes the selection keywords of dgpurge
// (and dgdir) and writes the drawings that purge would meet - the delete
// command's own walk in its preview mode (delete/delprev.h) - into a drawing
// container in the format dgload reads: one record per drawing, its data
// file as stored (header and body). The container is written under a
// temporary name beside it and renamed onto its name, through the directory
// it was made in, when it is complete; an existing container is kept unless
// --replace is given. BY=G with DOS= naming a folder writes one container
// per user into the folder, with the list of them that dgload's group form
// reads.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "delete/delcmd.h"
#include "delete/delprev.h"
#include "delete/delwork.h"
#include "front/params.h"
#include "front/report.h"
#include "host/host.h"
#include "store/check.h"
#include "store/dosfile.h"
#include "store/groupsave.h"
#include "store/records.h"
#include "store/storepath.h"
#include "store/trail.h"
#include "tools/cli.h"
#include "tools/optool.h"

namespace {

const char kHelp[] =
    "Usage: dgsave [--replace] FROM=drive:group[,user] [DWG=pn,fn] [BY=D|U|G]\n"
    "              [ID=userid,password] [DM=char] [PARM=file] DOS=container\n"
    "       dgsave [--replace] FROM=drive:group BY=G [ID=userid,password] DOS=folder/\n"
    "       dgsave --help | -h | --version\n"
    "\n"
    "Writes the drawings that dgpurge (and dgdir) would meet for the same\n"
    "keywords into the drawing container DOS=, in the format dgload reads: one\n"
    "record per drawing, its data file as stored. \"dgload TO=C:AB,JOE\n"
    "DOS=container\" puts them back. Read-only and password-protected drawings\n"
    "are saved too. The container is written beside its name and renamed onto\n"
    "it when it is complete; a container that exists already is refused unless\n"
    "--replace is given, which replaces that very name and nothing else.\n"
    "\n"
    "DOS= is a Linux path, used exactly as typed (\"/home/joe/brackets.box\",\n"
    "\"./brackets.box\", \"brackets.box\"), or a DOS path with a drive letter\n"
    "(\"D:\\SAVE\\BRACKETS.BOX\"), found as the commands find it; either lies\n"
    "outside the store. MSG= is accepted and ignored.\n"
    "\n"
    "With BY=G and DOS= naming a folder (one that exists, or written with a\n"
    "trailing /), every user of the group gets a container of its own in it,\n"
    "named by the user (JOE.box), and the list DGSAVE.LST of them: \"dgload\n"
    "TO=C:AB DOS=folder\" restores every user into the user it came from.\n"
    "\n"
    "Exit status: 0 saved (an empty container when nothing matched), 1 the\n"
    "selection was refused, a drawing could not be read, or the container\n"
    "could not be written, 2 usage.\n";

char dosnm[81];  // the container of DOS=, as the keyword scan gives it

constexpr int16_t kBlock = 16384;

// One container being written.
struct Box {
  std::string shown;  // its name in the messages: as typed
  std::string path;   // as the host takes it
  bool asTyped = false;
  int16_t out = -1;   // handle of its temporary file
  int drawings = 0;
  long bytes = 0;
};

struct Save {
  bool replace = false;
  bool failed = false;
  std::string why;
  Box box;
};

int fail(const std::string& why) {
  std::cerr << "dgsave: " << why << "\n";
  return 1;
}

// Opens box's temporary file. false with s.why on failure.
bool openBox(Save& s, Box& box) {
  int16_t h = 0;
  const int e = host::current().createReplacement(box.path.c_str(), box.asTyped, s.replace, h);
  if (e == 0) {
    box.out = h;
    return true;
  }
  s.failed = true;
  s.why = e == host::Host::kExists         ? box.shown + " exists; --replace replaces it"
          : e == host::Host::kInStore      ? "cannot create " + box.shown + ": it lies in a store"
                                           : "cannot create " + box.shown + " (DOS error " + std::to_string(e) + ")";
  return false;
}

// Puts box's finished temporary file onto its name (or drops it, when the
// save failed). false with s.why on failure.
bool finish(Save& s, Box& box) {
  if (box.out < 0) return !s.failed;
  int16_t fst = 0;
  flushToDisk(box.out, fst);
  if (s.failed || fst != 0) {
    host::current().dropReplacement(box.out);
    box.out = -1;
    if (!s.failed) s.why = "cannot write " + box.shown;
    s.failed = true;
    return false;
  }
  const int e = host::current().putReplacement(box.out);
  box.out = -1;
  if (e == 0) return true;
  s.failed = true;
  s.why = e == host::Host::kExists ? box.shown + " exists; --replace replaces it"
                                   : "cannot rename the finished container onto " + box.shown +
                                         " (DOS error " + std::to_string(e) + ")";
  return false;
}

// Appends one drawing's data file to the container; the flag of its index
// entry goes into the record (a restore takes the flag from there), "BD" as
// the mark of byte 57 with which the restore gives it back.
void saveOne(Save& s, Box& box, const DelSeen& p) {
  if (s.failed) return;
  char path[kStorePathMax];
  const char drv[2] = {p.drive, '\0'};
  int16_t h = dataFilePath(groupNamed(drv, p.group), p.dosflg, path);
  int16_t st = 0;
  if (h >= 0) openReadOnly(path, h, st);
  if (h < 0 || st != 0) {
    s.failed = true;
    s.why = std::string("cannot read the data file of drawing ") + std::string(p.name, 20);
    return;
  }
  static char buf[kBlock];
  dmufir(h, buf, kHeaderSize + 8, st);
  const int16_t got = st == 0 ? int16_t(kHeaderSize + 8) : st >= 100 ? int16_t(st - 100) : 0;
  int32_t length = -1;
  int16_t sst = 0;
  dmulsk(h, 2, 0, length, sst);
  const long long want = drawingRecordLength(buf, static_cast<size_t>(got));
  // A record shorter than its body's own 8 leading bytes is no drawing the
  // restore takes.
  if (want < kHeaderSize + 8 || want != length) {
    dmufic(h, sst);
    s.failed = true;
    s.why = "the data file of drawing " + std::string(p.name, 20) +
            " is not a whole drawing record (dgcheck names what is wrong)";
    return;
  }
  DrmcmRec hdr{};
  std::memcpy(&hdr, buf, kHeaderSize);
  if (p.dosflg[6] == 'B' && p.dosflg[7] == 'D') {
    hdr.drmmy2[3] = 'B';
  } else {
    std::memcpy(hdr.idxflg, p.dosflg + 6, 2);
  }
  int32_t pos = 0;
  dmulsk(h, 0, 0, pos, sst);
  for (int32_t at = 0; at < length && !s.failed;) {
    const int16_t n = int16_t(length - at > kBlock ? kBlock : length - at);
    dmufir(h, buf, n, st);
    // The first block begins with the header (length >= 264 > 256).
    if (at == 0) std::memcpy(buf, &hdr, kHeaderSize);
    if (st != 0) {
      s.failed = true;
      s.why = "cannot read the data file of drawing " + std::string(p.name, 20);
      break;
    }
    dmufiw(box.out, buf, n, st);
    if (st != 0) {
      s.failed = true;
      s.why = "cannot write " + box.shown + " (full disk?)";
      break;
    }
    at += n;
  }
  dmufic(h, sst);
  if (s.failed) return;
  ++box.drawings;
  box.bytes += length;
  char work[80];
  pnfnset(work, 0, kOutScreen, p.name);
  char line[80];
  std::snprintf(line, sizeof line, "  QX%.6s.XXX  \"%.2s\" %10ld  saved\n", p.dosflg, p.dosflg + 6,
                static_cast<long>(length));
  chrprt(line, 0, kOutScreen);
}

// The drawings a purge meets are what is saved: the second line of a
// drawing whose stop comes after its data file went is not.
bool saved(const DelSeen& p) { return !p.deletedAnyway; }

// DOS= as typed on the command line (the last one, as the keyword scan takes
// it), "" when it came from a parameter file.
std::string typedDos(const std::vector<char*>& args) {
  std::string v;
  for (size_t i = 1; i < args.size(); ++i) {
    const char* a = args[i];
    for (const char* k : {"DOS=", "DS="}) {
      const size_t n = std::strlen(k);
      if (std::strlen(a) >= n && strncasecmp(a, k, n) == 0) v = a + n;
    }
  }
  return v;
}

// A DOS path: one with a drive letter, or one that begins with "\" (the
// default drive). Every other path is a Linux path, taken as typed.
bool isDosPath(const std::string& p) {
  return (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') ||
         (!p.empty() && p[0] == '\\');
}

// The path of a folder's file name: joined with "/" for a Linux path, "\"
// for a DOS path.
std::string inFolder(const std::string& folder, bool asTyped, const std::string& name) {
  const char sep = asTyped ? '/' : '\\';
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
  return folder + sep + name;
}

// True when DOS= names a folder: written with a trailing separator, or an
// existing directory.
bool namesFolder(const std::string& path, bool asTyped) {
  if (!path.empty() && (path.back() == '/' || (!asTyped && path.back() == '\\'))) return true;
  uint16_t attr = 0;
  if (asTyped) {
    const std::string p = path[0] == '/' ? path : "./" + path;
    return host::current().getAttr(p.c_str(), attr) == 0 && (attr & host::kAttrDirectory);
  }
  return host::current().getAttr(path.c_str(), attr) == 0 && (attr & host::kAttrDirectory);
}

}  // namespace

int main(int argc, char** argv) {
  if (int done = cli::startOperatorTool("dgsave", argc, argv, kHelp); done >= 0) return done;
  // The Linux options come first; the DOS keywords follow.
  Save s;
  std::vector<char*> args{argv[0]};
  int i = 1;
  for (; i < argc && cli::isOption(argv[i]); ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      ++i;
      break;
    }
    if (std::strcmp(argv[i], "--replace") != 0) return cli::unknownOption("dgsave", argv[i]);
    s.replace = true;
  }
  for (; i < argc; ++i) args.push_back(argv[i]);
  const std::string typed = typedDos(args);

  static char slots[kPrmSlots][kPrmSlotLen];
  int16_t nslot = 0;
  if (const int t = takeArguments(int(args.size()), args.data(), slots, nslot); t != 0) {
    return cli::usageError("dgsave", t == kArgNoCp932 ? "an argument has a character that code page 932 lacks"
                                                      : "too many arguments, or one too long");
  }
  static char typedSlots[kPrmSlots][kPrmSlotLen];
  std::memcpy(typedSlots, slots, sizeof typedSlots);
  const int16_t ntyped = nslot;
  std::memset(&DEL, 0, sizeof DEL);
  DEL.option[0] = 'D';
  DEL.msopt[0] = 'N';
  std::vector<PrmKey> keys(kDelKeys, kDelKeys + kDelKeyCount);
  keys.push_back({"DOS=", "DS=", PrmRule::kText, {{dosnm, sizeof dosnm}, {}, {}}, nullptr, false});
  int16_t count = 0;
  const int r = scanKeywords(keys.data(), int(keys.size()), count, nslot, slots);
  if (r == kPrmNoFile) return 1;
  if (r == kPrmDevice) return cli::usageError("dgsave", "MSG= names a device");
  if (r != kPrmOk || count != nslot - 1) {
    const std::string which = unusableKeyword(keys.data(), int(keys.size()), typedSlots, ntyped);
    return cli::usageError("dgsave", "a keyword or its value is not dgpurge's or DOS=: " +
                                         (which.empty() ? std::string("a line of the parameter file") : which));
  }
  if (dosnm[0] == '\0') return cli::usageError("dgsave", "DOS= is missing");
  DEL.flnm[0] = '\0';
  DEL.flg2 = kOutScreen;
  trailLooks("dgsave", argc, argv, DEL.usrid, DEL.drivn, DEL.grpnm, DEL.usrnm);

  // A Linux path as typed; a DOS path as the commands take it.
  const std::string given = typed.empty() ? std::string(dosnm) : typed;
  const bool asTyped = !isDosPath(given);
  const std::string where = asTyped ? given : std::string(dosnm);
  const bool folder = (DEL.option[0] == 'G' || DEL.option[0] == 'g') && namesFolder(where, asTyped);

  // The folder's containers, in the order of the walk.
  std::vector<GroupSaveEntry> list;
  std::string user;  // the user whose container is open
  const auto startBox = [&](const char* u) {
    user = u;
    const std::string file = groupSaveFileName(u);
    s.box = Box{};
    s.box.shown = inFolder(given, asTyped, file);
    s.box.path = inFolder(where, asTyped, file);
    s.box.asTyped = asTyped;
    if (openBox(s, s.box)) list.push_back({u, file});
  };
  long drawings = 0, bytes = 0;
  const auto endBox = [&] {
    const bool ok = finish(s, s.box);
    if (!ok || s.box.drawings == 0) return;
    drawings += s.box.drawings;
    bytes += s.box.bytes;
    if (folder) {
      char total[400];
      std::snprintf(total, sizeof total, "dgsave: user %s: %d drawings, %ld bytes in %s\n", user.c_str(),
                    s.box.drawings, s.box.bytes, s.box.shown.c_str());
      chrprt(total, 0, kOutScreen);
    }
  };
  if (!folder) {
    s.box.shown = given;
    s.box.path = where;
    s.box.asTyped = asTyped;
    if (!openBox(s, s.box)) return fail(s.why);
  }
  DelObserver keep;
  keep.drawing = [&](const DelSeen& p) {
    if (!saved(p) || s.failed) return;
    if (folder && (s.box.out < 0 || user != p.user)) {
      if (s.box.out >= 0) endBox();
      if (!s.failed) startBox(p.user);
      if (s.failed) return;
    }
    saveOne(s, s.box, p);
  };
  int16_t result = 0;
  int how = 0;
  {
    const DelPreview walk(keep);
    how = runDeletion(0, result);
  }
  const bool ran = how == DelExit::kRan &&
                   (result == DelResult::kDone || result == DelResult::kNoMatch || folder ||
                    DEL.option[0] == 'G');
  if (!ran) s.failed = true;
  endBox();
  if (folder && !s.failed) {
    // The list goes last: a folder with it holds every container it names.
    Box lst;
    lst.shown = inFolder(given, asTyped, kGroupSaveList);
    lst.path = inFolder(where, asTyped, kGroupSaveList);
    lst.asTyped = asTyped;
    const std::string text = groupSaveListText(list);
    if (openBox(s, lst)) {
      int16_t st = 0;
      dmufiw(lst.out, text.data(), static_cast<int16_t>(text.size()), st);
      if (st != 0) {
        s.failed = true;
        s.why = "cannot write " + lst.shown;
      }
      finish(s, lst);
    }
  }
  if (how == DelExit::kUsage) return cli::usageError("dgsave", "FROM= is missing, or DWG= for BY=D");
  if (!ran) return 1;
  if (s.failed) return fail(s.why);
  char total[400];
  if (folder) {
    std::snprintf(total, sizeof total, "\ndgsave: %zu users, %ld drawings, %ld bytes in %s\n", list.size(), drawings,
                  bytes, given.c_str());
  } else {
    std::snprintf(total, sizeof total, "\ndgsave: %d drawings, %ld bytes in %s\n", s.box.drawings, s.box.bytes,
                  given.c_str());
  }
  chrprt(total, 0, kOutScreen);
  return 0;
}
