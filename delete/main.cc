// DGPURGE: deletes drawings, users or groups of the drawing store.
#include "delete/delcmd.h"
#include "host/host.h"
#include "store/dosfile.h"

int main(int argc, char* argv[]) {
  host::openClosedStandardStreams();
  initTraceSwitch();
  return dgpurge_main(argc, argv);
}
