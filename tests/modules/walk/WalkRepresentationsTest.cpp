// The walk's representations travel member-wise: the walk state a
// representation carries first, then its own fields; the two that point into
// their provider carry values or nothing instead of an address.

#include <string>

#include <gtest/gtest.h>

#include "modules/walk/WalkReachabilityLUT.h"
#include "modules/walk/representations/CurrentWalkAction.h"
#include "modules/walk/representations/CurrentWalkState.h"
#include "modules/walk/representations/PredictedWalkState.h"
#include "modules/walk/representations/WalkModelRep.h"
#include "modules/walk/representations/WalkRefTrajectory.h"
#include "modules/walk/representations/WalkStatePercept.h"
#include "modules/walk/representations/WalkStepRange.h"
#include "support/RoundTrip.h"

using testsupport::fromText;
using testsupport::imageOf;
using testsupport::readImage;
using testsupport::toText;

namespace
{
// Neighbouring values differ, so a field that is dropped or read into the next one's place shows
// up. supportLeg is 1 because a fresh state already holds 2.
WalkState stepping()
{
  WalkState s;
  s.supportLeg = 1;
  s.feet[0] = Pose3D(RotationMatrix::fromRollPitchYaw(0., 0., 0.1), Vector3<>(0.01, 0.06, -0.22));
  s.feet[1] = Pose3D(Vector3<>(-0.02, -0.05, -0.23));
  s.comVelocity = Vector2<>(0.1, -0.2);
  s.odometry = Pose2D(0.3, 1.5, -2.5);
  s.time = 12.5;
  return s;
}

// Short decimals such as 0.06 come back exactly even from text, so they are compared with
// EXPECT_EQ; matrix entries such as cos(0.1) need more digits than the text keeps and get a
// tolerance.
void expectSameState(const WalkState& a, const WalkState& b)
{
  EXPECT_EQ(a.supportLeg, b.supportLeg);
  for(int f = 0; f < 2; ++f)
  {
    EXPECT_EQ(a.feet[f].translation, b.feet[f].translation) << f;
    for(int c = 0; c < 3; ++c) // the text form writes reals with limited digits
      for(int r = 0; r < 3; ++r)
        EXPECT_NEAR(a.feet[f].rotation.c[c][r], b.feet[f].rotation.c[c][r], 1e-6) << f << " " << c << " " << r;
  }
  EXPECT_EQ(a.comVelocity, b.comVelocity);
  EXPECT_EQ(a.odometry.rotation, b.odometry.rotation);
  EXPECT_EQ(a.odometry.translation, b.odometry.translation);
  EXPECT_EQ(a.time, b.time);
}

/** Both forms of a transfer give back the walk state and `check` of the representation's own fields. */
template <class R, class Check> void roundTrip(R& original, Check check)
{
  // Each form is read into its own default object, so a value missing from one form cannot be
  // covered up by the other.
  R fromImage;
  const std::string image = imageOf(original);
  // readImage returns the number of bytes it used; matching the whole size shows that writer and
  // reader agree on the layout with nothing left over.
  EXPECT_EQ(readImage(image, fromImage), static_cast<int>(image.size()));
  R fromTextForm;
  fromText(toText(original), fromTextForm);
  for(const R* copy : {&fromImage, &fromTextForm})
  {
    expectSameState(copy->walkState(), original.walkState());
    check(*copy);
  }
}
} // namespace

TEST(WalkRepresentationsTest, WalkStateRepresentationsCarryTheStateFirst)
{
  CurrentWalkState current;
  current.walkState() = stepping();
  current.torsoRotationY = 0.05;
  const std::string text = toText(current);
  EXPECT_LT(text.find("[supportLeg]"), text.find("[torso]")) << text;
  roundTrip(current, [](const CurrentWalkState& c) { EXPECT_EQ(c.torsoRotationY, 0.05); });

  WalkStatePercept percept;
  percept.walkState() = stepping();
  percept.actionDelay = 7.5;
  percept.weightSum = 41.;
  roundTrip(percept, [](const WalkStatePercept& p) {
    EXPECT_EQ(p.actionDelay, 7.5);
    EXPECT_EQ(p.weightSum, 41.);
    // Not set above, so the default has to survive the transfer too.
    EXPECT_EQ(p.offset, Vector3<>());
  });

  PredictedWalkState predicted;
  predicted.walkState() = stepping();
  predicted.waiting = true;
  roundTrip(predicted, [](const PredictedWalkState& p) { EXPECT_TRUE(p.waiting); });
}

