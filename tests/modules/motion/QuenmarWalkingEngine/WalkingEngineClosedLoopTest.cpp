// The walking engine in a closed loop with a simulated body, in-process: the
// body follows the engine's joints exactly (the measured joints of a cycle
// are the previous cycle's output), its forward kinematics is the real body
// model, its torso stays upright, and the torso pose and odometry come from
// the real TorsoPoseProvider on that body. So that the engine's stance error
// is what the body does and not a modelling gap, the engine is told the body:
// no bias of the measured centre of mass, and no roll of the torso while
// walking (the upright torso could not follow it).

#include "WalkingEngineFixture.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "modules/body/representations/Odometry.h"
#include "modules/motion/representations/MotionId.h"
#include "support/TestPaths.h"

using MotionType = QuenmarWalkingEngine::MotionType;

namespace
{
std::string sourceFile(const std::string& relativePath)
{
  std::ifstream file(std::string(testsupport::sourceDir()) + "/" + relativePath);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}
} // namespace

class WalkingEngineClosedLoopTest : public WalkingEngineFixture
{
protected:
  void startBody(const std::map<std::string, std::string>& files = {{"Kicks/walkkick1.cfg", sourceFile("Kicks/walkkick1.cfg")},
                                                                     {"Kicks/walkkick3.cfg", sourceFile("Kicks/walkkick3.cfg")}})
  {
    QuenmarWalkingEngine::Parameters parameters;
    parameters.walkComBodyRotation = 0.f;
    std::string text;
    StringStream stream(text);
    OutStream out(stream, false);
    out.writeObject(parameters);

    std::string configuration = walkingEngineConfiguration();
    const std::string torso = "WalkStandInTorsoPose TorsoPose\n";
    configuration.replace(configuration.find(torso), torso.size(),
                          "TorsoPoseProvider TorsoPose\nTorsoPoseProvider Odometry\n");
    harness = std::make_unique<testsupport::ModuleHarness>(configuration);
    harness->writeFile("config/QuenmarWalkingEngine.cfg", "measuredComBiasX=0\nparams=" + text + "\n");
    for(const auto& file : files)
      harness->writeFile(file.first, file.second);
    loadOutput = testsupport::ModuleHarness::captureOutput([&] { ASSERT_TRUE(harness->init()); });
    engine = harness->module<QuenmarWalkingEngine>();
    ASSERT_NE(engine, nullptr);
  }

  /** One cycle of the body; sums the engine's odometry and checks the joints. */
  void step()
  {
    harness->runCycles(1);
    const WalkingEngineOutput& out = output();
    walkStandIns().jointData.joints = out.joints;
    engineOdometry.translation += Vector2<>(out.odometryOffset.translation).rotate(engineOdometry.rotation) * 0.001;
    engineOdometry.rotation += out.odometryOffset.rotation; // not normalised: whole turns count
    const JointCalibration& calibration = walkStandIns().jointCalibration;
    for(int i = 0; i < 22; ++i)
    {
      const float angle = out.joints[i].angle;
      if(!(angle >= calibration.joints[i].minAngle - 1e-4f && angle <= calibration.joints[i].maxAngle + 1e-4f))
        ++jointsOutside;
    }
    if(out.executedWalk.kickType != 0)
      kicksPlayed.insert(out.executedWalk.kickType);
  }

  void steps(int count)
  {
    for(int i = 0; i < count; ++i)
      step();
  }

  /** Walks with the request until the engine steps; the cycles it took, or -1. */
  int startWalking(const Pose2D& speed)
  {
    walkStandIns().motionRequest.complexWalkRequest.speed = speed;
    for(int i = 0; i < 300; ++i)
    {
      step();
      if(engine->currentMotionType == MotionType::stepping)
        return i;
    }
    return -1;
  }

  const Pose2D& bodyOdometry() const { return harness->get<Odometry>()->pose; }

  std::string loadOutput;
  Pose2D engineOdometry; // m, rad: the sum of the engine's odometry offsets
  int jointsOutside = 0;
  std::set<int> kicksPlayed;
};

