// The walking engine in a closed loop with a simulated body, in-process: the
// body follows the engine's joints exactly (the measured joints of a cycle
// are the previous cycle's output), its forward kinematics is the real body
// model, its torso stays upright, and the torso pose and odometry come from
// the real TorsoPoseProvider on that body. The engine runs the reference
// record (tests/data/QuenmarWalkingEngine.reference.cfg), and FrameInfo advances by the simulator's
// 20 ms per cycle, as in a game.

#include "WalkingEngineFixture.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "modules/body/representations/Odometry.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/simulation/representations/JointId.h"

using MotionType = QuenmarWalkingEngine::MotionType;

namespace
{
constexpr double cycleSeconds = 0.02; // simulated time per cycle
constexpr double motorSpeed = 6.14;   // rad/s, the simulated motors' limit

int cyclesOf(double seconds)
{
  return static_cast<int>(std::lround(seconds / cycleSeconds));
}
} // namespace

class WalkingEngineClosedLoopTest : public WalkingEngineFixture
{
protected:
  void startBody(const std::map<std::string, std::string>& files = {
                     {"Kicks/walkkick1.cfg", testsupport::shippedFile("Kicks/walkkick1.cfg")},
                     {"Kicks/walkkick3.cfg", testsupport::shippedFile("Kicks/walkkick3.cfg")}})
  {
    inputs.withTorsoPose = false;
    create(referenceEngineConfig(), "TorsoPoseProvider TorsoPose\nTorsoPoseProvider Odometry\n", files);
    loadOutput = testsupport::ModuleHarness::captureOutput([&] { ASSERT_TRUE(harness->init()); });
    engine = harness->module<QuenmarWalkingEngine>();
    ASSERT_NE(engine, nullptr);
  }

