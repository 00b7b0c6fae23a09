// For the benchmark of the audit trail only (bench/audit.sh): the commands
// built once more with this file ahead of the store library's trail, so
// that they write no record at all - the run without the trail that the
// trail's cost is measured against. These programs land in
// build/localconf-notrail/ and are never installed.
#include "store/trail.h"

bool trailBegin(const char*, int, char* const*, const char*, const char*, const char*, const char*) { return true; }
void trailLooks(const char*, int, char* const*, const char*, const char*, const char*, const char*) {}
void trailStopped(TrailStop) {}
void trailRefused(const char*, const char*, const char*) {}
void trailNoteOld(const char*) {}
void trailNoteNew(long long) {}
void trailDrawing(TrailAct, const char*, const char*, const char*) {}
void trailUser(TrailAct, const char*, int16_t, const char*, int16_t) {}
void trailGroup(TrailAct, const char*, int16_t) {}
void trailRepair(const std::string&, int, const char*, const std::string&) {}
int trailEnd(int status) { return status; }
int trailEnd(int status, bool) { return status; }
std::string jsonText(const std::string& s) { return s; }
std::string utf8Name(const std::string& s) { return s; }
std::string trailCommandLine(int, char* const*) { return ""; }
