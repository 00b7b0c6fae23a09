// Runs of the three commands with one kind of call failing: the nth call
// once, or every call from the nth on, for every n up to the number of such
// calls the run makes. After each run, and after the same command is run
// once more without a fault, no drawing that the run keeps is lost, no
// index record is on both chains and nothing outside the store changed.
// bench/faults.sh prints the figure of these runs.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/faultrun.h"

namespace dgt {
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }
}  // namespace dgt

namespace {

class Faults : public ::testing::TestWithParam<dgt::Scenario> {};

TEST_P(Faults, NoDrawingLost) {
  dgt::Tally t;
  const std::vector<std::string> broken = dgt::driveFaults(GetParam(), t);
  for (size_t i = 0; i < broken.size() && i < 20; ++i) ADD_FAILURE() << broken[i];
  EXPECT_TRUE(broken.empty()) << broken.size() << " broken promises in " << t.runs << " runs";
}

INSTANTIATE_TEST_SUITE_P(Runs, Faults, ::testing::ValuesIn(dgt::scenarios()),
                         [](const ::testing::TestParamInfo<dgt::Scenario>& i) { return i.param.name; });

}  // namespace

