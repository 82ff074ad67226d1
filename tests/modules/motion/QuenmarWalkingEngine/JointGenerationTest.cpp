// Joint generation: the target stance through balance control, the centre-of-
// mass fit and the leg inverse kinematics into joint angles, checked through
// the simulated body's forward kinematics.

#include "WalkingEngineFixture.h"

#include <cmath>
#include <cstdlib>

#include "modules/body/representations/ArmContact.h"
#include "modules/motion/LegJointConversion.h"

using MotionType = QuenmarWalkingEngine::MotionType;

class JointGenerationTest : public WalkingEngineFixture
{
protected:
  // Centre of mass relative to each ankle (mm) of the body driven by the output.
  void comOverAnkles(Vector3<>& left, Vector3<>& right)
  {
    RobotModel model;
    model.setupLike(fkModel());
    model.update(output().joints);
    left = (model.centerOfMass - model.jointPoses[15].translation) * 1000.;
    right = (model.centerOfMass - model.jointPoses[21].translation) * 1000.;
  }

  static double watched(const char* key)
  {
    DebugModifyEntry* entry = registerDebugModify(key);
    DebugLock lock;
    return std::atof(entry->value.c_str());
  }

  static void watch(const char* key, int count)
  {
    registerDebugModify(key)->watchCount = count;
  }
};

TEST_F(JointGenerationTest, StandingPutsTheBodysCentreOfMassWhereTheStanceWantsIt)
{
  start();
  run(3);
  // Stand stance: centre of mass 6.5 mm ahead of the feet's origin, 258 mm
  // above the soles, the feet 50 mm to either side; the ankles 50 mm above the soles.
  Vector3<> left;
  Vector3<> right;
  comOverAnkles(left, right);
  EXPECT_NEAR(left.x, 6.5, 0.1);
  EXPECT_NEAR(left.y, -50., 0.1);
  EXPECT_NEAR(left.z, 258. - 50., 0.1);
  EXPECT_NEAR(right.x, 6.5, 0.1);
  EXPECT_NEAR(right.y, 50., 0.1);
  EXPECT_NEAR(right.z, 258. - 50., 0.1);

  // Level feet, mirrored legs, no hip yaw.
  RobotModel model;
  model.setupLike(fkModel());
  model.update(output().joints);
  EXPECT_NEAR(model.bodyPartPoses[16].rotation.getRotationVector().abs(), 0., 1e-4);
  EXPECT_NEAR(model.bodyPartPoses[22].rotation.getRotationVector().abs(), 0., 1e-4);
  const JointValues& joints = output().joints;
  EXPECT_NEAR(joints[10].angle, 0.f, 1e-5f);
  for(int i = 12; i < 15; ++i)
    EXPECT_NEAR(joints[i].angle, joints[i + 6].angle, 1e-5f) << i;
  EXPECT_NEAR(joints[11].angle, -joints[17].angle, 1e-5f);

  // The fit accepted its offset; the ankles' midpoint is remembered.
  EXPECT_NE(engine->comOffset().x, 0.);
  EXPECT_NEAR(engine->ankleMid().x, -6.5, 1e-9);
  EXPECT_NEAR(engine->ankleMid().z, -258. + 50., 1e-9);
}

TEST_F(JointGenerationTest, AnkleHardnessFromTheParameters)
{
  start();
  run(1);
  changeParameters([](QuenmarWalkingEngine::Parameters& p) {
    p.standHardnessAnklePitch = 0.6f;
    p.standHardnessAnkleRoll = 0.4f;
  });
  run(1);
  const JointValues& joints = output().joints;
  EXPECT_EQ(joints[14].hardness, 0.6f);
  EXPECT_EQ(joints[20].hardness, 0.6f);
  EXPECT_EQ(joints[15].hardness, 0.4f);
  EXPECT_EQ(joints[21].hardness, 0.4f);
  EXPECT_EQ(joints[13].hardness, 1.f);
  // Without an arm-contact provider the arms keep their hardness.
  EXPECT_EQ(joints[2].hardness, 1.f);
}

TEST_F(JointGenerationTest, BalanceMovesTheCentreOfMassAgainstTheError)
{
  start();
  run(3);
  Vector3<> left;
  Vector3<> right;
  comOverAnkles(left, right);
  const double baseline = left.x;

  // P gain 0.5 on a forced forward error of 4 mm: 2 mm back.
  changeParameters(
      [](QuenmarWalkingEngine::Parameters& p) { p.balanceCom.x = QuenmarPIDCorrector::Parameters(0.5f, 0.f, 0.f, 100.f); });
  setDebugValue("module:WalkingEngine:errorX", "4", 2);
  run(4);
  comOverAnkles(left, right);
  EXPECT_NEAR(left.x, baseline - 2., 0.1);
  EXPECT_NEAR(right.x, baseline - 2., 0.1);

  // Balance off: the stance as it is; the controllers keep their state.
  changeParameters([](QuenmarWalkingEngine::Parameters& p) { p.balance = false; });
  const float lastError = engine->leftComControl(0).lastError;
  run(4);
  comOverAnkles(left, right);
  EXPECT_NEAR(left.x, baseline, 0.1);
  EXPECT_EQ(engine->leftComControl(0).lastError, lastError);
  setDebugValue("module:WalkingEngine:errorX", "", 0);
}

