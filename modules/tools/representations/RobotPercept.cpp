#include "modules/tools/representations/RobotPercept.h"

#include "framework/DebugContext.h"

void RobotPercept::draw()
{
  if(!debugContext)
    return;
  for(const Robot& robot : pos)
  {
    // Bluish for team 0, reddish for team 1; radius about a robot's footprint.
    const bool team0 = robot.team == 0;
    debugContext->drawing.circle("RobotPercept.pos", team0 ? 150 : 255, 150, team0 ? 255 : 150, 2,
                                 static_cast<float>(robot.x), static_cast<float>(robot.y), 0.18f, 0.f);
  }
}
