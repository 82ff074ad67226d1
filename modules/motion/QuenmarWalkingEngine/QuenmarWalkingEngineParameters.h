#pragma once

#include "framework/Streamable.h"
#include "math/Pose2D.h"
#include "math/Range.h"
#include "math/RotationMatrix.h"
#include "math/Vector.h"
#include "math/Vector2.h"
#include "math/Vector3.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarPhaseParameters.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarPIDCorrector.h"

using QuenmarVector2f = Vector<2, float>;
using QuenmarVector4f = Vector<4, float>;
using QuenmarPIDParameters = QuenmarPIDCorrector::Parameters;
using QuenmarPIDParameters2 = Vector2<QuenmarPIDParameters>;
using QuenmarPIDParameters3 = Vector3<QuenmarPIDParameters>;

// The tunable values of the pendulum walking engine, in the order of their
// stored text form (this order is the file format: the text reader takes the
// values by position). Lengths in mm, durations in ms, angles in rad; a speed
// is the size of a pair of steps. Fractional defaults of double fields are
// single-precision values widened (0.08f, not 0.08), as the stored records
// were written that way.
#define QUENMAR_WALKING_ENGINE_PARAMETERS \
  (float, standBikeRefX, 20.f), \
  (float, standStandbyRefX, 3.f), /* x of the stand reference at start and after dead */ \
  (Vector3<>, standComPosition, Vector3<>(3.5, 50., 258.)), /* x offset, half the foot distance, com height */ \
  (float, standBodyTilt, 0.f), \
  (Vector2<>, standArmJointAngles, Vector2<>(0.2f, 0.f)), \
  (float, standHardnessAnklePitch, 0.75f), \
  (float, standHardnessAnkleRoll, 0.75f), \
  (float, walkRefX, 15.f), \
  (float, walkRefXAtFullSpeedX, 7.f), \
  (float, walkRefY, 50.f), \
  (float, walkRefYAtFullSpeedX, 38.f), \
  (float, walkRefYAtFullSpeedY, 50.f), \
  (float, walkStepDuration, 500.f), /* ms for two steps */ \
  (float, walkStepDurationAtFullSpeedX, 480.f), \
  (float, walkStepDurationAtFullSpeedY, 440.f), \
  (Vector2<>, walkHeight, Vector2<>(258., 300.)), /* pendulum height per axis */ \
  (float, walkArmRotation, 0.4f), \
  (Range<float>, walkRefXSoftLimit, Range<float>(-3.f, 5.f)), \
  (Range<float>, walkRefXLimit, Range<float>(-15.f, 13.f)), \
  (QuenmarPhaseParameters, walkMovePhase, QuenmarPhaseParameters(0.f, 1.f)), \
  (QuenmarPhaseParameters, walkLiftPhase, QuenmarPhaseParameters(0.f, 1.f)), \
  (Vector3<>, walkLiftOffset, Vector3<>(0., -5., 17.)), \
  (float, walkLiftOffsetJerk, 0.f), \
  (Vector3<>, walkLiftOffsetAtFullSpeedY, Vector3<>(0., -20., 25.)), \
  (Vector3<>, walkLiftRotation, Vector3<>(-0.05f, -0.05f, 0.f)), \
  (Vector3<>, walkAntiLiftOffset, Vector3<>(0., 0., 2.3f)), \
  (Vector3<>, walkAntiLiftOffsetAtFullSpeedY, Vector3<>(0., 0., 2.3f)), \
  (float, walkComBodyRotation, 0.05f), \
  (int, walkFadeInShapeInt, 0), /* 0 sine, 1 quadratic */ \
  (Vector3<>, kickComPosition, Vector3<>(20., 0., 245.)), \
  (float, kickX0Y, 1.f), \
  (Vector2<>, kickHeight, Vector2<>(258., 300.)), \
  (Pose2D, speedMax, Pose2D(0.8f, 120., 50.)), \
  (Pose2D, speedMaxMin, Pose2D(0.2f, 10., 0.)), \
  (float, speedMaxBackwards, 100.f), \
  (Pose2D, speedMaxChange, Pose2D(0.3f, 8., 20.)), \
  (int, observerMeasurementModeInt, 0), \
  (float, observerMeasurementDelay, 40.f), /* ms */ \
  (int, observerErrorModeInt, 3), \
  (QuenmarVector4f, observerProcessDeviation, QuenmarVector4f(0.1f, 0.1f, 3.f, 3.f)), \
  (QuenmarVector2f, observerMeasurementDeviation, QuenmarVector2f(20.f, 20.f)), \
  (QuenmarVector2f, observerMeasurementDeviationAtFullSpeedX, QuenmarVector2f(20.f, 20.f)), \
  (QuenmarVector2f, observerMeasurementDeviationWhenInstable, QuenmarVector2f(20.f, 10.f)), \
  (bool, balance, true), \
  (Vector3<>, balanceMinError, Vector3<>(0., 0., 0.)), \
  (Vector3<>, balanceMaxError, Vector3<>(10., 10., 10.)), \
  (QuenmarPIDParameters3, balanceCom, QuenmarPIDParameters3()), \
  (QuenmarPIDParameters2, balanceBodyRotation, \
   QuenmarPIDParameters2(QuenmarPIDParameters(0.f, 0.f, 0.f, 30.f), QuenmarPIDParameters(0.f, 0.f, 0.f, 30.f))), \
  (Vector2<>, balanceStepSize, Vector2<>(0.08f, -0.04f)), \
  (Vector2<>, balanceStepSizeWhenInstable, Vector2<>(0.16f, -0.06f)), \
  (Vector2<>, balanceStepSizeWhenPedantic, Vector2<>(0.04f, -0.02f)), \
  (float, balanceStepSizeInterpolation, 0.1f), \
  (float, stabilizerOnThreshold, 200.f), /* mm^2, mean squared stance error */ \
  (float, stabilizerOffThreshold, 100.f), \
  (int, stabilizerDelay, 200), /* ms */ \
  (bool, odometryUseTorsoMatrix, true), \
  (Pose2D, odometryScale, Pose2D(1., 1.2f, 1.)), \
  (Pose2D, odometryUpcomingScale, Pose2D(1., 1.8f, 1.2f)), \
  (Pose2D, odometryUpcomingOffset, Pose2D())

