/*
 * Supplies fixed field dimensions and robot entries as test input.
 */
#include "support/PlayingField.h"

#include "modules/body/representations/FieldDimensions.h"

namespace testsupport
{
void setPlayingField(FieldDimensions& field)
{
  field.loaded = true;
  field.fieldLength = 30.f;
  // Halves are stored, not derived: a changed length or width needs its half changed too, as 30
  // and 15 here.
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

OtherRobotsData::Robot robotAt(int unum, double x, double y)
{
  OtherRobotsData::Robot robot;
  robot.unum = unum;
  robot.pose = Pose2D(0.0, x, y);
  // The unit vector along z means standing upright.
  robot.upright = Vector3<>(0.0, 0.0, 1.0);
  return robot;
}
} // namespace testsupport
