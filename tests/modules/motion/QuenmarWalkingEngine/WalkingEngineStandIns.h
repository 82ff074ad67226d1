#pragma once

// Stand-in providers of the walking engine's inputs for the in-process tests:
// each copies its value from walkStandIns() into its representation at every
// update. The forward kinematics is the real RobotModelProvider (on
// JointData), so the engine sees the simulated body.

#include <string>

#include "framework/Module.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/RobotDimensions.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"

struct WalkStandInValues
{
  WalkStandInValues();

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
};

/** The values the stand-ins publish; every test starts with resetWalkStandIns(). */
WalkStandInValues& walkStandIns();
/**
 * Valid player 2, the simulated robot's dimensions and joint limits (factors 1),
 * upright with ground contact and calibrated torso angles, WALK ratio 1 with a
 * WALK request at speed 0, all joints 0, time 10 s.
 */
void resetWalkStandIns();

/** A module configuration with the stand-ins, the forward kinematics and the engine. */
std::string walkingEngineConfiguration();

/** The simulated robot's body dimensions (mm), as config/RobotDimensions.cfg holds them. */
RobotDimensions simulatedRobotDimensions();

#define WALK_STAND_IN(R, member) \
  MODULE(WalkStandIn##R) \
    PROVIDES(R) \
  END_MODULE \
  class WalkStandIn##R : public WalkStandIn##R##Base \
  { \
  public: \
    void update(R& representation) override { representation = walkStandIns().member; } \
  };

WALK_STAND_IN(PlayerInfo, playerInfo)
WALK_STAND_IN(FallState, fallState)
WALK_STAND_IN(HeadMotionRequest, headMotionRequest)
WALK_STAND_IN(TorsoPose, torsoPose)
WALK_STAND_IN(JointData, jointData)
WALK_STAND_IN(TorsoAngles, torsoAngles)
WALK_STAND_IN(RobotDimensions, robotDimensions)
WALK_STAND_IN(JointCalibration, jointCalibration)
WALK_STAND_IN(MotionRequest, motionRequest)
WALK_STAND_IN(MotionSelection, motionSelection)
WALK_STAND_IN(GroundContactState, groundContactState)

MODULE(WalkStandInFrameInfo)
  PROVIDES(FrameInfo)
END_MODULE
class WalkStandInFrameInfo : public WalkStandInFrameInfoBase
{
public:
  void update(FrameInfo& frameInfo) override;
};