TEST_F(JointGenerationTest, UnreachableStanceIsNeverAccepted)
{
  // The centre of mass 400 mm above the soles: the legs cannot reach.
  QuenmarWalkingEngine::Parameters parameters;
  parameters.standComPosition.z = 400.;
  std::string text;
  StringStream stream(text);
  OutStream out(stream, false);
  out.writeObject(parameters);
  start("params=" + text + "\n");
  run(2);
  EXPECT_EQ(engine->comOffset().x, 0.);
  EXPECT_EQ(engine->comOffset().y, 0.);
  EXPECT_EQ(engine->comOffset().z, 0.);
  // The legs are stretched towards the targets; the angles are written anyway.
  EXPECT_NEAR(engine->engineJoints()[13].angle, 0.f, 1e-3f);
  EXPECT_TRUE(output().active);
}

TEST_F(JointGenerationTest, ArmsGoLimpOnContactAndStiffenOver200Cycles)
{
  inputs.withArmContact = true;
  start();
  inputs.armContact.directionRight = 1;
  run(1);
  for(int i = 6; i < 10; ++i)
    EXPECT_EQ(output().joints[i].hardness, 0.f) << i;
  for(int i = 2; i < 6; ++i)
    EXPECT_EQ(output().joints[i].hardness, 1.f) << i;

  inputs.armContact.directionRight = 0;
  inputs.armContact.directionLeft = 2;
  run(10);
  EXPECT_NEAR(output().joints[6].hardness, 0.05f, 1e-6f);
  EXPECT_EQ(output().joints[2].hardness, 0.f);
  inputs.armContact.directionLeft = 0;
  run(200);
  EXPECT_EQ(output().joints[6].hardness, 1.f);
  EXPECT_EQ(output().joints[5].hardness, 1.f);

  // Player 6 keeps its arms as they are.
  inputs.playerInfo.unum = 6;
  inputs.armContact.directionRight = 1;
  run(1);
  EXPECT_EQ(output().joints[6].hardness, 1.f);
}

TEST_F(JointGenerationTest, SwingingSideSinksByTheLiftJerk)
{
  start();
  run(1);
  // Steps in place on the left foot, the swinging foot not lifted by the
  // stance (its lift window is the second half of the step), but the step
  // has a lift: the swinging side sinks by the jerk. Balance control off,
  // no sideways body roll; the stability flag is forced off so that the
  // engine walks.
  changeParameters([](QuenmarWalkingEngine::Parameters& p) {
    p.balance = false;
    p.walkComBodyRotation = 0.f;
    p.walkLiftPhase = QuenmarPhaseParameters(0.5f, 0.5f);
    p.walkLiftOffsetJerk = 5.f;
  });
  setDebugValue("module:WalkingEngine:instable", "false", 2);
  struct ForcedStable
  {
    ~ForcedStable() { setDebugValue("module:WalkingEngine:instable", "", 0); }
  } forcedStable;
  const auto inFirstThirdOnTheLeftFoot = [&] {
    const PendulumPlayer& player = engine->executedPlayer();
    return engine->motionType() == MotionType::stepping && player.stepType != StepType::startStep &&
           player.supportLeg == SupportLeg::left && player.lift.z != 0. &&
           (player.t - player.tb) / (player.te - player.tb) < 0.3f;
  };
  watch("module:WalkingEngine:leftTargetZ", 1);
  watch("module:WalkingEngine:rightTargetZ", 1);
  int cycles = 0;
  for(run(1); cycles < 200 && !inFirstThirdOnTheLeftFoot(); ++cycles)
    run(1);
  ASSERT_LT(cycles, 200);
  EXPECT_NEAR(watched("module:WalkingEngine:rightTargetZ") - watched("module:WalkingEngine:leftTargetZ"), 5., 1e-5);

  changeParameters([](QuenmarWalkingEngine::Parameters& p) { p.walkLiftOffsetJerk = 0.f; });
  run(1);
  ASSERT_LT((engine->executedPlayer().t - engine->executedPlayer().tb) /
                (engine->executedPlayer().te - engine->executedPlayer().tb),
            0.5f);
  EXPECT_NEAR(watched("module:WalkingEngine:rightTargetZ") - watched("module:WalkingEngine:leftTargetZ"), 0., 1e-5);
  watch("module:WalkingEngine:leftTargetZ", 0);
  watch("module:WalkingEngine:rightTargetZ", 0);
}
