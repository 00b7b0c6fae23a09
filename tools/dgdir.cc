// dgdir: the preview of a purge. Takes the keywords of dgpurge and shows
// what that dgpurge would do, drawing by drawing: the delete command's own
// routines run in their preview mode (delete/delprev.h), so the verdicts
// are the delete's own decisions, where it stops and why included. Changes
// nothing in the store and takes no lock. "dgpurge --dry-run" shows the
// same.
#include "delete/delprev.h"
#include "tools/cli.h"
#include "tools/optool.h"

namespace {

const char kHelp[] =
    "Usage: dgdir FROM=drive:group[,user] [DWG=pn,fn] [BY=D|U|G] [ID=userid,password]\n"
    "             [DM=char] [PARM=file]\n"
    "       dgdir --help | -h | --version\n"
    "\n"
    "Shows what dgpurge would do for the same keywords, without deleting\n"
    "anything: \"dgdir FROM=C:AB,JOE DWG=BRACKET*,*\" previews \"dgpurge\n"
    "FROM=C:AB,JOE DWG=BRACKET*,*\"; \"dgpurge --dry-run ...\" shows the same.\n"
    "The keywords, their defaults (BY=D), the privilege check, the wildcard\n"
    "rules and every decision are dgpurge's own; MSG= is accepted and ignored,\n"
    "so a dgpurge command line runs unchanged.\n"
    "\n"
    "The header line of each user as dgpurge writes it, then one line per\n"
    "drawing in the order dgpurge meets them (the users of a group in slot\n"
    "order, each user's drawings in chain order): PN,FN, data file, flag, data\n"
    "file size and, at the end of the line, what dgpurge would do, with why\n"
    "before it:\n"
    "  delete       the data file and the index entry go\n"
    "  refuse       a read-only drawing (flag 3) or one with a password (flag 2)\n"
    "  stop         dgpurge stops this user here (its data file is read-only or\n"
    "               missing, or its entry cannot be found): it and the rest stay\n"
    "  not reached  after a stop: dgpurge never gets to it\n"
    "A user whose last drawing goes gets a line of its own; a last line gives\n"
    "the totals. Every line ends in LF. Nothing in the store is written.\n"
    "\n"
    "Exit status: 0 shown (also when nothing matched), 1 the selection was\n"
    "refused or failed (privilege, drive, group or user not found) or dgpurge\n"
    "would stop at a drawing, 2 usage.\n";

}  // namespace

int main(int argc, char** argv) {
  if (int done = cli::startOperatorTool("dgdir", argc, argv, kHelp); done >= 0) return done;
  if (argc > 1 && cli::isOption(argv[1])) return cli::unknownOption("dgdir", argv[1]);
  return previewPurge("dgdir", argc, argv);
}
