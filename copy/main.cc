// DGXFER: copies drawings, users or whole groups of the drawing store.
#include "copy/copy.h"
#include "store/dosfile.h"

int main(int argc, char* argv[]) {
  initTraceSwitch();
  return dgxfer_main(argc, argv);
}
