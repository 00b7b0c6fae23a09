// DGPURGE: deletes drawings, users or groups of the drawing store.
#include "delete/delcmd.h"
#include "store/dosfile.h"

int main(int argc, char* argv[]) {
  initTraceSwitch();
  return dgpurge_main(argc, argv);
}
