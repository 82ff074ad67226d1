// Step planning: the size, timing and pendulum of the step after the active
// one, from the walk request under the engine's speed limits, with walk
// kicks, steps in place while unstable, and the stop at the end of a walk.

#include "WalkingEngineFixture.h"

#include <cmath>

#include "modules/motion/representations/MotionId.h"

using MotionType = QuenmarWalkingEngine::MotionType;
using StepSize = PendulumParameters::StepSize;

namespace
{
// Distinctive numbers: a pre-step of (20, 5) turned by 0.1, a kicking step
// of 40, 600 ms (te 0.15 s), pivot 12 mm ahead.
const char* const testKick = "setPreStepSize 20 5 0 0 0 0.1\n"
                             "setStepSize 40 0 0 0 0 0\n"
                             "setDuration 600\n"
                             "setRefX 12\n"
                             "proceed 100\n"
                             "setLeg 10 0 0 0 0 0\n"
                             "proceed 100\n";

WalkRequest speedRequest(const Pose2D& speed, int mode = WalkRequest::speedMode)
{
  WalkRequest request;
  request.mode = mode;
  request.speed = speed;
  return request;
}
} // namespace

class StepPlanningTest : public WalkingEngineFixture
{
protected:
  void SetUp() override
  {
    WalkingEngineFixture::SetUp();
    startPlanning(referenceEngineConfig());
  }

  void startPlanning(const std::string& engineConfig)
  {
    start(engineConfig, "", {{"Kicks/walkkick1.cfg", testKick}});
    // Inactive: the engine stands; its step planner is fed by the tests.
    inputs.motionSelection.ratios[MotionId::WALK] = 0.f;
    run(1);
    planner = &engine->stepPlanner();
    motionType = MotionType::stepping;
    planner->setInstable(false);
  }

  /**
   * Plans the step supported by `leg` after an active step of the given type,
   * kick and size, on the request and `walk` (the target in target mode);
   * the last step pair stays as it was unless `lastPair` is given.
   */
  PendulumParameters plan(SupportLeg leg, const WalkRequest& request, const StepSize& previous = StepSize(),
                          StepType activeType = StepType::solvedStep, int activeKick = 0)
  {
    QuenmarStepPlanner::Request fed;
    fed.motionType = motionType;
    fed.walk = walk;
    fed.walkRequest = request;
    fed.balanceStepSize = engine->activeBalanceStepSize();
    planner->setRequest(fed);
    // The other leg's step was the last one planned: no reuse.
    planner->startWalk(leg == SupportLeg::left ? SupportLeg::right : SupportLeg::left, planner->stepPairSize());
    PendulumParameters next;
    next.s = previous;
    next.stepType = activeType;
    next.kickType = activeKick;
    planner->generateNextStepSize(leg, activeType, activeKick, next);
    return next;
  }

  /** The last step pair had the size `pair` (the walk's speed). */
  void walkingAt(const Pose2D& pair)
  {
    planner->startWalk(planner->plannedLeg(), pair);
  }

  QuenmarStepPlanner* planner = nullptr;
  MotionType motionType = MotionType::stepping; // requested
  Pose2D walk;                                  // requested: the target in target mode
};

