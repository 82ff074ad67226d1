// The pendulum players: time and step switches, the solves of the active
// step with their limits, the start of a walk, the observer's correction,
// and the odometry offsets computed from them.

#include "WalkingEngineFixture.h"

#include <cmath>

#include "modules/motion/representations/MotionId.h"

using MotionType = QuenmarWalkingEngine::MotionType;

class PendulumPlayerTest : public WalkingEngineFixture
{
protected:
  void SetUp() override
  {
    WalkingEngineFixture::SetUp();
    start();
    // Inactive: the engine stands, its planner is fed by the tests, the
    // request (a walk at speed 0) is published.
    inputs.motionSelection.ratios[MotionId::WALK] = 0.f;
    run(1);
    feedPlanner(MotionType::stepping, Pose2D());
  }

  /** Feeds the step planner the request of a stable engine. */
  void feedPlanner(MotionType motionType, const Pose2D& walk)
  {
    QuenmarStepPlanner::Request request = engine->stepPlanner().currentRequest();
    request.motionType = motionType;
    request.walk = walk;
    request.walkRequest = inputs.motionRequest.complexWalkRequest;
    request.balanceStepSize = engine->activeBalanceStepSize();
    engine->stepPlanner().setRequest(request);
    engine->stepPlanner().setInstable(false);
  }

  /**
   * Starts a walk on the engine's observed player from the stand, as the
   * engine does, and returns a copy of it (same parameters and planner).
   */
  ObservedPendulumPlayer& startWalk(double walkY = 0.)
  {
    run(1); // inactive: back to the stand
    feedPlanner(MotionType::stepping, Pose2D(0., 0., walkY));
    engine->updateObservedPendulumPlayer();
    observed = engine->observedPlayer();
    return observed;
  }

  /** Runs the observed player until its first walking step is active. */
  ObservedPendulumPlayer& walkingStep()
  {
    ObservedPendulumPlayer& player = startWalk();
    while(player.stepType == StepType::startStep)
      player.passTime(0.01f);
    return player;
  }

  ObservedPendulumPlayer observed;
};

TEST_F(PendulumPlayerTest, AWalkStartsFromRestOnTheLegAwayFromTheWay)
{
  struct Case
  {
    double walkY;
    SupportLeg first;
  };
  for(const Case& c : {Case{0., SupportLeg::right}, Case{-10., SupportLeg::right}, Case{10., SupportLeg::left}})
  {
    engine->stepPlanner().startWalk(SupportLeg::left, Pose2D(0.5, 50., 10.));
    const ObservedPendulumPlayer& player = startWalk(c.walkY);
    EXPECT_EQ(player.supportLeg, c.first) << c.walkY;
    EXPECT_EQ(engine->motionType(), MotionType::stepping);
    EXPECT_EQ(engine->stepPlanner().plannedLeg(), c.first == SupportLeg::left ? SupportLeg::right : SupportLeg::left);
    EXPECT_TRUE(player.active);
    EXPECT_TRUE(player.launching);
    EXPECT_EQ(player.stepType, StepType::startStep);
    EXPECT_FLOAT_EQ(player.t, -0.125f - 0.04f); // one measurement delay before the first step
    // From rest at (activeRefX, 0): the sideways pivot moves under the support foot.
    EXPECT_NEAR(player.positionAt(0, player.tb), engine->standRefX(), 1e-4);
    EXPECT_NEAR(player.positionAt(1, player.tb), 0., 1e-4);
    EXPECT_NEAR(player.velocityAt(1, player.tb), 0., 1e-3);
    EXPECT_NE(player.rv.y, 0.);
    // ... and ends where the next step starts.
    EXPECT_NEAR(player.positionAt(1, player.te), player.next.s.translation.y + player.next.startPosition.y, 1e-3);
    EXPECT_NEAR(player.velocityAt(1, player.te), player.next.startVelocity.y, 1e-3);
    EXPECT_FLOAT_EQ(player.covariance.c[0][0], 0.01f);
    EXPECT_FLOAT_EQ(player.covariance.c[2][0], 0.3f);
    EXPECT_FLOAT_EQ(player.covariance.c[3][3], 9.f);
  }
}

