/*
 * Gives a harness the self-localiser's inputs: real field dimensions, defaults for the rest. A
 * test sets its own values after feedLocatorInputs(), so that the defaults do not replace them.
 */
#include "FeatureTestInputs.h"

#include "ModelingInputs.h"

namespace featuretest
{
void fillField(FieldDimensions& field)
{
  modelingtest::fillSimulatorField(field);
  field.penaltyAreaWidth = 6.f;
  field.halfPenaltyAreaWidth = 3.f;
  field.penaltyAreaDepth = 1.8f;
  field.goalPostRadius = 0.02f;
}

void feedLocatorInputs(testsupport::ModuleHarness& harness, bool withRoleAndOwnBall)
{
  fillField(harness.set<FieldDimensions>());
  harness.setDefaults<GoalPercept, LinePercept, InvalidLines, Gamestate, Odometry, PlayerInfo, TorsoPose,
                      GroundContactState, FrameInfo, CameraMatrices, FallState, TorsoAngles, SideModel>();
  // When not asked for, these three stay unfed here.
  if(withRoleAndOwnBall)
    harness.setDefaults<PlayerRole, GoalieBallPos, LocalBallPos>();
}
} // namespace featuretest