TEST_F(StepPlanningTest, SpeedRequestsUnderTheLimits)
{
  struct Case
  {
    const char* name;
    SupportLeg leg;
    WalkRequest request;
    Pose2D lastPair; // rotation, x, y
    double x, y, rotation;
  };
  // The reference limits: speedMax 270 mm forward, 130 mm sideways, 1.2 rad
  // (per pair of steps), 140 mm backwards; the ellipse adds speedMaxMin
  // (10 mm, 0 mm, 0.2 rad).
  const SupportLeg L = SupportLeg::left;
  const SupportLeg R = SupportLeg::right;
  const double diagonal = 280. / std::sqrt(2.); // the x limit lowered to the scaled request
  const double turnEllipseNorm = std::sqrt(1. + (0.8 / 1.4) * (0.8 / 1.4));
  const Case cases[] = {
    {"half the pair forward", R, speedRequest(Pose2D(0., 100., 0.)), Pose2D(), 50., 0., 0.},
    {"on the speed ellipse: not scaled, cut to the maximum", R, speedRequest(Pose2D(0., 280., 0.)), Pose2D(), 135., 0.,
     0.},
    {"beyond the ellipse", R, speedRequest(Pose2D(0., 400., 0.)), Pose2D(), 135., 0., 0.},
    {"diagonal beyond the ellipse, left leg", L, speedRequest(Pose2D(0., 280., 130.)), Pose2D(), diagonal / 2., 20.,
     0.},
    {"diagonal beyond the ellipse, right leg", R, speedRequest(Pose2D(0., 280., 130.)), Pose2D(), diagonal / 2., 0.,
     0.},
    {"to the left from standing: change limit", L, speedRequest(Pose2D(0., 0., 30.)), Pose2D(), 0., 20., 0.},
    {"to the left at speed", L, speedRequest(Pose2D(0., 0., 30.)), Pose2D(0., 0., 20.), 0., 30., 0.},
    {"to the left on the right leg", R, speedRequest(Pose2D(0., 0., 30.)), Pose2D(0., 0., 20.), 0., 0., 0.},
    {"to the right on the right leg", R, speedRequest(Pose2D(0., 0., -30.)), Pose2D(0., 0., -20.), 0., -30., 0.},
    {"1.3 rad cut to the maximum of 1.2", L, speedRequest(Pose2D(1.3, 0., 0.)), Pose2D(1.2, 0., 0.), 0., 0., 1.2},
    // Full speed forward and a turn below 1 rad: the ellipse lowers both, the turn
    // as much as the forward step.
    {"turning at full speed beyond the ellipse", L, speedRequest(Pose2D(0.8, 280., 0.)), Pose2D(0.7, 0., 0.),
     280. / turnEllipseNorm / 2., 0., 0.8 / turnEllipseNorm},
    {"turn change limit", L, speedRequest(Pose2D(0.9, 0., 0.)), Pose2D(), 0., 0., 0.3},
    {"backwards beyond the ellipse", R, speedRequest(Pose2D(0., -200., 0.)), Pose2D(), -70., 0., 0.},
    {"fractions of the maxima", R, speedRequest(Pose2D(0., 0.5, 0.), WalkRequest::percentageSpeedMode), Pose2D(), 67.5,
     0., 0.},
    {"fractions backwards", R, speedRequest(Pose2D(0., -1., 0.), WalkRequest::percentageSpeedMode), Pose2D(), -70., 0.,
     0.},
  };
  for(const Case& c : cases)
  {
    walkingAt(c.lastPair);
    const PendulumParameters step = plan(c.leg, c.request);
    EXPECT_NEAR(step.s.translation.x, c.x, 1e-4) << c.name;
    EXPECT_NEAR(step.s.translation.y, c.y, 1e-4) << c.name;
    EXPECT_NEAR(step.s.rotation, c.rotation, 1e-6) << c.name;
    EXPECT_EQ(step.stepType, StepType::normalStep) << c.name;
  }
}