TEST_F(PendulumPlayerTest, LaunchingUntilOneDelayAndHalfAStepHavePassed)
{
  ObservedPendulumPlayer& player = startWalk();
  int cycles = 0;
  while(player.launching && cycles < 100)
  {
    player.passTime(0.01f);
    ++cycles;
  }
  EXPECT_EQ(cycles, 17); // 0.04 + 0.125 s
}

TEST_F(PendulumPlayerTest, PassTimeSwitchesAtMostOnceAndCarriesTheOvershoot)
{
  ObservedPendulumPlayer& player = walkingStep();
  const SupportLeg leg = player.supportLeg;
  const float t = player.t;
  const float te = player.te;
  const float nextTb = player.next.tb;
  player.passTime(1.f);
  EXPECT_NE(player.supportLeg, leg);
  EXPECT_FLOAT_EQ(player.t, t + 1.f - te + nextTb);
  EXPECT_GT(player.t, player.te); // still beyond the new step's end: the next call switches
  player.passTime(0.f);
  EXPECT_EQ(player.supportLeg, leg);
  EXPECT_TRUE(player.active);
}

TEST_F(PendulumPlayerTest, SolvesHandOverContinuouslyAndNotInTheLastFiveMilliseconds)
{
  ObservedPendulumPlayer& player = walkingStep();
  // A solved step: the pivot range widened for the rest of the step.
  EXPECT_EQ(player.stepType, StepType::solvedStep);
  const QuenmarWalkingEngine::Parameters& p = engine->getParameters();
  EXPECT_FLOAT_EQ(player.refXRange.min, player.refX + p.walkRefXLimit.min);
  EXPECT_FLOAT_EQ(player.refXRange.max,
                  std::min(player.refX + p.walkRefXLimit.max, p.walkRefXLimit.max + p.walkRefXAtFullSpeedX));

  // Re-solved from a corrected state: passes it, and hands over to the next step.
  const float ts = player.t;
  const float px = static_cast<float>(player.positionAt(0, ts) + 2.);
  const float vx = static_cast<float>(player.velocityAt(0, ts) + 10.);
  const float py = static_cast<float>(player.positionAt(1, ts) - 1.);
  const float vy = static_cast<float>(player.velocityAt(1, ts));
  player.computeSwapTimes(ts, py, vy, 0.f);
  player.computeNextStep(ts, px, vx, 0.f);
  EXPECT_NEAR(player.positionAt(0, ts), px, 1e-3);
  EXPECT_NEAR(player.velocityAt(0, ts), vx, 1e-2);
  EXPECT_NEAR(player.positionAt(1, ts), py, 1e-3);
  EXPECT_NEAR(player.velocityAt(1, ts), vy, 1e-2);
  EXPECT_NEAR(player.positionAt(1, player.te), player.next.s.translation.y + player.next.startPosition.y, 1e-3);
  EXPECT_NEAR(player.velocityAt(1, player.te), player.next.startVelocity.y, 1e-2);
  const PendulumParameters& n = player.next;
  const double nextStart = player.velocityAt(0, player.te) / std::cosh(n.k.x * n.tb) * std::sinh(n.k.x * n.tb) / n.k.x + n.r.x;
  EXPECT_NEAR(player.positionAt(0, player.te), n.s.translation.x + nextStart, 1e-3);

  // Within the last 5 ms of the step nothing changes.
  const PendulumPlayer before = player;
  player.computeSwapTimes(player.te - 0.004f, 0.f, 0.f, 0.f);
  player.computeNextStep(player.te - 0.004f, 0.f, 0.f, 0.f);
  EXPECT_EQ(player.r, before.r);
  EXPECT_EQ(player.x0, before.x0);
  EXPECT_EQ(player.xv0, before.xv0);
  EXPECT_EQ(player.next.s.translation, before.next.s.translation);
}

TEST_F(PendulumPlayerTest, NextStepSizeLimitKeepsTheSwitchContinuous)
{
  ObservedPendulumPlayer& player = walkingStep();
  player.stepType = StepType::normalStep;
  // Far too fast forward: the hand-over would be a step beyond 0.55 * speedMax.x
  // (270 mm in the reference record).
  const float ts = player.t;
  player.computeNextStep(ts, static_cast<float>(player.positionAt(0, ts)), 800.f, 0.f);
  EXPECT_FLOAT_EQ(static_cast<float>(player.next.s.translation.x), 148.5f);
  EXPECT_NEAR(player.velocityAt(0, ts), 800., 0.1);
  // The next step takes the end velocity over (it was a normal step).
  EXPECT_NEAR(player.next.startVelocity.x, player.velocityAt(0, player.te), 1e-2);
  EXPECT_NEAR(player.positionAt(0, player.te), player.next.s.translation.x + player.next.startPosition.x, 1e-2);
}

