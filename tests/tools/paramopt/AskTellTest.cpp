/*
 * Drives an optimiser through lines of text, as an outside program would. "ask" returns one
 * candidate per row, the caller measures a cost for each, and "tell" hands the costs back in the
 * same order and moves on to the next generation. Further tests check that a rejected line leaves
 * the session where it was, that the stream loop answers in order, and that command line options
 * are validated as a whole.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestFunctions.h"
#include "tools/paramopt/AskTell.h"

using namespace optimisertest;

namespace
{
// Each line gives a row, and reading a row stops at its first word that is not a number. A status
// or error line therefore counts as an empty row, which the stream test relies on.
std::vector<std::vector<double>> readRows(const std::string& text)
{
  std::vector<std::vector<double>> rows;
  std::istringstream lines(text);
  for(std::string line; std::getline(lines, line);)
  {
    std::istringstream words(line);
    rows.emplace_back();
    for(double v; words >> v;)
      rows.back().push_back(v);
  }
  return rows;
}

asktell::Options sphereOptions(int d, int lambda)
{
  asktell::Options options;
  options.lambda = lambda;
  options.start.assign(std::size_t(d), 0.0);
  options.steps.assign(std::size_t(d), 0.3);
  return options;
}

std::string costLine(const std::vector<std::vector<double>>& population, double& lowest)
{
  std::ostringstream line;
  // Seventeen significant digits are enough to restore a double exactly. With fewer, the best cost
  // reported later could differ from the one measured here.
  line.precision(17);
  line << "tell";
  for(const auto& x : population)
  {
    const double cost = sphere(x.data(), int(x.size()));
    // The caller's variable carries the minimum on from one generation to the next.
    lowest = std::min(lowest, cost);
    line << " " << cost;
  }
  return line.str();
}
} // namespace

TEST(AskTell, TextProtocolFindsTheSphereOptimumAndNamesTheMeasuredBest)
{
  const int d = 4, lambda = 8;
  asktell::Session session(sphereOptions(d, lambda));
  double lowest = 1e300;
  for(int generation = 1; generation <= 120; ++generation)
  {
    const auto population = readRows(session.handle("ask"));
    ASSERT_EQ(std::size_t(lambda), population.size());
    for(const auto& x : population)
      ASSERT_EQ(std::size_t(d), x.size());
    // Asking does not advance the optimiser; telling the costs does.
    EXPECT_EQ(population, readRows(session.handle("ask"))) << "asking again hands out the same population";
    const std::string status = session.handle(costLine(population, lowest));
    ASSERT_EQ(0u, status.rfind("generation " + std::to_string(generation) + " best ", 0)) << status;
  }
  // The mean has closed in on the optimum as well.
  const auto mean = readRows(session.handle("mean"));
  ASSERT_EQ(1u, mean.size());
  ASSERT_EQ(std::size_t(d), mean[0].size());
  for(int j = 0; j < d; ++j)
    EXPECT_NEAR(optimumCoordinate(j), mean[0][std::size_t(j)], 1e-3);
  const auto best = readRows(session.handle("best"));
  ASSERT_EQ(1u, best.size());
  // The row holds the cost first and then the d coordinates.
  ASSERT_EQ(std::size_t(d + 1), best[0].size());
  const std::vector<double> x(best[0].begin() + 1, best[0].end());
  // The printed candidates were read back exactly: the best cost is the one
  // measured for the printed best candidate.
  EXPECT_EQ(lowest, best[0][0]);
  EXPECT_EQ(sphere(x.data(), d), best[0][0]);
  EXPECT_LT(best[0][0], 1e-8);
  for(int j = 0; j < d; ++j)
    EXPECT_NEAR(optimumCoordinate(j), x[std::size_t(j)], 1e-3);
}

TEST(AskTell, WrongLinesAreAnsweredAndChangeNothing)
{
  asktell::Session session(sphereOptions(3, 4));
  const std::string population = session.handle("ask");
  // The session has a population of 4, so three or five costs are refused, as is a cost that is no
  // number. "best" comes too early here, and commands are case-sensitive.
  for(const char* line : {"best", "tell 1 2 3", "tell 1 2 3 4 5", "tell 1 2 x 4", "shuffle", "Ask"})
    EXPECT_EQ(0u, session.handle(line).rfind("error: ", 0)) << line;
  // An empty line is no error and gets an empty answer.
  EXPECT_EQ("", session.handle(""));
  EXPECT_EQ(population, session.handle("ask")) << "no error moved the optimiser on";
  // The lowest cost is the best one, so 1 wins although it comes last. The newline in the prefix
  // rules out a longer number such as 10.
  EXPECT_EQ(0u, session.handle("tell 4 3 2 1").rfind("generation 1 best 1\n", 0));
  EXPECT_NE(population, session.handle("ask"));
}

TEST(AskTell, ServeAnswersEveryLineInOrder)
{
  std::istringstream in("ask\nbest\ntell 1 2\n");
  std::ostringstream out;
  EXPECT_EQ(0, asktell::serve(sphereOptions(2, 2), in, out));
  const auto lines = readRows(out.str());
  ASSERT_EQ(4u, lines.size()); // two candidates, an error, a status
  // The error for the early "best" stands directly before the status of the later "tell", so a bad
  // line does not end the loop.
  EXPECT_NE(std::string::npos, out.str().find("error: no costs told yet\ngeneration 1 best 1\n"));
}

TEST(AskTell, OptionsAreCheckedBeforeAnyOptimiserStarts)
{
  struct Case
  {
    std::vector<std::string> args;
    bool valid;
  };
  // The second case shows that a negative number after an option is read as a value, and that the
  // options may come in another order. A population of 2 is accepted while 1 is not, and an
  // unknown option is refused instead of skipped.
  const std::vector<Case> cases = {
    {{"--lambda", "6", "--start", "1", "2", "--steps", "0.1", "0.2"}, true},
    {{"--start", "-1e-3", "--steps", "5", "--lambda", "2"}, true},
    {{"--start", "1", "2", "--steps", "0.1", "0.2"}, false},                  // no lambda
    {{"--lambda", "1", "--start", "1", "--steps", "1"}, false},               // too small a population
    {{"--lambda", "2.5", "--start", "1", "--steps", "1"}, false},
    {{"--lambda", "4", "--start", "1", "2", "--steps", "0.1"}, false},        // lengths differ
    {{"--lambda", "4", "--start", "--steps"}, false},                        // no dimension
    {{"--lambda", "4", "--start", "1", "--steps", "0"}, false},              // a step of 0
    {{"--lambda", "4", "--start", "1", "--steps", "1", "--seed", "3"}, false},
    {{"--lambda", "4", "--start", "1x", "--steps", "1"}, false},
    {{"--lambda"}, false},
  };
  for(const Case& c : cases)
  {
    asktell::Options options;
    std::string error;
    EXPECT_EQ(c.valid, asktell::parseOptions(c.args, options, error)) << c.args.size() << " words: " << error;
    // The error text is filled exactly when parsing fails, so either one tells the outcome.
    EXPECT_EQ(c.valid, error.empty()) << error;
  }
  asktell::Options options;
  std::string error;
  ASSERT_TRUE(asktell::parseOptions(cases[0].args, options, error));
  EXPECT_EQ(6, options.lambda);
  EXPECT_EQ((std::vector<double>{1.0, 2.0}), options.start);
  EXPECT_EQ((std::vector<double>{0.1, 0.2}), options.steps);
}
