#pragma once

// One stand-in provider for every input of the field-feature self-localiser
// and the sonar obstacle model. Its updates leave the representations alone
// (FieldDimensions is filled once with the simulator's field), so a test sets
// an input with setInput(harness, value) before it runs a cycle. Select it per
// representation in the module configuration, e.g. "FeatureTestInputs Odometry".

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "framework/Module.h"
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

MODULE(FeatureTestInputs)
  PROVIDES(FieldDimensions)
  PROVIDES(GoalPercept)
  PROVIDES(LinePercept)
  PROVIDES(InvalidLines)
  PROVIDES(Gamestate)
  PROVIDES(Odometry)
  PROVIDES(PlayerInfo)
  PROVIDES(TorsoPose)
  PROVIDES(GroundContactState)
  PROVIDES(FrameInfo)
  PROVIDES(CameraMatrices)
  PROVIDES(FallState)
  PROVIDES(TorsoAngles)
  PROVIDES(SideModel)
  PROVIDES(PlayerRole)
  PROVIDES(GoalieBallPos)
  PROVIDES(LocalBallPos)
  PROVIDES(USPercept)
END_MODULE

class FeatureTestInputs : public FeatureTestInputsBase
{
public:
  void update(FieldDimensions& field) override;
  void update(GoalPercept&) override {}
  void update(LinePercept&) override {}
  void update(InvalidLines&) override {}
  void update(Gamestate&) override {}
  void update(Odometry&) override {}
  void update(PlayerInfo&) override {}
  void update(TorsoPose&) override {}
  void update(GroundContactState&) override {}
  void update(FrameInfo&) override {}
  void update(CameraMatrices&) override {}
  void update(FallState&) override {}
  void update(TorsoAngles&) override {}
  void update(SideModel&) override {}
  void update(PlayerRole&) override {}
  void update(GoalieBallPos&) override {}
  void update(LocalBallPos&) override {}
  void update(USPercept&) override {}
};

namespace featuretest
{
// The simulator's field with its penalty areas (6 m x 1.8 m).
void fillField(FieldDimensions& field);

// "FeatureTestInputs R" lines for every representation in `names`.
std::string inputLines(std::initializer_list<const char*> names);

// Sets a representation in a process (by default the first) before the next cycle.
template <class R> void setInput(testsupport::ModuleHarness& harness, const R& value, const std::string& process = "")
{
  R* representation = harness.get<R>(process);
  ASSERT_NE(representation, nullptr) << R::getNameStatic() << " has no provider in the harness";
  *representation = value;
}
} // namespace featuretest
