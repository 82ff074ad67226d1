/*
 * Checks the start values, text field order and serialised round trips of the records the skill
 * modules exchange. Each test builds a fresh record, compares its defaults, then writes changed
 * values out and reads them into a second fresh record. toText and fromText cover the labelled
 * text form, imageOf and readImage the binary one. The four skill outputs go through one shared
 * template, while SkillRequest, SafeWalkDirection and ActiveFoot have checks of their own. Poses
 * are built as rotation, x, y.
 */
#include "framework/Streams.h"
#include "modules/skills/representations/ActiveFoot.h"
#include "modules/skills/representations/SafeWalkDirection.h"
#include "modules/skills/representations/SkillDribbleOutput.h"
#include "modules/skills/representations/SkillGetBallOutput.h"
#include "modules/skills/representations/SkillKickOutput.h"
#include "modules/skills/representations/SkillMoveToPosOutput.h"
#include "modules/skills/representations/SkillRequest.h"
#include "support/RoundTrip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The skill layer's records travel member-wise; embedded motion requests as
// nested objects of their own members.

using testsupport::fromText;
using testsupport::imageOf;
using testsupport::readImage;
using testsupport::toText;

namespace
{
/** Positions of the labels in the text, which must appear in this order. */
void expectOrder(const std::string& text, const std::vector<std::string>& labels)
{
  // The search resumes behind each hit, so a label listed twice needs two separate occurrences.
  // Labels between the listed ones are allowed: this checks relative order, not completeness.
  std::size_t at = 0;
  for(const std::string& label : labels)
  {
    // The brackets make the match cover a whole label, so "motion" would not be found inside
    // "[motionInt]".
    const std::size_t found = text.find("[" + label + "]", at);
    // A fatal assertion returns from this helper only; the calling test carries on with its
    // remaining checks.
    ASSERT_NE(found, std::string::npos) << label << " missing or out of order in " << text;
    at = found + 1;
  }
}

// Runs the same checks on any output type that has active, moveToRequest, motionRequest and
// getName(). The scoped trace adds the type's name to each failure, since all instantiations
// report the same line numbers.
template <class Output> void checkSkillOutput(const char* name)
{
  SCOPED_TRACE(name);
  Output output;
  EXPECT_STREQ(output.getName(), name);
  EXPECT_FALSE(output.active);
  EXPECT_FALSE(output.moveToRequest.active);
  EXPECT_EQ(output.moveToRequest.ballObstacleRadius, -1.f);
  EXPECT_EQ(output.motionRequest.motion, MotionId::DEAD);
  // "active" stands twice: the first belongs to the nested moveToRequest, the last to the output
  // itself, which is written after both nested requests.
  expectOrder(toText(output), {"moveToRequest", "active", "target", "tolerance", "avoidObstacles",
                               "ballObstacleRadius", "motionRequest", "motionInt", "kickSpeed", "active"});

  // Every value set here differs from its start value, so a field lost on the way shows up in the
  // copy. The numbers are exact in binary, which allows the equality checks below.
  output.active = true;
  output.moveToRequest.active = true;
  output.moveToRequest.target = Pose2D(0.5, 1.0, -2.0);
  output.motionRequest.motion = MotionId::KICK_RIGHT;
  output.motionRequest.kickSpeed = 0.75;
  Output copy;
  const std::string image = imageOf(output);
  // Reading must consume exactly as many bytes as were written; a shorter or longer read means the
  // two directions disagree about the layout.
  EXPECT_EQ(readImage(image, copy), static_cast<int>(image.size()));
  EXPECT_TRUE(copy.active);
  EXPECT_TRUE(copy.moveToRequest.active);
  EXPECT_EQ(copy.moveToRequest.target, Pose2D(0.5, 1.0, -2.0));
  EXPECT_EQ(copy.motionRequest.motion, MotionId::KICK_RIGHT);
  EXPECT_EQ(copy.motionRequest.kickSpeed, 0.75);
}
} // namespace

TEST(SkillRepresentations, SkillRequestStartValuesAndFieldOrder)
{
  SkillRequest request;
  EXPECT_STREQ(request.getName(), "SkillRequest");
  EXPECT_EQ(request.skill, SkillRequest::none);
  EXPECT_EQ(request.motionRequest.motion, MotionId::DEAD); // skill none executes a dead robot
  EXPECT_TRUE(request.moveToRequest.active);               // already active for when skill becomes 1
  EXPECT_EQ(request.moveToRequest.ballObstacleRadius, -1.f);
  EXPECT_FALSE(request.moveToRequest.avoidObstacles);
  EXPECT_EQ(request.kickSpeed, 100.0);
  EXPECT_FALSE(request.kickMoveToOverride);
  EXPECT_EQ(request.kickMotion, MotionId::MOTION_COUNT);

  // The first "kickSpeed" lies inside the embedded motionRequest, the second is the request's own
  // and follows angleTolerance. Dropping either one would fail the search for the second.
  expectOrder(toText(request),
              {"skill", "motionRequest", "motionInt", "walkRequest", "complexWalkRequest", "specialActionRequestInt",
               "kickSpeed", "moveToRequest", "active", "target", "tolerance", "avoidObstacles", "ballObstacleRadius",
               "kickTarget", "angleTolerance", "kickSpeed", "kickMoveToOverride", "kickMotion"});
}

