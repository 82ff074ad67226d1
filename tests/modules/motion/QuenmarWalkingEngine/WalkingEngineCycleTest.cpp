// The walking engine's cycle: activity, the request step, the balance step
// size, the output it writes in active and inactive cycles, the per-player
// step-length factors and the parameter debug value.

#include "WalkingEngineFixture.h"

#include <cmath>

#include "math/Common.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/motion/LegJointConversion.h"

using MotionType = QuenmarWalkingEngine::MotionType;

TEST(WalkingEngineOutputTest, FreshOutputLetsMotionControlLeave)
{
  const WalkingEngineOutput output;
  EXPECT_FALSE(output.active);
  EXPECT_TRUE(output.isLeavingPossible);
  EXPECT_EQ(output.positionInWalkCycle, -1.f);
  EXPECT_FALSE(output.standing);
  EXPECT_FALSE(output.upcomingOdometryOffsetValid);
  EXPECT_EQ(output.odometryTime, 0u);
  EXPECT_EQ(output.speed, Pose2D());
  EXPECT_EQ(output.accumulatedOdometry, Pose2D());
  EXPECT_EQ(output.executedWalk.mode, 0);
  EXPECT_EQ(output.executedWalk.kickType, 0);
  EXPECT_EQ(output.executedWalk.speed, Pose2D());
  EXPECT_FALSE(output.executedWalk.dribbleTarget.left);
  const WalkingEngineStandOutput standOutput;
  EXPECT_FALSE(standOutput.active);
}

using WalkingEngineCycleTest = WalkingEngineFixture;

TEST_F(WalkingEngineCycleTest, NothingHappensUntilThePlayerIsKnown)
{
  inputs.playerInfo.isValid = false;
  start();
  run(3);
  EXPECT_FALSE(output().active);
  EXPECT_EQ(output().positionInWalkCycle, -1.f);
  // The per-player keys are bound once the number is known: nothing was written.
  EXPECT_EQ(harness->readFile("config/QuenmarWalkingEngine.cfg"), referenceEngineConfig());
}

TEST_F(WalkingEngineCycleTest, StandingOutput)
{
  inputs.motionRequest.complexWalkRequest.kickType = 3;
  inputs.motionRequest.complexWalkRequest.speed = Pose2D(0.1, 20., 5.);
  inputs.motionRequest.complexWalkRequest.pedantic = true;
  start();
  run(2);
  const WalkingEngineOutput& out = output();
  EXPECT_TRUE(out.active);
  EXPECT_TRUE(out.standing);
  EXPECT_TRUE(out.isLeavingPossible);
  EXPECT_EQ(out.positionInWalkCycle, 0.f);
  EXPECT_EQ(out.speed, Pose2D());
  EXPECT_EQ(out.reservedValue, 0.f);
  // The request as executed; no kick is played.
  EXPECT_EQ(out.executedWalk.speed, Pose2D(0.1, 20., 5.));
  EXPECT_TRUE(out.executedWalk.pedantic);
  EXPECT_EQ(out.executedWalk.kickType, 0);
  EXPECT_EQ(engine->motionType(), MotionType::stand);
}

