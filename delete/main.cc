// DGPURGE: deletes drawings, users or groups of the drawing store.
#include "delete/delcmd.h"
#include "host/host.h"
#include "store/dosfile.h"
#include "store/trail.h"

int main(int argc, char* argv[]) {
  host::openClosedStandardStreams();
  initTraceSwitch();
  return trailEnd(dgpurge_main(argc, argv));
}
