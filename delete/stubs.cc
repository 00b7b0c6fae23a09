// TEMPORARY STAND-INS for the deletion routines, so that dgpurge links while
// the routines of delete/delwork.h are being written. They do nothing and
// return 0. Delete this file when the real delpnfn, delusr and delgrp land.
#include "delete/delwork.h"

__attribute__((weak)) int16_t delpnfn(char*, char*, char*, char*, char*, char*, int16_t) {
  return 0;
}
__attribute__((weak)) int16_t delusr(char*, char*, char*, char*, char*, int16_t) { return 0; }
__attribute__((weak)) int16_t delgrp(char*, char*, char*, char*, int16_t) { return 0; }
