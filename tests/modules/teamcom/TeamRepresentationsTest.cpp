/*
 * Checks the team representations by comparing freshly constructed objects with their expected
 * names and text, then writing filled ones through the round-trip helpers and reading them back
 * into separate objects. Text and binary forms share one set of expectations for the goalie ball
 * and the robot lists. The ball table is checked in binary form only, first at fixed byte offsets
 * and then by reading the same bytes back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/Streams.h"
#include "modules/teamcom/representations/GoalieBallPos.h"
#include "modules/teamcom/representations/ReceivedBallPos.h"
#include "modules/teamcom/representations/TeamBallPos.h"
#include "modules/teamcom/representations/TeamOtherRobots.h"
#include "modules/teamcom/representations/TeamRobotPose.h"
#include "support/RoundTrip.h"

// What teammates report travels member-wise; the per-player ball table keeps
// the byte layout of a raw copy in binary form.

using testsupport::fromBinary;
using testsupport::fromText;
using testsupport::toBinary;
using testsupport::toText;

namespace
{
// The whole text of a default TeamBallPos and the beginning of that of a GoalieBallPos, which adds
// its time at the end. The comparison is exact, so the order of the fields, the six decimals and
// the space after each value all count.
const char* const ballText = "[relativePos] {[x] 0.000000 [y] 0.000000 }[absPos] {[x] 0.000000 [y] 0.000000 }"
                             "[confidence] 0.000000 [position] {[x] 0.000000 [y] 0.000000 }"
                             "[velocity] {[x] 0.000000 [y] 0.000000 }";
} // namespace

TEST(TeamRepresentations, NamesStartValuesAndFieldOrder)
{
  TeamRobotPose pose;
  TeamBallPos ball;
  TeamOtherRobots others;
  GoalieBallPos goalie;
  ReceivedBallPos received;
  EXPECT_STREQ(pose.getName(), "TeamRobotPose");
  EXPECT_STREQ(ball.getName(), "TeamBallPos");
  EXPECT_STREQ(others.getName(), "TeamOtherRobots");
  EXPECT_STREQ(goalie.getName(), "GoalieBallPos");
  EXPECT_STREQ(received.getName(), "ReceivedBallPos");

  // The own pose is "never heard" until the first echo: a hugely negative confidence.
  EXPECT_EQ(toText(pose), "[pose] {[rotation] 0.000000 [x] 0.000000 [y] 0.000000 }"
                          "[validity] 0.000000 [confidence] -99999.000000 ");
  EXPECT_EQ(toText(ball), ballText);
  EXPECT_EQ(toText(goalie), std::string(ballText) + "[timeReceived] 0 ");
  EXPECT_EQ(toText(others), "[teammates] 0 [opponents] 0 ");

  // An unused slot holds time -1, unlike GoalieBallPos, whose timeReceived starts at 0.
  for(int i = 0; i < ReceivedBallPos::numOfPlayers; ++i)
  {
    EXPECT_EQ(received.timeReceived[i], -1) << i;
    EXPECT_EQ(received.ball[i].confidence, 0.0) << i;
  }
}

TEST(TeamRepresentations, GoalieBallAndTeamRobotsRoundTrip)
{
  GoalieBallPos goalie;
  // One third is written as 0.333333 in text, which is off by about 3.3e-7 and so within the 1e-6
  // tolerance used below.
  goalie.absPos = Vector2<>(-4.25, 1.0 / 3.0);
  goalie.confidence = 0.8;
  goalie.velocity = Vector2<>(0.5, -0.25);
  goalie.timeReceived = 123456;

  TeamOtherRobots others;
  OtherRobotsData::Robot mate;
  mate.unum = 3;
  mate.pose = Pose2D(1.0, -2.0, 0.5);
  mate.upright = Vector3<>(0.5, 0.0, 0.0);
  mate.confidence = 0.985;
  others.teammates = {mate};
  // The list already holds its own copy of mate, so changing the number here leaves teammates[0]
  // at 3.
  mate.unum = 11;
  others.opponents = {mate, mate};

  for(bool binary : {false, true})
  {
    SCOPED_TRACE(binary ? "binary" : "text");
    GoalieBallPos goalieCopy;
    TeamOtherRobots othersCopy;
    othersCopy.teammates.resize(4); // reading replaces, never appends
    if(binary)
    {
      fromBinary(toBinary(goalie), goalieCopy);
      fromBinary(toBinary(others), othersCopy);
    }
    else
    {
      fromText(toText(goalie), goalieCopy);
      fromText(toText(others), othersCopy);
    }
    EXPECT_EQ(goalieCopy.timeReceived, 123456);
    EXPECT_NEAR(goalieCopy.absPos.x, -4.25, 1e-6);
    EXPECT_NEAR(goalieCopy.absPos.y, 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(goalieCopy.confidence, 0.8, 1e-6);
    EXPECT_NEAR(goalieCopy.velocity.y, -0.25, 1e-6);
    // Appending to the four prepared entries would give 5 here.
    ASSERT_EQ(othersCopy.teammates.size(), 1u);
    ASSERT_EQ(othersCopy.opponents.size(), 2u);
    EXPECT_EQ(othersCopy.teammates[0].unum, 3);
    EXPECT_EQ(othersCopy.opponents[1].unum, 11);
    EXPECT_NEAR(othersCopy.opponents[1].pose.translation.x, -2.0, 1e-6);
    EXPECT_NEAR(othersCopy.teammates[0].upright.x, 0.5, 1e-6);
  }
}

TEST(TeamRepresentations, ReceivedBallsTravelAsTheirBytesInOrder)
{
  ReceivedBallPos received;
  received.timeReceived[3] = 2000;
  received.ball[3].absPos = Vector2<>(1.5, -0.5);
  received.ball[3].confidence = 0.6;
  received.ball[11].confidence = 0.25;

  const std::string bytes = toBinary(received);
  // 12 times of 4 bytes, then 12 records of 9 doubles (four pairs and the confidence).
  ASSERT_EQ(bytes.size(), 12u * 4u + 12u * 9u * 8u);
  // The times take 12 * 4 = 48 bytes and each record 9 * 8 = 72, so record 3 starts at 48 + 216 =
  // 264. Its absPos.x follows the two doubles of relativePos, at 280, and its confidence follows
  // absPos, at 296. The size assertion above has to come first, as it keeps these copies inside
  // the buffer.
  int time3 = 0;
  std::memcpy(&time3, bytes.data() + 3 * 4, sizeof(time3));
  EXPECT_EQ(time3, 2000);
  double absX3 = 0.0, confidence3 = 0.0;
  std::memcpy(&absX3, bytes.data() + 48 + 3 * 72 + 2 * 8, sizeof(absX3));
  std::memcpy(&confidence3, bytes.data() + 48 + 3 * 72 + 4 * 8, sizeof(confidence3));
  // Exact equality holds even for 0.6, because the doubles are copied bit for bit and never pass
  // through text.
  EXPECT_EQ(absX3, 1.5);
  EXPECT_EQ(confidence3, 0.6);

  ReceivedBallPos copy;
  fromBinary(bytes, copy);
  EXPECT_EQ(copy.timeReceived[0], -1);
  EXPECT_EQ(copy.timeReceived[3], 2000);
  EXPECT_EQ(copy.ball[3].absPos, Vector2<>(1.5, -0.5));
  EXPECT_EQ(copy.ball[3].confidence, 0.6);
  // Slot 11 is the last record, so this also shows that reading reaches the end of the table.
  EXPECT_EQ(copy.ball[11].confidence, 0.25);
}