TEST_F(PendulumPlayerTest, StopStepComesToRestAtTheEmptyStepsStart)
{
  ObservedPendulumPlayer& player = walkingStep();
  feedPlanner(MotionType::stand, Pose2D());
  // Walk until the stop step is active.
  for(int i = 0; i < 200 && player.stepType != StepType::stopStep; ++i)
    player.passTime(0.01f);
  ASSERT_EQ(player.stepType, StepType::stopStep);
  EXPECT_EQ(player.next.te, 0.f);
  for(int axis = 0; axis < 2; ++axis)
  {
    EXPECT_NEAR(player.positionAt(axis, player.te), player.next.startPosition[axis], 1e-3) << axis;
    EXPECT_NEAR(player.velocityAt(axis, player.te), 0., 1e-2) << axis;
  }
  EXPECT_EQ(player.next.startPosition, Vector2<>(15., 0.));
  // The walk ends at the stop step's end.
  while(player.active)
    player.passTime(0.01f);
  EXPECT_EQ(player.stepType, StepType::stopStep);
}

TEST_F(PendulumPlayerTest, FailedSolveIsReportedAndKeepsTheStep)
{
  ObservedPendulumPlayer& player = walkingStep();
  player.k.x = 0.; // a pendulum without a constant cannot be solved
  const PendulumParameters before = player;
  const std::string printed =
      testsupport::ModuleHarness::captureOutput([&] { player.computeNextStep(player.t, 10.f, 0.f, 0.f); });
  EXPECT_NE(printed.find("PendulumPlayer.cpp:"), std::string::npos) << printed;
  EXPECT_NE(printed.find(" ASSERT(false) failed\n"), std::string::npos) << printed;
  EXPECT_EQ(player.r, before.r);
  EXPECT_EQ(player.xv0, before.xv0);
}

TEST_F(PendulumPlayerTest, ObserverCorrectsByTheErrorItIsSetToUse)
{
  struct Case
  {
    int mode;
    Vector3<> left, right;
    bool moves;
  };
  // The active step is supported by the left leg.
  const Case cases[] = {
    {0, Vector3<>(), Vector3<>(8., 0., 0.), false}, // support foot: the left one, no error
    {1, Vector3<>(), Vector3<>(8., 0., 0.), true},  // swinging foot
    {2, Vector3<>(8., 0., 0.), Vector3<>(-8., 0., 0.), false}, // mean of both
    {3, Vector3<>(8., 0., 0.), Vector3<>(8., 0., 0.), true},
  };
  for(const Case& c : cases)
  {
    ObservedPendulumPlayer& player = walkingStep();
    if(player.supportLeg != SupportLeg::left)
    {
      const SupportLeg leg = player.supportLeg;
      while(player.supportLeg == leg)
        player.passTime(0.01f);
    }
    player.passTime(0.05f);
    changeParameters([&](QuenmarWalkingEngine::Parameters& p) {
      p.observerErrorModeInt = c.mode;
      // A precise measurement, so that one correction moves the state visibly.
      p.observerMeasurementDeviation = Vector<2, float>(1.f, 1.f);
    });
    const double planned = player.positionAt(0, player.t);
    player.applyObservation(c.left, c.right, 0.01f);
    const double corrected = player.positionAt(0, player.t);
    if(c.moves)
      EXPECT_GT(corrected, planned + 0.05) << c.mode; // towards the measured centre of mass
    else
      EXPECT_NEAR(corrected, planned, 1e-3) << c.mode;
  }
}

