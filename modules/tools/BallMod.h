#pragma once

#include "framework/Module.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/Groundtruth.h"

MODULE(BallMod)
  REQUIRES(BallPos)
  REQUIRES(RobotPose)
  REQUIRES(BallPercept)
  REQUIRES(Groundtruth)
END_MODULE

/**
 * Records the ball as seen, as modelled and as it truly is, and the estimated
 * and true robot pose, every cycle into "/tmp/ballmod.txt" and
 * "/tmp/robotpose.txt" (appended) for offline comparison.
 */
class BallMod : public BallModBase
{
public:
  static constexpr const char* ballFile = "/tmp/ballmod.txt";
  static constexpr const char* poseFile = "/tmp/robotpose.txt";

  void execute() override;
};
