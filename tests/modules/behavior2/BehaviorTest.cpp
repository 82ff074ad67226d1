/*
 * Checks the common form of the behaviour outputs and the two decisions in BehaviorHelper that
 * behaviours can share. For the outputs one template tests defaults, text layout and a binary
 * round trip, and is run for eight types. The helper tests use tables: each row builds the inputs
 * and a request filled beforehand, calls the helper and compares what it changed and what it left
 * alone. No module or harness is involved.
 */
#include "framework/Streams.h"
#include "modules/behavior2/representations/BehaviorHelper.h"
#include "modules/behavior2/representations/BeforeKickOffOutput.h"
#include "modules/behavior2/representations/CornerkickOwnOutput.h"
#include "modules/behavior2/representations/FreekickOppOutput.h"
#include "modules/behavior2/representations/GoalkickOppOutput.h"
#include "modules/behavior2/representations/GoalkickOwnOutput.h"
#include "modules/behavior2/representations/KickOffOwnOutput.h"
#include "modules/behavior2/representations/SupporterOutput.h"
#include "modules/tools/representations/JoystickBehaviorOutput.h"
#include "support/RoundTrip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::imageOf;
using testsupport::toText;

namespace
{
// The name is passed separately because the text returned by getName() is itself under test; it
// also marks failures with the type they belong to.
template <class Output> void checkOutput(const char* name)
{
  SCOPED_TRACE(name);
  Output output;
  EXPECT_STREQ(output.getName(), name);
  EXPECT_FALSE(output.active);
  EXPECT_EQ(output.skillRequest.skill, SkillRequest::none);
  EXPECT_EQ(output.skillRequest.motionRequest.motion, MotionId::DEAD);
  EXPECT_FALSE(output.beamRequest.active);

  // active, then the two requests as nested objects.
  const std::string text = toText(output);
  const std::size_t skill = text.find("[skillRequest] {[skill] 0 [motionRequest] {[motionInt] 14 ");
  const std::size_t beam = text.find("[beamRequest] {[active] false [pose] {");
  EXPECT_EQ(text.find("[active] false [skillRequest] {"), 0u) << text;
  EXPECT_NE(skill, std::string::npos) << text;
  EXPECT_NE(beam, std::string::npos) << text;
  EXPECT_LT(skill, beam);

  // What is set here differs from the defaults checked above, so the copy can pass only if the
  // values really came through the image.
  output.active = true;
  output.skillRequest.skill = SkillRequest::moveToPos;
  output.skillRequest.moveToRequest.target = Pose2D(1.0, -2.0, 3.0);
  output.beamRequest.active = true;
  output.beamRequest.pose = Pose2D(0.5, -4.0, 1.0);
  Output copy;
  const std::string image = imageOf(output);
  // The return value is the number of bytes read, and it has to equal the length of the image:
  // nothing left over and nothing missing.
  EXPECT_EQ(copy.readFromBufferChecked(image.data(), static_cast<int>(image.size())), static_cast<int>(image.size()));
  EXPECT_TRUE(copy.active);
  EXPECT_EQ(copy.skillRequest.skill, SkillRequest::moveToPos);
  EXPECT_EQ(copy.skillRequest.moveToRequest.target, Pose2D(1.0, -2.0, 3.0));
  EXPECT_TRUE(copy.beamRequest.active);
  EXPECT_EQ(copy.beamRequest.pose, Pose2D(0.5, -4.0, 1.0));
}
} // namespace

// The template also requires at compile time that each type has the active flag and both requests.
TEST(BehaviorOutputs, EveryOutputIsABehaviorOutput)
{
  checkOutput<JoystickBehaviorOutput>("JoystickBehaviorOutput");
  checkOutput<BeforeKickOffOutput>("BeforeKickOffOutput");
  checkOutput<KickOffOwnOutput>("KickOffOwnOutput");
  checkOutput<CornerkickOwnOutput>("CornerkickOwnOutput");
  checkOutput<FreekickOppOutput>("FreekickOppOutput");
  checkOutput<GoalkickOppOutput>("GoalkickOppOutput");
  checkOutput<GoalkickOwnOutput>("GoalkickOwnOutput");
  checkOutput<SupporterOutput>("SupporterOutput");
}

