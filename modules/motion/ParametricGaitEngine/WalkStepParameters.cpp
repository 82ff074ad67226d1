#include "modules/motion/ParametricGaitEngine/WalkStepParameters.h"

#include <algorithm>

#include "framework/Config.h"

namespace
{
// Not std::clamp: a bad DOUBLE_SUPPORT (reported by check) may give lo > hi.
double limit(double value, double lo, double hi)
{
  return std::max(lo, std::min(hi, value));
}
} // namespace

WalkStepParameters::WalkStepParameters(Config& config)
  : stepDuration(config.getDouble("STEP_DURATION", 320.)),
    stepLength(config.getDouble("STEP_LENGTH", 1500.)),
    stepOriginX(config.getDouble("STEP_ORIGIN_X", 0.)),
    stepOriginY(config.getDouble("STEP_ORIGIN_Y", 45.)),
    stepOriginZ(config.getDouble("STEP_ORIGIN_Z", -222.807)),
    stepRearFrontRatio(config.getDouble("STEP_REAR_FRONT_RATIO", 0.898353)),
    doubleSupport(config.getDouble("DOUBLE_SUPPORT", 0.)),
    stepHeightAir(config.getDouble("STEP_HEIGHT_AIR", 25.)),
    stepHeightPickAir(config.getDouble("STEP_HEIGHT_PICK_AIR", 0.5)),
    stepHeightLengthAir(config.getDouble("STEP_HEIGHT_LENGTH_AIR", 0.372755)),
    stepHeightGround(config.getDouble("STEP_HEIGHT_GROUND", 0.5)),
    stepHeightPickGround(config.getDouble("STEP_HEIGHT_PICK_GROUND", 0.)),
    stepHeightLengthGround(config.getDouble("STEP_HEIGHT_LENGTH_GROUND", 0.)),
    bodyShiftOrigin(config.getDouble("BODY_SHIFT_ORIGIN", 0.)),
    bodyShiftFootDiff(config.getDouble("BODY_SHIFT_FOOT_DIFF", -39.6322)),
    bodyShiftPause(config.getDouble("BODY_SHIFT_PAUSE", 0.27474)),
    bodyShiftPhaseShift(config.getDouble("BODY_SHIFT_PHASE_SHIFT", 0.0652143)),
    bodyTiltOrigin(config.getDouble("BODY_TILT_ORIGIN", 0.03)),
    bodyTiltScale(config.getDouble("BODY_TILT_SCALE", 0.)),
    bodyTiltPhaseShift(config.getDouble("BODY_TILT_PHASE_SHIFT", 0.)),
    bodyTiltBackForthRatio(config.getDouble("BODY_TILT_BACK_FORTH_RATIO", 0.)),
    armTiltScale(config.getDouble("ARM_TILT_SCALE", 3.88838)),
    armRollOrigin(config.getDouble("ARM_ROLL_ORIGIN", -0.2)),
    config(config)
{
  buildTrajectories();
}

const char* WalkStepParameters::check() const
{
  // The phase is the time since the start modulo the whole milliseconds of
  // one cycle, so a cycle needs at least one of them.
  if(!(stepDuration >= 1.))
    return "STEP_DURATION must be at least 1 ms";
  if(!(doubleSupport >= 0. && doubleSupport < 0.5))
    return "DOUBLE_SUPPORT must lie in [0, 0.5)";
  return nullptr;
}

void WalkStepParameters::buildTrajectories()
{
  using S = InterpolationShape;
  const double d = doubleSupport;

  // Both feet share the points: the right one runs half a cycle later. The
  // swinging foot rises to its plateau in the first half, the supporting one
  // to its (usually flat) plateau in the second.
  const double swing = 0.5 - d;
  const double a1 = limit(d + (stepHeightPickAir - stepHeightLengthAir / 2.) * swing, d, 0.5);
  const double a2 = limit(d + (stepHeightPickAir + stepHeightLengthAir / 2.) * swing, d, 0.5);
  const double g1 = limit(0.5 + d + (stepHeightPickGround - stepHeightLengthGround / 2.) * swing, 0.5 + d, 1.);
  const double g2 = limit(0.5 + d + (stepHeightPickGround + stepHeightLengthGround / 2.) * swing, 0.5 + d, 1.);
  const PhasePoint height[9] = {{0., 0.}, {d, 0.}, {a1, stepHeightAir}, {a2, stepHeightAir}, {0.5, 0.},
                                {0.5 + d, 0.}, {g1, stepHeightGround}, {g2, stepHeightGround}, {1., 0.}};
  const S heightShape[8] = {S::linear, S::arcSineOpen, S::linear, S::arcSineClose,
                            S::linear, S::arcSineOpen, S::linear, S::arcSineClose};
  std::copy(height, height + 9, heightPoints);
  std::copy(heightShape, heightShape + 8, heightShapes);
  leftFootHeight = PhaseTrajectory(8, heightPoints, heightShapes, d / 2.);
  rightFootHeight = PhaseTrajectory(8, heightPoints, heightShapes, d / 2. + 0.5);

  // -1 is the rearmost position of a foot, +1 the foremost: forward while it
  // swings, back while it supports.
  const PhasePoint step[3] = {{0., -1.}, {0.5 - d, 1.}, {1., -1.}};
  std::copy(step, step + 3, stepPoints);
  stepShapes[0] = stepShapes[1] = S::linear;
  leftStep = PhaseTrajectory(2, stepPoints, stepShapes, -d / 2.);
  rightStep = PhaseTrajectory(2, stepPoints, stepShapes, 0.5 - d / 2.);

  // +1 is the body over the left foot; it rests there, crosses on a sigmoid,
  // rests on the right and crosses back.
  const double pause = bodyShiftPause;
  const PhasePoint shift[5] = {{0., 1.}, {pause, 1.}, {0.5, -1.}, {pause + 0.5, -1.}, {1., 1.}};
  std::copy(shift, shift + 5, shiftPoints);
  shiftShapes[0] = shiftShapes[2] = S::linear;
  shiftShapes[1] = shiftShapes[3] = S::sigmoid;
  bodyShift = PhaseTrajectory(4, shiftPoints, shiftShapes, 0.5 * pause + bodyShiftPhaseShift + 0.25);

  // Twice per cycle: the body tilts with every step.
  const double s = bodyTiltScale;
  const double r = bodyTiltBackForthRatio;
  const PhasePoint tilt[5] = {{0., s}, {0.25 - r, -s}, {0.5, s}, {0.75 - r, -s}, {1., s}};
  std::copy(tilt, tilt + 5, tiltPoints);
  std::fill(tiltShapes, tiltShapes + 4, S::sine);
  bodyTilt = PhaseTrajectory(4, tiltPoints, tiltShapes, 0.5 * d + bodyTiltPhaseShift);
}