TEST_F(WalkingEngineCycleTest, HeadAndArmsLeaveInTheBodyConvention)
{
  WalkInputs& in = inputs;
  in.headMotionRequest.pan = 2.5;  // beyond the pan limit: not clamped
  in.headMotionRequest.tilt = 1.0; // beyond the tilt limit of 45 degrees: clamped
  in.jointCalibration.joints[3].factor = 2.f;
  start();
  run(1);
  const JointValues& joints = output().joints;
  EXPECT_FLOAT_EQ(joints[0].angle, 2.5f);
  EXPECT_FLOAT_EQ(joints[1].angle, static_cast<float>(fromDegrees(45.)));
  // Arms at rest: hanging (shoulder pitch -pi/2 on the simulated body, as in
  // the stand action), shoulder roll standArmJointAngles.x outwards (here
  // doubled by the calibration factor), elbow yaw -pi/2 and elbow roll
  // -walkArmRotation/2 in the engine; signed per side.
  const float expected[8] = {static_cast<float>(-pi_2), 0.4f, static_cast<float>(-pi_2), -0.2f,
                             static_cast<float>(-pi_2), -0.2f, static_cast<float>(pi_2), 0.2f};
  for(int i = 0; i < 8; ++i)
    EXPECT_NEAR(joints[2 + i].angle, expected[i], 1e-6f) << "joint " << 2 + i;

  // The stand output holds the engine's own convention, never active.
  const WalkingEngineStandOutput& standOutput = *harness->get<WalkingEngineStandOutput>();
  EXPECT_FALSE(standOutput.active);
  for(int i = 0; i < JointValues::numOfEntries; ++i)
  {
    EXPECT_EQ(standOutput.joints[i].angle, engine->engineJoints()[i].angle) << i;
    EXPECT_EQ(standOutput.joints[i].hardness, engine->engineJoints()[i].hardness) << i;
  }
  EXPECT_FLOAT_EQ(standOutput.joints[1].angle, static_cast<float>(-fromDegrees(45.)));
}

TEST_F(WalkingEngineCycleTest, LegSignsFollowTheInverseKinematicsConversion)
{
  // The engine's own table and the leg conversion agree on the legs.
  for(int i = 0; i < LegJointConversion::numLegJoints; ++i)
    EXPECT_EQ(QuenmarWalkingEngine::jointSigns[LegJointConversion::firstLegJoint + i],
              static_cast<double>(LegJointConversion::signs[i]))
      << i;
  start();
  run(1);
  JointValues converted = engine->engineJoints();
  LegJointConversion::toBody(converted, nullptr);
  for(int i = 10; i < 22; ++i)
    EXPECT_EQ(output().joints[i].angle, converted[i].angle) << i;
  // Knees bent forward: negative on the simulated body.
  EXPECT_LT(output().joints[13].angle, -0.3f);
  EXPECT_LT(output().joints[19].angle, -0.3f);
}

TEST_F(WalkingEngineCycleTest, InactiveEngineWritesTheNeutralOutputAndClearsActive)
{
  // An engine that stands 7 mm ahead (its standby reference) and walks: the
  // stability flag is forced off.
  start();
  QuenmarWalkingEngine::Parameters parameters = engine->getParameters();
  parameters.standStandbyRefX = 7.f;
  std::string text;
  StringStream stream(text);
  OutStream(stream, false).writeObject(parameters);
  harness.reset();
  start(referenceEngineConfigWith("params", text));
  setDebugValue("module:WalkingEngine:instable", "false", 2);
  run(2);
  setDebugValue("module:WalkingEngine:instable", "", 0);
  ASSERT_TRUE(output().active);
  ASSERT_EQ(engine->motionType(), MotionType::stepping);
  ASSERT_EQ(engine->standRefX(), 7.f);
  const JointValues lastJoints = output().joints;

  WalkInputs& in = inputs;
  in.motionSelection.ratios[MotionId::WALK] = 0.f;
  in.motionSelection.ratios[MotionId::SPECIAL_ACTION] = 1.f;
  run(1);
  const WalkingEngineOutput& out = output();
  // The joints are not this cycle's: active is cleared (the torso pose must
  // not pick its support foot by an idle walk).
  EXPECT_FALSE(out.active);
  EXPECT_FALSE(out.standing);
  EXPECT_TRUE(out.isLeavingPossible);
  EXPECT_TRUE(out.upcomingOdometryOffsetValid);
  EXPECT_EQ(out.positionInWalkCycle, 0.f);
  EXPECT_EQ(out.executedWalk.mode, 0);
  for(int i = 0; i < 22; ++i)
    EXPECT_EQ(out.joints[i].angle, lastJoints[i].angle) << i;
  EXPECT_EQ(engine->motionType(), MotionType::stand);
  EXPECT_EQ(engine->standRefX(), 7.f);

  // The dead motion resets the stand reference.
  parameters.standStandbyRefX = 3.f;
  engine->setParameters(parameters);
  in.motionSelection.ratios[MotionId::SPECIAL_ACTION] = 0.f;
  in.motionSelection.ratios[MotionId::DEAD] = 1.f;
  run(1);
  EXPECT_EQ(engine->standRefX(), 3.f);

  // Standing alone keeps the engine active.
  in.motionSelection.ratios[MotionId::DEAD] = 0.f;
  in.motionSelection.ratios[MotionId::STAND] = 0.2f;
  run(1);
  EXPECT_TRUE(output().active);
}

