#pragma once

#include "framework/Module.h"
#include "math/Pose2D.h"
#include "math/Vector2.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/UprightVec.h"
#include "modules/modeling/EKFBallTracker.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/BallPerceptPolar.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/JointData.h"

// UprightVec, JointData and Groundtruth only place the module after their
// providers; of BallPerceptPolar only the seen flag is read.
MODULE(BallLocator)
  REQUIRES(BallPerceptPolar)
  REQUIRES(BallPercept)
  REQUIRES(Odometry)
  REQUIRES(FrameInfo)
  REQUIRES(LocalRobotPose)
  PROVIDES(BallPos)
  PROVIDES(LocalBallPos)
END_MODULE

/**
 * The ball relative to the robot from two one-dimensional trackers, one per
 * axis of the robot frame. The module turns and shifts both trackers with the
 * odometry step, then each adds its velocity and, when the ball is seen, is
 * corrected with the percept. The confidence is 1 after a cycle with the ball
 * seen and decays by 0.95 per cycle otherwise. Only relativePos, absPos and
 * confidence are published.
 */
class BallLocator : public BallLocatorBase
{
public:
  // Without a sighting for this long (s) the last measurement is fed again.
  static constexpr double remeasureAfter = 3000.0;

  void init() override;
  void execute() override;
  void update(BallPos& ballPos) override;
  void update(LocalBallPos& localBallPos) override;

  // For tests and tools.
  const EKFBallTracker& trackerOfX() const { return trackerX; }
  const EKFBallTracker& trackerOfY() const { return trackerY; }
  const Vector2<>& lastMeasuredBall() const { return lastMeasurement; }

private:
  static bool nearBall(double x, double y, double& pushedX);
  void fill(BallPosData& ball) const;

  EKFBallTrackerX trackerX;
  EKFBallTrackerY trackerY;
  Pose2D lastOdometry;       // Odometry at the end of the previous cycle
  Vector2<> lastMeasurement; // m, robot frame: last seen ball, pushed out of the near zone
  double lastSeenTime = 0.0; // s
  double ballConfidence = 1.0;
  Vector2<> relativeBall;    // m, robot frame
  Vector2<> fieldBall;       // m, field coordinates
};
