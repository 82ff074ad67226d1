#include "support/PlayingField.h"

#include "modules/body/representations/FieldDimensions.h"

namespace testsupport
{
void setPlayingField(FieldDimensions& field)
{
  field.loaded = true;
  field.fieldLength = 30.f;
  field.halfFieldLength = 15.f;
  field.fieldWidth = 20.f;
  field.halfFieldWidth = 10.f;
  field.goalWidth = 2.1f;
  field.halfGoalWidth = 1.05f;
  field.goalDepth = 0.6f;
  field.penaltyAreaWidth = 6.f;
  field.halfPenaltyAreaWidth = 3.f;
  field.penaltyAreaDepth = 1.8f;
  field.freeKickMoveDist = 2.2f;
}
} // namespace testsupport
