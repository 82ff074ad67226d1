#pragma once

// Inputs of the tool modules (Test, the test behaviours, the dialog motions,
// the sample and log tools), fed through the harness's stand-in: a test feeds
// what its modules read (feed<FrameInfo, FallState>(h)) and changes the fed
// values between cycles.

#include <string>
#include <vector>

#include "modules/behavior2/representations/GoalieOutput.h"
#include "modules/behavior2/representations/StrikerOutput.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/body/representations/Odometry.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/ForceData.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/skills/representations/SkillRequest.h"
#include "modules/tools/representations/AudioPredictionRepresentation.h"
#include "modules/tools/representations/ButtonState.h"
#include "modules/tools/representations/JoystickData.h"
#include "modules/tools/representations/MicFrequencies.h"
#include "support/FedInputs.h"
#include "support/ModuleHarness.h"

namespace toolstest
{
using testsupport::advanceTime;
using testsupport::feed;
using testsupport::ModuleHarness;
using testsupport::setFall;
using testsupport::setTime;

/**
 * Fills what the harness feeds with the tools' defaults: 10 s into the game
 * before kick-off, player 3, a 30 m field.
 */
void fillDefaults(ModuleHarness& harness);


/** Feeds the inputs Test requires and Rs, the optional ones it reads when present. */
template <class... Rs>
void feedTestInputs(ModuleHarness& harness)
{
  feed<FrameInfo, JointData, FallState, FieldDimensions, Odometry, Rs...>(harness, fillDefaults);
}

/** The field length (m) and its half. */
void setFieldLength(ModuleHarness& harness, float length);
/** Microphone frames of `size` values per channel; channel c, value i is 100 c + i. */
void setMicSize(ModuleHarness& harness, int size);

/** A module configuration "[main]" with the given lines. */
std::string processConfig(const std::vector<std::string>& lines);

/** The lines of a text file; none when it cannot be read. */
std::vector<std::string> fileLines(const std::string& path);
} // namespace toolstest
