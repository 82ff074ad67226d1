/*
 * Gives tests one writable set of values and, for each value, a module that publishes it. A test
 * changes fields through the reference from motionStandIns(); the next update() of the matching
 * module assigns that field over its whole representation. The modules share this one object, so a
 * value set in one test is still there in the next within the same process unless
 * resetMotionStandIns() runs in between.
 */
#pragma once

// Stand-in providers for the in-process tests of motion control: each copies
// its value from motionStandIns() into its representation at every update.
// They exist only in this test program.

#include "framework/Module.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/motion/representations/ArmMotionOutput.h"
#include "modules/motion/representations/DeadMotionOutput.h"
#include "modules/motion/representations/GoalieMotionOutput.h"
#include "modules/motion/representations/HeadJointRequest.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/motion/representations/Kick2Output.h"
#include "modules/motion/representations/KickMotionOutput.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/motion/representations/StandMotionOutput.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"

struct MotionStandInValues
{
  FrameInfo frameInfo;
  JointData jointData;
  PlayerInfo playerInfo;
  BallPercept ballPercept;
  BallPos ballPos;
  MotionRequest motionRequest;
  MotionSelection motionSelection;
  HeadMotionRequest headMotionRequest;
  HeadJointRequest headJointRequest;
  SpecialActionsOutput specialActionsOutput;
  DeadMotionOutput deadMotionOutput;
  KickMotionOutput kickMotionOutput;
  WalkingEngineOutput walkingEngineOutput;
  Kick2Output kick2Output;
  GoalieMotionOutput goalieMotionOutput;
  StandMotionOutput standMotionOutput;
  ArmMotionOutput armMotionOutput;
};

/** The values the stand-ins publish; every test starts with resetMotionStandIns(). */
MotionStandInValues& motionStandIns();
/** Back to the representations' defaults. */
void resetMotionStandIns();

/** Every joint entry 0..25 set to the same angle, speed and hardness. */
void fillJoints(JointValues& joints, float angle, float speed, float hardness);

// R serves both as the representation type and as the class name suffix: MOTION_STAND_IN(BallPos,
// ballPos) defines MotionTestBallPos, derived from MotionTestBallPosBase, whose update() runs
// representation = motionStandIns().ballPos. The MODULE block comes first because the base class
// must be complete before the class derives from it.
#define MOTION_STAND_IN(R, member) \
  MODULE(MotionTest##R) \
    PROVIDES(R) \
  END_MODULE \
  class MotionTest##R : public MotionTest##R##Base \
  { \
  public: \
    void update(R& representation) override { representation = motionStandIns().member; } \
  };

// Each class made here has its MAKE_MODULE line in MotionStandIns.cpp; keep the two lists in step.
MOTION_STAND_IN(FrameInfo, frameInfo)
MOTION_STAND_IN(JointData, jointData)
MOTION_STAND_IN(PlayerInfo, playerInfo)
MOTION_STAND_IN(BallPercept, ballPercept)
MOTION_STAND_IN(BallPos, ballPos)
MOTION_STAND_IN(MotionRequest, motionRequest)
MOTION_STAND_IN(MotionSelection, motionSelection)
MOTION_STAND_IN(HeadMotionRequest, headMotionRequest)
MOTION_STAND_IN(HeadJointRequest, headJointRequest)
MOTION_STAND_IN(SpecialActionsOutput, specialActionsOutput)
MOTION_STAND_IN(DeadMotionOutput, deadMotionOutput)
MOTION_STAND_IN(KickMotionOutput, kickMotionOutput)
MOTION_STAND_IN(WalkingEngineOutput, walkingEngineOutput)
MOTION_STAND_IN(Kick2Output, kick2Output)
MOTION_STAND_IN(GoalieMotionOutput, goalieMotionOutput)
MOTION_STAND_IN(StandMotionOutput, standMotionOutput)
MOTION_STAND_IN(ArmMotionOutput, armMotionOutput)
