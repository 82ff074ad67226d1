#pragma once

// Values the world-model tests feed their modules (ModuleHarness::set) and
// the fixture of the ball locators' tests.

#include <gtest/gtest.h>

#include "math/Pose2D.h"
#include "math/Vector3.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/simulation/representations/RobotPartPercept.h"
#include "support/ModuleHarness.h"

namespace modelingtest
{
// The simulator's field: 30 m x 20 m, goals 2.1 m wide, lines 5 cm, centre circle radius 2 m.
void fillSimulatorField(FieldDimensions& field);

// The fed FrameInfo at `seconds`, or at `ms`.
void setTime(testsupport::ModuleHarness& harness, double seconds);
void setTimeMs(testsupport::ModuleHarness& harness, int ms);

// Feeds PlayerInfo: a valid player `unum` of the left team.
void feedPlayer(testsupport::ModuleHarness& harness, int unum);

// The fed RobotPose and LocalRobotPose at `pose`, both fully confident.
void feedRobotPose(testsupport::ModuleHarness& harness, const Pose2D& pose = Pose2D());
void placeRobot(testsupport::ModuleHarness& harness, const Pose2D& pose);

// The head joints of the fed JointData (rad).
void turnHead(testsupport::ModuleHarness& harness, double yaw, double pitch = 0.0);

// What the simulator reports of every corner flag and goal post seen from a
// robot at `pose` (field coordinates) with its head turned by `headYaw`
// (rad): distances and angles rounded to two decimals, as in the server's
// text. Sets the fed FlagPercept, GoalPercept and the head yaw.
void seeLandmarksFrom(testsupport::ModuleHarness& harness, const Pose2D& pose, double headYaw);

RobotPartPerceptPart part(int number, int kind, float distance, float horizontal = 0.f, float vertical = 0.f);
inline RobotPartPerceptPart headOf(int number, float distance, float horizontal = 0.f, float vertical = 0.f)
{
  return part(number, RobotPartPerceptPart::head, distance, horizontal, vertical);
}

// Feeds BallPercept and BallPerceptPolar, no ball seen (BallLocatorTest::see).
void feedBall(testsupport::ModuleHarness& harness);

// Fixture of the ball locators' tests: cycles 20 ms apart from time 0.
class BallLocatorTest : public ::testing::Test
{
protected:
  // One cycle 20 ms later; BallPos and LocalBallPos must agree.
  static void cycle(testsupport::ModuleHarness& harness);
  // The ball seen at (x, y), m, robot frame, from now on.
  static void see(testsupport::ModuleHarness& harness, double x, double y);
  // The ball seen at `ball`, m, robot frame (kept in BallPercept like the
  // converter does), or not seen at all.
  static void see(testsupport::ModuleHarness& harness, bool seen, const Vector3<>& ball);
  static void lose(testsupport::ModuleHarness& harness);
};
} // namespace modelingtest
