// Runs of the three commands with one kind of call failing: the nth call
// once, or every call from the nth on, for every n up to the number of such
// calls the run makes. After each run, and after the same command is run
// once more without a fault, no drawing that the run keeps is lost, no
// index record is on both chains and nothing outside the store changed.
// bench/faults.sh prints the figure of these runs.
#include <gtest/gtest.h>

#include "tests/support/faultrun.h"

namespace {

class Faults : public ::testing::TestWithParam<dgt::Scenario> {};

TEST_P(Faults, NoDrawingLost) { dgt::expectNoBrokenPromise(dgt::driveFaults, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Runs, Faults, ::testing::ValuesIn(dgt::scenarios()), dgt::scenarioTestName);

}  // namespace

