// dgsave: the backup before a purge. Takes the selection keywords of dgpurge
// (and dgdir) and writes the selected drawings into a drawing container in
// the format dgload reads: one record per drawing, its data file as stored
// (header and body). The container is written under a temporary name beside
// it and renamed into place when it is complete; an existing container is
// kept unless --replace is given.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "delete/delcmd.h"
#include "delete/delsel.h"
#include "delete/delwork.h"
#include "front/params.h"
#include "front/report.h"
#include "front/version.h"
#include "host/host.h"
#include "store/check.h"
#include "store/dosfile.h"
#include "store/records.h"
#include "store/storepath.h"
#include "store/trail.h"
#include "tools/cli.h"

namespace {

const char kHelp[] =
    "Usage: dgsave [--replace] FROM=drive:group[,user] [DWG=pn,fn] [BY=D|U|G]\n"
    "              [ID=userid,password] [DM=char] [PARM=file] DOS=container\n"
    "       dgsave --help | --version\n"
    "\n"
    "Writes the drawings that dgpurge (and dgdir) would select for the same\n"
    "keywords into the drawing container DOS=, in the format dgload reads: one\n"
    "record per drawing, its data file as stored. \"dgload TO=C:AB,JOE\n"
    "DOS=container\" puts them back. Read-only and password-protected drawings\n"
    "are saved too. The container is written beside its name and renamed into\n"
    "place when it is complete; a container that exists already is refused\n"
    "unless --replace is given. DOS= is a Linux path or a DOS path outside the\n"
    "store. MSG= is accepted and ignored.\n"
    "\n"
    "Exit status: 0 saved (an empty container when nothing matched), 1 the\n"
    "selection was refused, a drawing could not be read, or the container\n"
    "could not be written, 2 usage.\n";

char dosnm[81];  // the container of DOS=

constexpr int16_t kBlock = 16384;

struct Save {
  int16_t out = 0;  // handle of the temporary container
  bool failed = false;
  std::string why;
  int drawings = 0;
  long bytes = 0;
};

// Appends one drawing's data file to the container; the flag of its index
// entry goes into the record (a restore takes the flag from there), "BD" as
// the mark of byte 57 with which the restore gives it back.
void saveOne(Save& s, const DelPick& p) {
  if (s.failed) return;
  char path[kStorePathMax];
  char drv[2] = {p.drive, '\0'};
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
    dmufiw(s.out, buf, n, st);
    if (st != 0) {
      s.failed = true;
      s.why = "cannot write the container (full disk?)";
      break;
    }
    at += n;
  }
  dmufic(h, sst);
  if (s.failed) return;
  ++s.drawings;
  s.bytes += length;
  char work[80];
  pnfnset(work, 0, kOutScreen, p.name);
  char line[80];
  std::snprintf(line, sizeof line, "  QX%.6s.XXX  \"%.2s\" %10ld  saved\r\n", p.dosflg, p.dosflg + 6,
                static_cast<long>(length));
  chrprt(line, 0, kOutScreen);
}

int fail(const std::string& why) {
  std::cerr << "dgsave: " << why << "\n";
  return 1;
}

int16_t pathLen(const char* p) { return static_cast<int16_t>(std::strlen(p)); }

}  // namespace

int main(int argc, char** argv) {
  host::openClosedStandardStreams();
  initTraceSwitch();
  ENG.msgflg = gtcinf() == kCountryJapan ? 0 : 1;
  if (const GnuAsk ask = gnuOptionAsked(argc, argv); ask != GnuAsk::kNone) {
    if (ask == GnuAsk::kVersion) return cli::version("dgsave");
    std::fputs(kHelp, stdout);
    return 0;
  }
  // The Linux options come first; the DOS keywords follow.
  bool replace = false;
  std::vector<char*> args{argv[0]};
  int i = 1;
  for (; i < argc && cli::isOption(argv[i]); ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      ++i;
      break;
    }
    if (std::strcmp(argv[i], "--replace") != 0) return cli::unknownOption("dgsave", argv[i]);
    replace = true;
  }
  for (; i < argc; ++i) args.push_back(argv[i]);

  static char slots[kPrmSlots][kPrmSlotLen];
  int16_t nslot = 0;
  if (const int t = takeArguments(int(args.size()), args.data(), slots, nslot); t != 0) {
    return cli::usageError("dgsave", t == kArgNoCp932 ? "an argument has a character that code page 932 lacks"
                                                      : "too many arguments, or one too long");
  }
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
    return cli::usageError("dgsave", "a keyword or its value is not dgpurge's or DOS=");
  }
  if (dosnm[0] == '\0') return cli::usageError("dgsave", "DOS= is missing");
  DEL.flnm[0] = '\0';
  DEL.flg2 = kOutScreen;
  trailLooks("dgsave", argc, argv, DEL.usrid, DEL.drivn, DEL.grpnm, DEL.usrnm);

  int16_t attr = 0, st = 0;
  dmuchm(dosnm, pathLen(dosnm), 0, attr, st);
  const bool exists = st == 0;
  if (exists && !replace) return fail(std::string(dosnm) + " exists; --replace replaces it");

  char tmp[100];
  std::snprintf(tmp, sizeof tmp, "%s.TMP", dosnm);
  dmufdl(tmp, pathLen(tmp), st);  // a leftover of a run that stopped
  Save s;
  int16_t h = pathLen(tmp);
  createOwnFile(tmp, h, st);
  if (st != 0) return fail(std::string("cannot create ") + tmp + " (DOS error " + std::to_string(st) + ")");
  s.out = h;
  int16_t result = 0;
  const int how = selectForDeletion(0, kOutScreen, [&](const DelPick& p) { saveOne(s, p); }, result);
  int16_t fst = 0, cst = 0;
  flushToDisk(s.out, fst);
  dmufic(s.out, cst);
  const auto dropTmp = [&] {
    int16_t d = 0;
    dmufdl(tmp, pathLen(tmp), d);
  };
  if (how == DelSel::kUsage) {
    dropTmp();
    return cli::usageError("dgsave", "FROM= is missing, or DWG= for BY=D");
  }
  if (how != DelSel::kRan || (result != DelResult::kDone && result != DelResult::kNoMatch)) {
    dropTmp();
    return 1;
  }
  if (s.failed || fst != 0 || cst != 0) {
    dropTmp();
    return fail(s.failed ? s.why : "cannot write the container");
  }
  if (exists) dmufdl(dosnm, pathLen(dosnm), st);
  dmurnm(dosnm, tmp, st);
  if (st != 0) {
    dropTmp();
    return fail(std::string("cannot rename ") + tmp + " to " + dosnm);
  }
  char total[200];
  std::snprintf(total, sizeof total, "\r\ndgsave: %d drawings, %ld bytes in %s\r\n", s.drawings,
                s.bytes, dosnm);
  chrprt(total, 0, kOutScreen);
  return 0;
}
