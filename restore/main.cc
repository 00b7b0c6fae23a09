// dgload: registers every drawing of a drawing container in one user.
#include "restore/restore.h"
#include "host/host.h"
#include "store/dosfile.h"
#include "store/trail.h"

int main(int argc, char* argv[]) {
  host::openClosedStandardStreams();
  initTraceSwitch();
  return trailEnd(dgload_main(argc, argv));
}
