/*
 * Holds one record of inputs for the whole test program: the helpers write to it, and the
 * SetPlayTestInputs module copies it into the representations when they are updated. The record
 * outlives a single test, so reset has to run first to clear what an earlier one left.
 */
#include "SetPlayTestInputs.h"

#include "support/ModuleLists.h"
#include "support/PlayingField.h"

namespace setplaytest
{
Inputs& inputs()
{
  static Inputs theInputs;
  return theInputs;
}

void reset()
{
  // Assigning a fresh record keeps the same object, so references obtained earlier from inputs()
  // stay valid.
  Inputs& in = inputs();
  in = Inputs();
  testsupport::setPlayingField(in.fieldDimensions);
  in.gamestate.playmodeInt = playOn;
  in.frameInfo.timeMs = 100000;
  in.frameInfo.time = 100.0;
  in.playerInfo.isValid = true;
  in.playerInfo.unum = 2;
  in.playerInfo.teamInt = 0;
  in.robotPose.confidence = 1.0;
  in.oppInfo.oppTimeToBall = 100000.0;
  // Comes last because the relative position is computed from the robot pose just reset.
  setBall(0.0, 0.0);
}

std::string processConfig(const std::vector<std::string>& lines)
{
  return testsupport::mainProcessConfig(lines);
}

std::vector<std::string> standIns(const std::vector<std::string>& representations)
{
  std::vector<std::string> lines;
  // RobotPose, for example, becomes the line "SetPlayTestInputs RobotPose".
  for(const std::string& name : representations)
    lines.push_back("SetPlayTestInputs " + name);
  return lines;
}

void setRobot(double x, double y, double rotation)
{
  // Leaves the ball's relative position as it was; call setBall afterwards to renew it.
  inputs().robotPose.pose = Pose2D(rotation, x, y);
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
  in.ballPercept.updated = true;
  in.ballPercept.confidence = 1.0;
}

void advance(int milliseconds)
{
  FrameInfo& frame = inputs().frameInfo;
  frame.timeMs += milliseconds;
  frame.time = frame.timeMs / 1000.0;
  ++frame.frameNumber;
}
} // namespace setplaytest

MAKE_MODULE(SetPlayTestInputs)