class QuenmarWalkingEngineParameters : public Streamable
{
public:
  VT_DECLARE_FIELDS(QUENMAR_WALKING_ENGINE_PARAMETERS)

  // Derived constants, never streamed; recomputed after every read.
  RotationMatrix standBodyRotation; // about y by standBodyTilt
  Vector2<> kickK;                  // sqrt(g / kickHeight), 1/s
  Vector2<> walkK;                  // sqrt(g / walkHeight), 1/s
  float te = 0.f;                   // s; a step at rest lasts from -te to te
  float teAtFullSpeedX = 0.f;
  float teAtFullSpeedY = 0.f;

  // Swing profiles from the engine's configuration file (keys walkMoveRamp
  // and walkLiftRamp), never streamed. A value in (0, 0.5] moves the
  // walkFadeInShapeInt curve of the swing foot's move or lift of a forward
  // step towards a velocity trapezoid that spends that share of the curve
  // speeding up and as much slowing down, fully from a step of half the top
  // speed on; 0 keeps the curve. The trapezoid's peak speed is
  // 1 / (1 - ramp) times its mean, the half cosine's pi / 2 times: at full
  // speed the cosine asks the swing leg's joints for more than the
  // simulated motors give.
  float walkMoveRamp = 0.f;
  float walkLiftRamp = 0.f;

  // Reading recomputes the derived constants.
  void serialize(InStream* in, OutStream* out) override;

  void computeConstants();

  // Null when the record is fit to drive the engine, else a short reason
  // naming the field (a zero height or duration yields infinite constants, a
  // zero maximum speed or lateral reference divides by zero, a deviation that
  // is not positive makes the observer's matrices singular).
  const char* findFault() const;
};
