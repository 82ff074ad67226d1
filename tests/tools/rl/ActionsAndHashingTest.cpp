/*
 * Checks the building blocks that turn a state into features per action: the random source, the
 * hash built on it, the action list and the tilings that project a state once per action. Expected
 * numbers follow from the four words that seed a RandomSource, so a change in how many draws are
 * taken, or in which order, shows up as a failure. RecordingProjector replaces the hashed tile
 * coding, which lets the tilings test count projector calls and predict each feature index.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "RlTestSupport.h"
#include "tools/rl/StateToStateAction.h"

using namespace Tavrel;

TEST(RandomSource, XorshiftSequenceAndUniformRange)
{
  RandomSource r(1, 2, 3, 4);
  EXPECT_EQ(r.next(), 2u);
  EXPECT_EQ(r.next(), 3u);
  EXPECT_EQ(r.next(), 4u);
  // With x = 1 and w = 4, t = 1 ^ (1 << 11) = 2049 and the new w is 4 ^ 2049 ^ (2049 >> 8) = 2061.
  // It surfaces only at the fourth call because the words move up one place per step.
  EXPECT_EQ(r.next(), 2061u); // the w of the first step

  // A draw of 2^31 - 1 maps to 0: the words are chosen so that the next result (old y) is that.
  RandomSource edge(0, 2147483647u, 0, 0);
  EXPECT_EQ(edge.uniform(), 0.0);
  RandomSource top(0, 2147483646u, 0, 0);
  // 2147483646 is the largest remainder below 2^31 - 1, so this is the highest value uniform() can
  // give, and it must stay under 1.
  EXPECT_LT(top.uniform(), 1.0);
}

TEST(MurmurHash, MatchesPublishedValues)
{
  struct Case
  {
    // A std::string rather than a char pointer, because one key consists of four zero bytes and
    // its length has to be kept.
    std::string key;
    std::uint32_t seed;
    std::uint32_t hash;
  };
  const Case cases[] = {
    {"", 0, 0},
    {"", 1, 0x514e28b7u},
    {"", 0xffffffffu, 0x81f16f39u},
    {std::string("\0\0\0\0", 4), 0, 0x2362f9deu},
    {"\xff\xff\xff\xff", 0, 0x76293b50u},
    {"\x21\x43\x65\x87", 0, 0xf55b516bu},
    {"\x21\x43\x65\x87", 0x5082edeeu, 0x2362f9deu},
    {"aaaa", 0x9747b28cu, 0x5a97808au},
    {"Hello, world!", 1234, 0xfaf6cdb3u},
    {"The quick brown fox jumps over the lazy dog", 0x9747b28cu, 0x2fa826cdu},
  };
  for(const Case& c : cases)
    EXPECT_EQ(murmurHash3x86_32(c.key.data(), static_cast<int>(c.key.size()), c.seed), c.hash) << c.key;
}

TEST(MurmurHashing, SeedIsOneDrawAndIndicesStayInRange)
{
  RandomSource r(0x2a1c96f7u, 0x104544deu, 0x5c1a2653u, 0xe4790ff4u);
  MurmurHashing hashing(&r, 2000001);
  // 272975070 is 0x104544de, the second word above, which is what the first draw returns.
  EXPECT_EQ(hashing.getSeed(), 272975070u);
  const int key[4] = {32000000, 0, 3, 7};
  const int index = hashing.hash(key, 4);
  EXPECT_EQ(static_cast<std::uint32_t>(index), hashing.getLastHash() % 2000001u);
  // Four ints of 4 bytes make the 16 bytes that are hashed.
  EXPECT_EQ(hashing.getLastHash(), murmurHash3x86_32(key, 16, 272975070u));
  EXPECT_EQ(hashing.hash(key, 4), index);

  RandomSource r1(1, 2, 3, 4);
  MurmurHashing one(&r1, 1);
  // With a memory size of 1 the remainder is 0 whatever the hash.
  EXPECT_EQ(one.hash(key, 3), 0);
}

TEST(ActionArray, IdsValuesAndErase)
{
  ActionArray<double> actions(3);
  ASSERT_EQ(actions.dimension(), 3);
  for(int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(actions[i]->id(), i);
    actions.push_back(i, i * 10.0);
  }
  actions.update(2, 0, 5.0);
  EXPECT_EQ(actions.at(2)->getValues().at(0), 5.0);
  actions.erase(1);
  ASSERT_EQ(actions.dimension(), 2);
  // Erasing closes the gap but ids stay with their actions, so position and id differ from here
  // on: position 1 holds id 2.
  EXPECT_EQ(actions.at(1)->id(), 2);
  // A position past the end is ignored rather than failing a check.
  actions.erase(7);
  EXPECT_EQ(actions.dimension(), 2);
}

TEST(ActionArray, UpperBoundChecked)
{
  ActionArray<double> actions(2);
  EXPECT_THAT(rltest::failedCheckOutput([&] { actions.push_back(2, 1.0); }),
              testing::MatchesRegex("Failed assertion! __func=push_back __file=\\./tools/rl/Action  __lineno=[0-9]+ "
                                    "__sexp=index < static_cast<int>\\(Base::actions.size\\(\\)\\) \n"));
  // Action 0 has no values yet, so even value position 0 is out of range.
  EXPECT_THAT(rltest::failedCheckOutput([&] { actions.update(0, 0, 1.0); }),
              testing::MatchesRegex("Failed assertion! __func=update __file=\\./tools/rl/Action .*"
                                    "__sexp=i < static_cast<int>\\(values.size\\(\\)\\) \n"));
  EXPECT_EQ(actions.dimension(), 2);
}

namespace
{
/** Sets feature (first state value + 10 * action) and remembers which form was called. */
class RecordingProjector : public Projector<double>
{
public:
  const SparseVector<double>* project(const Vector<double>& x, int h1) override
  {
    ++withAction;
    features.clear();
    features.setEntry(static_cast<int>(x.getEntry(0)) + 10 * h1, 1.0);
    // The same member is handed out on each call and overwritten by the next, so a caller that
    // needs several results must copy them.
    return &features;
  }
  const SparseVector<double>* project(const Vector<double>& x) override
  {
    ++withoutAction;
    features.clear();
    features.setEntry(static_cast<int>(x.getEntry(0)), 1.0);
    return &features;
  }
  double vectorNorm() const override { return 1.0; }
  int dimension() const override { return 50; }

