#pragma once

#include <map>
#include <vector>

#include "framework/Module.h"
#include "tools/RobotModel/RobotModel.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/RobotDimensions.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/motion/GoalieKeyFrame.h"
#include "modules/motion/representations/GoalieMotionOutput.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/tools/representations/JoystickData.h"

// MotionSelection and TorsoAngles are not read: they only place the module in
// the execution order (after the selector, before the combinator). JointData
// is the starting posture while no joint command has been written yet.
MODULE(GoalieMotion)
  REQUIRES(JoystickData)
  REQUIRES(BallPos)
  REQUIRES(FrameInfo)
  REQUIRES(JointData)
  REQUIRES(JointCalibration)
  REQUIRES(MotionRequest)
  REQUIRES(FKModel)
  REQUIRES(TorsoPose)
  REQUIRES(RobotDimensions)
  USES(JointRequest) // provided after this module, so last cycle's
  PROVIDES(GoalieMotionOutput)
END_MODULE

/**
 * The goalie's keyframe motions. Key frames are poses of both feet relative
 * to the centre of mass; every cycle the feet are interpolated between key
 * frames and turned into leg joints by the leg inverse kinematics, while head
 * and arms move linearly to fixed angles.
 *
 * One motion is built in, GOALIE_MOTION (17): shift the weight over the left
 * foot, tilt the body sideways with the right leg spread out, hold that while
 * the motion stays requested (the head following the ball, the left hand
 * reaching out beside the robot), then return to a symmetric stance.
 *
 * A motion starts when the MotionRequest asks for a motion that has key
 * frames, or while the debug request "goalieLF" is on (which asks for 17).
 * Once started it plays to its end; only the hold key frame waits for the
 * request to change. Every active cycle prints "state <key frame>  progress <p>".
 */
class GoalieMotion : public GoalieMotionBase
{
public:
  /** Sets up the own body model and builds the key-frame tables. */
  void init() override;
  void update(GoalieMotionOutput& output) override;

  /** Left and right foot pose, relative to the centre of mass in torso axes (m, rad). */
  struct FootPoses
  {
    Pose3D left;
    Pose3D right;
  };

private:
  /** The request, or GOALIE_MOTION while the debug request asks for it. */
  int requestedMotion();
  void startMotion(int motion, int now);
  /** Elapsed fraction of the current key frame; held just short of the end while the hold key frame stays requested. */
  double keyFrameProgress(int requested, int now, bool& holding);
  /** Moves on to the next key frame (or ends the motion) once the current one is reached; returns the clamped progress. */
  double nextKeyFrameOnceReached(double progress, int now, GoalieMotionOutput& output);
  void setHardness(JointValues& joints) const;
  /** Sets the interpolation ends and the duration for key frame `index` of the running motion. */
  void startKeyFrame(int index);
  /** Head towards the ball and, for GOALIE_MOTION, the left hand out beside the robot. */
  void hold(JointValues& joints);
  /** Sets up the own body model like the FKModel's once that has a body tree; false until then. */
  bool setUpModel();
  /** The posture the motion starts from: the last joint command, or the measured joints without one. */
  const JointValues& lastCommand();

  std::map<int, std::vector<GoalieKeyFrame>> keyFrames;
  std::map<int, int> holdKeyFrame;       // motion id -> index of the key frame held while requested (0 without entry)
  std::map<int, JointValues> armJoints;  // motion id -> angles of entries 0..9 during the first key frame

  bool running = false;
  int runningMotion = -1;
  const std::vector<GoalieKeyFrame>* currentKeyFrames = nullptr;
  int keyFrameIndex = 0;
  int keyFrameStart = 0;     // FrameInfo time (ms) at which the current key frame began
  int keyFrameDuration = 1;  // ms

  FootPoses startFootPoses;
  FootPoses targetFootPoses;
  JointValues startJoints;
  JointValues targetJoints;
  JointValues lastGoodJoints;  // published when the leg inverse kinematics fails

  RobotModel robotModel;  // driven with commanded angles: foot poses and centre of mass of a posture
};