TEST_F(StepPlanningTest, TargetModeNeverPlansBeyondTheTarget)
{
  // The odometry still to come is zero here, so the remaining target is the target.
  struct Case
  {
    const char* name;
    SupportLeg leg;
    Pose2D target;
    Pose2D fraction;
    double x, y, rotation;
  };
  const Case cases[] = {
    // 2 * 30 / 1.8 braked to sqrt(2 * 33 * 8), half of it per step.
    {"braked forward", SupportLeg::right, Pose2D(0., 30., 0.), Pose2D(1., 1., 1.), 0.5 * std::sqrt(528.), 0., 0.},
    {"forward at the target", SupportLeg::right, Pose2D(0., 8., 0.), Pose2D(1., 1., 1.), 8. / 1.8, 0., 0.},
    {"sideways at the target", SupportLeg::left, Pose2D(0., 0., 10.), Pose2D(1., 1., 1.), 0., 10. / 1.2, 0.},
    {"turn at the target", SupportLeg::left, Pose2D(0.2, 0., 0.), Pose2D(1., 1., 1.), 0., 0., 0.2},
    // 2 * 2000 / 1.8 braked to 188.6, cut to half of speedMax.x (270 mm).
    {"half the maximum speed", SupportLeg::right, Pose2D(0., 2000., 0.), Pose2D(1., 0.5, 1.), 67.5, 0., 0.},
  };
  for(const Case& c : cases)
  {
    walk = c.target;
    walkingAt(Pose2D());
    WalkRequest request = speedRequest(c.fraction, WalkRequest::targetMode);
    request.target = c.target;
    const PendulumParameters step = plan(c.leg, request);
    EXPECT_NEAR(step.s.translation.x, c.x, 1e-3) << c.name;
    EXPECT_NEAR(step.s.translation.y, c.y, 1e-3) << c.name;
    EXPECT_NEAR(step.s.rotation, c.rotation, 1e-5) << c.name;
    EXPECT_LE(step.s.translation.x, c.target.translation.x / 1.8 + 1e-4) << c.name;
    EXPECT_LE(step.s.translation.y, c.target.translation.y / 1.2 + 1e-4) << c.name;
    EXPECT_LE(step.s.rotation, c.target.rotation + 1e-5) << c.name;
  }
}

TEST_F(StepPlanningTest, TheSameLegGetsTheStoredStep)
{
  const PendulumParameters first = plan(SupportLeg::right, speedRequest(Pose2D(0., 100., 0.)));
  QuenmarStepPlanner::Request request = planner->currentRequest();
  request.walkRequest = speedRequest(Pose2D(0., -100., 0.));
  planner->setRequest(request);
  PendulumParameters again;
  planner->generateNextStepSize(SupportLeg::right, StepType::solvedStep, 0, again);
  EXPECT_EQ(again.s.translation, first.s.translation);
  EXPECT_EQ(again.te, first.te);
  EXPECT_EQ(again.r, first.r);
  EXPECT_EQ(planner->stepPairSize().translation.x, 50.); // not planned again
}

TEST_F(StepPlanningTest, GaitAndPendulumOfAStep)
{
  const QuenmarWalkingEngine::Parameters& p = engine->getParameters();
  // At rest: the pivot at walkRefX beside the support foot, the step from -te to te.
  const PendulumParameters rest = plan(SupportLeg::right, speedRequest(Pose2D()));
  EXPECT_EQ(rest.r, Vector2<>(15., -50.));
  EXPECT_FLOAT_EQ(rest.te, 0.125f);
  EXPECT_FLOAT_EQ(rest.tb, -0.125f);
  EXPECT_EQ(rest.lift, Vector3<>(0., -5., 25.)); // y signed by the support leg
  // Sideways the centre of mass crosses the middle at -te and te; forward it
  // passes over the pivot at 0.
  EXPECT_NEAR(rest.positionAt(1, -0.125f), 0., 1e-4);
  EXPECT_NEAR(rest.positionAt(1, 0.125f), 0., 1e-4);
  EXPECT_NEAR(rest.positionAt(0, 0.f), 15., 1e-9);
  EXPECT_NEAR(rest.startPosition.y, 0., 1e-9);

  // At full forward speed: shorter steps, the pivot moves inwards and to
  // walkRefXAtFullSpeedX (which the reference record keeps at walkRefX).
  walkingAt(Pose2D(0., 270., 0.));
  const PendulumParameters fast = plan(SupportLeg::right, speedRequest(Pose2D(0., 270., 0.)));
  EXPECT_NEAR(fast.te, p.teAtFullSpeedX, 1e-6);
  EXPECT_NEAR(fast.r.x, p.walkRefXAtFullSpeedX, 1e-5);
  EXPECT_NEAR(fast.r.y, -p.walkRefYAtFullSpeedX, 1e-5);
  // Forward it starts half a step behind the pivot.
  EXPECT_NEAR(fast.startPosition.x - fast.r.x, -67.5 * std::sinh(fast.k.x * fast.tb) / std::sinh(-fast.k.x * fast.te),
              1e-4);
  EXPECT_EQ(planner->stepPairSize().translation.x, 135.); // the previous step (0) and this one

  // A sideways step begins when the sideways pendulum is at -s.y / 2.
  walkingAt(Pose2D(0., 0., 40.));
  const PendulumParameters side = plan(SupportLeg::left, speedRequest(Pose2D(0., 0., 40.)));
  EXPECT_NEAR(side.s.translation.y, 40., 1e-9);
  EXPECT_NEAR(side.positionAt(1, side.tb), -20., 1e-3);
  EXPECT_NEAR(side.startPosition.y, -20., 1e-9);
}