  SVector<double> features{50};
  int withAction = 0;
  int withoutAction = 0;
};
} // namespace

TEST(StateActionTilings, OneFeatureVectorPerActionAndEmptyStateClears)
{
  RecordingProjector projector;
  ActionArray<double> actions(3);
  StateActionTilings<double> tilings(&projector, &actions);
  PVector<double> x(2);
  x.setEntry(0, 4.0);
  // The returned list is refilled by later calls: phis is read again below, after the empty state,
  // without being fetched anew.
  const FeatureList<double>& phis = tilings.stateActions(x);
  ASSERT_EQ(phis.dimension(), 3);
  for(int a = 0; a < 3; ++a)
    EXPECT_EQ(phis.at(*actions[a]).getEntry(4 + 10 * a), 1.0);
  EXPECT_EQ(projector.withAction, 3);

  // A state of dimension 0 clears the features without asking the projector, so the count stays at
  // 3.
  tilings.stateActions(PVector<double>(0));
  EXPECT_EQ(projector.withAction, 3);
  for(int a = 0; a < 3; ++a)
    EXPECT_EQ(phis.at(*actions[a]).nbActive(), 0);

  ActionArray<double> single(1);
  StateActionTilings<double> one(&projector, &single);
  one.stateAction(x, *single[0]);
  // With a single action there is nothing to tell apart, so the projector form without an action
  // is used.
  EXPECT_EQ(projector.withoutAction, 1);
}
