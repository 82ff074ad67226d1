#include "SkillsTestInputs.h"

#include <cmath>

namespace skillstest
{
Inputs& inputs()
{
  static Inputs theInputs;
  return theInputs;
}

void reset()
{
  Inputs& in = inputs();
  in = Inputs();
  FieldDimensions& f = in.fieldDimensions;
  f.loaded = true;
  f.fieldLength = 30.f;
  f.halfFieldLength = 15.f;
  f.fieldWidth = 20.f;
  f.halfFieldWidth = 10.f;
  f.goalWidth = 2.1f;
  f.halfGoalWidth = 1.05f;
  f.goalDepth = 0.6f;
  f.penaltyAreaWidth = 6.f;
  f.halfPenaltyAreaWidth = 3.f;
  f.penaltyAreaDepth = 1.8f;
  f.freeKickMoveDist = 2.2f;
  in.gamestate.playmodeInt = playOn;
  in.frameInfo.timeMs = 10000;
  in.frameInfo.time = 10.0;
  in.robotPose.confidence = 1.0;
}

std::string processConfig(const std::vector<std::string>& lines)
{
  std::string text = "[main]\n";
  for(const std::string& line : lines)
    text += line + "\n";
  return text;
}

OtherRobotsData::Robot robotAt(int unum, double x, double y)
{
  OtherRobotsData::Robot robot;
  robot.unum = unum;
  robot.pose = Pose2D(0.0, x, y);
  robot.upright = Vector3<>(0.0, 0.0, 1.0);
  return robot;
}

void setBall(double x, double y)
{
  Inputs& in = inputs();
  const Pose2D& pose = in.robotPose.pose;
  const Vector2<> relative = (Vector2<>(x, y) - pose.translation).rotate(-pose.rotation);
  for(BallPosData* ball : {static_cast<BallPosData*>(&in.ballPos), static_cast<BallPosData*>(&in.localBallPos)})
  {
    ball->absPos = Vector2<>(x, y);
    ball->relativePos = relative;
    ball->confidence = 1.0;
  }
  in.ballPercept.pos = Vector3<>(relative.x, relative.y, 0.042);
}
} // namespace skillstest

MAKE_MODULE(SkillsTestInputs)