TEST(SkillRepresentations, SkillRequestRoundTripCarriesTheEmbeddedMotionRequest)
{
  SkillRequest request;
  request.skill = SkillRequest::kick4;
  request.motionRequest.motion = MotionId::WALK;
  request.motionRequest.walkRequest = Pose2D(0.25, 120.0, -30.0);
  request.motionRequest.complexWalkRequest.speed = Pose2D(0.125, 60.0, 0.0);
  request.motionRequest.specialActionRequest = 7;
  // The start value is true, so only false can prove that this flag travels.
  request.moveToRequest.active = false;
  request.moveToRequest.target = Pose2D(-1.5, 4.0, -3.0);
  request.moveToRequest.tolerance = 0.5f;
  request.moveToRequest.ballObstacleRadius = 0.3f;
  request.kickTarget = Pose2D(0.0, 15.0, 0.5);
  request.angleTolerance = 0.2;
  request.kickSpeed = 3.0;
  request.kickMoveToOverride = true;
  request.kickMotion = MotionId::KICK_LEFT;

  // Both forms must restore the same values, so the expectations are shared and the trace tells
  // which form failed.
  for(bool binary : {false, true})
  {
    SCOPED_TRACE(binary ? "binary" : "text");
    SkillRequest copy;
    if(binary)
    {
      const std::string image = imageOf(request);
      ASSERT_EQ(readImage(image, copy), static_cast<int>(image.size()));
    }
    else
      fromText(toText(request), copy);
    EXPECT_EQ(copy.skill, SkillRequest::kick4);
    EXPECT_EQ(copy.motionRequest.motion, MotionId::WALK);
    // The tolerance leaves room for the text form, which prints decimals rather than the stored
    // bits. The x expected here is the second constructor argument, 120.0, after the rotation
    // 0.25.
    EXPECT_NEAR(copy.motionRequest.walkRequest.translation.x, 120.0, 1e-6);
    EXPECT_NEAR(copy.motionRequest.complexWalkRequest.speed.rotation, 0.125, 1e-6);
    EXPECT_EQ(copy.motionRequest.specialActionRequest, 7);
    EXPECT_FALSE(copy.moveToRequest.active);
    EXPECT_NEAR(copy.moveToRequest.target.translation.y, -3.0, 1e-6);
    EXPECT_FLOAT_EQ(copy.moveToRequest.tolerance, 0.5f);
    EXPECT_FLOAT_EQ(copy.moveToRequest.ballObstacleRadius, 0.3f);
    EXPECT_NEAR(copy.kickTarget.translation.x, 15.0, 1e-6);
    EXPECT_NEAR(copy.angleTolerance, 0.2, 1e-6);
    EXPECT_EQ(copy.kickSpeed, 3.0);
    EXPECT_TRUE(copy.kickMoveToOverride);
    EXPECT_EQ(copy.kickMotion, MotionId::KICK_LEFT);
  }

  // Copies take the fields, including the embedded request, but not the bookkeeping.
  request.updateCounter = 5;
  SkillRequest copied(request);
  EXPECT_EQ(copied.motionRequest.specialActionRequest, 7);
  EXPECT_EQ(copied.updateCounter.load(), 0);
}

TEST(SkillRepresentations, SkillOutputsShareOneLayout)
{
  checkSkillOutput<SkillGetBallOutput>("SkillGetBallOutput");
  checkSkillOutput<SkillKickOutput>("SkillKickOutput");
  checkSkillOutput<SkillDribbleOutput>("SkillDribbleOutput");
  checkSkillOutput<SkillMoveToPosOutput>("SkillMoveToPosOutput");
}

TEST(SkillRepresentations, SafeWalkDirectionAndActiveFoot)
{
  SafeWalkDirection direction;
  EXPECT_STREQ(direction.getName(), "SafeWalkDirection");
  EXPECT_FALSE(direction.active);
  EXPECT_FALSE(direction.moveToRequest.active);
  EXPECT_EQ(direction.moveToRequest.ballObstacleRadius, -1.f);
  // Searching "active" after "direction" finds the record's own flag and skips the one inside
  // moveToRequest.
  expectOrder(toText(direction), {"moveToRequest", "ballObstacleRadius", "direction", "active"});
  direction.direction = Vector2<>(0.5, -0.25);
  direction.active = true;
  SafeWalkDirection copy;
  readImage(imageOf(direction), copy);
  EXPECT_EQ(copy.direction, Vector2<>(0.5, -0.25));
  EXPECT_TRUE(copy.active);

  ActiveFoot foot;
  EXPECT_STREQ(foot.getName(), "ActiveFoot");
  // The full string pins the text format too: booleans as words, six decimals, and a space before
  // the closing brace.
  EXPECT_EQ(toText(foot), "[leftFoot] false [kickPoint] {[x] 0.000000 [y] 0.000000 }");
  foot.leftFoot = true;
  foot.kickPoint = Vector2<>(0.115, 0.06);
  ActiveFoot footCopy;
  readImage(imageOf(foot), footCopy);
  EXPECT_TRUE(footCopy.leftFoot);
  // 0.115 has no exact binary form, so equality holds only if the image keeps the coordinate
  // without rounding it.
  EXPECT_EQ(footCopy.kickPoint, Vector2<>(0.115, 0.06));
}