TEST_F(PendulumPlayerTest, FootBasedOdometry)
{
  QuenmarWalkingEngine::Parameters p = engine->getParameters();
  p.odometryUseTorsoMatrix = false;
  ObservedPendulumPlayer& observed = walkingStep();
  observed.s.translation = Vector3<>(40., 10., 0.);
  observed.s.rotation = 0.2f;
  const PendulumPlayer executed = observed;
  PendulumParameters::StepSize stepOffset;
  const Pose3D torso;
  QuenmarOdometry odometry;
  const auto update = [&](const PendulumPlayer& on) { odometry.update({on, executed, stepOffset, torso, torso}, p); };
  update(observed); // remembers the support leg and the swing foot

  // Same support leg, the swing foot where it was: no motion.
  update(observed);
  EXPECT_EQ(odometry.offset(), Pose2D());

  // The swing foot came 10 mm forward: half of it (scaled by 1.2 in x).
  stepOffset.translation.x = 10.;
  update(observed);
  EXPECT_NEAR(odometry.offset().translation.x, 5. * 1.2, 1e-4);

  // At the change of the support leg the whole step counts once.
  PendulumPlayer otherLeg = observed;
  otherLeg.supportLeg = observed.supportLeg == SupportLeg::left ? SupportLeg::right : SupportLeg::left;
  update(otherLeg);
  update(observed);
  EXPECT_NEAR(odometry.offset().translation.x, 40. * 1.2, 1e-4);
  EXPECT_NEAR(odometry.offset().translation.y, 10., 1e-6);
  EXPECT_NEAR(odometry.offset().rotation, 0.2, 1e-6);
  update(observed);
  EXPECT_NEAR(odometry.offset().translation.x, 0., 1e-6);
}

TEST_F(PendulumPlayerTest, TorsoBasedOdometryAndTheTargetFollowingTheRobot)
{
  QuenmarWalkingEngine::Parameters p = engine->getParameters();
  p.odometryScale = Pose2D(1., 1., 1.);
  ASSERT_TRUE(p.odometryUseTorsoMatrix);
  inputs.motionRequest.complexWalkRequest.mode = WalkRequest::targetMode;
  run(1);
  ObservedPendulumPlayer& observed = walkingStep();
  const PendulumPlayer executed = observed;
  const PendulumParameters::StepSize stepOffset;
  const Pose3D torsoPose(0., 0., 300.);
  const Pose3D torsoOffset(10., 0., 0.); // 10 mm forward since the previous cycle
  QuenmarOdometry odometry;
  QuenmarStepPlanner& planner = engine->stepPlanner();

  // The first cycle only remembers the pose.
  feedPlanner(MotionType::stepping, Pose2D(0., 100., 0.));
  odometry.update({observed, executed, stepOffset, torsoPose, torsoOffset}, p);
  planner.followRobot(odometry.offset());
  EXPECT_EQ(odometry.offset(), Pose2D());
  EXPECT_EQ(planner.currentRequest().walk, Pose2D(0., 100., 0.));

  // In target mode the target stays relative to the moved robot.
  feedPlanner(MotionType::stepping, Pose2D(0., 100., 0.));
  odometry.update({observed, executed, stepOffset, torsoPose, torsoOffset}, p);
  planner.followRobot(odometry.offset());
  EXPECT_NEAR(odometry.offset().translation.x, 10., 1e-9);
  EXPECT_NEAR(odometry.offset().translation.y, 0., 1e-9);
  EXPECT_NEAR(planner.currentRequest().walk.translation.x, 90., 1e-9);
}

TEST_F(PendulumPlayerTest, UpcomingOdometryIsValidOnlyWhileBothPlayersAgree)
{
  const QuenmarWalkingEngine::Parameters& p = engine->getParameters();
  ObservedPendulumPlayer& observed = walkingStep();
  PendulumPlayer executed = observed;
  const PendulumParameters::StepSize stepOffset;
  const Pose3D torso;
  QuenmarOdometry odometry;
  const auto update = [&] { odometry.update({observed, executed, stepOffset, torso, torso}, p); };
  observed.t = observed.te - 0.05f;
  update();
  EXPECT_TRUE(odometry.isUpcomingOffsetValid());
  observed.t = observed.te - 0.04f;
  update();
  EXPECT_FALSE(odometry.isUpcomingOffsetValid());

  // The executed player has switched already: its next step comes on top.
  observed.t = observed.te - 0.05f;
  update();
  const Pose2D agreed = odometry.upcomingOffset();
  executed.supportLeg = observed.supportLeg == SupportLeg::left ? SupportLeg::right : SupportLeg::left;
  executed.next.s.translation = Vector3<>(30., 0., 0.);
  executed.next.s.rotation = 0.f;
  update();
  EXPECT_FALSE(odometry.isUpcomingOffsetValid());
  EXPECT_NEAR(odometry.upcomingOffset().translation.x - agreed.translation.x, 30. * 1.8, 0.5);
}
