// DGXFER: copies drawings, users or whole groups of the drawing store.
#include "copy/copy.h"
#include "host/host.h"
#include "store/dosfile.h"
#include "store/trail.h"

int main(int argc, char* argv[]) {
  host::openClosedStandardStreams();
  initTraceSwitch();
  return trailEnd(dgxfer_main(argc, argv));
}
