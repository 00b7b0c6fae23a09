// dgdir: the preview of a purge. Takes the keywords of dgpurge and lists
// what that dgpurge would select - the same parser, privilege check,
// wildcard rules and selection (delete/delsel.h) - with each drawing's DOS
// name, flag, data file size and whether the delete would remove it or
// refuse it, with the text it would print. Changes nothing in the store.
#include <cstdio>
#include <cstring>
#include <string>

#include "delete/delcmd.h"
#include "delete/delmsg.h"
#include "delete/delsel.h"
#include "delete/delwork.h"
#include "front/params.h"
#include "front/report.h"
#include "front/version.h"
#include "host/host.h"
#include "store/dosfile.h"
#include "store/records.h"
#include "store/storepath.h"
#include "tools/cli.h"

namespace {

const char kHelp[] =
    "Usage: dgdir FROM=drive:group[,user] [DWG=pn,fn] [BY=D|U|G] [ID=userid,password]\n"
    "             [DM=char] [PARM=file]\n"
    "       dgdir --help | --version\n"
    "\n"
    "Lists what dgpurge would select for the same keywords, without deleting\n"
    "anything: \"dgdir FROM=C:AB,JOE DWG=BRACKET*,*\" previews \"dgpurge\n"
    "FROM=C:AB,JOE DWG=BRACKET*,*\". The keywords, their defaults (BY=D), the\n"
    "privilege check and the wildcard rules are dgpurge's; MSG= is accepted and\n"
    "ignored, so a dgpurge command line runs unchanged.\n"
    "\n"
    "One line per drawing, in the order dgpurge meets them (the users of a group\n"
    "in slot order, each user's drawings in chain order): PN,FN, data file, flag,\n"
    "data file size, and \"delete\", or \"refuse\" with the text dgpurge would\n"
    "print for a read-only or password-protected drawing. A last line gives the\n"
    "totals. Nothing in the store is written.\n"
    "\n"
    "Exit status: 0 listed (also when nothing matched), 1 the selection was\n"
    "refused or failed (privilege, drive, group or user not found), 2 usage.\n";

// The size of a drawing's data file, -1 when it cannot be opened.
long dataSize(char drive, const char* group, const char* dos) {
  char path[kStorePathMax];
  char drv[2] = {drive, '\0'};
  int16_t len = dataFilePath(groupNamed(drv, group), dos, path);
  if (len < 0) return -1;
  int16_t st = 0;
  openReadOnly(path, len, st);
  if (st != 0) return -1;
  int32_t end = -1;
  dmulsk(len, kSeekEnd, 0, end, st);
  dmufic(len, st);
  return end;
}

int usage(const std::string& why) { return cli::usageError("dgdir", why); }

}  // namespace

int main(int argc, char** argv) {
  host::openClosedStandardStreams();
  initTraceSwitch();
  ENG.msgflg = gtcinf() == kCountryJapan ? 0 : 1;
  if (const GnuAsk ask = gnuOptionAsked(argc, argv); ask != GnuAsk::kNone) {
    if (ask == GnuAsk::kVersion) return cli::version("dgdir");
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc > 1 && cli::isOption(argv[1])) return cli::unknownOption("dgdir", argv[1]);
  static char slots[kPrmSlots][kPrmSlotLen];
  int16_t nslot = 0;
  if (takeArguments(argc, argv, slots, nslot) != 0) return usage("too many arguments, or one too long");
  std::memset(&DEL, 0, sizeof DEL);
  DEL.option[0] = 'D';
  DEL.msopt[0] = 'N';
  int16_t count = 0;
  const int r = delsub(count, nslot, slots);
  if (r == kPrmNoFile) return 1;
  if (r == kPrmDevice) return usage("MSG= names a device");
  if (r != kPrmOk || count != nslot - 1) return usage("a keyword or its value is not dgpurge's");
  DEL.flnm[0] = '\0';  // the preview writes no message file
  DEL.flg2 = kOutScreen;

  int drawings = 0, refused = 0;
  long bytes = 0;
  const DelPickFn show = [&](const DelPick& p) {
    char work[80];
    pnfnset(work, 0, kOutScreen, p.name);
    const long size = dataSize(p.drive, p.group, p.dosflg);
    char line[80];
    std::snprintf(line, sizeof line, "  QX%.6s.XXX  \"%.2s\" %10ld  ", p.dosflg, p.dosflg + 6, size);
    chrprt(line, 0, kOutScreen);
    ++drawings;
    if (size > 0) bytes += size;
    const char prot = p.dosflg[7];
    if (prot == '3' || prot == '2') {
      ++refused;
      chrprt("refuse", 0, kOutScreen);
      delmsg(0, kOutScreen, prot == '3' ? DelMsg::kReadOnly : DelMsg::kPassword);
    } else {
      chrprt("delete\r\n", 0, kOutScreen);
    }
  };
  int16_t result = 0;
  const int how = selectForDeletion(0, kOutScreen, show, result);
  if (how == DelSel::kUsage) return usage("FROM= is missing, or DWG= for BY=D");
  if (how == DelSel::kOption) return 1;
  char total[120];
  std::snprintf(total, sizeof total, "\r\ndgdir: %d drawings, %ld bytes, %d would be refused\r\n",
                drawings, bytes, refused);
  chrprt(total, 0, kOutScreen);
  // No match is a preview's answer, not a failure.
  return result == DelResult::kDone || result == DelResult::kNoMatch ? 0 : 1;
}
