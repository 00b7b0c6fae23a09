// Report output: the output modes, the message file, the drawing's report
// line start, the reserved device names and the country code. Japanese
// texts are code page 932 bytes; they are written to the message file as
// they stand and shown on the screen through screenWrite marked as such.
#pragma once

#include <cstdint>

struct MsgText;

// Output modes of a run.
inline constexpr int16_t kOutScreen = 0;  // screen only
inline constexpr int16_t kOutBoth = -1;   // screen and message file
inline constexpr int16_t kOutFile = -10;  // message file only

// The country code that selects Japanese messages.
inline constexpr int kCountryJapan = 81;

// Writes the NUL-terminated text by mode: to the screen unless mode is
// kOutFile, to the message file handle when mode is kOutBoth or kOutFile. A
// text with a byte above 0x7F is a code page 932 text (the English texts are
// ASCII) and is shown as such. A failing write is not reported. Returns 0.
int chrprt(const char* text, int16_t handle, int16_t mode);

// While a ReportLine lives, the pieces that chrprt writes in a row to the
// same places and of the same kind (ASCII or code page 932) go out as one
// write to each of them when it ends, or when a piece of another kind or
// for other places comes: the same bytes in the same order, in fewer
// calls. A piece that ends in a carriage return goes out at once (the
// screen's line ends are made piece by piece). For a drawing's report line,
// its name and its verdict.
class ReportLine {
 public:
  ReportLine();
  ~ReportLine();
  ReportLine(const ReportLine&) = delete;
  ReportLine& operator=(const ReportLine&) = delete;
};

// Writes "   " PN "," FN of the 20-character drawing name (part number in
// the first 16, file name in the last 4, blanks kept) through chrprt, using
// work (80 characters) as its buffer. No line end follows.
void pnfnset(char* work, int16_t handle, int16_t mode, const char* name);

// The echo of a run's parameters in the message file, as the delete and
// the restore command write it; each piece goes through chrprt to kOutFile.
// The command's first line and, when a parameter file was read (parnm not
// empty), "PARM = " and its name on a line.
void echoCommand(int16_t handle, const char* command, const char* parnm);
// Three blanks, key, " = ", the drive letter, then ":" and the group and
// "," and the user where given, and the line end.
void echoLocation(int16_t handle, const char* key, const char* drivn, const char* grpnm,
                  const char* usrnm);
// Three blanks, the text and the line end.
void echoLine(int16_t handle, const char* text);

// Results of msgchk.
inline constexpr int16_t kMsgDevice = 1;  // the name is a reserved device
inline constexpr int16_t kMsgFile = 0;    // the name may name a message file

// kMsgDevice when the whole NUL-terminated name, ignoring case, is a
// reserved device name (CON, AUX, PRN, NUL, COM1, COM2, LPT1, LPT2, LPT3),
// else kMsgFile.
int16_t msgchk(const char* name);

// What a command's "MSG=" asks for, before the message file is made: no
// message file (kOutScreen) where neither a name nor "MSG=" was given; the
// reports' output mode where a name was, kOutBoth for the option letter N
// and kOutFile for F, the letter taken in upper case (msopt itself is left
// as it is); kMsgAskUsage, the usage text, for "MSG=" without a name
// (flag 1) or with any other letter.
inline constexpr int16_t kMsgAskUsage = 1;

// On the screen: the command's own line (text, in the message language, its
// %s the name) that a reserved device name cannot be a message file.
void sayNotAMessageFile(const MsgText& text, const char* flnm);
int16_t messageFileMode(const char* flnm, int16_t flag, const char* msopt);

// Makes the message file named flnm (an existing one is emptied; one that
// lies in a store or is not the operator's is refused). True with its
// handle; false, handle untouched, when it cannot be made.
bool makeMessageFile(char* flnm, int16_t& handle);

// Prints "PRIVILEGE FILE NOT FOUND" (Japanese by ENG.msgflg) to the screen,
// whatever the output mode.
void msgerr();

// The system's country code, low 8 bits (81 = Japan).
int16_t gtcinf();
