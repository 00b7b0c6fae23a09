// DGXFER: copies drawings, users or whole groups of the drawing store.
#include "copy/copy.h"
#include "host/host.h"
#include "store/dosfile.h"

int main(int argc, char* argv[]) {
  host::openClosedStandardStreams();
  initTraceSwitch();
  return dgxfer_main(argc, argv);
}
