#pragma once

// Stand-in providers for the inputs of the ball locators, the agent locator
// and the world ball model, fed from one record that a test fills before it
// runs cycles. Select per representation in the module configuration, e.g.
// "TrackingTestInputs BallPercept".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Module.h"
#include "math/Pose2D.h"
#include "math/Vector3.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/UprightVec.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/BallPerceptPolar.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/RobotPartPercept.h"
#include "modules/teamcom/representations/ReceivedBallPos.h"
#include "support/ModuleHarness.h"

namespace trackingtest
{
struct Inputs
{
  int timeMs = 0;          // FrameInfo time; the helpers below advance it by 20 ms per cycle
  int unum = 2;
  bool penalized = false;
  int playMode = playOn;
  bool fallen = false;
  bool contact = true;
  double headYaw = 0.0;    // rad
  double headPitch = 0.0;  // rad
  Pose2D odometry;
  Pose2D robotPose;        // RobotPose and LocalRobotPose, field coordinates
  bool ballSeen = false;   // BallPercept updated and BallPerceptPolar seen
  Vector3<> ball;          // m, robot frame; kept in BallPercept like the converter does
  std::vector<RobotPartPerceptPart> opponentParts;
  receivedballpos::Times receivedTimes = receivedballpos::neverReceived();
  receivedballpos::Balls receivedBalls;
  BallPosData localBall;
};

// Reset to the defaults above by every test fixture.
Inputs& inputs();

// Module configuration text of one process "main" from "module representation" lines.
std::string processConfig(const std::vector<std::string>& lines);

RobotPartPerceptPart headOf(int number, float distance, float horizontal = 0.f, float vertical = 0.f);

// Fixture of the ball locators' tests: the inputs reset, cycles 20 ms apart.
class BallLocatorTest : public ::testing::Test
{
protected:
  void SetUp() override { inputs() = Inputs(); }

  // One cycle 20 ms later; BallPos and LocalBallPos must agree.
  static void cycle(testsupport::ModuleHarness& harness);
  // The ball seen at (x, y), m, robot frame, from now on.
  static void see(double x, double y);
};
} // namespace trackingtest

MODULE(TrackingTestInputs)
  PROVIDES(FieldDimensions)
  PROVIDES(FrameInfo)
  PROVIDES(PlayerInfo)
  PROVIDES(Gamestate)
  PROVIDES(JointData)
  PROVIDES(Odometry)
  PROVIDES(UprightVec)
  PROVIDES(FallState)
  PROVIDES(GroundContactState)
  PROVIDES(BallPercept)
  PROVIDES(BallPerceptPolar)
  PROVIDES(RobotPartPercept)
  PROVIDES(Groundtruth)
  PROVIDES(RobotPose)
  PROVIDES(LocalRobotPose)
  PROVIDES(ReceivedBallPos)
  PROVIDES(LocalBallPos)
END_MODULE

class TrackingTestInputs : public TrackingTestInputsBase
{
public:
  void update(FieldDimensions& field) override;
  void update(FrameInfo& frameInfo) override;
  void update(PlayerInfo& playerInfo) override;
  void update(Gamestate& gamestate) override;
  void update(JointData& jointData) override;
  void update(Odometry& odometry) override;
  void update(UprightVec&) override {}
  void update(FallState& fallState) override;
  void update(GroundContactState& contact) override;
  void update(BallPercept& ballPercept) override;
  void update(BallPerceptPolar& ballPerceptPolar) override;
  void update(RobotPartPercept& robotPartPercept) override;
  void update(Groundtruth&) override {}
  void update(RobotPose& robotPose) override;
  void update(LocalRobotPose& localRobotPose) override;
  void update(ReceivedBallPos& receivedBallPos) override;
  void update(LocalBallPos& localBallPos) override;
};
