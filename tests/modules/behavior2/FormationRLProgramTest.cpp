// The formation learner's agent: the hashed tile coding of its state and the
// decisions of its two phases.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "modules/behavior2/FormationProjector.h"
#include "modules/behavior2/FormationRLProgram.h"
#include "modules/behavior2/FormationWeightFiles.h"

namespace
{
std::set<int> activeIndices(const Tavrel::SparseVector<double>& v)
{
  std::set<int> indices;
  for(int p = 0; p < v.nbActive(); ++p)
    indices.insert(v.activeIndex(p));
  return indices;
}

Tavrel::RandomSource formationSeed()
{
  return Tavrel::RandomSource(0x2a1c96f7u, 0x104544deu, 0x5c1a2653u, 0xe4790ff4u);
}
} // namespace

TEST(FormationProjector, StateReachesFeaturesOnlyThroughIntegerParts)
{
  Tavrel::RandomSource random = formationSeed();
  FormationProjector projector(28, &random);
  EXPECT_EQ(projector.vectorNorm(), 449.0);
  EXPECT_EQ(projector.dimension(), 2000001);

  Tavrel::PVector<double> small(28);
  for(int i = 0; i < 28; ++i)
    small.setEntry(i, -0.9 + 0.06 * i); // all in (-1, 1)
  const std::set<int> smallFeatures = activeIndices(*projector.project(small, 3));
  EXPECT_EQ(smallFeatures.size(), 17u); // 16 tilings alike for every value, plus the bias
  EXPECT_EQ(smallFeatures.count(2000000), 1u);

  // Which index holds an integer part does not matter.
  Tavrel::PVector<double> a(28), b(28);
  a.setEntry(0, 5.5);
  b.setEntry(27, 5.2);
  EXPECT_EQ(activeIndices(*projector.project(a, 3)), activeIndices(*projector.project(b, 3)));
  // The action is an input of the coding; the one-argument form leaves it out.
  EXPECT_NE(activeIndices(*projector.project(a, 3)), activeIndices(*projector.project(a, 4)));
  EXPECT_NE(activeIndices(*projector.project(a, 0)), activeIndices(*projector.project(a)));

  // Same seed, same features: players with equal states agree.
  Tavrel::RandomSource other = formationSeed();
  FormationProjector twin(28, &other);
  EXPECT_EQ(activeIndices(*twin.project(a, 7)), activeIndices(*projector.project(a, 7)));
}

TEST(FormationProjector, StateOfAnotherSizeFailsItsCheck)
{
  Tavrel::RandomSource random = formationSeed();
  FormationProjector projector(28, &random);
  Tavrel::PVector<double> wrong(27);
  testing::internal::CaptureStdout();
  EXPECT_THROW(projector.project(wrong, 1), Tavrel::CheckFailed);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Failed assertion! __func=project __file=modules/behavior2/FormationRLProgram  __lineno=40 "
            "__sexp=x->dimension() == numStateVars \n");
}

TEST(FormationRLProgram, LearnsFromRewardAndKeepsWeightsAcrossEpisodes)
{
  FormationRLProgram agent(28, 12);
  EXPECT_EQ(agent.criticWeights().dimension(), 2000001);
  for(int i = 0; i < 28; ++i)
    agent.nextState().setEntry(i, 2.0 + i);
  agent.initialize();
  const int first = agent.currentActionId();
  EXPECT_GE(first, 0);
  EXPECT_LT(first, 12);
  EXPECT_EQ(agent.lastState().getEntry(5), 7.0);

  agent.nextState().setEntry(0, 10.0);
  agent.setReward(-5.f);
  agent.step();
  EXPECT_EQ(agent.lastState().getEntry(0), 10.0);
  // The critic learned a negative value for the first state's features.
  EXPECT_LT(agent.criticWeights().sum(), 0.0);
  EXPECT_GT(agent.actorWeights().l1Norm(), 0.0);

  // A new episode clears only the traces.
  const double learned = agent.criticWeights().l1Norm();
  agent.initialize();
  EXPECT_EQ(agent.criticWeights().l1Norm(), learned);
  agent.proposeAction();
  EXPECT_GE(agent.currentActionId(), 0);

  agent.reset();
  EXPECT_EQ(agent.criticWeights().l1Norm(), 0.0);
  EXPECT_EQ(agent.actorWeights().l1Norm(), 0.0);
}

// A save copies the weights a slice a cycle and writes them once the copy is
// whole: the files hold every weight, the slices' ends included; a weight
// changed after its slice was copied is written as it was, one changed before
// as it is; a save asked for during a copy is written after it.
TEST(FormationWeightFiles, SlicedCopyWritesEveryWeightOnceWhole)
{
  const std::string folder = ::testing::TempDir() + "formation-weight-files-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  const std::string base = folder + "/weights";
  constexpr int n = FormationProjector::numFeatures;
  constexpr int slice = FormationWeightFiles::copySliceWeights;
  constexpr int polls = (n + slice - 1) / slice - 1; // save() copies the first slice itself

  FormationRLProgram agent(28, 12);
  for(int i = 0; i < n; ++i)
  {
    agent.criticWeights().setEntry(i, 0.5 * i + 1.0);
    agent.actorWeights().setEntry(i, -1.0 - i);
  }
  {
    FormationWeightFiles files(n);
    files.save(agent, base);
    agent.criticWeights().setEntry(0, -7.0);     // its slice is copied
    agent.criticWeights().setEntry(n - 1, 99.0); // its slice is not
    files.save(agent, base);                     // pending until the first is written
    for(int i = 0; i < polls; ++i)
    {
      EXPECT_FALSE(std::filesystem::exists(base + ".critic")) << "written before the copy was whole, poll " << i;
      files.poll(agent);
    }
    for(int wait = 0; wait < 4000 && files.completedSaves() < 1; ++wait) // 20 s for a busy machine
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(files.completedSaves(), 1);
    // The second save's copy starts only with the next poll: the files are the first's.
    FormationRLProgram first(28, 12);
    ASSERT_TRUE(FormationWeightFiles::load(first, base));
    EXPECT_EQ(first.criticWeights().getEntry(0), 1.0);
    EXPECT_EQ(first.criticWeights().getEntry(n - 1), 99.0);
    for(int i : {1, slice - 1, slice, slice + 1, 2 * slice, n - 2})
    {
      EXPECT_EQ(first.criticWeights().getEntry(i), 0.5 * i + 1.0) << i;
      EXPECT_EQ(first.actorWeights().getEntry(i), -1.0 - i) << i;
    }
    files.flush(agent); // copies and writes the pending save at once
    EXPECT_EQ(files.completedSaves(), 2);
  }
  FormationRLProgram second(28, 12);
  ASSERT_TRUE(FormationWeightFiles::load(second, base));
  EXPECT_EQ(second.criticWeights().getEntry(0), -7.0);
  std::filesystem::remove_all(folder);
}
