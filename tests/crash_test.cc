// Stopped runs of the three commands: each scenario's run is made once to
// its end, which gives the store after it and the number of calls it makes,
// and then once for every call, with the machine stopping at that call.
// What each stopped run leaves on drive C must lose no drawing: every
// drawing that the run keeps stays listed with its old or its new data, an
// index that was there can still be listed to its end, no freed entry is
// handed out as a drawing, nothing outside the store changed; and so must
// the store after the same command is run once more, as an operator does.
// bench/faults.sh prints the figure of these runs.
#include <gtest/gtest.h>

#include "tests/support/faultrun.h"

namespace {

class Crash : public ::testing::TestWithParam<dgt::Scenario> {};

TEST_P(Crash, NoDrawingLost) { dgt::expectNoBrokenPromise(dgt::driveStops, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Runs, Crash, ::testing::ValuesIn(dgt::scenarios()), dgt::scenarioTestName);

}  // namespace
