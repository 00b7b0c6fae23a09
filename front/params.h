// Keyword parameters and the parameter file, shared by the three commands.
// The arguments stand in 20 slots of 81 characters (80 and a NUL), slot 0
// the program path. scanKeywords upper-cases each slot whole and matches its
// beginning against a command's keyword table; the value after the keyword
// is cut into the fields of the command's parameter record by the keyword's
// rule. "PARM=" replaces the slots with the lines of a parameter file
// (dmparm) and starts the scan again at slot 0.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kPrmSlots = 20;    // argument slots, program path included
inline constexpr int kPrmSlotLen = 81;  // characters per slot, NUL included
inline constexpr int kPrmLineMax = 79;  // characters one parameter file line keeps
inline constexpr int kPrmDepth = 8;     // times the parameter file of the command
                                        // line may lead to further parameter files

// Results of scanKeywords (the command parsers pass them on).
inline constexpr int kPrmOk = 0;       // every slot examined
inline constexpr int kPrmBad = 1;      // a malformed value
inline constexpr int kPrmLong = 2;     // a value too long for its field, or
                                       // parameter files nested too deep
inline constexpr int kPrmNoFile = 3;   // the parameter file cannot be read
inline constexpr int kPrmDevice = -1;  // the "MSG=" name is a reserved device

// One character field of a command's parameter record: its first character
// and its size, the terminating zero included.
struct PrmFld {
  char* p;
  int16_t n;
};

// How a keyword's value is cut into fields.
enum class PrmRule : int16_t {
  kParm,  // parameter file name into f[0]; the file's lines replace the slots
  kLoc,   // drive:group,user into f[0], f[1], f[2]. The second character must
          // be ":" and a character must follow it; the group runs up to the
          // first ",", the user is the rest. When flag is set, a value of one
          // character is the drive alone: group and user are emptied and
          // *flag becomes 1.
  kId,    // userid,password into f[0], f[1]: a "," and a character after it
          // are required; the user id may be empty
  kText,  // the whole value into f[0]; an empty value leaves the field as it
          // was (so "BY=" alone keeps the default)
  kMsg,   // name[/letters] into f[0] (name) and f[1] (option letter); *flag
          // becomes 1. Every character after the first "/" is taken in turn
          // as the option letter, so the last one counts; with skipsl a
          // further "/" is passed over. A reserved device name (msgchk) ends
          // the scan with kPrmDevice.
  kWhole,  // the whole value into f[0]; an empty value empties the field
};

// One keyword of a command's table: its long form and its short form (or
// nullptr), each with its "=", the rule and the fields of its value.
struct PrmKey {
  const char* lng;
  const char* shrt;
  PrmRule rule;
  PrmFld f[3];
  int16_t* flag;
  bool skipsl;
};

// Copies the program path and the arguments into the slots and sets nslot
// to their number, each argument first read as code page 932 (in argv
// itself: host::typedArgumentsToCp932). Result 0; 1 (nothing usable) when
// there are more than 19 arguments or an argument is longer than 80
// characters; kArgNoCp932 when an argument typed in the terminal's
// character set holds a character that code page 932 lacks, after saying
// so on the screen (in the language of ENG.msgflg). The program path
// is cut to 80 characters: it is never a keyword. Every argument that begins
// with "ID=" or "I=" (any case) then has its password, the characters after
// its first ",", overwritten with NULs in argv itself, whatever the result:
// the slots hold the only copy, and the process table shows none.
inline constexpr int kArgNoCp932 = 2;
int takeArguments(int argc, char* argv[], char slots[][kPrmSlotLen], int16_t& nslot);

// The keyword scan over nslot filled slots with the table keys[0..nkeys),
// each keyword's long form tested before its short form, in the table's
// order. count receives the number of keywords recognised, "PARM=" not
// counted (it subtracts one for the line that takes the program path's
// place); nslot becomes the number of lines of a parameter file read. The
// fields are not cleared first: the caller zero-fills its record and sets
// its defaults. Result kPrmOk, kPrmBad, kPrmLong, kPrmNoFile (the message
// of dmparm printed) or kPrmDevice; the completeness rule (count equal to
// nslot - 1) is the caller's.
int scanKeywords(const PrmKey* keys, int nkeys, int16_t& count, int16_t& nslot,
           char slots[][kPrmSlotLen]);

// For the installation's own tools, which name what they cannot use: the
// first of slots[1..nslot) (as the command line gave them) that the table
// does not take on its own, named by its keyword with its "=" ("OPT=") -
// never its value, which may hold a password - or, when it has no "=", the
// whole argument. "" when each one alone is taken (a "PARM=" argument is
// not judged: its file's lines are the parameter file's).
std::string unusableKeyword(const PrmKey* keys, int nkeys, const char slots[][kPrmSlotLen], int16_t nslot);

// Reads the parameter file name (NUL-terminated DOS path) as a DOS text
// file into table: up to 20 lines, each one read of at most 79 characters
// (the rest of a longer line is the next line), its line end removed,
// blanks kept; position 80 of every row is NUL. nline receives the number
// of lines read. Result kParmRead; kParmNoFile when the file cannot be
// opened, after printing "PARAMETER FILE NOT FOUND" (Japanese by
// ENG.msgflg) to the screen.
inline constexpr int kParmRead = 0;
inline constexpr int kParmNoFile = 1;
int dmparm(const char* name, char table[][kPrmSlotLen], int16_t& nline);

// Writes the n usage lines through chrprt in the given mode, each on its
// own.
void writeUsageLines(int16_t handle, int16_t mode, const char* const* lines, int n);
