#include "tools/ikfast/simnao/SimNaoLegSolver.h"

namespace simnao
{
namespace
{
// From the body tree (m, torso frame): hip joints at (-0.01, +-0.055,
// -0.115); the knee 5 mm ahead of the hip and 0.12 below; the ankle pitch
// and roll axes meet 0.1 below the knee; the foot part's origin 0.03 ahead
// of and 0.035 below them.
LegChain makeLeg(bool left)
{
  LegChain chain;
  chain.hip = Vector3<>(-0.01, left ? 0.055 : -0.055, -0.115);
  chain.left = left;
  chain.thigh = Vector3<>(0.005, 0., -0.12);
  chain.shank = Vector3<>(0., 0., -0.1);
  chain.foot = Vector3<>(0.03, 0., -0.035);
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
} // namespace simnao