TEST_F(WalkingEngineClosedLoopTest, WalksForwardAndStopsWithAStopStep)
{
  startBody();
  EXPECT_EQ(loadOutput.find("Kicks/"), std::string::npos) << loadOutput; // both kicks load
  const int waited = startWalking(Pose2D(0., 100., 0.));
  ASSERT_GE(waited, 0);
  EXPECT_GT(waited, 20); // unstable until the stance has been steady for 200 ms

  steps(200); // up to speed
  const Pose2D engineBefore = engineOdometry;
  const Pose2D bodyBefore = bodyOdometry();
  int switches = 0;
  SupportLeg leg = engine->observedPendulumPlayer.supportLeg;
  for(int i = 0; i < 300; ++i) // 3 s of the engine's clock
  {
    step();
    if(engine->observedPendulumPlayer.supportLeg != leg)
    {
      leg = engine->observedPendulumPlayer.supportLeg;
      ++switches;
    }
  }
  // About 0.24 s per step; 100 mm per pair of steps.
  EXPECT_GE(switches, 12);
  EXPECT_LE(switches, 13);
  const double engineForward = engineOdometry.translation.x - engineBefore.translation.x;
  const double bodyForward = bodyOdometry().translation.x - bodyBefore.translation.x;
  EXPECT_GT(engineForward, 0.5); // m in 3 s, scaled by odometryScale 1.2
  EXPECT_LT(engineForward, 0.75);
  EXPECT_NEAR(bodyForward * 1.2, engineForward, 0.02); // the body's own odometry agrees
  EXPECT_NEAR(engineOdometry.translation.y - engineBefore.translation.y, 0., 0.02);
  EXPECT_NEAR(engineOdometry.rotation - engineBefore.rotation, 0., 0.02);
  EXPECT_GT(output().speed.translation.x, 180.); // mm/s of the engine's clock
  EXPECT_LT(output().speed.translation.x, 220.);
  EXPECT_FALSE(engine->instable);

  // Stand: the walk slows down and ends with a stop step.
  walkStandIns().motionRequest.motion = MotionId::STAND;
  StepType lastStep = StepType::normalStep;
  int cycles = 0;
  for(; cycles < 200 && engine->currentMotionType == MotionType::stepping; ++cycles)
  {
    lastStep = engine->pendulumPlayer.stepType;
    step();
  }
  EXPECT_LT(cycles, 100);
  EXPECT_EQ(engine->currentMotionType, MotionType::stand);
  EXPECT_EQ(lastStep, StepType::stopStep);
  EXPECT_TRUE(output().standing);
  EXPECT_TRUE(output().isLeavingPossible);
  steps(20);
  const Pose2D standing = bodyOdometry();
  const Pose2D engineStanding = engineOdometry;
  steps(100);
  EXPECT_NEAR(bodyOdometry().translation.x, standing.translation.x, 1e-6);
  EXPECT_NEAR(engineOdometry.translation.x, engineStanding.translation.x, 1e-6);
  EXPECT_EQ(output().speed, Pose2D());
  EXPECT_EQ(jointsOutside, 0);
}

TEST_F(WalkingEngineClosedLoopTest, TurnsAndWalksSideways)
{
  startBody();
  ASSERT_GE(startWalking(Pose2D(0.5, 0., 0.)), 0);
  steps(100);
  const Pose2D before = engineOdometry;
  steps(300);
  const double turned = engineOdometry.rotation - before.rotation;
  EXPECT_GT(turned, 2.); // rad in 3 s: 0.5 rad per pair of steps, scaled
  EXPECT_LT(turned, 3.5);
  EXPECT_LT((engineOdometry.translation - before.translation).abs(), 0.1);

  walkStandIns().motionRequest.complexWalkRequest.speed = Pose2D(0., 0., -40.);
  steps(100);
  const Pose2D sideways = engineOdometry;
  steps(300);
  const Vector2<> moved = Vector2<>(engineOdometry.translation - sideways.translation).rotate(-engineOdometry.rotation);
  // About 56 mm/s to the right: the observer's re-solves of the sideways
  // pendulum make the steps a little shorter than the 40 mm requested.
  EXPECT_LT(moved.y, -0.12); // m to the right in 3 s
  EXPECT_LT(std::abs(moved.x), 0.05);
  EXPECT_NEAR(engineOdometry.rotation, sideways.rotation, 0.05);
  EXPECT_EQ(jointsOutside, 0);
}

