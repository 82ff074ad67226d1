#pragma once

#include <vector>

#include "framework/Module.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/JointData.h"

MODULE(RobotDrawing)
  REQUIRES(TorsoPose)
  REQUIRES(JointData)
  REQUIRES(JointCalibration)
END_MODULE

// Hands the robot's posture to the debug drawing channel every cycle: the
// torso position, one point a metre along the torso's x axis and one along its
// z axis, and the 22 calibrated joint angles (rad).
class RobotDrawing : public RobotDrawingBase
{
public:
  RobotDrawing() : angles(22) {}

  void execute() override;

  // What the last execute drew (torso frame over the ground, m).
  const Vector3<>& getTorsoPosition() const { return torsoPosition; }
  const Vector3<>& getXAxisPoint() const { return xAxisPoint; }
  const Vector3<>& getZAxisPoint() const { return zAxisPoint; }
  const std::vector<float>& getAngles() const { return angles; }

private:
  std::vector<float> angles; // sized once: drawing allocates nothing per cycle
  Vector3<> torsoPosition;
  Vector3<> xAxisPoint;
  Vector3<> zAxisPoint;
};