TEST(WalkRepresentationsTest, ActionAndReferenceTrajectoryRoundTrip)
{
  const CurrentWalkAction fresh;
  EXPECT_FALSE(fresh.active);
  EXPECT_EQ(fresh.walkAction.supportLeg, 0);
  // An action starts with support leg 0 but a walk state with 2. The receiving object below starts
  // from the same defaults, so the 1 it ends up with in both has to come from the data.
  EXPECT_EQ(fresh.endState.supportLeg, 2);

  CurrentWalkAction action;
  action.active = true;
  action.timeActionRunning = 0.04;
  action.walkAction.setStep(1, Vector2<>(0.02, 0.1), Vector2<>(0.01, 0.), 0.18, 0.3);
  // setStep takes no value for spare, so it is set separately and compared on its own below.
  action.walkAction.spare = Vector2<>(0.03, 0.05);
  action.endState = stepping();
  CurrentWalkAction copy;
  const std::string image = imageOf(action);
  EXPECT_EQ(readImage(image, copy), static_cast<int>(image.size()));
  EXPECT_TRUE(copy.active);
  EXPECT_EQ(copy.timeActionRunning, 0.04);
  EXPECT_EQ(copy.walkAction.supportLeg, 1);
  EXPECT_EQ(copy.walkAction.swingTarget, Vector2<>(0.02, 0.1));
  EXPECT_EQ(copy.walkAction.spare, Vector2<>(0.03, 0.05));
  EXPECT_EQ(copy.walkAction.rotationRate, 0.3);
  expectSameState(copy.endState, action.endState);

  WalkRefTrajectory trajectory;
  trajectory.stepTime = 0.18;
  trajectory.states[1] = stepping();
  // Pose2D takes the rotation first: -0.1 is the angle, -0.005 and -0.05 are x and y.
  trajectory.footPoses[1] = Pose2D(-0.1, -0.005, -0.05);
  WalkRefTrajectory received;
  fromText(toText(trajectory), received);
  EXPECT_EQ(received.stepTime, 0.18);
  expectSameState(received.states[1], trajectory.states[1]);
  // states[0] was left at its default, so a 1 here would mean that the two entries were mixed up.
  EXPECT_EQ(received.states[0].supportLeg, 2);
  EXPECT_EQ(received.footPoses[1].translation, Vector2<>(-0.005, -0.05));
  EXPECT_EQ(received.footPoses[1].rotation, -0.1);
}

TEST(WalkRepresentationsTest, PointersIntoTheProviderTravelAsValuesOrNothing)
{
  WalkModel model;
  model.parameters[WalkModelParameters::comOffsetX] = 0.02;
  // The two parameter sets get different entries changed, so swapping the arrays on the way would
  // show.
  model.simulationParameters[WalkModelParameters::timeScale] = 1.1;
  WalkModelRep rep;
  rep.model = &model;
  WalkModelRep received;
  const std::string image = imageOf(rep);
  EXPECT_EQ(readImage(image, received), static_cast<int>(image.size()));
  // Fatal on failure, since the checks below dereference the pointer.
  ASSERT_NE(received.model, nullptr);
  EXPECT_NE(received.model, &model) << "a copy points at its own model";
  EXPECT_EQ(received.model->parameters[WalkModelParameters::comOffsetX], 0.02);
  EXPECT_EQ(received.model->simulationParameters[WalkModelParameters::timeScale], 1.1);

  const WalkReachabilityLUT::LUTCheck box(nullptr);
  WalkStepRange range;
  // The range refers to box by address, so box has to outlive it.
  range.reachabilityCheck = &box;
  const Pose3D nominal(Vector3<>(0., 0.05, -0.21));
  EXPECT_TRUE(range.check(nominal, 0));
  WalkStepRange receivedRange;
  const std::string rangeImage = imageOf(range);
  EXPECT_EQ(readImage(rangeImage, receivedRange), static_cast<int>(rangeImage.size()));
  // The sender's address would mean nothing to a receiver, so the pointer arrives as null although
  // the whole image is consumed. The pose that passed through box above is then refused.
  EXPECT_EQ(receivedRange.reachabilityCheck, nullptr);
  EXPECT_FALSE(receivedRange.check(nominal, 0)) << "no test object: not reachable";
}
