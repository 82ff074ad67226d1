/*
 * Tests the softmax policies, the critic and the actor one by one on hand-set features, then wires
 * them into a complete off-policy agent. Policies are given one feature vector per action through
 * update() and then answer with probabilities, draws and gradients. In the agent, initialize()
 * supplies the first action, and each step() takes that action with the two states and the reward,
 * trains critic and actor, and returns the next action. Behaviour and target policy share one
 * weight vector and one random source, so learning changes both and the order of draws matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "RlTestSupport.h"
#include "tools/rl/ControlAlgorithm.h"

using namespace Tavrel;

namespace
{
constexpr int featureCount = 20;

/** Each action's features: one 1.0 at a place of its own, set by the test. */
class FixedFeatures
{
public:
  explicit FixedFeatures(int actions)
  {
    // Vectors are added in action order, one for each action, so the list must be built with as
    // many actions as the ActionArray it is used with.
    for(int a = 0; a < actions; ++a)
      phis.add(std::make_unique<SVector<double>>(featureCount));
  }
  void set(const ActionArray<double>& actions, int action, std::initializer_list<std::pair<int, double>> entries)
  {
    // Starting from an empty vector means one call describes the action's features completely;
    // indices not listed are zero.
    SVector<double> phi(featureCount);
    for(const auto& [index, value] : entries)
      phi.setEntry(index, value);
    phis.set(phi, *actions[action]);
  }
  FeatureList<double> phis;
};

/** A projector that puts the state's first value on feature (value mod dimension). */
class OneHotProjector : public Projector<double>
{
public:
  const SparseVector<double>* project(const Vector<double>& x, int h1) override
  {
    features.clear();
    // The offset of 5 keeps the actions of one state apart: state value 1 gives feature 1 for
    // action 0 and feature 6 for action 1.
    features.setEntry((static_cast<int>(x.getEntry(0)) + 5 * h1) % featureCount, 1.0);
    return &features;
  }
  const SparseVector<double>* project(const Vector<double>& x) override
  {
    features.clear();
    // The form without an action gives the state features; value 1 lands on feature 1.
    features.setEntry(static_cast<int>(x.getEntry(0)) % featureCount, 1.0);
    return &features;
  }
  double vectorNorm() const override { return 1.0; }
  int dimension() const override { return ::featureCount; }
  SVector<double> features{featureCount};
};
} // namespace

TEST(BoltzmannDistribution, EqualPreferencesGiveUniformDrawsByCumulativeProbability)
{
  RandomSource random(1, 2, 3, 4);
  ActionArray<double> actions(4);
  BoltzmannDistribution<double> policy(&random, &actions, featureCount);
  FixedFeatures f(4);
  for(int a = 0; a < 4; ++a)
    f.set(actions, a, {{a, 1.0}});
  // The weights are still zero, so each action has preference 0 and probability 1/4 even though
  // the features differ.
  policy.update(f.phis);
  for(int a = 0; a < 4; ++a)
    EXPECT_DOUBLE_EQ(policy.probability(*actions[a]), 0.25);

  // Draw r = y / (2^31 - 1); r <= 1/4 gives action 0, r just above 1/4 action 1.
  struct Case
  {
    std::uint32_t draw;
    int action;
  };
  // A quarter of 2^31 - 1 is 536870911.75, so 536870911 still falls to action 0 and 536870913 to
  // action 1. The largest draw, 2147483646, lies just below 1 and must reach the last action.
  const Case cases[] = {{0u, 0}, {536870911u, 0}, {536870913u, 1}, {2147483646u, 3}};
  for(const Case& c : cases)
  {
    // The first draw returns the second word, so placing the number there fixes what drawAction()
    // sees.
    RandomSource fixed(0, c.draw, 0, 0);
    BoltzmannDistribution<double> p(&fixed, &actions, featureCount);
    p.update(f.phis);
    EXPECT_EQ(p.drawAction()->id(), c.action) << c.draw;
  }
}