TEST_F(WalkingEngineClosedLoopTest, KicksWithEitherFootWhileWalking)
{
  startBody();
  ASSERT_GE(startWalking(Pose2D(0., 60., 0.)), 0);
  steps(100);
  WalkRequest& request = walkStandIns().motionRequest.complexWalkRequest;
  request.kickBallPosition = Vector2<>(150., 50.);
  request.kickTarget = Vector2<>(3000., 0.);
  for(const int kick : {1, 4, 3, 2})
  {
    request.kickType = kick;
    double reach = 0.; // how far the kicking foot swings ahead of the supporting one
    for(int i = 0; i < 150 && kicksPlayed.count(kick) == 0; ++i)
      step();
    for(int i = 0; i < 60 && engine->kickPlayer.isKickRunning(); ++i)
    {
      step();
      const bool left = kick % 2 == 1;
      const Pose3D& kicking = left ? engine->targetStance.leftFootPose : engine->targetStance.rightFootPose;
      reach = std::max(reach, kicking.translation.x);
    }
    EXPECT_EQ(kicksPlayed.count(kick), 1u) << kick;
    EXPECT_GT(reach, 20.) << kick; // mm; without a kick the swinging foot ends at 0
    request.kickType = 0;
    steps(100);
  }
  EXPECT_EQ(engine->currentMotionType, MotionType::stepping);
  EXPECT_FALSE(engine->instable);
  EXPECT_EQ(jointsOutside, 0);
}

TEST_F(WalkingEngineClosedLoopTest, FaultyKickFileMeansNoKick)
{
  startBody({{"Kicks/walkkick1.cfg", "proceed 100\nsetLeg 0 -10 0 0 0 0\n"}});
  EXPECT_NE(loadOutput.find("Kicks/walkkick1.cfg:2: expected float\nKicks/walkkick1.cfg: : failed to load file\n"
                            "Kicks/walkkick1.cfg: no kick description, kick types 1 and 2 are treated as no kick\n"
                            "Kicks/walkkick3.cfg: no kick description, kick types 3 and 4 are treated as no kick\n"),
            std::string::npos)
    << loadOutput;
  ASSERT_GE(startWalking(Pose2D(0., 100., 0.)), 0);
  const Pose2D before = engineOdometry;
  std::string printed;
  for(const int kick : {1, 7, 2})
  {
    walkStandIns().motionRequest.complexWalkRequest.kickType = kick;
    printed += testsupport::ModuleHarness::captureOutput([&] { steps(150); });
  }
  EXPECT_TRUE(kicksPlayed.empty());
  EXPECT_EQ(printed, "QuenmarWalkingEngine: kick type 1 selects no kick description, no kick\n"
                     "QuenmarWalkingEngine: kick type 7 selects no kick description, no kick\n"
                     "QuenmarWalkingEngine: kick type 2 selects no kick description, no kick\n");
  EXPECT_EQ(engine->currentMotionType, MotionType::stepping);
  EXPECT_GT(engineOdometry.translation.x - before.translation.x, 0.5);
  EXPECT_EQ(jointsOutside, 0);
}

TEST_F(WalkingEngineClosedLoopTest, StandingKickOnOneLegAndBackToWalking)
{
  // Walks into the one-leg stand, kicks with the free foot and walks on.
  startBody({{"Kicks/walkkick1.cfg", "setType standing\nproceed 200\nsetLeg 30 0 20 0 0 0\nproceed 200\n"}});
  ASSERT_GE(startWalking(Pose2D()), 0);
  steps(50);
  walkStandIns().motionRequest.complexWalkRequest.kickType = 1;
  int cycles = 0;
  for(; cycles < 200 && !engine->kickPlayer.isKickRunning(); ++cycles)
    step();
  ASSERT_LT(cycles, 200);
  EXPECT_EQ(engine->currentMotionType, MotionType::standRight);
  EXPECT_EQ(output().executedWalk.kickType, 1);
  steps(10);
  EXPECT_GT(engine->targetStance.leftFootPose.translation.x, 5.); // the left foot swings forward

  walkStandIns().motionRequest.complexWalkRequest.kickType = 0;
  walkStandIns().motionRequest.complexWalkRequest.speed = Pose2D(0., 60., 0.);
  steps(600);
  EXPECT_EQ(engine->currentMotionType, MotionType::stepping);
  EXPECT_EQ(jointsOutside, 0);
}
