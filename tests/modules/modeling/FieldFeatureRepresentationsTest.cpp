/*
 * Checks that perception and modelling representations keep their contents when written as text or
 * binary and read back, and that LinePercept finds the line closest to a point. The text checks
 * pin the names and the order of the fields; the binary ones read the data into a second object
 * and compare it with the first. Lists appear in the text as a count followed by their elements,
 * so an empty list is just 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "modules/modeling/representations/CameraMatrices.h"
#include "modules/modeling/representations/InvalidLines.h"
#include "modules/modeling/representations/LinePercept.h"
#include "modules/modeling/representations/ObstacleModel.h"
#include "modules/modeling/representations/RobotPoseMisc.h"
#include "modules/modeling/representations/RunLengthImages.h"
#include "modules/modeling/representations/USPercept.h"
#include "modules/simulation/representations/GoalPercept.h"
#include "support/RoundTrip.h"

using testsupport::fromBinary;
using testsupport::imageOf;
using testsupport::readImage;
using testsupport::toBinary;
using testsupport::toText;

namespace
{
// alpha is the direction of the line's normal in radians and d the signed distance along it from
// the origin, so x = 1000 is both (0, 1000) and (pi, -1000). The end points are stored as given
// and not checked against them.
LinePercept::Line makeLine(float alpha, float d, int x1 = 0, int y1 = 0, int x2 = 0, int y2 = 0)
{
  LinePercept::Line line;
  line.alpha = alpha;
  line.d = d;
  line.first = Vector2<int>(x1, y1);
  line.last = Vector2<int>(x2, y2);
  return line;
}
} // namespace

TEST(LinePerceptTest, TravelsInTheSendersOrder)
{
  LinePercept percept;
  percept.lines.push_back(makeLine(0.5f, 1200.f, 1, 2, 3, 4));
  percept.lines.back().midLine = true;
  LinePercept::Intersection crossing;
  // The fields are set in another order than they travel: the text has pos ahead of typeInt, and
  // dir2, not set here, as zeros.
  crossing.typeInt = LinePercept::Intersection::T;
  crossing.pos = Vector2<int>(-500, 250);
  crossing.dir1 = Vector2<>(1.0, 0.0);
  percept.intersections.push_back(crossing);
  percept.circle.pos = Vector2<int>(3000, -100);
  percept.circle.found = true;
  EXPECT_EQ(toText(percept),
            "[lines] 1 {[first] {[x] 1 [y] 2 }[last] {[x] 3 [y] 4 }[alpha] 0.500000 [d] 1200.000000 [midLine] true }"
            "[intersections] 1 {[pos] {[x] -500 [y] 250 }[typeInt] 1 [dir1] {[x] 1.000000 [y] 0.000000 }"
            "[dir2] {[x] 0.000000 [y] 0.000000 }}"
            "[circle] {[pos] {[x] 3000 [y] -100 }[found] true }");
}

TEST(LinePerceptTest, AReceivedCopyReplacesBothLists)
{
  LinePercept longer;
  for(int i = 0; i < 5; ++i)
  {
    longer.lines.push_back(makeLine(0.1f * i, 100.f * i));
    longer.intersections.push_back(LinePercept::Intersection());
  }
  LinePercept shorter;
  shorter.lines.push_back(makeLine(1.f, 7.f, 9, 9, 8, 8));

  // The same object receives both images: if reading appended to its lists, the second would leave
  // six lines and five intersections.
  LinePercept received;
  ASSERT_GT(readImage(imageOf(longer), received), 0);
  ASSERT_EQ(received.lines.size(), 5u);
  ASSERT_GT(readImage(imageOf(shorter), received), 0);
  ASSERT_EQ(received.lines.size(), 1u);
  EXPECT_TRUE(received.intersections.empty());
  // Equal bytes also cover what is not checked one by one, such as the line's values.
  EXPECT_EQ(toBinary(received), toBinary(shorter));
}

TEST(LinePerceptTest, ClosestLine)
{
  LinePercept percept;
  LinePercept::Line untouched = makeLine(9.f, 9.f, 9, 9, 9, 9);
  // With no lines the result is -1 and the output argument keeps its values.
  EXPECT_EQ(percept.getClosestLine(Vector2<int>(100, 0), untouched), -1);
  EXPECT_EQ(untouched.d, 9.f);
  EXPECT_EQ(untouched.first.x, 9);

  // The line x = 1000 (mm) twice, with normals +x and -x; (1500, 1500) is 500 mm from both.
  percept.lines = {makeLine(0.f, 1000.f, 1000, 0, 1000, 2000), makeLine(3.1415927f, -1000.f, 1000, 1000, 1000, 3000)};
  LinePercept::Line chosen;
  // The distances are 1500 - 1000 = 500 and -1500 + 1000 = -500, equal once the sign is dropped.
  // The start points differ in y, 0 against 1000, and so tell which line was taken.
  EXPECT_EQ(percept.getClosestLine(Vector2<int>(1500, 1500), chosen), 500);
  EXPECT_EQ(chosen.first.y, 0) << "the first line wins a tie";
  percept.lines.push_back(makeLine(1.5707964f, 1000.f, 0, 1000, 2000, 1000)); // y = 1000
  // (0, 1002) is 2 mm from y = 1000 but 1000 mm from the other two lines.
  EXPECT_EQ(percept.getClosestLine(Vector2<int>(0, 1002), chosen), 2);
  EXPECT_EQ(chosen.first.x, 0);
  // 0.9 mm from a line (d = 1000.9) truncates to 0.
  percept.lines = {makeLine(0.f, 1000.9f)};
  EXPECT_EQ(percept.getClosestLine(Vector2<int>(1000, 0), chosen), 0);
}

TEST(CameraSidePerceptsTest, NewCameraMatricesAreIdentityAndValid)
{
  CameraMatrices matrices;
  const std::string text = toText(matrices);
  const std::string camera = "{[rotation] {[c[0]] {[x] 1.000000 [y] 0.000000 [z] 0.000000 }"
                             "[c[1]] {[x] 0.000000 [y] 1.000000 [z] 0.000000 }"
                             "[c[2]] {[x] 0.000000 [y] 0.000000 [z] 1.000000 }}"
                             "[translation] {[x] 0.000000 [y] 0.000000 [z] 0.000000 }[isValid] true }";
  EXPECT_EQ(text, "[upperCamera] " + camera + "[lowerCamera] " + camera);
}

TEST(CameraSidePerceptsTest, ListHoldingPerceptsTravelMemberWise)
{
  // A raw copy of these would carry the lists' pointers into another program.
  InvalidLines invalid;
  invalid.lines.push_back(makeLine(0.25f, 300.f, 1, 2, 3, 4));
  invalid.lines.push_back(makeLine(-1.f, 50.f));
  InvalidLines received;
  // A positive result means the image was read; the -1 further down means it was refused.
  ASSERT_GT(readImage(imageOf(invalid), received), 0);
  ASSERT_EQ(received.lines.size(), 2u);
  EXPECT_EQ(received.lines[0].d, 300.f);
  EXPECT_EQ(received.lines[0].last.y, 4);
  EXPECT_EQ(received.lines[1].alpha, -1.f);

  GoalPercept goal;
  GoalPercept::GoalPost post;
  post.x = 4.5;
  post.lateralityInt = 1;
  goal.pos = {post, post};
  GoalPercept goalReceived;
  ASSERT_GT(readImage(imageOf(goal), goalReceived), 0);
  ASSERT_EQ(goalReceived.pos.size(), 2u);
  EXPECT_EQ(goalReceived.pos[1].x, 4.5);
  EXPECT_EQ(goalReceived.pos[1].lateralityInt, 1);

  // A count that claims more elements than the data holds is refused, not followed.
  std::string image = imageOf(invalid);
  // Half the bytes cannot hold the two lines that were written.
  image.resize(image.size() / 2);
  InvalidLines truncated;
  EXPECT_EQ(readImage(image, truncated), -1);
}

TEST(CameraSidePerceptsTest, RunLengthImagesTravelAsTwoEmptyImages)
{
  RunLengthImages images;
  EXPECT_STREQ(images.getName(), "RunLengthImages");
  // Filled on purpose: with empty runs the checks below could not tell that they are left out.
  images.images[0].runs = {1, 2, 3};
  EXPECT_EQ(toText(images), "[images[0]] {}[images[1]] {}");
  // The runs stay with the sender: nothing of them travels.
  EXPECT_TRUE(toBinary(images).empty());
}

TEST(SonarRepresentationsTest, FieldsInOrder)
{
  USPercept us;
  us.updated = true;
  us.ll = 0.3;
  us.rr = 3.0;
  EXPECT_EQ(toText(us), "[updated] true [timestamp] 0 [lastMode] 0 [ll] 0.300000 [lr] 0.000000 [rl] 0.000000 "
                        "[rr] 3.000000 ");
  ObstacleModel model;
  EXPECT_EQ(toText(model), "[updated] false [predictedEvents] 0 [predictionAverages] 0 [values] 0 [nbActive] 0 ");
  model.values.push_back(Pose2D(0.5, 0.3, -0.1));
  model.nbActive = 1;
  ObstacleModel copy;
  fromBinary(toBinary(model), copy);
  ASSERT_EQ(copy.values.size(), 1u);
  // Binary keeps the doubles exactly, so the pose is compared without a tolerance.
  EXPECT_EQ(copy.values[0], Pose2D(0.5, 0.3, -0.1));
  EXPECT_EQ(copy.nbActive, 1);
}

TEST(RobotPoseMiscTest, SamplesPoseAndNumber)
{
  RobotPoseMisc misc;
  // Each sample prints in braces of its own after the count 2, rotation first; pose is not set
  // here and prints as zeros.
  misc.samples = {Pose2D(0.0, 1.0, 2.0), Pose2D(3.0, -1.0, -2.0)};
  misc.unum = 4;
  EXPECT_EQ(toText(misc), "[samples] 2 {[rotation] 0.000000 [x] 1.000000 [y] 2.000000 }"
                          "{[rotation] 3.000000 [x] -1.000000 [y] -2.000000 }"
                          "[pose] {[rotation] 0.000000 [x] 0.000000 [y] 0.000000 }[unum] 4 ");
}
