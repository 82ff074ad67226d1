#pragma once

// The foot-pose motions (stand motion, keyframe kick, turn in place, centre
// of mass walk) in the in-process tests: they run on the real body model and
// configuration loader and read the rest from values the test feeds.

#include "framework/JointValues.h"
#include "support/ModuleHarness.h"

#include <string>

/** Arms down, hip pitch +h, knee -2h, ankle pitch +h (degrees): the simulated robot's stable crouch. */
JointValues crouch(double h);

/** "[main]" with the body model and the configuration loader, then `motionLines`. */
std::string standKickModules(const std::string& motionLines);

/** The simulated robot's RobotDimensions and JointCalibration files, copied from the shipped configuration. */
void writeBodyConfiguration(const testsupport::ModuleHarness& harness);

/**
 * Writes the body configuration and feeds FrameInfo, JointData,
 * MotionRequest, MotionSelection, SpecialActionsOutput, TorsoAngles and, with
 * `withJointRequest`, JointRequest at their defaults and an upright, valid
 * TorsoPose.
 */
void feedStandKickInputs(testsupport::ModuleHarness& harness, bool withJointRequest = true);

/** The posture measured (JointData) and the one commanded last (JointRequest). */
void setPosture(testsupport::ModuleHarness& harness, const JointValues& joints);
