#pragma once

// The inputs of the field-feature self-localiser and the sonar obstacle model
// as a test feeds them (ModuleHarness::set): the simulator's field with its
// penalty areas, every other input at its defaults until the test sets it.

#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/modeling/representations/CameraMatrices.h"
#include "modules/modeling/representations/InvalidLines.h"
#include "modules/modeling/representations/LinePercept.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/SideModel.h"
#include "modules/modeling/representations/USPercept.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/GoalPercept.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/teamcom/representations/GoalieBallPos.h"
#include "support/ModuleHarness.h"

namespace featuretest
{
// The simulator's field with its penalty areas (6 m x 1.8 m).
void fillField(FieldDimensions& field);

// Every input of the self-localiser; the role and the own ball only when asked.
void feedLocatorInputs(testsupport::ModuleHarness& harness, bool withRoleAndOwnBall = true);
} // namespace featuretest