TEST_F(StepPlanningTest, ForwardStepsSwingHigherTheLongerTheyAre)
{
  // The swinging foot's lift (mm) of a step after the request's steps at
  // their speed; sideways blends towards walkLiftOffsetAtFullSpeedY.z (35),
  // forward towards walkLiftOffsetZAtFullSpeedX (45) when it is configured,
  // from walkLiftOffset.z (25); backward steps keep the base.
  struct Case
  {
    const char* name;
    SupportLeg leg;
    Pose2D speed; // of the pair, as requested and as the previous pair went
    double lift;  // with the reference record's key
    double liftWithoutKey;
  };
  const Case cases[] = {
    {"in place", SupportLeg::right, Pose2D(), 25., 25.},
    {"forward at full speed", SupportLeg::right, Pose2D(0., 270., 0.), 45., 25.},
    {"forward at half speed", SupportLeg::right, Pose2D(0., 135., 0.), 35., 25.},
    {"backward at full speed", SupportLeg::right, Pose2D(0., -140., 0.), 25., 25.},
    {"sideways at full speed", SupportLeg::left, Pose2D(0., 0., 130.), 35., 35.},
  };
  std::string withoutKey = referenceEngineConfig();
  const std::string key = "walkLiftOffsetZAtFullSpeedX=45\n";
  ASSERT_NE(withoutKey.find(key), std::string::npos) << withoutKey;
  withoutKey.erase(withoutKey.find(key), key.size());

  for(const bool keyShipped : {true, false})
  {
    if(!keyShipped)
    {
      harness.reset();
      inputs = WalkInputs::defaults();
      startPlanning(withoutKey);
    }
    double forwardLift = 0.;
    for(const Case& c : cases)
    {
      walkingAt(c.speed);
      const PendulumParameters step = plan(c.leg, speedRequest(c.speed));
      EXPECT_NEAR(step.s.translation.x, 0.5 * c.speed.translation.x, 1e-4) << c.name;
      EXPECT_NEAR(step.s.translation.y, c.speed.translation.y, 1e-4) << c.name;
      EXPECT_NEAR(step.lift.z, keyShipped ? c.lift : c.liftWithoutKey, 1e-4) << c.name << ", key " << keyShipped;
      if(c.speed.translation.x > 200.)
        forwardLift = step.lift.z;
      else if(keyShipped && c.speed.translation.x <= 0. && c.speed != Pose2D())
      {
        EXPECT_GT(forwardLift, step.lift.z + 5.) << c.name; // backward and sideways steps swing lower
      }
    }
  }
}

