/*
 * Fills the record with its starting values, places the ball in it and feeds it to the modules:
 * runCycles first reruns the setters stored by feed(), so edits to the record reach the coming
 * cycle.
 */
#include "SkillInputs.h"

#include "support/ModuleLists.h"

namespace skillstest
{
Inputs::Inputs()
{
  testsupport::setPlayingField(fieldDimensions);
  gamestate.playmodeInt = playOn;
  frameInfo.timeMs = 10000;
  frameInfo.time = 10.0;
  robotPose.confidence = 1.0;
}

void Inputs::setBall(double x, double y)
{
  const Pose2D& pose = robotPose.pose;
  // The offset is turned into the robot's frame, so set the pose first: from (2, 1) facing +y, a
  // ball at (2, 3) becomes (2, 0).
  const Vector2<> relative = (Vector2<>(x, y) - pose.translation).rotate(-pose.rotation);
  for(BallPosData* ball : {static_cast<BallPosData*>(&ballPos), static_cast<BallPosData*>(&localBallPos)})
  {
    ball->absPos = Vector2<>(x, y);
    ball->relativePos = relative;
    ball->confidence = 1.0;
  }
  ballPercept.pos = Vector3<>(relative.x, relative.y, 0.042);
}

SkillHarness::SkillHarness(Inputs& inputs, const std::string& moduleLine)
  : ModuleHarness(testsupport::mainProcessConfig({moduleLine})), inputs(inputs)
{}

void SkillHarness::runCycles(int count, const std::string& process)
{
  refresh();
  ModuleHarness::runCycles(count, process);
}

void SkillHarness::refresh()
{
  for(const std::function<void()>& refresh : refreshes)
    refresh();
}
} // namespace skillstest
