/*
 * Holds the leg measurements and passes them to solveLegChain. Each chain is built on first use
 * and then shared by later calls.
 */
#include "tools/ikfast/naov4/NaoV4LegSolver.h"

namespace naov4
{
namespace
{
LegChain makeLeg(bool left)
{
  LegChain chain;
  chain.hip = Vector3<>(0., left ? 0.05 : -0.05, -0.085);
  chain.left = left;
  chain.thigh = Vector3<>(0., 0., -0.1);
  chain.shank = Vector3<>(0., 0., -0.1029);
  // With no foot offset the solved position is the ankle itself: with all angles 0 its z is -0.085
  // - 0.1 - 0.1029 = -0.2879.
  chain.foot = Vector3<>(0., 0., 0.);
  return chain;
}
} // namespace

const LegChain& leftLeg()
{
  static const LegChain chain = makeLeg(true);
  return chain;
}

const LegChain& rightLeg()
{
  static const LegChain chain = makeLeg(false);
  return chain;
}

bool solveLeftLeg(const double* position, const double* rotation, LegSolutions& solutions)
{
  return solveLegChain(leftLeg(), position, rotation, solutions);
}

bool solveRightLeg(const double* position, const double* rotation, LegSolutions& solutions)
{
  return solveLegChain(rightLeg(), position, rotation, solutions);
}
} // namespace naov4