TEST_F(StepPlanningTest, InWalkKickStepsSwingAsHighAsTheKickKeySays)
{
  // The kick's pre-step (20 mm) and kicking step (40 mm) blend their lift from
  // walkLiftOffset.z (25) towards walkKickLiftOffsetZAtFullSpeedX when it is
  // configured, else towards the walk's own forward lift (45), over half the
  // forward maximum (135); the pre-step's 5 mm sideways add 10 * 5 / 130 as
  // any sideways step would. Walking steps keep the walk's lift either way.
  struct Case
  {
    const char* extraKeys;
    double preStep, kickStep, walkStep;
  };
  const double side = 10. * 5. / 130.;
  const Case cases[] = {
    {"", 25. + 20. * 20. / 135. + side, 25. + 20. * 40. / 135., 25. + 20. * 50. / 135.},
    {"walkKickLiftOffsetZAtFullSpeedX=70\n", 25. + 45. * 20. / 135. + side, 25. + 45. * 40. / 135.,
     25. + 20. * 50. / 135.},
  };
  for(const Case& c : cases)
  {
    harness.reset();
    inputs = WalkInputs::defaults();
    startPlanning(referenceEngineConfig() + c.extraKeys);
    WalkRequest request = speedRequest(Pose2D(0., 100., 0.));
    walkingAt(Pose2D(0., 100., 0.));
    const PendulumParameters walking = plan(SupportLeg::left, request);
    request.kickType = 1;
    const PendulumParameters pre = plan(SupportLeg::right, request);
    ASSERT_EQ(pre.kickType, 1) << c.extraKeys;
    const PendulumParameters kicking = plan(SupportLeg::left, request, pre.s, StepType::solvedStep, 1);
    EXPECT_NEAR(walking.lift.z, c.walkStep, 1e-4) << c.extraKeys;
    EXPECT_NEAR(pre.lift.z, c.preStep, 1e-4) << c.extraKeys;
    EXPECT_NEAR(kicking.lift.z, c.kickStep, 1e-4) << c.extraKeys;
  }
}

TEST_F(StepPlanningTest, StandEndsTheWalkWithAStopStepAndAnEmptyStep)
{
  motionType = MotionType::stand;
  StepSize previous;
  previous.translation.x = 135.; // exactly half the maximum pair: short enough
  const PendulumParameters stop = plan(SupportLeg::left, speedRequest(Pose2D(0., 100., 0.)), previous);
  EXPECT_EQ(stop.stepType, StepType::stopStep);
  EXPECT_EQ(stop.s.translation, Vector3<>());
  EXPECT_EQ(stop.s.rotation, 0.f);

  previous.translation.x = 136.; // too fast to stop: one more step from the request
  const PendulumParameters more = plan(SupportLeg::left, speedRequest(Pose2D(0., 100., 0.)), previous);
  EXPECT_EQ(more.stepType, StepType::normalStep);
  EXPECT_EQ(more.s.translation.x, 50.);

  // After the stop step: the empty step in which the centre of mass rests
  // between the feet, walkRefX ahead.
  const PendulumParameters empty =
      plan(SupportLeg::right, speedRequest(Pose2D(0., 100., 0.)), StepSize(), StepType::stopStep);
  EXPECT_EQ(empty.te, 0.f);
  EXPECT_EQ(empty.tb, 0.f);
  EXPECT_EQ(empty.startPosition, Vector2<>(15., 0.));
  EXPECT_EQ(empty.startVelocity, Vector2<>());
  EXPECT_EQ(empty.s.translation, Vector3<>());
}

TEST_F(StepPlanningTest, WhileUnstableTheRobotStepsInPlace)
{
  planner->setInstable(true);
  const PendulumParameters step = plan(SupportLeg::left, speedRequest(Pose2D(0.5, 100., 40.)));
  EXPECT_EQ(step.s.translation, Vector3<>());
  EXPECT_EQ(step.s.rotation, 0.f);
}

