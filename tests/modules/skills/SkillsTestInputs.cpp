#include "SkillsTestInputs.h"

#include <cmath>

#include "support/ModuleLists.h"
#include "support/PlayingField.h"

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
  testsupport::setPlayingField(in.fieldDimensions);
  in.gamestate.playmodeInt = playOn;
  in.frameInfo.timeMs = 10000;
  in.frameInfo.time = 10.0;
  in.robotPose.confidence = 1.0;
}

std::string processConfig(const std::vector<std::string>& lines)
{
  return testsupport::mainProcessConfig(lines);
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