TEST_F(WalkingEngineCycleTest, RequestStepAsksForSteppingOnlyWhenEverythingAllowsIt)
{
  struct Case
  {
    const char* name;
    void (*change)(WalkInputs&);
    bool instable;
    MotionType expected;
  };
  const Case cases[] = {
    {"all conditions met", [](WalkInputs&) {}, false, MotionType::stepping},
    {"instable", [](WalkInputs&) {}, true, MotionType::stand},
    {"torso angles not calibrated", [](WalkInputs& v) { v.torsoAngles.calibrated = false; }, false,
     MotionType::stand},
    {"no ground contact", [](WalkInputs& v) { v.groundContactState.contact = false; }, false, MotionType::stand},
    {"walk ratio 0.999", [](WalkInputs& v) { v.motionSelection.ratios[MotionId::WALK] = 0.999f; }, false,
     MotionType::stand},
    {"walk ratio 0.9995", [](WalkInputs& v) { v.motionSelection.ratios[MotionId::WALK] = 0.9995f; }, false,
     MotionType::stepping},
    {"stand requested", [](WalkInputs& v) { v.motionRequest.motion = MotionId::STAND; }, false,
     MotionType::stand},
    {"torso tilted 0.011 rad",
     [](WalkInputs& v) { v.torsoPose.rotation = RotationMatrix::fromRollPitchYaw(0.011, 0., 0.); }, false,
     MotionType::stand},
    {"torso tilted 0.009 rad",
     [](WalkInputs& v) { v.torsoPose.rotation = RotationMatrix::fromRollPitchYaw(0., 0.009, 0.); }, false,
     MotionType::stepping},
  };
  for(const Case& c : cases)
  {
    harness.reset();
    inputs = WalkInputs::defaults();
    start();
    run(1);
    c.change(inputs);
    engine->stanceMonitor().setInstable(c.instable);
    run(1);
    EXPECT_EQ(engine->stepPlanner().currentRequest().motionType, c.expected) << c.name;
    // A walk starts in the same cycle, from the stand.
    EXPECT_EQ(engine->motionType(), c.expected) << c.name;
  }
}

