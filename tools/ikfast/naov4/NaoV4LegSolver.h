#pragma once

#include "tools/ikfast/LegChainSolver.h"

/**
 * Leg solvers of the Nao V4, from its dimensions (the defaults of
 * RobotDimensions: hips 85 mm below the torso origin and 100 mm apart, thigh
 * 100 mm, shank 102.9 mm). The end effector is the ankle (where the ankle
 * pitch and roll axes meet) with the foot's orientation, in the torso frame in
 * metres. The joint axes are those of this program's JointId convention (the
 * simulated body's), so the angles go into JointId 10 + i (left) or 16 + i
 * (right) as they are.
 */
namespace naov4
{
const LegChain& leftLeg();
const LegChain& rightLeg();
bool solveLeftLeg(const double* position, const double* rotation, LegSolutions& solutions);
bool solveRightLeg(const double* position, const double* rotation, LegSolutions& solutions);
} // namespace naov4
