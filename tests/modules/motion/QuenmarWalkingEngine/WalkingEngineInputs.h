#pragma once

// The walking engine's inputs in the in-process tests, fed to the harness's
// stand-in (ModuleHarness::set) before every cycle. The forward kinematics
// is the real RobotModelProvider (on JointData), so the engine sees the
// simulated body.

#include "modules/body/representations/ArmContact.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/RobotDimensions.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"

struct WalkInputs
{
  /**
   * Valid player 2, the simulated robot's dimensions and joint limits (factors 1),
   * upright with ground contact and calibrated torso angles, WALK ratio 1 with a
   * WALK request at speed 0, all joints 0, time 10 s.
   */
  static WalkInputs defaults();

  FrameInfo frameInfo;
  PlayerInfo playerInfo;
  FallState fallState;
  HeadMotionRequest headMotionRequest;
  TorsoPose torsoPose;
  JointData jointData;
  TorsoAngles torsoAngles;
  RobotDimensions robotDimensions;
  JointCalibration jointCalibration;
  MotionRequest motionRequest;
  MotionSelection motionSelection;
  GroundContactState groundContactState;
  bool advanceTime = true; // FrameInfo time grows by its cycle time (the simulator's 20 ms) per cycle

  // Fed only when set (the engine reads them when something provides them).
  bool withArmContact = false;
  ArmContact armContact;
  bool withOdometry = false;
  Odometry odometry;
  // Off when the test runs the real torso-pose provider.
  bool withTorsoPose = true;
};

/** The simulated robot's body dimensions (mm), as config/RobotDimensions.cfg holds them. */
RobotDimensions simulatedRobotDimensions();
