#pragma once

#include "modules/modeling/representations/OtherRobotsData.h"

class FieldDimensions;

namespace testsupport
{
/**
 * The simulator's field as the playing layers read it (loaded, m): 30 x 20,
 * goals 2.1 wide and 0.6 deep, penalty areas 6 wide and 1.8 deep, free kicks
 * taken 2.2 away. Other dimensions keep their values.
 */
void setPlayingField(FieldDimensions& field);

/** A robot entry at a field position (m), standing, facing +x. */
OtherRobotsData::Robot robotAt(int unum, double x, double y);
} // namespace testsupport