TEST_F(WalkingEngineCycleTest, RequestedWalkFromSpeedTargetAndDebugOverrides)
{
  WalkRequest& walk = inputs.motionRequest.complexWalkRequest;
  walk.speed = Pose2D(0.2, 40., 10.);
  start();
  run(1);
  EXPECT_EQ(engine->stepPlanner().currentRequest().walk, Pose2D(0.2, 40., 10.));

  walk.mode = WalkRequest::targetMode;
  walk.target = Pose2D(0.5, 300., -100.);
  run(1);
  EXPECT_EQ(engine->stepPlanner().currentRequest().walk, Pose2D(0.5, 300., -100.));
  // A zero target keeps the previous one.
  walk.target = Pose2D();
  run(1);
  EXPECT_EQ(engine->stepPlanner().currentRequest().walk, Pose2D(0.5, 300., -100.));
  // Another motion keeps it too.
  inputs.motionRequest.motion = MotionId::STAND;
  walk.target = Pose2D(0., 1., 1.);
  run(1);
  EXPECT_EQ(engine->stepPlanner().currentRequest().walk, Pose2D(0.5, 300., -100.));

  switchDebugRequest("module:WalkingEngine:walk500L", 2);
  run(1);
  EXPECT_EQ(engine->stepPlanner().currentRequest().walk, Pose2D(0., 0., 500.));
  EXPECT_EQ(findDebugRequest("module:WalkingEngine:walk500L")->mode.load(), 1);
  // Two on at once: the later one in the list wins.
  switchDebugRequest("module:WalkingEngine:rotate180R", 2);
  run(1);
  EXPECT_DOUBLE_EQ(engine->stepPlanner().currentRequest().walk.rotation, -3.1405926535897932);
  EXPECT_EQ(engine->stepPlanner().currentRequest().walk.translation, Vector2<>());
  switchDebugRequest("module:WalkingEngine:walk500L", 0);
  switchDebugRequest("module:WalkingEngine:rotate180R", 0);
}

TEST_F(WalkingEngineCycleTest, BalanceStepSizeCreepsTowardsThePedanticValue)
{
  start();
  run(1);
  EXPECT_EQ(engine->activeBalanceStepSize(), engine->getParameters().balanceStepSize);

  inputs.motionRequest.complexWalkRequest.pedantic = true;
  run(1);
  // Limit |0.08 - 0.04| * 0.1 per cycle.
  EXPECT_NEAR(engine->activeBalanceStepSize().x, 0.076, 1e-7);
  EXPECT_NEAR(engine->activeBalanceStepSize().y, -0.038, 1e-7);

  // Once exactly at the pedantic value the limit is 0: it never moves again.
  // (An engine started with the pedantic value as its balance step size,
  // then given the reference record.)
  const QuenmarWalkingEngine::Parameters reference = engine->getParameters();
  QuenmarWalkingEngine::Parameters startingPedantic = reference;
  startingPedantic.balanceStepSize = reference.balanceStepSizeWhenPedantic;
  std::string text;
  StringStream stream(text);
  OutStream(stream, false).writeObject(startingPedantic);
  harness.reset();
  start(referenceEngineConfigWith("params", text));
  run(1);
  engine->setParameters(reference);
  ASSERT_EQ(engine->activeBalanceStepSize(), engine->getParameters().balanceStepSizeWhenPedantic);
  inputs.motionRequest.complexWalkRequest.pedantic = false;
  run(5);
  EXPECT_EQ(engine->activeBalanceStepSize(), engine->getParameters().balanceStepSizeWhenPedantic);
}

TEST_F(WalkingEngineCycleTest, PerPlayerWalkRefXReplacesTheStoredValue)
{
  start(referenceEngineConfigWith("nao2_walkRefX_overwrite", "11.5"));
  run(1);
  EXPECT_EQ(engine->getParameters().walkRefX, 11.5f);
}

TEST_F(WalkingEngineCycleTest, StepFactorsOfOneLeaveTheTransitionAlone)
{
  start();
  run(3);
  EXPECT_EQ(engine->stepFactorBlend(), 1.0);
  const std::string file = harness->readFile("config/QuenmarWalkingEngine.cfg");
  EXPECT_EQ(file.find("transition"), std::string::npos) << file;
}

