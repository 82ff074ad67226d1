#pragma once

#include "math/Pose2D.h"
#include "math/Pose3D.h"
#include "modules/motion/QuenmarWalkingEngine/PendulumPlayer.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngineParameters.h"

// The walking engine's odometry: how far the robot moved since the previous
// cycle, and how far it will still move until its body stands over the next
// step's support foot, in the robot frame (mm, rad).
class QuenmarOdometry
{
public:
  // What a cycle's odometry is taken from.
  struct Cycle
  {
    const PendulumPlayer& observed; // the player one measurement delay behind
    const PendulumPlayer& executed; // its copy one delay ahead
    const PendulumParameters::StepSize& stepOffset; // swing-foot offset within the observed step
    const Pose3D& torsoPose;   // mm, origin at the hip centre
    const Pose3D& torsoOffset; // this cycle's torso frame in the previous one
  };

  void update(const Cycle& cycle, const QuenmarWalkingEngineParameters& p);

  // Motion since the previous cycle.
  const Pose2D& offset() const { return offsetMm; }
  // Motion still to come until the body stands over the next step's support foot.
  const Pose2D& upcomingOffset() const { return upcomingOffsetMm; }
  // The upcoming offset holds until the observed step ends.
  bool isUpcomingOffsetValid() const { return upcomingOffsetValid; }

private:
  // The cycle's motion from the swinging foot's progress.
  void updateFromSteps(const Cycle& cycle);
  // The cycle's motion from the torso's motion over the support foot.
  void updateFromTorso(const Cycle& cycle);
  void updateUpcoming(const Cycle& cycle, const QuenmarWalkingEngineParameters& p);

  Pose2D offsetMm;
  Pose3D lastTorsoPose; // of the previous cycle that used it
  SupportLeg lastSupportLeg = SupportLeg::left;
  PendulumParameters::StepSize lastStepOffset;
  Pose2D upcomingOffsetMm;
  bool upcomingOffsetValid = false;
};
