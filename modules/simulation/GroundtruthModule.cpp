#include "modules/simulation/GroundtruthModule.h"

#include <cmath>

namespace
{
// The ball from the truth: relative to the robot in its heading frame.
void setBall(const Groundtruth& truth, BallPosData& ball)
{
  const double dx = truth.ball.x - truth.myself.translation.x;
  const double dy = truth.ball.y - truth.myself.translation.y;
  const double r = truth.myself.rotation;
  ball.absPos = truth.ball;
  ball.relativePos = Vector2<>(dx * std::cos(r) + dy * std::sin(r), -dx * std::sin(r) + dy * std::cos(r));
  ball.confidence = 1.0;
}
} // namespace

void GroundtruthModule::update(RobotPose& robotPose)
{
  robotPose.pose = getGroundtruth()->myself;
  robotPose.confidence = 1.0;
}

void GroundtruthModule::update(TorsoAngles& torsoAngles)
{
  const RotationMatrix& rotation = getGroundtruth()->torsoOverGround.rotation;
  torsoAngles.angleX = rotation.getXAngle();
  torsoAngles.angleY = rotation.getYAngle();
}

void GroundtruthModule::update(TorsoPose& torsoPose)
{
  static_cast<Pose3D&>(torsoPose) = getGroundtruth()->torsoOverGround;
}

void GroundtruthModule::update(LocalBallPos& localBallPos)
{
  setBall(*getGroundtruth(), localBallPos);
}

void GroundtruthModule::update(BallPos& ballPos)
{
  setBall(*getGroundtruth(), ballPos);
}

void GroundtruthModule::update(OtherRobots& otherRobots)
{
  const Groundtruth& truth = *getGroundtruth();
  // A message without truth keeps the robots of the last one that had it.
  if(!truth.valid)
    return;
  otherRobots.teammates = truth.teammates;
  otherRobots.opponents = truth.opponents;
}

MAKE_MODULE(GroundtruthModule)
