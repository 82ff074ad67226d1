#pragma once

#include "framework/Module.h"
#include "math/Pose2D.h"
#include "math/Vector2.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/RobotDimensions.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "tools/ikfast/naov4/NaoV4LeftLegIK.h"
#include "tools/ikfast/naov4/NaoV4RightLegIK.h"

MODULE(CoMWalk)
  REQUIRES(FKModel)
  REQUIRES(TorsoPose)       // ordering only
  REQUIRES(JointCalibration)
  REQUIRES(RobotDimensions) // ordering only
  REQUIRES(MotionRequest)
  PROVIDES(WalkingEngineOutput)
END_MODULE

/**
 * A quasi-static walk driven by the measured centre of mass: every cycle it
 * picks the support foot, moves the body over it by at most 1 cm, and once
 * the centre of mass is there lifts the other foot by 3 cm and moves it 1 mm
 * along the requested direction until it is ahead and can be set down. The
 * feet are its own state after the first cycle (ankles relative to the torso
 * origin, m, torso axes: x forward, y left, z up); the Nao V4 leg solvers turn
 * them into leg angles. It prints its decisions and the solver results on
 * standard output every cycle.
 */
class CoMWalk : public CoMWalkBase
{
public:
  void init() override;
  void update(WalkingEngineOutput& walkingEngineOutput) override;

private:
  void setJointLimits(const JointCalibration& calibration);
  void chooseSupport();
  void shiftOverSupport();
  void swing();
  void keepFeetApart();
  template <class Solver>
  void solveLeg(Solver& solver, int foot, int firstJoint, const char* name, WalkingEngineOutput& output);

  Pose2D walkVector;             // the walk request: mm/s until rescaled, rad/s
  Vector2<> footPositions[2];    // left, right ankle (x, y)
  double footHeights[2] = {};    // lift of each foot (first cycle: the measured ankle z)
  double footOffsetY[2] = {0.05, -0.05}; // nominal lateral offsets of the feet
  double legHeight = 0.24;       // ankles below the torso origin with a foot on the ground
  int supportFoot = 0;           // 0 left, 1 right
  int swingFoot = 0;
  Vector2<> comTarget;
  bool supportStable = false;
  bool initialised = false;
  bool limitsSet = false;
  NaoV4LeftLegIK leftLeg;
  NaoV4RightLegIK rightLeg;
};
