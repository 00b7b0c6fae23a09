// The start-up that the operator tools (dgdir, dgsave) share: the standard
// streams, the trace switch and the message language as the commands set
// them, then the GNU questions (--help or -h, --version) answered alone.
#pragma once

#include <cstdio>
#include <cstring>

#include "front/report.h"
#include "host/host.h"
#include "store/dosfile.h"
#include "store/records.h"
#include "tools/cli.h"

namespace cli {

// The exit status when the tool has answered already (its help or
// version), else -1: go on. Every line the tool shows ends in LF.
inline int startOperatorTool(const char* program, int argc, char** argv, const char* help) {
  host::openClosedStandardStreams();
  initTraceSwitch();
  ENG.msgflg = gtcinf() == kCountryJapan ? 0 : 1;
  setScreenLineEnds(kScreenLf);
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(help, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return version(program);
  return -1;
}

}  // namespace cli