TEST_F(WalkingEngineCycleTest, StepFactorShortensTheStepOfItsFootOnly)
{
  start(referenceEngineConfigWith("nao2_leftStepFactor", "0.5"));
  run(3);
  // While standing the blend is held above 1 (delay 2 s at 0.1 per second).
  EXPECT_NEAR(engine->stepFactorBlend(), 1.2, 1e-12);

  // Not standing: the transition falls by 0.1 per second of FrameInfo's
  // cycle time (20 ms: 0.002 per cycle), and once below 1 each foot's forward
  // distance from the centre of mass is scaled by the transition, but never
  // below its factor. The engine steps in place (the stability flag forced
  // off, balance control off) with its centre of mass 20 mm further ahead of
  // the feet: 15 ms and 349 cycles of 20 ms bring the transition to 0.5005.
  changeParameters([](QuenmarWalkingEngine::Parameters& p) {
    p.balance = false;
    p.standComPosition.x = 20.;
  });
  setDebugValue("module:WalkingEngine:instable", "false", 2);
  struct ForcedStable
  {
    ~ForcedStable() { setDebugValue("module:WalkingEngine:instable", "", 0); }
  } forcedStable;
  inputs.frameInfo.cycleTime = 0.015;
  run(1);
  ASSERT_EQ(engine->motionType(), MotionType::stepping);
  inputs.frameInfo.cycleTime = 0.02;
  run(349);
  ASSERT_EQ(engine->motionType(), MotionType::stepping);
  EXPECT_NEAR(engine->stepFactorBlend(), 0.5005, 1e-12);
  run(1);
  EXPECT_NEAR(engine->stepFactorBlend(), 0.4985, 1e-12);

  // The output before and after the adjustment, through the body model (the
  // inverse kinematics' idealised thigh differs from the body's by 0.1 mm).
  JointValues unscaled = engine->engineJoints();
  for(int i = 0; i < 10; ++i)
    unscaled[i].angle = static_cast<float>(unscaled[i].angle * QuenmarWalkingEngine::jointSigns[i]);
  LegJointConversion::toBody(unscaled, nullptr);
  RobotModel model;
  model.setupLike(fkModel());
  model.update(unscaled);
  const double comX = model.centerOfMass.x;
  const double leftX = model.jointPoses[15].translation.x;
  const double rightX = model.jointPoses[21].translation.x;
  ASSERT_LT(leftX - comX, -0.01);
  model.update(output().joints);
  EXPECT_NEAR(model.jointPoses[15].translation.x - comX, (leftX - comX) * 0.5, 2e-4);
  EXPECT_NEAR(model.jointPoses[21].translation.x, rightX, 2e-4);

  // While inactive the output is not active: nothing is adjusted.
  inputs.motionSelection.ratios[MotionId::WALK] = 0.f;
  inputs.motionSelection.ratios[MotionId::SPECIAL_ACTION] = 1.f;
  run(3);
  EXPECT_NEAR(engine->stepFactorBlend(), 0.4985, 1e-12);

  harness->stop();
  const std::string file = harness->readFile("config/QuenmarWalkingEngine.cfg");
  EXPECT_NE(file.find("transitionChangePerSecond=0.1\n"), std::string::npos) << file;
  EXPECT_NE(file.find("transitionDelayInSeconds=2\n"), std::string::npos) << file;
}

TEST_F(WalkingEngineCycleTest, ParameterRecordSetFromOutsideIsCheckedFirst)
{
  start();
  run(1);
  QuenmarWalkingEngine::Parameters changed = engine->getParameters();
  changed.walkRefY = 45.f;
  changed.walkHeight = Vector2<>(250., 300.);
  std::string text;
  {
    StringStream stream(text);
    OutStream out(stream, false);
    changed.serialize(nullptr, &out);
  }
  setDebugValue("module:WalkingEngine:parameters", text, 1);
  EXPECT_EQ(run(1), "");
  EXPECT_EQ(engine->getParameters().walkRefY, 45.f);
  EXPECT_NEAR(engine->getParameters().walkK.x, std::sqrt(9806.650390625 / 250.), 1e-12);

  // A record with a zero height would give infinite constants: refused with
  // one line, also when it is set permanently, and the running one kept.
  changed.walkHeight = Vector2<>(0., 300.);
  changed.walkRefY = 40.f;
  text.clear();
  {
    StringStream stream(text);
    OutStream out(stream, false);
    changed.serialize(nullptr, &out);
  }
  setDebugValue("module:WalkingEngine:parameters", text, 2);
  EXPECT_EQ(run(3), "module:WalkingEngine:parameters: record refused (walkHeight must be positive), the previous one "
                    "is kept\n");
  EXPECT_EQ(engine->getParameters().walkRefY, 45.f);
  EXPECT_EQ(engine->getParameters().walkHeight.x, 250.);
  EXPECT_TRUE(output().active);
}

