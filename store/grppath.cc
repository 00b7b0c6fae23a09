/*
 * Digits are filled from the right by repeated division: 42 gives 00042.
 */
#include "store/grppath.h"

void numdg5(int16_t num, char* out) {
  if (num < 0) {
    for (int i = 0; i < 5; ++i) out[i] = '?';
    return;
  }
  int v = num;
  for (int i = 4; i >= 0; --i) {
    out[i] = static_cast<char>(0x30 + v % 10);
    v /= 10;
  }
}
