#pragma once

#include "framework/Module.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/Groundtruth.h"

MODULE(GroundtruthModule)
  REQUIRES(Groundtruth)
  PROVIDES(RobotPose)
  PROVIDES(TorsoAngles)
  PROVIDES(TorsoPose)
  PROVIDES(LocalBallPos)
  PROVIDES(BallPos)
  PROVIDES(OtherRobots)
END_MODULE

// Stands in for self-localisation, ball and robot modelling and the torso
// estimation with the simulator's truth (the parser must have
// "parseGroundtruth" set). Poses are in the team frame.
class GroundtruthModule : public GroundtruthModuleBase
{
public:
  void update(RobotPose& robotPose) override;
  void update(TorsoAngles& torsoAngles) override;
  void update(TorsoPose& torsoPose) override;
  void update(LocalBallPos& localBallPos) override;
  void update(BallPos& ballPos) override;
  void update(OtherRobots& otherRobots) override;
};
