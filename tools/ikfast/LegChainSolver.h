#pragma once

#include "math/Pose3D.h"
#include "math/Vector3.h"

/**
 * The solutions of a six-joint leg for one foot pose, each in leg joint order
 * (hip yaw-pitch, hip roll, hip pitch, knee, ankle pitch, ankle roll; rad).
 * Fixed capacity, so that solving allocates nothing.
 */
struct LegSolutions
{
  static constexpr int numJoints = 6;
  static constexpr int capacity = 8; // 2 ankle-roll x 2 knee x 2 hip branches

  int count = 0;
  double values[capacity][numJoints] = {};

  void clear() { count = 0; }
  void add(const double* solution)
  {
    if(count < capacity)
    {
      for(int i = 0; i < numJoints; ++i)
        values[count][i] = solution[i];
      ++count;
    }
  }
};

/**
 * A Nao-type leg in the torso frame (x forward, y left, z up): three hip axes
 * through one point, a knee and two ankle axes through one ankle point.
 * Joint axes, as on the simulated body: yaw-pitch about `yawAxis`, hip roll
 * about +x, hip pitch, knee and ankle pitch about -y, ankle roll about +x.
 * All lengths in one unit (the caller's).
 */
struct LegChain
{
  Vector3<> hip;     // the hip point in the torso frame
  bool left;         // yaw-pitch axis (0, 1, -1)/sqrt(2) for the left leg, (0, 1, 1)/sqrt(2) for the right
  Vector3<> thigh;   // hip point to knee axis with all angles 0 (no y component)
  Vector3<> shank;   // knee axis to ankle point with all angles 0 (no y component)
  Vector3<> foot;    // ankle point to the end effector, in the foot frame
};

/** The end effector's pose for six joint angles. */
Pose3D legChainForward(const LegChain& chain, const double* angles);

/**
 * Every solution of the leg for the end effector at `position` (3 values) with
 * the rotation `rotation` (9 values, row after row), in the order: ankle roll
 * branch, knee branch, hip branch. Each solution is checked against the
 * forward chain; none are duplicates. True when there is at least one.
 */
bool solveLegChain(const LegChain& chain, const double* position, const double* rotation, LegSolutions& solutions);
