// The stances of the walking engine: stand stance, the stance of a walking
// step with its phase curves, the measured and the expected stance, the
// stance error with dead zone and limits, and the stability flag.

#include "WalkingEngineFixture.h"

#include <algorithm>
#include <cmath>

#include "math/Common.h"
#include "modules/motion/representations/MotionId.h"

using MotionType = QuenmarWalkingEngine::MotionType;

namespace
{
bool near(const Vector3<>& a, const Vector3<>& b, double tolerance = 1e-9)
{
  return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

::testing::AssertionResult isNear(const Vector3<>& actual, const Vector3<>& expected, double tolerance = 1e-9)
{
  if(near(actual, expected, tolerance))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}
} // namespace

class LegStanceTest : public WalkingEngineFixture
{
protected:
  void SetUp() override
  {
    WalkingEngineFixture::SetUp();
    start();
    run(1);
  }

  // A step with the left foot supporting: 0.25 s long, the next step 40 mm
  // forward, 5 mm to the left and turned by 0.1 rad; the previous one 30 mm
  // forward; a pendulum with its pivot 15 mm ahead.
  PendulumPlayer walkingStep(SupportLeg supportLeg)
  {
    PendulumPlayer player;
    player.attach(engine->getParameters(), engine->stepPlanner());
    player.supportLeg = supportLeg;
    player.active = true;
    player.tb = -0.125f;
    player.te = 0.125f;
    player.k = engine->getParameters().walkK;
    player.r = Vector2<>(15., supportLeg == SupportLeg::left ? -2. : 2.);
    player.x0 = Vector2<>(0., 20.);
    player.xv0 = Vector2<>(100., 0.);
    player.s.translation = Vector3<>(30., 0., 0.);
    player.s.rotation = 0.2f;
    player.next.s.translation = Vector3<>(40., 5., 0.);
    player.next.s.rotation = 0.1f;
    player.next.lift = Vector3<>(1., -5., 17.);
    player.next.liftRotation = Vector3<>(-0.05, -0.05, 0.02);
    player.next.antiLift = Vector3<>(0.5, 0.25, 2.);
    return player;
  }
};

TEST_F(LegStanceTest, StandStancePerMotionType)
{
  const float activeRefX = 3.f;
  struct Case
  {
    MotionType type;
    Vector3<> com;
  };
  const Case cases[] = {{MotionType::stand, Vector3<>(6.5, 0., 258.)},
                        {MotionType::standLeft, Vector3<>(23., 50., 245.)},
                        {MotionType::standRight, Vector3<>(23., -50., 245.)}};
  for(const Case& c : cases)
  {
    LegStance stance;
    EXPECT_EQ(testsupport::ModuleHarness::captureOutput(
                  [&] { QuenmarWalkingEngine::getStandStance(c.type, activeRefX, engine->getParameters(), stance); }),
              "");
    EXPECT_TRUE(isNear(stance.leftFootPose.translation, Vector3<>(0., 50., 0.)));
    EXPECT_TRUE(isNear(stance.rightFootPose.translation, Vector3<>(0., -50., 0.)));
    EXPECT_EQ(stance.leftFootPose.rotation, RotationMatrix());
    EXPECT_TRUE(isNear(stance.leftComPosition, c.com)) << static_cast<int>(c.type);
    EXPECT_TRUE(isNear(stance.rightComPosition, c.com)) << static_cast<int>(c.type);
  }

  // Outside the stand types the condition is reported and the stand stance given.
  LegStance stance;
  const std::string printed = testsupport::ModuleHarness::captureOutput([&] {
    QuenmarWalkingEngine::getStandStance(MotionType::stepping, activeRefX, engine->getParameters(), stance);
  });
  EXPECT_NE(printed.find("QuenmarWalkingEngine.cpp:"), std::string::npos) << printed;
  EXPECT_NE(printed.find(" ASSERT(currentMotionType == MotionType::standLeft || currentMotionType == "
                         "MotionType::standRight || currentMotionType == MotionType::stand) failed\n"),
            std::string::npos)
    << printed;
}

TEST_F(LegStanceTest, FadeInShapes)
{
  const PendulumPlayer player = walkingStep(SupportLeg::left);
  changeParameters([&](QuenmarWalkingEngine::Parameters& p) { p.walkFadeInShapeInt = 1; });
  EXPECT_FLOAT_EQ(player.fadeInShape(0.25f), 0.125f);
  EXPECT_FLOAT_EQ(player.fadeInShape(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(player.fadeInShape(0.75f), 0.875f);
  EXPECT_FLOAT_EQ(player.fadeInShape(1.5f), 0.5f);
  EXPECT_FLOAT_EQ(player.fadeInShape(2.f), 0.f);

  changeParameters([&](QuenmarWalkingEngine::Parameters& p) { p.walkFadeInShapeInt = 0; });
  EXPECT_NEAR(player.fadeInShape(0.f), 0.f, 1e-7f);
  EXPECT_NEAR(player.fadeInShape(0.5f), 0.5f, 1e-7f);
  EXPECT_NEAR(player.fadeInShape(1.f), 1.f, 1e-7f);
  EXPECT_NEAR(player.fadeInShape(1.5f), 0.5f, 1e-6f);

  changeParameters([&](QuenmarWalkingEngine::Parameters& p) { p.walkFadeInShapeInt = 2; });
  float value = 1.f;
  const std::string printed = testsupport::ModuleHarness::captureOutput([&] { value = player.fadeInShape(0.5f); });
  EXPECT_EQ(value, 0.f);
  EXPECT_NE(printed.find("PendulumPlayer.cpp:"), std::string::npos) << printed;
  EXPECT_NE(printed.find(" ASSERT(false) failed\n"), std::string::npos) << printed;
}

TEST_F(LegStanceTest, TrapezoidShapeRunsFromZeroToOneAtItsPeakSpeed)
{
  struct Case
  {
    float ramp;
    float x;
    float value;
  };
  // Speeding up over the ramp, 1 / (1 - ramp) between the ramps, slowing
  // down over the last ramp; above 1 back down the same way.
  const Case cases[] = {{0.2f, 0.f, 0.f},       {0.2f, 0.1f, 0.03125f}, {0.2f, 0.2f, 0.125f},
                        {0.2f, 0.5f, 0.5f},     {0.2f, 0.8f, 0.875f},   {0.2f, 0.9f, 0.96875f},
                        {0.2f, 1.f, 1.f},       {0.2f, 1.5f, 0.5f},     {0.2f, 1.9f, 0.03125f},
                        {0.2f, 2.f, 0.f},       {0.5f, 0.25f, 0.125f},  {0.5f, 0.75f, 0.875f},
                        {0.1f, 0.5f, 0.5f},     {0.1f, 0.3f, 0.2777778f}};
  for(const Case& c : cases)
    EXPECT_NEAR(PendulumPlayer::trapezoidShape(c.x, c.ramp), c.value, 1e-6f) << "ramp " << c.ramp << ", x " << c.x;

  for(const float ramp : {0.1f, 0.2f, 0.35f, 0.5f})
  {
    float fastest = 0.f;
    float previous = 0.f;
    const int samples = 1000;
    for(int i = 1; i <= samples; ++i)
    {
      const float value = PendulumPlayer::trapezoidShape(static_cast<float>(i) / samples, ramp);
      EXPECT_GE(value, previous) << "ramp " << ramp;
      fastest = std::max(fastest, (value - previous) * samples);
      previous = value;
    }
    EXPECT_NEAR(fastest, 1.f / (1.f - ramp), 0.01f) << "ramp " << ramp;
  }
}

TEST_F(LegStanceTest, SwingRampsOfTheConfigurationShapeForwardSteps)
{
  // A full forward step (half the top speed of 270 mm/s) swings on the
  // trapezoids: half a step in, the foot is half way and lifted highest as
  // with the cosine; a quarter in, it has moved further than the cosine
  // moves it. A backward step keeps the cosine, and so does every step with
  // the keys at 0.
  harness.reset();
  start(referenceEngineConfig() + "walkMoveRamp=0.2\nwalkLiftRamp=0.25\n");
  run(1);
  EXPECT_FLOAT_EQ(engine->getParameters().walkMoveRamp, 0.2f);
  EXPECT_FLOAT_EQ(engine->getParameters().walkLiftRamp, 0.25f);
  PendulumPlayer player = walkingStep(SupportLeg::left);
  const auto swingFoot = [&](float phase) {
    player.t = player.tb + phase * (player.te - player.tb);
    LegStance stance;
    player.getStance(stance, nullptr, nullptr, nullptr);
    return stance.rightFootPose.translation;
  };
  // From -(135 + 30) mm to 0 forward, plus the lift's 1 mm; lift 17 mm.
  player.next.s.translation.x = 135.;
  EXPECT_NEAR(swingFoot(0.5f).x, -82.5 + 1., 1e-3);
  EXPECT_NEAR(swingFoot(0.5f).z, 17., 1e-3);
  EXPECT_NEAR(swingFoot(0.25f).x, -165. * (1. - 0.1875) + 0.5, 1e-3);
  EXPECT_NEAR(swingFoot(0.25f).z, 17. * 0.5, 1e-3);
  EXPECT_LT(player.fadeInShape(0.25f), 0.1875f);

  // Backward: from -(-40 + 30) mm.
  player.next.s.translation.x = -40.;
  EXPECT_NEAR(swingFoot(0.25f).x, 10. * (1. - player.fadeInShape(0.25f)) + player.fadeInShape(0.5f), 1e-3);

  harness.reset();
  start(referenceEngineConfig() + "walkMoveRamp=0\nwalkLiftRamp=0\n");
  run(1);
  player = walkingStep(SupportLeg::left);
  player.next.s.translation.x = 135.;
  EXPECT_NEAR(swingFoot(0.25f).x, -165. * (1. - player.fadeInShape(0.25f)) + player.fadeInShape(0.5f), 1e-3);
}

TEST_F(LegStanceTest, WalkingStepBeforeAndAfterTheSwing)
{
  changeParameters([](QuenmarWalkingEngine::Parameters& p) {
    p.walkMovePhase = QuenmarPhaseParameters(0.2f, 0.6f);
    p.walkLiftPhase = QuenmarPhaseParameters(0.2f, 0.6f);
  });
  const QuenmarWalkingEngine::Parameters& p = engine->getParameters();
  PendulumPlayer player = walkingStep(SupportLeg::left);

  // Phase 0.1: below the move window, nothing lifted.
  player.t = -0.1f;
  LegStance stance;
  float leftArm = 0.f;
  float rightArm = 0.f;
  PendulumParameters::StepSize offset;
  player.getStance(stance, &leftArm, &rightArm, &offset);
  const double t = -0.1f;
  const Vector3<> com(15. + 20. * 0. + 100. * std::sinh(p.walkK.x * t) / p.walkK.x + 3.5,
                      -2. + 20. * std::cosh(p.walkK.y * t), 258.);
  EXPECT_TRUE(isNear(stance.leftComPosition, com, 1e-9));
  EXPECT_TRUE(isNear(stance.rightComPosition, com - Vector3<>(40., 5., 0.), 1e-9));
  // The support foot still turned by this step's rotation, the swinging foot
  // where the previous step put it: -(next + this step) from its own origin.
  EXPECT_TRUE(isNear(stance.leftFootPose.translation, Vector3<>(0., 50., 0.)));
  EXPECT_NEAR(stance.leftFootPose.rotation.getZAngle(), 0.2, 1e-6);
  EXPECT_TRUE(isNear(stance.rightFootPose.translation, Vector3<>(-70., -5. - 50., 0.), 1e-9));
  EXPECT_NEAR(stance.rightFootPose.rotation.getZAngle(), 0., 1e-9);
  // The arms swing by the feet's forward distance over speedMax.x (270 mm in
  // the reference record) times walkArmRotation.
  EXPECT_FLOAT_EQ(leftArm, static_cast<float>(-30. / 270. * 0.4f));
  EXPECT_FLOAT_EQ(rightArm, -leftArm);
  EXPECT_NEAR(offset.translation.x, -30., 1e-9);
  EXPECT_NEAR(offset.rotation, -0.2f, 1e-7);

  // Phase 0.9: the swinging foot has arrived and is down again.
  player.t = 0.1f;
  player.getStance(stance, &leftArm, &rightArm, &offset);
  EXPECT_TRUE(isNear(stance.rightFootPose.translation, Vector3<>(0., -50., 0.), 1e-9));
  EXPECT_NEAR(stance.rightFootPose.rotation.getZAngle(), 0.1, 1e-6);
  EXPECT_NEAR(stance.leftFootPose.rotation.getZAngle(), 0., 1e-9);
  EXPECT_FLOAT_EQ(leftArm, static_cast<float>(40. / 270. * 0.4f));
  EXPECT_NEAR(offset.translation.x, 40., 1e-9);
  EXPECT_NEAR(offset.translation.y, 5., 1e-9);
  EXPECT_NEAR(offset.rotation, 0.1f, 1e-7);

  // Phase 0.5 with the quadratic shape: half way, fully lifted.
  changeParameters([](QuenmarWalkingEngine::Parameters& changed) { changed.walkFadeInShapeInt = 1; });
  player.t = 0.f;
  player.getStance(stance, nullptr, nullptr, nullptr);
  const double h = 0.5;
  EXPECT_TRUE(isNear(stance.rightFootPose.translation,
                     Vector3<>(1. - 70. * h, -5. - 5. * h - 50., 17.), 1e-4));
  EXPECT_NEAR(stance.leftComPosition.z, 258. + 2., 1e-5);
  EXPECT_NEAR(stance.leftComPosition.x, 15. + 3.5 + 0.5, 1e-5);
}

TEST_F(LegStanceTest, WalkingStepOnTheRightFootIsMirrored)
{
  PendulumPlayer player = walkingStep(SupportLeg::right);
  player.t = player.tb;
  LegStance stance;
  float leftArm = 0.f;
  float rightArm = 0.f;
  player.getStance(stance, &leftArm, &rightArm, nullptr);
  // Default phases: the move starts at once; at phase 0 nothing has moved.
  EXPECT_TRUE(isNear(stance.rightFootPose.translation, Vector3<>(0., -50., 0.)));
  EXPECT_TRUE(isNear(stance.leftFootPose.translation, Vector3<>(-70., -5. + 50., 0.), 1e-9));
  EXPECT_TRUE(isNear(stance.leftComPosition, stance.rightComPosition - Vector3<>(40., 5., 0.), 1e-9));
  EXPECT_FLOAT_EQ(rightArm, static_cast<float>(-30. / 270. * 0.4f));
  EXPECT_FLOAT_EQ(leftArm, -rightArm);
}

TEST_F(LegStanceTest, MeasuredStanceFromTheBodyModel)
{
  inputs.jointData.joints[13].angle = -0.6f;
  inputs.jointData.joints[19].angle = -0.6f;
  run(1);
  // The sole below each ankle (body model, m -> mm), seen from the centre of
  // mass. The shipped configuration takes the simulated body for its model:
  // no bias.
  const FKModel& model = fkModel();
  const Vector3<> com = model.centerOfMass * 1000.;
  const Vector3<> leftSole =
      model.jointPoses[15].translation * 1000. + model.bodyPartPoses[16].rotation * Vector3<>(0., 0., -50.);
  const Vector3<> rightSole =
      model.jointPoses[21].translation * 1000. + model.bodyPartPoses[22].rotation * Vector3<>(0., 0., -50.);
  EXPECT_TRUE(isNear(engine->measuredLeftCom(), com - leftSole, 1e-9));
  EXPECT_TRUE(isNear(engine->measuredRightCom(), com - rightSole, 1e-9));

  // A tilted torso turns the measurement into the ground frame.
  const RotationMatrix tilt = RotationMatrix::fromRollPitchYaw(0., 0.1, 0.);
  inputs.torsoPose.rotation = tilt;
  run(1);
  EXPECT_TRUE(isNear(engine->measuredLeftCom(), tilt * (com - leftSole), 1e-9));

  // The second method levels by the support foot's tilt.
  changeParameters([&](QuenmarWalkingEngine::Parameters& p) { p.observerMeasurementModeInt = 1; });
  run(1);
  const RotationMatrix footInTorso = model.bodyPartPoses[16].rotation;
  const RotationMatrix torsoInFoot = footInTorso.invert();
  const RotationMatrix level = RotationMatrix::fromRotationVector(
      Vector3<>(std::atan2(torsoInFoot[2][1], torsoInFoot[2][2]), std::atan2(-torsoInFoot[2][0], torsoInFoot[2][2]), 0.));
  EXPECT_TRUE(isNear(engine->measuredLeftCom(), level * (com - leftSole), 1e-9));
}

TEST_F(LegStanceTest, ConfiguredComBiasShiftsOnlyTheTorsoFrameMeasurement)
{
  // A body whose centre of mass lies behind its model's is configured with a
  // bias (mm, forward); the key stays for such bodies though the simulated
  // one needs none.
  std::string config = shippedEngineConfig();
  const std::string shipped = "measuredComBiasX=0\n";
  ASSERT_NE(config.find(shipped), std::string::npos) << config;
  config.replace(config.find(shipped), shipped.size(), "measuredComBiasX=10\n");
  harness.reset();
  inputs = WalkInputs::defaults();
  start(config);
  inputs.jointData.joints[13].angle = -0.6f;
  inputs.jointData.joints[19].angle = -0.6f;
  inputs.torsoPose.rotation = RotationMatrix::fromRollPitchYaw(0., 0.1, 0.);
  run(1);
  const FKModel& model = fkModel();
  const Vector3<> com = model.centerOfMass * 1000.;
  const Vector3<> leftSole =
      model.jointPoses[15].translation * 1000. + model.bodyPartPoses[16].rotation * Vector3<>(0., 0., -50.);
  const Vector3<> rightSole =
      model.jointPoses[21].translation * 1000. + model.bodyPartPoses[22].rotation * Vector3<>(0., 0., -50.);
  const RotationMatrix& tilt = inputs.torsoPose.rotation;
  // Taken off after the turn into the ground frame.
  EXPECT_TRUE(isNear(engine->measuredLeftCom(), tilt * (com - leftSole) - Vector3<>(10., 0., 0.), 1e-9));
  EXPECT_TRUE(isNear(engine->measuredRightCom(), tilt * (com - rightSole) - Vector3<>(10., 0., 0.), 1e-9));

  // The foot-levelled measurement has no bias.
  changeParameters([&](QuenmarWalkingEngine::Parameters& p) { p.observerMeasurementModeInt = 1; });
  run(1);
  const RotationMatrix torsoInFoot = model.bodyPartPoses[16].rotation.invert();
  const RotationMatrix level = RotationMatrix::fromRotationVector(
      Vector3<>(std::atan2(torsoInFoot[2][1], torsoInFoot[2][2]), std::atan2(-torsoInFoot[2][0], torsoInFoot[2][2]), 0.));
  EXPECT_TRUE(isNear(engine->measuredLeftCom(), level * (com - leftSole), 1e-9));
}

TEST_F(LegStanceTest, ExpectedStanceIsTheTargetStanceOneMeasurementDelayBefore)
{
  // Fresh engine: the first cycle compares with the stand stance.
  EXPECT_TRUE(isNear(engine->expectedLeftCom(), Vector3<>(6.5, -50., 258.)));
  EXPECT_EQ(engine->swingOffset().rotation, 0.f);

  // The ring is counted in cycles, so the delay (ms) is turned into cycles
  // of FrameInfo's cycle time: the simulator's 20 ms, or any other.
  struct Case
  {
    double cycleTime; // s
    float delay;      // ms
    int cyclesBack;   // the target of this many cycles ago
  };
  const Case cases[] = {{0.02, 40.f, 2}, {0.02, 20.f, 1}, {0.02, 60.f, 3}, {0.01, 40.f, 4}};
  for(const Case& c : cases)
  {
    harness.reset();
    inputs = WalkInputs::defaults();
    inputs.frameInfo.cycleTime = c.cycleTime;
    start();
    run(1);
    changeParameters([&](QuenmarWalkingEngine::Parameters& p) { p.observerMeasurementDelay = c.delay; });
    // Mark every cycle's target stance by its stand centre of mass: at
    // x = 100 * cycle + 3.5 (stand reference x 3 plus the stand position).
    const float refX = engine->standRefX();
    ASSERT_EQ(refX, 3.f);
    for(int cycle = 1; cycle <= 8; ++cycle)
    {
      changeParameters([&](QuenmarWalkingEngine::Parameters& p) { p.standComPosition.x = 100. * cycle - refX + 3.5; });
      run(1);
      // At cycle c the history holds the targets of cycles 0 (centre of mass
      // at 3 + 3.5) to c - 1, at most the oldest.
      const int source = std::max(0, cycle - c.cyclesBack);
      const double markedRefX = source == 0 ? 3. : 100. * source;
      EXPECT_NEAR(engine->expectedLeftCom().x, markedRefX + 3.5, 1e-9)
        << "cycle " << cycle << ", " << c.cycleTime << " s per cycle, delay " << c.delay << " ms";
    }
  }
}

TEST(StanceMonitorTest, ErrorDeadZoneAndLimits)
{
  QuenmarWalkingEngineParameters p;
  p.balanceMinError = Vector3<>(2., 2., 2.);
  p.balanceMaxError = Vector3<>(10., 10., 10.);
  StanceMonitor monitor;
  StanceMonitor::Situation upright;
  monitor.update(Vector3<>(3., -15., 1.5), Vector3<>(-3., 15., -2.), Vector3<>(), Vector3<>(), upright, p);
  EXPECT_TRUE(isNear(monitor.leftError(), Vector3<>(1., -10., 0.)));
  EXPECT_TRUE(isNear(monitor.rightError(), Vector3<>(-1., 10., 0.)));

  // Not upright, the error is zero.
  StanceMonitor::Situation down;
  down.upright = false;
  monitor.update(Vector3<>(3., -15., 1.5), Vector3<>(-3., 15., -2.), Vector3<>(), Vector3<>(), down, p);
  EXPECT_TRUE(isNear(monitor.leftError(), Vector3<>()));
  EXPECT_TRUE(isNear(monitor.rightError(), Vector3<>()));
}

TEST_F(LegStanceTest, WithoutGroundContactOrFallenTheErrorIsZeroButAClientCanForceX)
{
  // All joints at 0 against the stand stance: a large error while upright.
  run(1);
  EXPECT_FALSE(isNear(engine->stanceMonitor().leftError(), Vector3<>(), 1.));

  inputs.groundContactState.contact = false;
  run(1);
  EXPECT_TRUE(isNear(engine->stanceMonitor().leftError(), Vector3<>()));
  inputs.groundContactState.contact = true;
  inputs.fallState.orientation = FallOrientation::fallenForwards;
  run(1);
  EXPECT_TRUE(isNear(engine->stanceMonitor().rightError(), Vector3<>()));

  // A client can force the forward error, even then.
  setDebugValue("module:WalkingEngine:errorX", "4.5", 1);
  run(1);
  EXPECT_EQ(engine->stanceMonitor().leftError().x, 4.5);
  EXPECT_EQ(engine->stanceMonitor().rightError().x, 4.5);
  EXPECT_EQ(engine->stanceMonitor().rightError().y, 0.);
  run(1);
  EXPECT_EQ(engine->stanceMonitor().leftError().x, 0.);
}

TEST(StanceMonitorTest, StabilityNeedsALowErrorForLongerThanTheDelay)
{
  const QuenmarWalkingEngineParameters p; // on above 200 mm^2, off below 100 mm^2, 200 ms
  StanceMonitor monitor;
  StanceMonitor::Situation situation;
  auto measureError = [&](double squared, int timeMs) {
    situation.timeMs = timeMs;
    const Vector3<> measured(std::sqrt(squared), 0., 0.);
    monitor.update(measured, measured, Vector3<>(), Vector3<>(), situation, p);
  };

  // A walk ratio below 0.99 keeps the engine instable whatever the error.
  situation.walkRatio = 0.5f;
  monitor.setInstable(false);
  measureError(0., 20000);
  EXPECT_TRUE(monitor.isInstable());

  situation.walkRatio = 1.f;
  monitor = StanceMonitor();
  measureError(50., 21000);
  EXPECT_EQ(monitor.stableSince(), 21000);
  measureError(50., 21200); // exactly the delay later: not enough
  EXPECT_TRUE(monitor.isInstable());
  measureError(50., 21201);
  EXPECT_FALSE(monitor.isInstable());
  EXPECT_EQ(monitor.stableSince(), 21000);

  // An average exactly at the on threshold does not set the flag.
  monitor = StanceMonitor();
  monitor.setInstable(false);
  measureError(200., 22000);
  EXPECT_FALSE(monitor.isInstable());
  measureError(202., 22010); // average 201
  EXPECT_TRUE(monitor.isInstable());
  EXPECT_EQ(monitor.stableSince(), 0);

  // Between the thresholds nothing changes.
  monitor = StanceMonitor();
  measureError(150., 23000);
  EXPECT_TRUE(monitor.isInstable());
  EXPECT_EQ(monitor.stableSince(), 0);
}
