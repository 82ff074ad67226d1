/*
 * Checks how a ball seen by the camera as distance and two angles becomes a Cartesian position
 * over the ground. Tests write the observation and the head and torso poses into one shared input
 * object, a provider module copies them into three representations, and one harness cycle runs the
 * converter on them. Poses must be set before see() is called, because see() runs that cycle.
 */
#include "framework/Module.h"
#include "math/Common.h"
#include "tools/RobotModel/BodyPart.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/BallPerceptPolar.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using testsupport::ModuleHarness;

namespace
{
struct BallPerceptInputs
{
  bool seen = true;
  float distance = 0.f;
  float horizontal = 0.f; // degrees
  float vertical = 0.f;   // degrees
  Pose3D head;            // in the torso frame
  Pose3D torso;           // over the ground
};

// The harness creates the provider from its name in the configuration text, so a test holds no
// pointer to it; both sides meet in this one object instead.
BallPerceptInputs& ballInputs()
{
  static BallPerceptInputs inputs;
  return inputs;
}
} // namespace

MODULE(BallPerceptTestInputs)
  PROVIDES(BallPerceptPolar)
  PROVIDES(FKModel)
  PROVIDES(TorsoPose)
END_MODULE

class BallPerceptTestInputs : public BallPerceptTestInputsBase
{
public:
  ~BallPerceptTestInputs() override { delete tree; }

  void update(BallPerceptPolar& polar) override
  {
    polar.seen = ballInputs().seen;
    polar.distance = ballInputs().distance;
    polar.horizontalAngle = ballInputs().horizontal;
    polar.verticalAngle = ballInputs().vertical;
  }

  void update(FKModel& fkModel) override
  {
    // Built on the first cycle only; later cycles reuse the tree and just overwrite the head pose.
    if(!tree)
    {
      // 23 parts only so that the model can hold its poses; they are set directly.
      tree = new BodyPart(-1, "torso", nullptr, Vector3<>(), Vector3<>(), 1., 0, 0, 0, Vector3<>(), 0);
      BodyPart* parent = tree;
      // Each part becomes the parent of the next, giving a single chain: the root plus 22 parts
      // makes the 23 passed to setup.
      for(int i = 0; i < 22; ++i)
        parent = new BodyPart(i, "part", parent, Vector3<>(), Vector3<>(), 1., 0, 0, 0, Vector3<>(0, 0, 1), 0);
      fkModel.setup(tree, 23, false);
    }
    fkModel.bodyPartPoses[2] = ballInputs().head;
  }

  void update(TorsoPose& torsoPose) override
  {
    torsoPose.rotation = ballInputs().torso.rotation;
    torsoPose.translation = ballInputs().torso.translation;
  }

private:
  BodyPart* tree = nullptr;
};

MAKE_MODULE(BallPerceptTestInputs)

namespace
{
class BallPerceptConverterTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The inputs are static and outlive a test, so without this reset a pitched torso or an unseen
    // ball would leak into the next one.
    ballInputs() = BallPerceptInputs();
    harness = std::make_unique<ModuleHarness>(
      "[main]\nBallPerceptTestInputs BallPerceptPolar\nBallPerceptTestInputs FKModel\n"
      "BallPerceptTestInputs TorsoPose\nPolarBallPerceptConverter BallPercept\n");
    ASSERT_TRUE(harness->init());
  }

  // Leaves the head and torso poses as they are. The result is a reference to what the harness
  // holds, not a copy, so check it before the next cycle.
  const BallPercept& see(float distance, float horizontal, float vertical)
  {
    ballInputs().seen = true;
    ballInputs().distance = distance;
    ballInputs().horizontal = horizontal;
    ballInputs().vertical = vertical;
    harness->runCycles(1);
    return *harness->get<BallPercept>();
  }

  static void expectPos(const BallPercept& percept, double x, double y, double z)
  {
    EXPECT_NEAR(percept.pos.x, x, 1e-6);
    EXPECT_NEAR(percept.pos.y, y, 1e-6);
    EXPECT_NEAR(percept.pos.z, z, 1e-6);
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(BallPerceptConverterTest, PolarToCartesianWithIdentityPoses)
{
  const BallPercept& left = see(2.f, 90.f, 0.f);
  EXPECT_TRUE(left.updated);
  EXPECT_EQ(left.confidence, 1.0);
  // Positive horizontal angles point left: x = 2 cos 90 = 0 and y = 2 sin 90 = 2.
  expectPos(left, 0, 2, 0);
  expectPos(see(1.f, 0.f, -30.f), std::cos(pi / 6), 0, -0.5);
  expectPos(see(1.f, -45.f, 0.f), std::sqrt(0.5), -std::sqrt(0.5), 0);
}

TEST_F(BallPerceptConverterTest, HeadAndTorsoPosesPlaceTheBallOverTheGround)
{
  // A head 0.5 m above the ground.
  ballInputs().torso = Pose3D(0., 0., 0.5);
  // The ball is 1 m away and 30 degrees down, so z = -0.5 in the head frame; the torso height of
  // 0.5 lifts it to 0.
  expectPos(see(1.f, 0.f, -30.f), std::cos(pi / 6), 0, 0);

  // The head turned 90 degrees to the left, 0.1 m above the torso, and the
  // torso pitched forward by 90 degrees (lying on its front).
  ballInputs().head = Pose3D(RotationMatrix::fromAxisAngle(Vector3<>(0, 0, 1), pi_2), Vector3<>(0, 0, 0.1));
  // This pitch turns the torso's up axis into the ground's forward axis, so the head's 0.1 offset
  // ends up in x, while y stays 1.
  ballInputs().torso = Pose3D(RotationMatrix::fromAxisAngle(Vector3<>(0, 1, 0), pi_2), Vector3<>(0, 0, 0.5));
  // Head frame (1, 0, 0) -> torso frame (0, 1, 0) + (0, 0, 0.1) -> ground: Ry(90)(0, 1, 0.1) + (0, 0, 0.5).
  expectPos(see(1.f, 0.f, 0.f), 0.1, 1, 0.5);
}

TEST_F(BallPerceptConverterTest, UnseenBallKeepsTheLastPosition)
{
  // Runs the cycle directly, since see() would set the ball to seen.
  ballInputs().seen = false;
  harness->runCycles(1);
  const BallPercept& never = *harness->get<BallPercept>();
  EXPECT_FALSE(never.updated);
  EXPECT_EQ(never.confidence, 0.);
  EXPECT_EQ(never.pos, Vector3<>());

  see(2.f, 90.f, 0.f);
  ballInputs().seen = false;
  // A converter that ignored the seen flag would now report (0, 5, 0) instead of the old (0, 2,
  // 0).
  ballInputs().distance = 5.f;
  harness->runCycles(1);
  const BallPercept& lost = *harness->get<BallPercept>();
  EXPECT_FALSE(lost.updated);
  EXPECT_EQ(lost.confidence, 0.);
  expectPos(lost, 0, 2, 0);
}
