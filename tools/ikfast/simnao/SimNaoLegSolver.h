#pragma once

#include "tools/ikfast/LegChainSolver.h"

/**
 * Leg solvers of the simulated Nao (robot type 0), written from its body
 * model: the end effector is the origin of the foot part ("footL", "footR"
 * of the FKModel), given in the torso frame in metres; the angles are those of
 * the body's joints, to be stored in JointId 10 + i (left) or 16 + i (right)
 * as they are.
 */
namespace simnao
{
const LegChain& leftLeg();
const LegChain& rightLeg();
bool solveLeftLeg(const double* position, const double* rotation, LegSolutions& solutions);
bool solveRightLeg(const double* position, const double* rotation, LegSolutions& solutions);
} // namespace simnao