  /** One cycle of the body; sums the engine's odometry and checks the joints. */
  void step()
  {
    cycle();
    const WalkingEngineOutput& out = output();
    inputs.jointData.joints = out.joints;
    engineOdometry.translation += Vector2<>(out.odometryOffset.translation).rotate(engineOdometry.rotation) * 0.001;
    engineOdometry.rotation += out.odometryOffset.rotation; // not normalised: whole turns count
    const JointCalibration& calibration = inputs.jointCalibration;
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
    inputs.motionRequest.complexWalkRequest.speed = speed;
    for(int i = 0; i < 300; ++i)
    {
      step();
      if(engine->motionType() == MotionType::stepping)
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
  EXPECT_GT(waited, cyclesOf(0.2)); // unstable until the stance has been steady for 200 ms

  steps(cyclesOf(2.)); // up to speed
  const Pose2D engineBefore = engineOdometry;
  const Pose2D bodyBefore = bodyOdometry();
  int switches = 0;
  SupportLeg leg = engine->observedPlayer().supportLeg;
  for(int i = 0; i < cyclesOf(3.); ++i)
  {
    step();
    if(engine->observedPlayer().supportLeg != leg)
    {
      leg = engine->observedPlayer().supportLeg;
      ++switches;
    }
  }
  // About 0.24 s per step; 100 mm per pair of steps, forward.
  EXPECT_GE(switches, 12);
  EXPECT_LE(switches, 13);
  const double engineForward = engineOdometry.translation.x - engineBefore.translation.x;
  const double bodyForward = bodyOdometry().translation.x - bodyBefore.translation.x;
  EXPECT_GT(engineForward, 0.5); // m in 3 s, scaled by odometryScale 1.2
  EXPECT_LT(engineForward, 0.75);
  EXPECT_NEAR(bodyForward * 1.2, engineForward, 0.02); // the body's own odometry agrees
  EXPECT_NEAR(engineOdometry.translation.y - engineBefore.translation.y, 0., 0.02);
  EXPECT_NEAR(engineOdometry.rotation - engineBefore.rotation, 0., 0.02);
  EXPECT_GT(output().speed.translation.x, 180.); // mm/s
  EXPECT_LT(output().speed.translation.x, 220.);
  EXPECT_FALSE(engine->isInstable());

  // Stand: the walk slows down, steps on in place while its steps are still long, and
  // ends with a stop step.
  inputs.motionRequest.motion = MotionId::STAND;
  StepType lastStep = StepType::normalStep;
  int cycles = 0;
  for(; cycles < cyclesOf(4.) && engine->motionType() == MotionType::stepping; ++cycles)
  {
    lastStep = engine->executedPlayer().stepType;
    step();
  }
  EXPECT_LT(cycles, cyclesOf(1.5));
  EXPECT_GT(cycles, cyclesOf(0.5));
  EXPECT_EQ(engine->motionType(), MotionType::stand);
  EXPECT_EQ(lastStep, StepType::stopStep);
  EXPECT_TRUE(output().standing);
  EXPECT_TRUE(output().isLeavingPossible);
  steps(cyclesOf(0.2));
  const Pose2D standing = bodyOdometry();
  const Pose2D engineStanding = engineOdometry;
  steps(cyclesOf(1.));
  EXPECT_NEAR(bodyOdometry().translation.x, standing.translation.x, 1e-6);
  EXPECT_NEAR(engineOdometry.translation.x, engineStanding.translation.x, 1e-6);
  EXPECT_EQ(output().speed, Pose2D());
  EXPECT_EQ(jointsOutside, 0);
}

TEST_F(WalkingEngineClosedLoopTest, UpcomingOdometryIsTheWayStillAheadInASteadyForwardWalk)
{
  // What is still to come can only shrink while a step is walked, and in a
  // forward walk it never points backwards; it grows once per step, when the
  // executed player takes on the next step.
  startBody();
  ASSERT_GE(startWalking(Pose2D(0., 100., 0.)), 0);
  steps(cyclesOf(2.)); // up to speed
  double lowest = 1e9, highest = -1e9; // mm
  int shrinking = 0, growing = 0, validCycles = 0;
  double last = 0.;
  SupportLeg lastLeg = engine->executedPlayer().supportLeg;
  for(int i = 0; i < cyclesOf(3.); ++i)
  {
    step();
    const WalkingEngineOutput& out = output();
    const double x = out.upcomingOdometryOffset.translation.x;
    const SupportLeg leg = engine->executedPlayer().supportLeg;
    if(out.upcomingOdometryOffsetValid)
    {
      ++validCycles;
      lowest = std::min(lowest, x);
      highest = std::max(highest, x);
    }
    if(i > 0 && leg == lastLeg)
      (x <= last + 1. ? shrinking : growing) += 1;
    last = x;
    lastLeg = leg;
  }
  EXPECT_GT(validCycles, cyclesOf(2.));
  EXPECT_GT(lowest, 0.) << "highest " << highest;
  EXPECT_GT(highest, 100.); // mm: more than a step of about 100 mm, scaled by 1.8, at a step's start
  EXPECT_EQ(growing, 0) << shrinking;
}

TEST_F(WalkingEngineClosedLoopTest, TurnsAndWalksSideways)
{
  startBody();
  ASSERT_GE(startWalking(Pose2D(0.5, 0., 0.)), 0);
  steps(cyclesOf(1.));
  const Pose2D before = engineOdometry;
  steps(cyclesOf(3.));
  const double turned = engineOdometry.rotation - before.rotation;
  EXPECT_GT(turned, 2.); // rad in 3 s: 0.5 rad per pair of steps, scaled
  EXPECT_LT(turned, 3.5);
  EXPECT_LT((engineOdometry.translation - before.translation).abs(), 0.1);

  inputs.motionRequest.complexWalkRequest.speed = Pose2D(0., 0., -40.);
  steps(cyclesOf(1.));
  const Pose2D sideways = engineOdometry;
  steps(cyclesOf(3.));
  const Vector2<> moved = Vector2<>(engineOdometry.translation - sideways.translation).rotate(-engineOdometry.rotation);
  // About 56 mm/s to the right: the observer's re-solves of the sideways
  // pendulum make the steps a little shorter than the 40 mm requested.
  EXPECT_LT(moved.y, -0.12); // m to the right in 3 s
  EXPECT_LT(std::abs(moved.x), 0.05);
  EXPECT_NEAR(engineOdometry.rotation, sideways.rotation, 0.05);
  EXPECT_EQ(jointsOutside, 0);
}

TEST_F(WalkingEngineClosedLoopTest, AForwardWalkWithASidewaysShareKeepsItsForwardSpeed)
{
  // A path a few degrees off the robot's heading asks for full forward speed
  // and a little sideways. A sideways step that began as early as its
  // sideways swing asks would stretch its first half, its forward swing would
  // lose speed, and the walk would keep about half its forward speed.
  const auto forwardSpeed = [&](double sideways) {
    startBody();
    engineOdometry = Pose2D();
    EXPECT_GE(startWalking(Pose2D(0., 1000., sideways)), 0);
    steps(cyclesOf(8.));
    const Pose2D before = engineOdometry;
    steps(cyclesOf(3.));
    return Vector2<>(engineOdometry.translation - before.translation).rotate(-before.rotation).x / 3.; // m/s
  };
  const double straight = forwardSpeed(0.);
  EXPECT_GT(forwardSpeed(100.), 0.9 * straight);
  EXPECT_GT(forwardSpeed(-250.), 0.85 * straight);
  EXPECT_EQ(jointsOutside, 0);
}

TEST_F(WalkingEngineClosedLoopTest, StillUprightRobotIsStableSoAForwardWalkStartsAndGoesForward)
{
  // Standing still and upright on the body that is its model, the measured
  // centre of mass is where the engine expects it: the mean squared stance
  // error stays far below the threshold that clears the instability. A
  // constant offset of 10 mm alone would hold it at about 100 mm^2, right on
  // that threshold, and the robot would read itself as falling backwards.
  startBody();
  inputs.motionRequest.motion = MotionId::STAND;
  steps(cyclesOf(3.)); // the ring of the last 100 squared errors forgets the start from lying joints
  ASSERT_EQ(engine->motionType(), MotionType::stand);
  const float offThreshold = engine->getParameters().stabilizerOffThreshold;
  float worst = 0.f;
  for(int i = 0; i < cyclesOf(2.); ++i)
  {
    step();
    worst = std::max(worst, engine->stanceMonitor().averageErrorSquare());
  }
  EXPECT_LT(worst, 0.01f * offThreshold); // mm^2
  EXPECT_FALSE(engine->isInstable());

  // Asked to walk forward it steps at once, and forward: every step planned
  // from the request is half the pair, and once the start step (which
  // leaves the rest) is over every step the observer executes goes forward.
  inputs.motionRequest.motion = MotionId::WALK;
  const int waited = startWalking(Pose2D(0., 100., 0.));
  ASSERT_GE(waited, 0);
  EXPECT_LE(waited, 1);
  const Pose2D engineBefore = engineOdometry;
  const Pose2D bodyBefore = bodyOdometry();
  const ObservedPendulumPlayer& player = engine->observedPlayer();
  double shortestPlanned = 1000.; // mm
  double longestPlanned = -1000.;
  double shortestExecuted = 1000.;
  for(int i = 0; i < cyclesOf(2.); ++i)
  {
    step();
    shortestPlanned = std::min(shortestPlanned, engine->stepPlanner().lastPlan().s.translation.x);
    longestPlanned = std::max(longestPlanned, engine->stepPlanner().lastPlan().s.translation.x);
    if(player.stepType != StepType::startStep)
      shortestExecuted = std::min(shortestExecuted, player.next.s.translation.x);
  }
  EXPECT_EQ(shortestPlanned, 50.);
  EXPECT_EQ(longestPlanned, 50.);
  EXPECT_GT(shortestExecuted, 10.);
  EXPECT_GT(engineOdometry.translation.x - engineBefore.translation.x, 0.2); // m in 2 s from the stand
  EXPECT_GT(bodyOdometry().translation.x - bodyBefore.translation.x, 0.15);
  EXPECT_NEAR(bodyOdometry().translation.y - bodyBefore.translation.y, 0., 0.02);
  EXPECT_FALSE(engine->isInstable());
  EXPECT_EQ(jointsOutside, 0);
}

TEST_F(WalkingEngineClosedLoopTest, StepsLastTheirPlannedDurationInSimulatedTime)
{
  // The step time advances by FrameInfo's cycle time, so a step that lasts
  // te - tb seconds of the engine's clock takes that long on the simulator's
  // clock, (te - tb) / 20 ms cycles (about 12 for a quarter of a second).
  // Sideways the steps alternate between a long and a short one.
  const Pose2D speeds[] = {Pose2D(), Pose2D(0., 200., 0.), Pose2D(0., 0., 60.)};
  for(const Pose2D& speed : speeds)
  {
    SCOPED_TRACE(testing::Message() << "speed x " << speed.translation.x << ", y " << speed.translation.y);
    harness.reset();
    inputs = WalkInputs::defaults();
    startBody();
    ASSERT_GE(startWalking(speed), 0);
    steps(cyclesOf(2.)); // up to speed

    const ObservedPendulumPlayer& player = engine->observedPlayer();
    SupportLeg leg = player.supportLeg;
    int switchedCycle = -1;
    double switchedAt = 0.; // s of FrameInfo time
    double firstSwitch = 0.;
    double durations = 0.;  // s: the steps' own durations, summed
    int stepsCounted = 0;
    float duration = 0.f;
    for(int i = 0; i < cyclesOf(4.); ++i)
    {
      step();
      if(player.supportLeg == leg)
      {
        duration = player.te - player.tb; // as the observer leaves it by the switch
        continue;
      }
      leg = player.supportLeg;
      const double now = harness->get<FrameInfo>()->time;
      if(switchedCycle < 0)
        firstSwitch = now;
      else
      {
        EXPECT_NEAR(i - switchedCycle, duration / cycleSeconds, 1.) << "step " << stepsCounted;
        EXPECT_NEAR(now - switchedAt, duration, cycleSeconds) << "step " << stepsCounted;
        durations += duration;
        ++stepsCounted;
      }
      switchedCycle = i;
      switchedAt = now;
    }
    ASSERT_GE(stepsCounted, 10);
    EXPECT_NEAR(switchedAt - firstSwitch, durations, cycleSeconds); // no drift over the steps
    EXPECT_GT(durations / stepsCounted, 0.2); // s per step
    EXPECT_LT(durations / stepsCounted, 0.3);
  }
}

TEST_F(WalkingEngineClosedLoopTest, FullSpeedForwardStepsLiftTheSwingingFootHighest)
{
  // The highest the swinging foot gets (mm above the support sole) in 2 s
  // of walking at each full speed.
  const auto peakLift = [&](const Pose2D& speed) {
    harness.reset();
    inputs = WalkInputs::defaults();
    startBody();
    EXPECT_GE(startWalking(speed), 0);
    steps(cyclesOf(2.)); // up to speed
    double peak = 0.;
    for(int i = 0; i < cyclesOf(2.); ++i)
    {
      step();
      peak = std::max({peak, engine->currentTargetStance().leftFootPose.translation.z,
                       engine->currentTargetStance().rightFootPose.translation.z});
    }
    return peak;
  };
  const double forward = peakLift(Pose2D(0., 270., 0.));
  const double backward = peakLift(Pose2D(0., -140., 0.));
  const double sideways = peakLift(Pose2D(0., 0., 130.));
  EXPECT_NEAR(forward, 45., 1.);  // walkLiftOffsetZAtFullSpeedX
  EXPECT_NEAR(backward, 25., 1.); // walkLiftOffset.z
  // Towards walkLiftOffsetAtFullSpeedY.z (35) by the step's width, which
  // the observer's re-solves make a little shorter than requested.
  EXPECT_NEAR(sideways, 34., 2.);
  EXPECT_GT(forward, std::max(backward, sideways) + 5.);
  EXPECT_EQ(jointsOutside, 0);
}

TEST_F(WalkingEngineClosedLoopTest, TrapezoidSwingAsksLessOfTheLegJointsAtFullSpeed)
{
  // The simulated motors turn a joint at most 6.14 rad/s. At full forward
  // speed, with a low lift, the half-cosine swing asks the swinging hip
  // pitch and knee for more than that in the middle of the step; the
  // trapezoids, with the same record, keep both within it and walk nearly
  // as far. The ankle pitch, which keeps the swinging sole
  // level while the shank swings through, still asks for more at this
  // cadence, but less.
  struct Walked
  {
    double peak[3] = {}; // rad/s between two cycles: hip pitch, knee, ankle pitch of either leg
    int overCap[3] = {}; // cycles in which one of them was asked for more than the cap
    double forward = 0.; // m of the body's own odometry
  };
  const auto walk = [&](const std::string& swingKeys) {
    harness.reset();
    inputs = WalkInputs::defaults();
    inputs.withTorsoPose = false;
    create(referenceEngineConfigWith("walkLiftOffsetZAtFullSpeedX", "10") + swingKeys,
           "TorsoPoseProvider TorsoPose\nTorsoPoseProvider Odometry\n", {});
    EXPECT_TRUE(harness->init());
    engine = harness->module<QuenmarWalkingEngine>();
    Walked walked;
    EXPECT_GE(startWalking(Pose2D(0., 1000., 0.)), 0);
    steps(cyclesOf(6.)); // up to speed
    const double startX = bodyOdometry().translation.x;
    JointValues previous = output().joints;
    for(int i = 0; i < cyclesOf(4.); ++i)
    {
      step();
      for(int j = 0; j < 3; ++j)
      {
        double fastest = 0.;
        for(const int joint : {lHipPitch + j, rHipPitch + j})
          fastest = std::max(fastest, std::abs(output().joints[joint].angle - previous[joint].angle) / cycleSeconds);
        walked.peak[j] = std::max(walked.peak[j], fastest);
        if(fastest > motorSpeed)
          ++walked.overCap[j];
      }
      previous = output().joints;
    }
    walked.forward = bodyOdometry().translation.x - startX;
    return walked;
  };

  const Walked cosine = walk("");
  const Walked trapezoid = walk("walkMoveRamp=0.1\nwalkLiftRamp=0.35\n");
  for(int j = 0; j < 2; ++j)
  {
    SCOPED_TRACE(j == 0 ? "hip pitch" : "knee");
    EXPECT_GT(cosine.peak[j], motorSpeed + 0.5);
    EXPECT_GT(cosine.overCap[j], 10); // of 200 cycles
    EXPECT_LT(trapezoid.peak[j], motorSpeed);
    EXPECT_EQ(trapezoid.overCap[j], 0);
  }
  EXPECT_GT(cosine.peak[2], motorSpeed);
  EXPECT_LT(trapezoid.peak[2], 0.75 * cosine.peak[2]);
  EXPECT_GT(cosine.forward, 1.); // m in 4 s
  EXPECT_GT(trapezoid.forward, 0.85 * cosine.forward);
  EXPECT_EQ(jointsOutside, 0);
}

TEST_F(WalkingEngineClosedLoopTest, KicksWithEitherFootWhileWalking)
{
  startBody();
  ASSERT_GE(startWalking(Pose2D(0., 60., 0.)), 0);
  steps(100);
  WalkRequest& request = inputs.motionRequest.complexWalkRequest;
  request.kickBallPosition = Vector2<>(150., 50.);
  request.kickTarget = Vector2<>(3000., 0.);
  for(const int kick : {1, 4, 3, 2})
  {
    request.kickType = kick;
    double reach = 0.; // how far the kicking foot swings ahead of the supporting one
    for(int i = 0; i < 150 && kicksPlayed.count(kick) == 0; ++i)
      step();
    for(int i = 0; i < 60 && engine->kicks().isKickRunning(); ++i)
    {
      step();
      const bool left = kick % 2 == 1;
      const Pose3D& kicking = left ? engine->currentTargetStance().leftFootPose : engine->currentTargetStance().rightFootPose;
      reach = std::max(reach, kicking.translation.x);
    }
    EXPECT_EQ(kicksPlayed.count(kick), 1u) << kick;
    EXPECT_GT(reach, 20.) << kick; // mm; without a kick the swinging foot ends at 0
    request.kickType = 0;
    steps(100);
  }
  EXPECT_EQ(engine->motionType(), MotionType::stepping);
  EXPECT_FALSE(engine->isInstable());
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
    inputs.motionRequest.complexWalkRequest.kickType = kick;
    printed += testsupport::ModuleHarness::captureOutput([&] { steps(150); });
  }
  EXPECT_TRUE(kicksPlayed.empty());
  EXPECT_EQ(printed, "QuenmarWalkingEngine: kick type 1 selects no kick description, no kick\n"
                     "QuenmarWalkingEngine: kick type 7 selects no kick description, no kick\n"
                     "QuenmarWalkingEngine: kick type 2 selects no kick description, no kick\n");
  EXPECT_EQ(engine->motionType(), MotionType::stepping);
  EXPECT_GT(engineOdometry.translation.x - before.translation.x, 0.5);
  EXPECT_EQ(jointsOutside, 0);
}

TEST_F(WalkingEngineClosedLoopTest, StandingKickOnOneLegAndBackToWalking)
{
  // Walks into the one-leg stand, kicks with the free foot and walks on.
  startBody({{"Kicks/walkkick1.cfg", "setType standing\nproceed 200\nsetLeg 30 0 20 0 0 0\nproceed 200\n"}});
  ASSERT_GE(startWalking(Pose2D()), 0);
  steps(50);
  inputs.motionRequest.complexWalkRequest.kickType = 1;
  int cycles = 0;
  for(; cycles < 200 && !engine->kicks().isKickRunning(); ++cycles)
    step();
  ASSERT_LT(cycles, 200);
  EXPECT_EQ(engine->motionType(), MotionType::standRight);
  EXPECT_EQ(output().executedWalk.kickType, 1);
  steps(10);
  EXPECT_GT(engine->currentTargetStance().leftFootPose.translation.x, 5.); // the left foot swings forward

  inputs.motionRequest.complexWalkRequest.kickType = 0;
  inputs.motionRequest.complexWalkRequest.speed = Pose2D(0., 60., 0.);
  steps(600);
  EXPECT_EQ(engine->motionType(), MotionType::stepping);
  EXPECT_EQ(jointsOutside, 0);
}