TEST(BoltzmannDistribution, NegativePreferencesAndGradient)
{
  RandomSource random(1, 2, 3, 4);
  ActionArray<double> actions(2);
  BoltzmannDistribution<double> policy(&random, &actions, featureCount);
  policy.weights().setEntry(0, -1.0);
  policy.weights().setEntry(1, -2.0);
  FixedFeatures f(2);
  f.set(actions, 0, {{0, 1.0}});
  f.set(actions, 1, {{1, 1.0}});
  policy.update(f.phis);
  // The preferences are -1 and -2, so p0 = e^-1 / (e^-1 + e^-2) = 1 / (1 + e^-1), about 0.731.
  const double p0 = 1.0 / (1.0 + std::exp(-1.0));
  EXPECT_NEAR(policy.probability(*actions[0]), p0, 1e-12);
  EXPECT_NEAR(policy.probability(*actions[1]), 1.0 - p0, 1e-12);

  const auto& grads = policy.gradLog(f.phis, *actions[0]);
  ASSERT_EQ(grads.size(), 1u);
  // The gradient is the chosen action's features minus their mean under the policy: 1 - p0 = 0.269
  // on feature 0, and 0 - p1 = -0.269 on feature 1.
  EXPECT_NEAR(grads[0]->getEntry(0), 1.0 - p0, 1e-12);
  EXPECT_NEAR(grads[0]->getEntry(1), -(1.0 - p0), 1e-12);

  // Identical features for both actions: the gradient vanishes (entries may stay active at 0).
  FixedFeatures same(2);
  same.set(actions, 0, {{3, 1.0}});
  same.set(actions, 1, {{3, 1.0}});
  policy.update(same.phis);
  EXPECT_NEAR(policy.gradLog(same.phis, *actions[1])[0]->l1Norm(), 0.0, 1e-15);
}

TEST(BoltzmannDistributionPerturbed, DrawsOncePerActionAndPerturbsBelowEpsilon)
{
  ActionArray<double> actions(3);
  PVector<double> u(featureCount);
  FixedFeatures f(3);
  for(int a = 0; a < 3; ++a)
    f.set(actions, a, {{a, 1.0}});

  // Both sources start from the same words, so they agree again only if the policy took exactly as
  // many draws as the reference is advanced.
  RandomSource random(1, 2, 3, 4), reference(1, 2, 3, 4);
  BoltzmannDistributionPerturbed<double> never(&random, &actions, &u, 0.0, 0.5);
  never.update(f.phis);
  for(int i = 0; i < 3; ++i)
    reference.next();
  EXPECT_EQ(random.next(), reference.next()); // three draws consumed although epsilon is 0
  for(int a = 0; a < 3; ++a)
    EXPECT_DOUBLE_EQ(never.probability(*actions[a]), 1.0 / 3.0);

  RandomSource always(1, 2, 3, 4);
  // uniform() stays below 1, so an epsilon of 2 perturbs each action. An equal shift of all
  // preferences cancels in the normalization and leaves 1/3 each.
  BoltzmannDistributionPerturbed<double> perturbed(&always, &actions, &u, 2.0, 0.5);
  perturbed.update(f.phis); // every draw is below 2: all perturbed alike
  EXPECT_DOUBLE_EQ(perturbed.probability(*actions[1]), 1.0 / 3.0);
}

TEST(GTDLambda, FirstUpdateReturnsRewardAndLearnsAlongTrace)
{
  RTrace<double> trace(featureCount, 1e-8);
  GTDLambda<double> critic(0.1, 0.0, 0.9, 0.2, &trace);
  SVector<double> phi_t(featureCount), phi_tp1(featureCount);
  phi_t.setEntry(1, 1.0);
  phi_tp1.setEntry(2, 1.0);
  const double rho = 1.0;
  // All weights are zero, so both predictions are 0 and the error is the reward, 3. The weight of
  // feature 1 then moves by 0.1 * 3 = 0.3.
  EXPECT_DOUBLE_EQ(critic.update(phi_t, phi_tp1, rho, 3.0, 0.0), 3.0);
  EXPECT_DOUBLE_EQ(critic.weights()->getEntry(1), 0.3);
  // The second constructor argument, 0.0, keeps the auxiliary weights at zero, so the hand
  // calculation needs no correction term.
  EXPECT_EQ(critic.auxiliaryWeights().l1Norm(), 0.0);

  // Second step: the trace of phi_t decays by gamma * lambda = 0.18 before phi_tp1 is set.
  const double delta = critic.update(phi_tp1, phi_t, rho, 0.0, 0.0); // 0.9 * 0.3 - 0 = 0.27
  EXPECT_DOUBLE_EQ(delta, 0.27);
  // Feature 1 still learns through its decayed trace: 0.3 + 0.1 * 0.27 * 0.18 = 0.30486.
  EXPECT_DOUBLE_EQ(critic.weights()->getEntry(1), 0.3 + 0.1 * 0.27 * 0.18);
  EXPECT_DOUBLE_EQ(critic.weights()->getEntry(2), 0.1 * 0.27);
  EXPECT_DOUBLE_EQ(critic.predict(phi_t), critic.weights()->getEntry(1));

  critic.reset();
  EXPECT_EQ(critic.weights()->l1Norm(), 0.0);
}

