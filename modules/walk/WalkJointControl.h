#pragma once

#include "framework/DebugRegistry.h"
#include "framework/Module.h"
#include "tools/RobotModel/RobotModel.h"
#include "modules/body/representations/ArmContact.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/RobotDimensions.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/SensorData.h"
#include "modules/walk/RingBuffer.h"
#include "modules/walk/representations/CurrentWalkAction.h"
#include "modules/walk/representations/CurrentWalkState.h"
#include "modules/walk/representations/FeetRequest.h"
#include "modules/walk/representations/PredictedWalkState.h"
#include "modules/walk/representations/TorqueRequest.h"
#include "modules/walk/representations/WalkStatePercept.h"
#include "tools/ikfast/simnao/SimNaoLeftLegIK.h"
#include "tools/ikfast/simnao/SimNaoRightLegIK.h"

MODULE(WalkJointControl)
  REQUIRES_IF_PROVIDED(JointCalibration)
  REQUIRES(FrameInfo)
  REQUIRES(JointData)
  REQUIRES(FKModel)
  REQUIRES(TorsoAngles)
  REQUIRES(MotionSelection)
  REQUIRES(WalkStatePercept)
  REQUIRES(CurrentWalkState)
  REQUIRES(CurrentWalkAction)
  REQUIRES(PredictedWalkState)
  REQUIRES(PlayerInfo)
  USES(ArmContact)
  PROVIDES(TorqueRequest)
  PROVIDES(JointRequest)
  PROVIDES(WalkingEngineOutput)
END_MODULE

/**
 * The last module of the model-based walk: leg joints from the predicted
 * feet by the leg solvers, hip feedback from the estimated torso orientation,
 * arms that keep the upper body's centre of mass over the torso origin, and
 * the hardness of every joint by support phase.
 */
class WalkJointControl : public WalkJointControlBase
{
public:
  static constexpr int maxIKPasses = 200;
  static constexpr int maxBalancePasses = 50;

  void init() override;
  void update(TorqueRequest& request) override;
  void update(JointRequest& request) override;
  void update(WalkingEngineOutput& output) override;

  void computeJoints(JointValues& joints);
  void toTorsoFrame(Pose3D& foot, bool translationOnly) const;
  /** Solves both legs, pulling an unreachable target towards its nominal point; the joints are always written. */
  bool solveLegs(Pose3D& left, Pose3D& right, JointValues& joints);

private:
  SimNaoLeftLegIK leftLegIK;
  SimNaoRightLegIK rightLegIK;
  RobotModel balanceModel;
  bool balanceModelReady = false;
  double shoulderOffset = -0.2;
  double shoulderSlope = 1.0;
  double rightArmHardness = 1.0;
  double leftArmHardness = 1.0;
  ConfigValue<bool> hipControl;

  void legJoints(JointValues& joints);
  void balanceArms(JointValues& joints);
  void hipFeedback(JointValues& joints);
  void legHardness(JointValues& joints);
  void armHardness(JointValues& joints);
};
