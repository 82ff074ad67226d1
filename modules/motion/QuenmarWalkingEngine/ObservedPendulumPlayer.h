#pragma once

#include "math/Matrix.h"
#include "math/Vector2.h"
#include "math/Vector3.h"
#include "modules/motion/QuenmarWalkingEngine/PendulumPlayer.h"

/**
 * The pendulum player that follows the robot: every cycle a Kalman filter
 * over the centre of mass's position and velocity in the step frame (x, y,
 * vx, vy; mm, mm/s) weighs the measured against the planned centre of mass,
 * and the rest of the active step is re-solved from the filtered state. The
 * prediction is a constant-velocity model: the pendulum itself enters through
 * the planned state, the stance error is the innovation.
 */
class ObservedPendulumPlayer : public PendulumPlayer
{
public:
  Matrix<4, 4, float> covariance;

  // Starts a walk with a first step of the given type, `startTime` seconds
  // after that step's start (negative: before it), the centre of mass at rest
  // at (r.x, 0) in the step frame.
  void init(StepType type, float startTime, SupportLeg leg, const Vector2<>& r, const Vector2<>& x0,
            const Vector2<>& k);
  // The same from rest at `start` (mm, step frame): a walk that starts with
  // the weight already over one foot.
  void init(StepType type, float startTime, SupportLeg leg, const Vector2<>& r, const Vector2<>& x0,
            const Vector2<>& k, const Vector2<>& start);

  // One prediction and update of the filter with the stance errors (mm) of
  // both feet, dt in s; then the active step is re-solved from the corrected
  // state.
  void applyObservation(const Vector3<>& errorLeft, const Vector3<>& errorRight, float dt);

  // The last correction in the step frame (mm): the error it used, the
  // planned centre of mass and the filtered one.
  struct Observation
  {
    Vector2<> usedError;
    Vector2<> planned;
    Vector2<> corrected;
  };
  const Observation& lastObservation() const { return observation; }

private:
  // The steps of applyObservation: the error the mode selects, the
  // prediction, the measurement noise and the update (which gives the gain).
  Vector2<> usedError(const Vector3<>& errorLeft, const Vector3<>& errorRight) const;
  void buildModel(float dt);
  void predict();
  Vector<2, float> measurementDeviation() const;
  Matrix<4, 2, float> update();

  // Built at the first correction with its dt, kept from then on.
  bool modelReady = false;
  Matrix<4, 4, float> a;  // constant velocity over dt
  Matrix<2, 4, float> h;  // the positions are measured
  Observation observation;
};
