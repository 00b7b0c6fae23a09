// Operator and drawing messages shared by the copy and restore commands.
// Both pick the English or the Japanese (code page 932) text by ENG.msgflg
// and hand it to chrprt with the message file handle and the destination
// code (0 screen only, -1 screen and message file, -10 message file only).
#pragma once

#include <cstdint>

// Writes oprmsg text no (1 to 22, 101, 102). Numbers 9 (the new-drive
// prompt), 10 and 11 (its input errors) go to the console only, whatever
// dest says, and never into the message file. Any other number writes nothing.
void oprmsg(int16_t handle, int16_t dest, int16_t no);

// Writes drwmsg text no (1 to 5) through chrprt; any other number writes
// nothing.
void drwmsg(int16_t handle, int16_t dest, int16_t no);
