#pragma once

#include "modules/motion/ParametricGaitEngine/PhaseTrajectory.h"

class Config;

/**
 * The gait of ParametricGaitEngine: its 23 shape and geometry parameters,
 * read once from the engine's configuration, and the six trajectories over the
 * gait phase built from them. Lengths in mm, angles in rad, durations and
 * positions within the cycle as fractions of one gait cycle (a step of each
 * leg) unless the key says otherwise.
 */
class WalkStepParameters
{
public:
  /** Reads the gait keys (a missing key is added to the file with its default) and builds the trajectories. */
  explicit WalkStepParameters(Config& config);
  virtual ~WalkStepParameters() = default;
  WalkStepParameters(const WalkStepParameters&) = delete;
  WalkStepParameters& operator=(const WalkStepParameters&) = delete;

  /** Null when the parameters make a gait; otherwise what is wrong, naming the key. */
  const char* check() const;

  double stepDuration;       // ms, one gait cycle
  double stepLength;         // stored only
  double stepOriginX;        // mm, feet at rest relative to the hips
  double stepOriginY;
  double stepOriginZ;
  double stepRearFrontRatio; // forward over backward excursion of a foot
  double doubleSupport;
  double stepHeightAir;      // mm, lift of the swinging foot
  double stepHeightPickAir;
  double stepHeightLengthAir;
  double stepHeightGround;   // mm, lift of the supporting foot
  double stepHeightPickGround;
  double stepHeightLengthGround;
  double bodyShiftOrigin;    // mm, lateral
  double bodyShiftFootDiff;  // mm
  double bodyShiftPause;
  double bodyShiftPhaseShift;
  double bodyTiltOrigin;     // rad, forward
  double bodyTiltScale;      // rad per mm/s of forward speed
  double bodyTiltPhaseShift;
  double bodyTiltBackForthRatio;
  double armTiltScale;
  double armRollOrigin;      // rad

  // Foot heights: -1..1 for the step, mm for the heights, ±1 for the shift,
  // ±bodyTiltScale for the tilt.
  PhaseTrajectory leftFootHeight, rightFootHeight;
  PhaseTrajectory leftStep, rightStep;
  PhaseTrajectory bodyShift;
  PhaseTrajectory bodyTilt;

  Config& config;

private:
  void buildTrajectories();

  PhasePoint heightPoints[9];
  InterpolationShape heightShapes[8];
  PhasePoint stepPoints[3];
  InterpolationShape stepShapes[2];
  PhasePoint shiftPoints[5];
  InterpolationShape shiftShapes[4];
  PhasePoint tiltPoints[5];
  InterpolationShape tiltShapes[4];
};
