#pragma once

#include <array>
#include <vector>

#include "framework/Module.h"
#include "modules/body/representations/FallState.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/SpecialMotionsOutput.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/JointId.h"

MODULE(SpecialMotions)
  REQUIRES(JointData)
  REQUIRES(MotionRequest)
  REQUIRES_IF_PROVIDED(BeamRequest)
  PROVIDES(SpecialMotionsOutput)
END_MODULE

/**
 * The built-in stand-up from the back (special action 2) as closed-loop speed
 * control: each keyframe is a set of joint targets that a PID controller
 * approaches until every joint is within the keyframe's tolerance or 76
 * cycles have passed. The output carries joint speeds, not angles.
 */
class SpecialMotions : public SpecialMotionsBase
{
public:
  /** One joint target of a keyframe. */
  struct JointTarget
  {
    double gain;   // speed scale, in the units of an angle in degrees (multiplied by pi/180)
    int joint;     // JointId
    double target; // degrees
  };

  /**
   * Cycles spent on the current keyframe. One counter for the whole program,
   * shared by every instance: at most one process may run this module.
   */
  static unsigned keyframeCycles;

  /** Builds the keyframes. */
  void init() override;
  void update(SpecialMotionsOutput& output) override;

private:
  /** Starts a stand-up-from-the-back run when it is requested; false (inactive) otherwise. */
  bool startRun(SpecialMotionsOutput& output);
  /** Speed commands towards the current keyframe; returns the largest angle error (rad). */
  double controlTowardsKeyframe();
  void nextKeyframeOnceReached(double largestError);

  std::vector<std::vector<JointTarget>> builtInKeyframes;
  unsigned keyframeIndex = 0;  // the keyframe being approached
  bool playing = false;
  int startedRequest = 0;      // the specialActionRequest that started the run
  std::array<double, numOfJoints> lastError{};   // rad
  std::array<double, numOfJoints> errorSum{};    // rad * s
  // This cycle's speed values by joint (the first value of a joint counts);
  // a fixed array instead of a map, so a cycle allocates nothing.
  std::array<double, numOfJoints> speedCommands{};
  std::array<bool, numOfJoints> hasSpeedCommand{};
};