TEST(BehaviorHelper, StandUpOnlyWhenLying)
{
  struct Case
  {
    FallOrientation orientation;
    bool standsUp;
    // 7 is the value put into the request before the call, so a 7 in the table means that the
    // helper left the action untouched.
    int specialAction;
  };
  // Just the three fallen states lead to standing up: action 2 from the back, action 1 from the
  // front and also from the side. Tilted, crouching and undefined leave the motion as it was.
  const Case cases[] = {
    {FallOrientation::upright, false, 7},       {FallOrientation::tiltedBackwards, false, 7},
    {FallOrientation::fallenBackwards, true, 2}, {FallOrientation::tiltedForwards, false, 7},
    {FallOrientation::fallenForwards, true, 1},  {FallOrientation::tiltedSideways, false, 7},
    {FallOrientation::fallenSideways, true, 1},  {FallOrientation::crouching, false, 7},
    {FallOrientation::undefined, false, 7},
  };
  const BehaviorHelper helper;
  for(const Case& c : cases)
  {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    FallState fallState;
    fallState.orientation = c.orientation;
    SkillRequest request;
    // Set to something other than none, so that the clearing is visible even in rows where the
    // robot does not stand up.
    request.skill = SkillRequest::dribble;
    request.motionRequest.motion = MotionId::WALK;
    request.motionRequest.specialActionRequest = 7;
    request.kickTarget = Pose2D(0.0, 15.0, 0.0);
    EXPECT_EQ(helper.standUpIfFallen(fallState, request), c.standsUp);
    EXPECT_EQ(request.skill, SkillRequest::none) << "cleared in every call";
    EXPECT_EQ(request.motionRequest.motion, c.standsUp ? MotionId::SPECIAL_ACTION : MotionId::WALK);
    EXPECT_EQ(request.motionRequest.specialActionRequest, c.specialAction);
    // The helper may change the skill and the motion, but the rest of the request has to stay as
    // it was.
    EXPECT_EQ(request.kickTarget, Pose2D(0.0, 15.0, 0.0));
  }
}

// The robot nearest to the point (2, 0) walks there and the others turn where they are. The
// distances noted below are measured to that point.
TEST(BehaviorHelper, SearchBallTurnsOrWalksToTheSearchPoint)
{
  OtherRobotsData::Robot near;
  near.pose = Pose2D(0.0, 2.5, 0.0); // 0.5 m from (2, 0)
  OtherRobotsData::Robot sameDistance;
  sameDistance.pose = Pose2D(0.0, 2.0, 1.0); // 1 m from (2, 0), like the own robot below
  OtherRobotsData::Robot far;
  far.pose = Pose2D(0.0, -3.0, 0.0);

  RobotPoseData own;
  // Heading 1.0 at (2, -1). When the robot is to turn on the spot, this position is the expected
  // target.
  own.pose = Pose2D(1.0, 2.0, -1.0); // 1 m from (2, 0)

  struct Case
  {
    double confidence;
    std::vector<OtherRobotsData::Robot> robots;
    bool searches;
    Vector2<> target;
  };
  // Confidence 0.005 still starts a search and 0.01 does not. With sameDistance both robots are 1
  // m away and the own robot still walks; near, at 0.5 m, makes it turn instead. An empty list
  // also means turning.
  const Case cases[] = {
    {0.01, {far}, false, Vector2<>()},                        // the ball is still known
    {0.0, {}, true, Vector2<>(2.0, -1.0)},                    // nobody to compare with: turn on the spot
    {0.0, {far}, true, Vector2<>(2.0, 0.0)},                  // nearest: walk there
    {0.0, {far, sameDistance}, true, Vector2<>(2.0, 0.0)},    // only strictly nearer robots count
    {0.005, {far, near}, true, Vector2<>(2.0, -1.0)},         // another is nearer: turn
  };
  const BehaviorHelper helper;
  for(const Case& c : cases)
  {
    SCOPED_TRACE(c.robots.size());
    BallPosData ball;
    ball.confidence = c.confidence;
    SkillRequest request;
    request.skill = SkillRequest::dribble;
    request.moveToRequest.active = false;
    EXPECT_EQ(helper.searchBall(ball, own, c.robots, request), c.searches);
    // When the ball is known the helper returns false and must not touch the request, since the
    // caller goes on using it.
    if(!c.searches)
    {
      EXPECT_EQ(request.skill, SkillRequest::dribble);
      EXPECT_FALSE(request.moveToRequest.active);
      continue;
    }
    EXPECT_EQ(request.skill, SkillRequest::moveToPos);
    const MoveToRequest& moveTo = request.moveToRequest;
    EXPECT_TRUE(moveTo.active);
    EXPECT_EQ(moveTo.target.translation, c.target);
    // The same target heading for walking and turning. It differs from the own heading of 1.0, so
    // a robot sent to its own position still has something to do.
    EXPECT_DOUBLE_EQ(moveTo.target.rotation, 1.5);
    EXPECT_FLOAT_EQ(moveTo.tolerance, 0.1f);
    EXPECT_TRUE(moveTo.avoidObstacles);
    EXPECT_FLOAT_EQ(moveTo.ballObstacleRadius, -1.f);
  }
}
