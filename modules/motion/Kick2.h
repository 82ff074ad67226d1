#pragma once

#include <map>
#include <vector>

#include "framework/JointValues.h"
#include "framework/Module.h"
#include "math/Pose3D.h"
#include "tools/RobotModel/RobotModel.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/RobotDimensions.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/motion/KickKeyFrame.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/motion/representations/Kick2Output.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"

MODULE(Kick2)
  REQUIRES(FrameInfo)
  REQUIRES(JointCalibration)
  REQUIRES(MotionRequest)
  REQUIRES(FKModel)
  REQUIRES(RobotDimensions)
  USES(JointRequest)
  PROVIDES(Kick2Output)
END_MODULE

/**
 * The keyframe kick: a standing kick described by keyframes of both foot
 * poses, played by interpolating the feet linearly in time and solving the
 * legs through the inverse kinematics (five passes, each with the centre of
 * mass of the posture the pass before found). Kick 3 kicks with the right
 * foot, kick 2 (its mirror image) with the left. A kick starts when the
 * motion request (or the debug request "kickR" or "kickL") names one and plays
 * to its end, whatever is requested meanwhile, unless a foot is out of reach.
 *
 * Uses JointRequest: a kick starts from the posture last commanded.
 * Times are FrameInfo's milliseconds.
 */
class Kick2 : public Kick2Base
{
public:
  void init() override;
  void update(Kick2Output& kick2Output) override;

  /** Prepares keyframe `index` of the running kick. */
  void startKeyFrame(int index);
  static Pose3D interpolateFootPose(const Pose3D& from, const Pose3D& to, double t);
  /** Leg joints (entries 10..21) for foot poses in the centre-of-mass frame; false when a foot is out of reach. */
  bool calcLegJoints(const Pose3D& left, const Pose3D& right, JointValues& joints);

private:
  bool startKick(int id);

  std::map<int, std::vector<KickKeyFrame>> keyFrames; // built in init only
  std::map<int, JointValues> armJoints;               // head and arm posture of each kick
  bool running = false;
  const std::vector<KickKeyFrame>* currentKeyFrames = nullptr;
  int keyFrameIndex = 0;
  int keyFrameStart = 0;    // ms
  int keyFrameDuration = 0; // ms
  Pose3D startFootPoses[2]; // left, right
  Pose3D targetFootPoses[2];
  JointValues startJoints;
  JointValues targetJoints;
  JointValues lastGoodJoints; // the last joints the inverse kinematics could reach
  RobotModel robotModel;
};
