/*
 * Checks how the pose, ball, robot-list and side-model records are written as text and binary and
 * read back. Fresh records are compared with their exact text; filled ones go through a round trip
 * into a second object. Binary must restore values bit for bit, while text keeps six decimals, so
 * the text checks use values that fit in them. robot() builds the list entries and
 * expectSameRobots() compares them member by member.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/Streams.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/modeling/representations/SideModel.h"
#include "modules/modeling/representations/WorldBallPos.h"
#include "support/RoundTrip.h"

// The world-model records travel member-wise in both formats; the robot lists
// as a count and nested robots.

using testsupport::fromBinary;
using testsupport::fromText;
using testsupport::toBinary;
using testsupport::toText;

namespace
{
// Builds a robot whose pose, reservedPose and relativePose differ, so a mix-up between them shows.
// relativePose is derived from the arguments: x = 3.25, y = -2 gives translation (-3.25, -4).
// Pose2D takes the rotation first. The values used with it are short binary fractions, which
// six-decimal text keeps exactly.
OtherRobotsData::Robot robot(int unum, double x, double y, double upZ, double confidence)
{
  OtherRobotsData::Robot r;
  r.unum = unum;
  r.pose = Pose2D(0.25, x, y);
  r.reservedPose = Pose2D(-0.5, 1.0, 2.0);
  r.upright = Vector3<>(0.0, 0.125, upZ);
  r.relativePose = Pose2D(1.5, -x, y * 2);
  r.confidence = confidence;
  return r;
}

void expectSameRobots(const std::vector<OtherRobotsData::Robot>& a, const std::vector<OtherRobotsData::Robot>& b)
{
  // A size mismatch leaves this helper before any element is indexed, but the calling test goes
  // on. The comparisons below are exact, which suits the binary form.
  ASSERT_EQ(a.size(), b.size());
  for(std::size_t i = 0; i < a.size(); ++i)
  {
    EXPECT_EQ(a[i].unum, b[i].unum);
    EXPECT_EQ(a[i].pose, b[i].pose);
    EXPECT_EQ(a[i].reservedPose, b[i].reservedPose);
    EXPECT_EQ(a[i].upright.x, b[i].upright.x);
    EXPECT_EQ(a[i].upright.y, b[i].upright.y);
    EXPECT_EQ(a[i].upright.z, b[i].upright.z);
    EXPECT_EQ(a[i].relativePose, b[i].relativePose);
    EXPECT_EQ(a[i].confidence, b[i].confidence);
  }
}
} // namespace

TEST(WorldModelRepresentations, NamesAndFreshValues)
{
  RobotPose pose;
  LocalRobotPose localPose;
  BallPos ball;
  LocalBallPos localBall;
  WorldBallPos worldBall;
  OtherRobots others;
  LocalOtherRobots localOthers;
  EXPECT_STREQ(pose.getName(), "RobotPose");
  EXPECT_STREQ(localPose.getName(), "LocalRobotPose");
  EXPECT_STREQ(ball.getName(), "BallPos");
  EXPECT_STREQ(localBall.getName(), "LocalBallPos");
  EXPECT_STREQ(worldBall.getName(), "WorldBallPos");
  EXPECT_STREQ(others.getName(), "OtherRobots");
  EXPECT_STREQ(localOthers.getName(), "LocalOtherRobots");

  // A fresh pose has confidence -99999, not the 0 of a fresh ball. The blanks after each value and
  // before each closing brace belong to the format.
  EXPECT_EQ(toText(pose), "[pose] {[rotation] 0.000000 [x] 0.000000 [y] 0.000000 }"
                          "[validity] 0.000000 [confidence] -99999.000000 ");
  EXPECT_EQ(toText(localPose), toText(pose));
  EXPECT_EQ(toText(ball), "[relativePos] {[x] 0.000000 [y] 0.000000 }[absPos] {[x] 0.000000 [y] 0.000000 }"
                          "[confidence] 0.000000 [position] {[x] 0.000000 [y] 0.000000 }"
                          "[velocity] {[x] 0.000000 [y] 0.000000 }");
  EXPECT_EQ(toText(worldBall), toText(ball));
  EXPECT_EQ(toText(others), "[teammates] 0 [opponents] 0 ");
  // The local and the plain record must give the same text; the list test below relies on this
  // when it reads OtherRobots data into a LocalOtherRobots.
  EXPECT_EQ(toText(localOthers), toText(others));

  SideModel side;
  EXPECT_EQ(toText(side), "[knownLocation] true [sideInt] 0 ");
}

TEST(WorldModelRepresentations, PoseAndBallRoundTripExactlyInBinary)
{
  RobotPose pose;
  // Needs more than six decimals: as text this rotation would become -3.000000, and the 1e-9 in
  // the ball's velocity below would become 0.000000.
  pose.pose = Pose2D(-3.0000000001, 4.1, -2.7);
  pose.validity = 0.1 / 3.0;
  pose.confidence = 0.598737;
  RobotPose poseCopy;
  fromBinary(toBinary(pose), poseCopy);
  EXPECT_EQ(poseCopy.pose, pose.pose);
  EXPECT_EQ(poseCopy.validity, pose.validity);
  EXPECT_EQ(poseCopy.confidence, pose.confidence);

  BallPos ball;
  ball.relativePos = Vector2<>(1.0 / 3.0, -2.0);
  ball.absPos = Vector2<>(4.5, 3.0 / 7.0);
  ball.confidence = 0.75;
  ball.position = Vector2<>(-0.1, 0.2);
  ball.velocity = Vector2<>(1e-9, -7.5);
  BallPos ballCopy;
  fromBinary(toBinary(ball), ballCopy);
  EXPECT_EQ(ballCopy.relativePos, ball.relativePos);
  EXPECT_EQ(ballCopy.absPos, ball.absPos);
  EXPECT_EQ(ballCopy.confidence, ball.confidence);
  EXPECT_EQ(ballCopy.position, ball.position);
  EXPECT_EQ(ballCopy.velocity, ball.velocity);

  // The raw buffer form the transfers use carries the same members.
  std::string buffer(1024, '\0');
  // writeToBuffer gets no length, so the caller must supply enough room. It returns the number of
  // bytes written, which must match the binary stream's size and what readFromBuffer consumes.
  const int written = pose.writeToBuffer(&buffer[0]);
  EXPECT_EQ(written, static_cast<int>(toBinary(pose).size()));
  RobotPose fromBuffer;
  EXPECT_EQ(fromBuffer.readFromBuffer(buffer.data()), written);
  EXPECT_EQ(fromBuffer.pose, pose.pose);
}

TEST(WorldModelRepresentations, RobotListsAreWrittenMemberWiseAndRestored)
{
  OtherRobots others;
  others.teammates = {robot(2, -1.5, 0.5, 0.5, 1.0), robot(9, 3.25, -2.0, -0.5, 0.25)};
  others.opponents = {robot(7, 1.0, 0.0, 0.5, 0.5)};

  // The fragments searched for here include the second teammate's number, upright vector and
  // confidence, so a writer that stopped after the first robot would fail.
  const std::string text = toText(others);
  for(const char* name : {"[teammates] 2 ", "[opponents] 1 ", "[unum] 9 ", "[pose] {", "[reservedPose] {",
                          "[upright] {[x] 0.000000 [y] 0.125000 [z] -0.500000 }", "[relativePose] {",
                          "[confidence] 0.250000 "})
    EXPECT_NE(text.find(name), std::string::npos) << name << " missing in " << text;

  for(bool binary : {false, true})
  {
    LocalOtherRobots copy; // same record, so either representation reads the other's data
    // The target starts with three opponents and no teammates. Reading must replace the lists,
    // shrinking one from 3 to 1 and growing the other from 0 to 2, not append to them.
    copy.opponents = {robot(1, 0, 0, 0, 0), robot(2, 0, 0, 0, 0), robot(3, 0, 0, 0, 0)};
    if(binary)
      fromBinary(toBinary(others), copy);
    else
      fromText(text, copy);
    SCOPED_TRACE(binary ? "binary" : "text");
    if(binary)
    {
      expectSameRobots(copy.teammates, others.teammates);
      expectSameRobots(copy.opponents, others.opponents);
    }
    else
    {
      // The sizes are asserted first because the checks below index into the lists.
      ASSERT_EQ(copy.teammates.size(), 2u);
      ASSERT_EQ(copy.opponents.size(), 1u);
      EXPECT_EQ(copy.teammates[1].unum, 9);
      EXPECT_DOUBLE_EQ(copy.teammates[1].pose.translation.x, 3.25);
      EXPECT_DOUBLE_EQ(copy.teammates[1].upright.z, -0.5);
      EXPECT_DOUBLE_EQ(copy.teammates[1].relativePose.rotation, 1.5);
      EXPECT_DOUBLE_EQ(copy.opponents[0].confidence, 0.5);
    }
  }

  // Back to empty lists.
  OtherRobots empty;
  // others still holds two teammates and one opponent here, so a count of zero has to clear the
  // lists. It is overwritten, so this step must come last.
  fromBinary(toBinary(empty), others);
  EXPECT_TRUE(others.teammates.empty());
  EXPECT_TRUE(others.opponents.empty());
}

TEST(WorldModelRepresentations, SideModelRoundTrip)
{
  SideModel side;
  // Both members are set away from their fresh values, true and 0, so a member that was not read
  // back would show.
  side.knownLocation = false;
  side.sideInt = 2;
  SideModel copy;
  fromText(toText(side), copy);
  EXPECT_FALSE(copy.knownLocation);
  EXPECT_EQ(copy.sideInt, 2);
}