TEST(ActorLambdaOffPolicy, UpdateBeforeInitializeFailsItsCheck)
{
  RandomSource random(1, 2, 3, 4);
  ActionArray<double> actions(2);
  BoltzmannDistribution<double> target(&random, &actions, featureCount);
  RTrace<double> trace(featureCount, 1e-8);
  std::vector<Trace<double>*> traces{&trace};
  ActorLambdaOffPolicy<double> actor(&target, 0.1, 0.2, &traces);
  FixedFeatures f(2);
  // An actor must be initialized before its first update; the failed check stops the call with an
  // exception instead of learning from unset traces.
  EXPECT_THAT(rltest::failedCheckOutput([&] { actor.update(f.phis, *actions[0], 1.0, 1.0); }),
              testing::MatchesRegex("Failed assertion! __func=update __file=\\./tools/rl/ControlAlgorithm  "
                                    "__lineno=[0-9]+ __sexp=Base::initialized \n"));
}

namespace
{
/** A small OffPAC wired as the formation learner wires its own. */
struct SmallAgent
{
  // Members hold pointers to members declared above them, and behavior takes the address of the
  // target's weights while it is being constructed. The declaration order therefore has to stay as
  // it is, and an agent must not be copied, since the copy's pointers would still lead into the
  // original.
  RandomSource random{1, 2, 3, 4};
  OneHotProjector projector;
  ActionArray<double> actions{2};
  StateActionTilings<double> toStateAction{&projector, &actions};
  BoltzmannDistribution<double> target{&random, &actions, featureCount};
  RTrace<double> criticTrace{featureCount, 1e-8};
  // Wraps criticTrace instead of owning entries of its own; the critic sees only the bounded
  // trace.
  MaxLengthTrace<double> boundedTrace{&criticTrace, 2000};
  GTDLambda<double> critic{0.1, 0.0, 0.9, 0.2, &boundedTrace};
  RTrace<double> actorTrace{featureCount, 1e-8};
  std::vector<Trace<double>*> actorTraces{&actorTrace};
  ActorLambdaOffPolicy<double> actor{&target, 0.1, 0.2, &actorTraces};
  // Uses the target's own weight vector, so each actor update reaches the behaviour policy without
  // copying.
  BoltzmannDistributionPerturbed<double> behavior{&random, &actions, &target.weights(), 0.01, 0.5};
  OffPAC<double> control{&behavior, &critic, &actor, &toStateAction, &projector};
};
} // namespace

TEST(OffPAC, LearnsFromRewardAndPersistsCriticAndActor)
{
  SmallAgent agent;
  PVector<double> x_t(1), x_tp1(1);
  x_t.setEntry(0, 1.0);
  x_tp1.setEntry(0, 2.0);
  const Action<double>* a = agent.control.initialize(x_t);
  ASSERT_NE(a, nullptr);
  a = agent.control.step(x_t, *a, x_tp1, 1.0, 0.0);
  ASSERT_NE(a, nullptr);
  EXPECT_DOUBLE_EQ(agent.control.lastDelta(), 1.0); // zero weights: delta is the reward
  EXPECT_NEAR(agent.control.lastRho(), 1.0, 0.02); // behaviour and target nearly agree at zero weights
  EXPECT_GT(agent.critic.weights()->getEntry(1), 0.0);
  // The two actions have different features (1 and 6) in x_t, so the gradient is not zero and a
  // positive error moves the policy weights.
  EXPECT_GT(agent.target.weights().l1Norm(), 0.0);
  EXPECT_GT(agent.control.predict(x_t), 0.0);

  rltest::ScratchDir dir;
  // Saving prints a summary line for each vector; capturing keeps it out of the test log.
  testing::internal::CaptureStdout();
  agent.control.persist(dir.path("agent"));
  testing::internal::GetCapturedStdout();
  // Two 4-byte ints of header and 20 doubles of 8 bytes: 168 bytes.
  EXPECT_EQ(rltest::readBytes(dir.path("agent.critic")).size(), 8u + 8u * featureCount);
  EXPECT_EQ(rltest::readBytes(dir.path("agent.actor.0")).size(), 8u + 8u * featureCount);

  SmallAgent restored;
  testing::internal::CaptureStdout();
  restored.control.resurrect(dir.path("agent"));
  testing::internal::GetCapturedStdout();
  // Exact equality is right here, because the doubles are stored as raw bytes and not as text.
  EXPECT_EQ(restored.critic.weights()->getEntry(1), agent.critic.weights()->getEntry(1));
  EXPECT_EQ(restored.target.weights().l1Norm(), agent.target.weights().l1Norm());

  agent.control.reset();
  EXPECT_EQ(agent.critic.weights()->l1Norm(), 0.0);
  EXPECT_EQ(agent.target.weights().l1Norm(), 0.0);
}

TEST(OffPAC, MissingCriticFileIsReportedAndTheActorNotRead)
{
  rltest::ScratchDir dir;
  SmallAgent agent;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(agent.control.resurrect(dir.path("none")));
  // Neither file exists, so trying the actor as well would have added a second error line.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR! (resurrect) file=" + dir.path("none") + ".critic\n");
}
