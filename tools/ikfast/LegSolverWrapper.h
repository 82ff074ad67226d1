#pragma once

#include "math/RotationMatrix.h"
#include "math/Vector3.h"
#include "tools/ikfast/LegChainSolver.h"

/**
 * A closed-form leg solver with joint limits: `Solve` fills the list of all
 * solutions for a foot pose (position: 3 values, rotation: 9 values row after
 * row) and returns whether there is one. The wrapper keeps the first solution
 * within the limits, or else the one with the smallest summed limit violation
 * (the earliest among equals). Angles in rad, in leg joint order: hip
 * yaw-pitch, hip roll, hip pitch, knee, ankle pitch, ankle roll.
 */
template <bool (*Solve)(const double* position, const double* rotation, LegSolutions& solutions)>
class LegSolverWrapper
{
public:
  static constexpr int numJoints = LegSolutions::numJoints;

  void setJointLimits(const double* lower, const double* upper)
  {
    for(int i = 0; i < numJoints; ++i)
    {
      lowerLimits[i] = lower[i];
      upperLimits[i] = upper[i];
    }
  }

  /**
   * True when a solution lies within the limits (a value on a limit counts as
   * within). False when none does (the least violating one is stored) or when
   * there is no solution at all (the stored solution is kept).
   */
  bool solve(const RotationMatrix& rotation, const Vector3<>& position)
  {
    const double p[3] = {position.x, position.y, position.z};
    double r[9];
    for(int row = 0; row < 3; ++row)
      for(int column = 0; column < 3; ++column)
        r[3 * row + column] = rotation.c[column][row];
    if(!Solve(p, r, solutions))
      return false;
    return choose(solutions);
  }

  double getLowerLimit(int i) const { return lowerLimits[i]; }
  double getUpperLimit(int i) const { return upperLimits[i]; }

  /** Value i (0..5) of the stored solution. */
  double getSolution(int i) const { return solution[i]; }
  int getNumJoints() const { return numJoints; }

private:
  bool choose(const LegSolutions& candidates)
  {
    int best = -1;
    double bestViolation = 0.;
    for(int s = 0; s < candidates.count; ++s)
    {
      double violation = 0.;
      for(int i = 0; i < numJoints; ++i)
      {
        const double value = candidates.values[s][i];
        solution[i] = value;
        if(value < lowerLimits[i])
          violation += lowerLimits[i] - value;
        else if(value > upperLimits[i])
          violation += value - upperLimits[i];
      }
      if(best < 0 || violation < bestViolation)
      {
        if(violation == 0.)
          return true;
        best = s;
        bestViolation = violation;
      }
    }
    if(best >= 0)
      for(int i = 0; i < numJoints; ++i)
        solution[i] = candidates.values[best][i];
    return false;
  }

  double solution[numJoints] = {};
  double lowerLimits[numJoints] = {};
  double upperLimits[numJoints] = {};
  LegSolutions solutions; // the solver's list, kept here so that solving allocates nothing
};
