#pragma once

#include <cstdint>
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
#include "modules/motion/representations/JointRequest.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"

class DebugModifyEntry;

MODULE(SaveTurn)
  REQUIRES(FrameInfo)
  REQUIRES(JointCalibration)
  REQUIRES(MotionRequest)
  REQUIRES(FKModel)
  REQUIRES(RobotDimensions)
  USES(JointRequest)
  PROVIDES(WalkingEngineOutput)
END_MODULE

/**
 * One key pose of a turn: both feet relative to the centre of mass (torso
 * axes, m, rad; FootPoseIK's foot poses), tilted together by a roll and a
 * pitch, reached after `duration` ms.
 */
struct TurnKeyframe
{
  Pose3D leftFoot;
  Pose3D rightFoot;
  double angleX = 0.; // rad, roll of both feet about the centre of mass
  double angleY = 0.; // rad, pitch
  int duration = 0;   // ms from the previous key pose
};

/**
 * Turns the standing robot on the spot by playing key poses of the feet: the
 * weight goes onto one foot, the other is lifted and both are twisted against
 * the torso, then the weight goes onto the other foot and they untwist. A
 * walk request with a rotation above 0.01 rad/s turns counter-clockwise,
 * below -0.01 clockwise; a stand request plays a stand sequence. A started
 * sequence plays to its end whatever the request says then.
 *
 * Uses JointRequest (its provider runs later, so it is the previous
 * cycle's request): every sequence starts from the posture last commanded.
 * The debug value "saveturn" (1 counter-clockwise, 2 clockwise) overrides the
 * request's choice when a sequence starts.
 */
class SaveTurn : public SaveTurnBase
{
public:
  void init() override;
  void update(WalkingEngineOutput& walkingEngineOutput) override;

  /** The mirror image of a foot pose in the torso's x-z plane. */
  static Pose3D mirror(const Pose3D& foot);

private:
  void buildSequences();
  bool startSequence(bool left, bool right, std::uint32_t now);
  void startKeyframe(int index);
  double advanceTime(std::uint32_t now);
  void play(double t, WalkingEngineOutput& output);

  std::vector<TurnKeyframe> standSequence, leanSequence, leftTurnSequence, rightTurnSequence;
  const std::vector<TurnKeyframe>* currentSequence = &standSequence;
  int keyframeIndex = 0;
  std::uint32_t keyframeStart = 0; // FrameInfo ms
  int keyframeDuration = 0;        // ms
  bool turning = false;
  Pose3D startLeft, startRight, targetLeft, targetRight;
  JointValues startJoints, targetJoints;
  JointValues lastGoodJoints; // the last joints the inverse kinematics could reach
  RobotModel turnModel;
  DebugModifyEntry* saveturnEntry = nullptr;
  int saveturn = 0; // the debug value "saveturn"
};
