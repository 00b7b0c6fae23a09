// Operator and drawing messages shared by the copy and restore commands.
// Both pick the English or the Japanese (code page 932) text by ENG.msgflg
// and hand it to chrprt with the message file handle and the output mode
// (kOutScreen, kOutBoth, kOutFile of front/report.h).
#pragma once

#include <cstdint>

// The numbers of oprmsg's texts. Two pairs share a text and stay distinct:
// kReadError and kReplaceReadError, kCreateError and kReplaceCreateError.
struct OprMsg {
  enum No : int16_t {
    kNotPrivileged = 1,         // "NOT FOUND IN PRIVILEGE FILE DUE TO"
    kDriveError = 2,            // "DRIVE INPUT ERROR DUE TO"
    kUserNotFound = 3,          // the index cannot be opened after registration
    kDrawingNotFound = 4,       // the temporary drawing file cannot be opened
    kReadError = 5,             // a new drawing's header cannot be read
    kDosFileNotFound = 6,       // the container cannot be opened
    kCannotConvert = 7,         // no room before the first drawing
    kNoSpace = 8,               // "NO ENOUGH SPACE IN DESTINATION DISK"
    kNewDrivePrompt = 9,        // the new-drive prompt (console only)
    kPromptInputError = 10,     // an answer of more than one character (console only)
    kPromptInvalidDrive = 11,   // an answer that names no drive (console only)
    kCreateError = 12,          // a new drawing's header cannot be rewritten
    kSourceNotFound = 13,       // the copy's source data file cannot be opened
    kMsgFileError = 14,         // the message file cannot be created
    kOptionError = 15,          // an "OPT=" rule other than 1, 2 or 3
    kConvertStopped = 16,       // closing: the operator stopped the run
    kConverted = 17,            // closing: the run ended well
    kNotConverted = 18,         // closing: the run failed
    kParamError = 19,           // first line of the usage text
    kUsageKey = 20,             // second line of the usage text
    kReplaceReadError = 21,     // a replacement's header cannot be read
    kReplaceCreateError = 22,   // a replacement's header cannot be rewritten
    kExists = 101,              // after a name: refused, the drawing exists
    kProtected = 102,           // after a name: refused, read-only or password
  };
};

// The numbers of drwmsg's texts.
struct DrwMsg {
  enum No : int16_t {
    kSourceNotFound = 1,  // the copy's source data file cannot be opened
    kNotFound = 2,        // the container cannot be opened
    kCannotCreate = 3,    // the temporary drawing file cannot be created
    kCreateError = 4,     // a write to the temporary drawing file failed
    kReadError = 5,       // a read of the container failed
  };
};

// Writes oprmsg text no (OprMsg::No). The new-drive prompt and its two
// input errors go to the console only, whatever dest says, and never into
// the message file. Any other number writes nothing.
void oprmsg(int16_t handle, int16_t dest, int16_t no);

// Writes drwmsg text no (DrwMsg::No) through chrprt; any other number writes
// nothing.
void drwmsg(int16_t handle, int16_t dest, int16_t no);
