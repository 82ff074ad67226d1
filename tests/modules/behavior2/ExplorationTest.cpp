// Parameter exploration: switched on by "exploration.log" at init.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "modules/behavior2/ParameterExploration.h"
#include "support/ModuleHarness.h"

using testsupport::ModuleHarness;

namespace
{
// A fresh temporary folder that relative file names are taken below (the harness's).
class ExplorationTest : public testing::Test
{
protected:
  ModuleHarness directory{"[main]\n"};
  std::string log() const { return directory.readFile("exploration.log"); }
};
} // namespace

TEST_F(ExplorationTest, WithoutTheFileEveryValueIsTheMeanAndNothingIsWritten)
{
  ParameterExploration exploration;
  exploration.init("striker.block");
  // enabled stays true without the file; the missing log shows up only in logFileExists.
  EXPECT_TRUE(exploration.enabled);
  EXPECT_FALSE(exploration.logFileExists);
  EXPECT_EQ(exploration.getValue("ballDist", 0.1573, 0.02), 0.1573);
  EXPECT_EQ(exploration.getValue("ballDist", 0.5, 0.02), 0.5) << "nothing is stored";
  EXPECT_TRUE(exploration.parameters.empty());

  // Created later: still off, and logResults neither writes nor creates.
  exploration.logResult(1.0);
  EXPECT_FALSE(directory.fileExists("exploration.log"));
  directory.writeFile("exploration.log", "");
  exploration.logResult(1.0);
  EXPECT_EQ(log(), "");
}

TEST_F(ExplorationTest, BeforeInitNothingIsWrittenAndTheMeanIsUsed)
{
  directory.writeFile("exploration.log", "");
  ParameterExploration exploration;
  // The file is there but init has not run, so the result must be exactly 2.0 and not a draw from
  // 1.0 to 3.0.
  EXPECT_EQ(exploration.getValue("x", 2.0, 1.0), 2.0);
  const double values[] = {1.0, 2.0};
  exploration.logResults(values, 2);
  EXPECT_EQ(log(), "");
}

TEST_F(ExplorationTest, DrawsWithinTheRangeKeepsTheFirstMeanAndLogsInNameOrder)
{
  directory.writeFile("exploration.log", "earlier line\n");
  ParameterExploration exploration;
  exploration.init("striker.block");
  ASSERT_TRUE(exploration.logFileExists);

  EXPECT_EQ(exploration.getValue("zero", 3.0, 0.0), 3.0) << "a range of 0 gives the mean";
  const double first = exploration.getValue("ballDist", 0.1573, 0.02);
  EXPECT_GE(first, 0.1573 - 0.02);
  EXPECT_LE(first, 0.1573 + 0.02);
  // A draw from 5.0 with range 3.0 would lie between 2 and 8, far from the first value near 0.16,
  // so equality shows that the value is held until results are logged.
  EXPECT_EQ(exploration.getValue("ballDist", 5.0, 3.0), first) << "later means and ranges are ignored";
  EXPECT_EQ(exploration.parameters.at("ballDist").mean, 0.1573);
  EXPECT_EQ(exploration.parameters.at("ballDist").range, 0.02);

  const double results[] = {0.412, 0.25};
  exploration.logResults(results, 2);
  char expected[128];
  // ballDist comes before zero although zero was requested first, because the line is ordered by
  // name. The drawn value is random, so the expected text is built from it with %g.
  std::snprintf(expected, sizeof(expected), "striker.block ballDist %g zero 3  result  0.412 0.25\n", first);
  EXPECT_EQ(log(), std::string("earlier line\n") + expected);

  // A new trial: values drawn again, from the stored mean and range.
  for(int i = 0; i < 20; ++i)
  {
    // Logging a result ends the trial, so the next getValue draws again. The mean of 100.0 with
    // range 0.0 passed below would give exactly 100 if it replaced the stored pair.
    exploration.logResult(static_cast<double>(i));
    const double value = exploration.getValue("ballDist", 100.0, 0.0);
    EXPECT_GE(value, 0.1573 - 0.02);
    EXPECT_LE(value, 0.1573 + 0.02);
    EXPECT_EQ(exploration.getValue("zero", 1.0, 1.0), 3.0);
  }
}

TEST_F(ExplorationTest, NoParametersOrNoValuesAndLargeNumbers)
{
  directory.writeFile("exploration.log", "");
  ParameterExploration strongKick;
  strongKick.init("striker.strongKick");
  // A null pointer is allowed with a count of 0; the line is still written and ends in the space
  // after "result".
  strongKick.logResults(nullptr, 0);
  const double values[] = {100000.0, 1234567.0, 0.000012345};
  strongKick.logResults(values, 3);
  // Numbers appear with six significant digits, so 1234567 becomes 1.23457e+06. Without
  // parameters, two spaces separate the name from "result".
  EXPECT_EQ(log(), "striker.strongKick  result \n"
                   "striker.strongKick  result  100000 1.23457e+06 1.2345e-05\n");
}

TEST_F(ExplorationTest, ALogRemovedAfterInitIsNotCreatedAgain)
{
  directory.writeFile("exploration.log", "");
  ParameterExploration exploration;
  exploration.init("striker.block");
  // init has already found the file, so what it recorded cannot prevent the write; logResult
  // itself has to leave a missing file missing.
  std::remove((directory.workDir() + "/exploration.log").c_str());
  exploration.logResult(1.0);
  EXPECT_FALSE(directory.fileExists("exploration.log"));
}