TEST_F(WalkingEngineCycleTest, SpeedMaxChangeThroughQmacc)
{
  start();
  setDebugValue("qmacc", "12.5", 1);
  run(1);
  EXPECT_EQ(engine->getParameters().speedMaxChange.translation.x, 12.5);
}

TEST_F(WalkingEngineCycleTest, WalkTestDrivesTheRequestAndReportsWhenLifted)
{
  inputs.withOdometry = true;
  start();
  run(1);
  switchDebugRequest("module:WalkingEngine:testing", 2);
  EXPECT_EQ(run(1), "testing: Started walk test with x=0, y=0, r=0, h=258\n");
  EXPECT_TRUE(engine->isWalkTestRunning());
  EXPECT_EQ(engine->walkTestJointSamples(), 1);

  // 0.5 m from the start: not yet; 0.6 m: the speed is measured from now.
  inputs.odometry.pose = Pose2D(0., 0.5, 0.);
  EXPECT_EQ(run(1), "");
  inputs.odometry.pose = Pose2D(0., 0.6, 0.);
  inputs.frameInfo.timeMs = 50000;
  EXPECT_EQ(run(1), "testing: Started speed measurement\n");
  EXPECT_EQ(engine->walkTestMeasurementStart(), 50000);
  EXPECT_EQ(harness->get<MotionRequest>()->complexWalkRequest.mode, WalkRequest::speedMode);

  // Lifted from the ground 3 s later: the results, and the next test speed.
  inputs.frameInfo.timeMs = 53000;
  inputs.groundContactState.contact = false;
  const std::string printed = run(1);
  EXPECT_EQ(0u, printed.find("testing: Stopped speed measurement\n"
                             "testing: Results for walking with x=0, y=0, r=0, h=258: speed=600, avgError="))
    << printed;
  EXPECT_NE(printed.find(", stdDev="), std::string::npos);
  EXPECT_NE(printed.find(", current="), std::string::npos);
  EXPECT_NE(printed.find("\nmv -60 0 400 0 0\n"), std::string::npos) << printed;
  EXPECT_FALSE(engine->isWalkTestRunning());
  EXPECT_EQ(engine->walkTestRun(), 1);

  // Back on the ground: the second speed turns on the spot.
  inputs.groundContactState.contact = true;
  EXPECT_EQ(run(1), "testing: Started walk test with x=0, y=0, r=0.5, h=258\n");
  EXPECT_EQ(harness->get<MotionRequest>()->complexWalkRequest.speed, Pose2D(0.5, 0., 0.));
  switchDebugRequest("module:WalkingEngine:testing", 0);
}

TEST_F(WalkingEngineCycleTest, ShippedRecordLoadsSilentlyAndWhole)
{
  const std::string content = shippedEngineConfig();
  const std::string key = "\nparams=";
  const std::size_t at = ("\n" + content).find(key);
  ASSERT_NE(at, std::string::npos) << content;
  const std::size_t begin = at + key.size() - 1;
  const std::string record = content.substr(begin, content.find('\n', begin) - begin);
  start(content);
  EXPECT_EQ(run(1), "");
  // Every field of the record is read: written again it is the same text.
  std::string loaded;
  StringStream loadedStream(loaded);
  QuenmarWalkingEngine::Parameters parameters = engine->getParameters();
  OutStream(loadedStream, false).writeObject(parameters);
  EXPECT_EQ(loaded, record);
}
