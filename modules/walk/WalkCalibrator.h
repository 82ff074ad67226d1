#pragma once

#include <string>

#include "framework/Module.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/modeling/representations/LinePercept.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/skills/representations/SkillRequest.h"
#include "modules/tools/representations/ButtonState.h"
#include "modules/walk/RingBuffer.h"
#include "modules/walk/representations/WalkCorrection.h"

MODULE(WalkCalibrator)
  REQUIRES(FrameInfo)
  REQUIRES(PlayerInfo)
  REQUIRES(LinePercept)
  REQUIRES(Odometry)
  REQUIRES(TorsoAngles)
  REQUIRES(ButtonState)
  USES(MotionRequest)
  USES(WalkingEngineOutput)
  PROVIDES(WalkCorrection)
  PROVIDES(SkillRequest)
  PROVIDES(HeadMotionRequest)
END_MODULE

/**
 * Calibrates the walk's rotation on the field, started and stopped with the
 * chest button: lines up 200 mm from a seen field line, walks a metre along
 * it, turns about and walks back; every second leg the mean distance error
 * corrects the rotation factor and the mean sideways odometry drift the
 * odometry rotation factor, until both are small, then the factors are saved
 * under the player number. The factors act through WalkCorrection, scaled by
 * the walking speed.
 */
class WalkCalibrator : public WalkCalibratorBase
{
public:
  enum CalibrationState : int
  {
    DEAD = 0,
    INIT = 1,
    WALK = 2,
    TURN180 = 3,
    RESETPOS = 4
  };
  static const char* stateName(CalibrationState state);
  /** The direction of a line's normal up to its sign, in [-pi/2, pi/2]. */
  static double foldLineAngle(double angle);

  void init() override;
  void execute() override;
  void update(WalkCorrection& correction) override;
  void update(SkillRequest& request) override;
  void update(HeadMotionRequest& request) override;

  /** Tracks the seen line closest to `line` when it is nearer than `threshold`. */
  bool matchLine(const LinePercept::Line& line, double threshold);
  void saveFactors();

  CalibrationState getState() const { return state; }
  double getRotationFactor() const { return rotationFactor; }
  double getOdometryRotationFactor() const { return odometryRotationFactor; }
  const LinePercept::Line& getReferenceLine() const { return referenceLine; }
  const LinePercept::Line& getTrackedLine() const { return trackedLine; }

private:
  CalibrationState state = DEAD;
  int stateSince = 0;
  bool skillRequested = false;
  double rotationFactor = 0.;
  double odometryRotationFactor = 0.;
  LinePercept::Line referenceLine;
  double referenceDistance = -1.;
  LinePercept::Line trackedLine;
  int lostCycles = 0;
  Pose2D lastOdometry;
  Pose2D legStart;
  double distanceWalked = 0.;
  double angleTurned = 0.;
  double angleError = 0.;
  double distError = 0.;
  StatRing<2> angleErrors, distErrors, rotationErrors, driftErrors;

  CalibrationState endLeg();
  void accumulateOdometry();
  void trackLine();
  CalibrationState nextState(bool button);
  void chooseReferenceLine();
  std::string rotationKey() const;
  std::string odometryRotationKey() const;
};
