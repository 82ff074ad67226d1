#pragma once

// Inputs of the kick and keyframe experiments, fed through the harness's
// stand-in: a test feeds what its modules read (feed<FrameInfo, MoLeState>(h))
// and changes the fed values between cycles.

#include <string>

#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/motion/representations/DeadMotionOutput.h"
#include "modules/motion/representations/KickMotionOutput.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/motionlearn/representations/MoLePerformance.h"
#include "modules/motionlearn/representations/MoLeState.h"
#include "modules/motionlearn/representations/SkillKickParameters.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/SimsparkInfo.h"
#include "support/FedInputs.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"

namespace motionlearntest
{
using testsupport::feed;
using testsupport::ModuleHarness;

/**
 * Fills what the harness feeds with the experiments' defaults: time 0, play
 * on, player 1, a message counter of 1000, valid ground truth of an upright
 * torso 0.5 m high, the standing motion requested, a 30 m field, a valid
 * straight right kick, the dead motion's joints at -1, 50 extra trial frames.
 */
void fillDefaults(ModuleHarness& harness);


using testsupport::advanceTime;
using testsupport::setFall;
using testsupport::setTime;

/** The ground-truth ball (field, m). */
void setGroundtruthBall(ModuleHarness& harness, const Vector3<>& ball);

// A motion file of `frames` lines 20 ms apart, joint j at degrees(i, j) in
// line i, each line ending in `tail` (the torso vectors).
std::string motionText(int frames, double (*degrees)(int frame, int joint), const std::string& tail = "? ? ?");

using testsupport::mainProcessConfig;
} // namespace motionlearntest