TEST_F(StepPlanningTest, WalkKicksStartOnceOnTheirLegAndSizeTheFollowingStep)
{
  WalkRequest request = speedRequest(Pose2D(0., 100., 0.));
  request.kickType = 1;

  // Kick 1 (left foot) is played on a step supported by the right leg.
  PendulumParameters step = plan(SupportLeg::left, request);
  EXPECT_EQ(step.kickType, 0);
  step = plan(SupportLeg::right, request);
  EXPECT_EQ(step.kickType, 1);
  EXPECT_EQ(step.s.translation, Vector3<>(20., 5., 0.));
  EXPECT_FLOAT_EQ(step.s.rotation, 0.1f);
  EXPECT_FLOAT_EQ(step.te, 0.15f); // a quarter of the 600 ms
  EXPECT_FLOAT_EQ(step.refX, 12.f);
  EXPECT_EQ(planner->startedKick(), 1);

  // The step after the kicking step has the kick's step size.
  const PendulumParameters after = plan(SupportLeg::left, request, step.s, StepType::solvedStep, 1);
  EXPECT_EQ(after.kickType, 0);
  EXPECT_EQ(after.s.translation, Vector3<>(40., 0., 0.));

  // Not twice for the same request; again once the request dropped the kick.
  EXPECT_EQ(plan(SupportLeg::right, request).kickType, 0);
  plan(SupportLeg::left, speedRequest(Pose2D(0., 100., 0.)));
  EXPECT_EQ(planner->startedKick(), 0);
  EXPECT_EQ(plan(SupportLeg::right, request).kickType, 1);

  // Kick 2 plays it mirrored on a left-supported step.
  request.kickType = 2;
  step = plan(SupportLeg::left, request);
  EXPECT_EQ(step.kickType, 2);
  EXPECT_EQ(step.s.translation, Vector3<>(20., -5., 0.));
  EXPECT_FLOAT_EQ(step.s.rotation, -0.1f);

  // Not while unstable; and kick types without a description are no kick.
  for(const int kickType : {3, 4, 7, -1})
  {
    request.kickType = kickType; // selects no kick: the kick memory is cleared
    const SupportLeg leg = kickType % 2 == 0 ? SupportLeg::left : SupportLeg::right;
    step = plan(leg, request);
    EXPECT_EQ(step.kickType, 0) << kickType;
    EXPECT_EQ(step.s.translation.x, 50.) << kickType;
  }
  request.kickType = 1;
  planner->setInstable(true);
  EXPECT_EQ(plan(SupportLeg::right, request).kickType, 0);
}

TEST_F(StepPlanningTest, StraightRunsForwardMayPullThePivotFurtherBack)
{
  // The pivot's range of a planned step: its soft limits around the pivot
  // (15 + [-3, 12] mm). A run straight forward at 80 % of the top speed (270)
  // or more may pull the pivot back to walkRefXSoftLimitMinStraightForward
  // when that is configured, so the walk gains speed sooner. A turn or a
  // sideways step beyond a heading correction, a slow walk and every other
  // request keep the soft minimum.
  struct Case
  {
    const char* name;
    SupportLeg leg;
    Pose2D speed; // of the pair
    bool straightRun;
  };
  const Case cases[] = {
    {"forward at full speed", SupportLeg::right, Pose2D(0., 270., 0.), true},
    {"forward at 80 %", SupportLeg::left, Pose2D(0., 216., 0.), true},
    {"forward, correcting the heading", SupportLeg::left, Pose2D(0.2, 270., 0.), true},
    {"forward, drifting sideways", SupportLeg::left, Pose2D(0., 270., 20.), true},
    {"forward, slower", SupportLeg::right, Pose2D(0., 200., 0.), false},
    {"slowly forward", SupportLeg::left, Pose2D(0., 20., 0.), false},
    {"forward while turning", SupportLeg::left, Pose2D(0.5, 270., 0.), false},
    {"forward and sideways", SupportLeg::left, Pose2D(0., 270., 60.), false},
    {"backward", SupportLeg::right, Pose2D(0., -140., 0.), false},
    {"in place", SupportLeg::right, Pose2D(), false},
  };
  for(const bool keyShipped : {false, true})
  {
    if(keyShipped)
    {
      harness.reset();
      inputs = WalkInputs::defaults();
      startPlanning(referenceEngineConfig() + "walkRefXSoftLimitMinStraightForward=-8\n");
    }
    for(const Case& c : cases)
    {
      walkingAt(c.speed);
      const PendulumParameters step = plan(c.leg, speedRequest(c.speed));
      EXPECT_FLOAT_EQ(step.refXRange.min, keyShipped && c.straightRun ? 7.f : 12.f) << c.name << ", key " << keyShipped;
      EXPECT_FLOAT_EQ(step.refXRange.max, 27.f) << c.name << ", key " << keyShipped;
    }
  }
}
