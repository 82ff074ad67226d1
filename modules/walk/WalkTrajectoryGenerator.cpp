/*
 * Builds the reference gait afresh on each update from the requested speed. The speed goes through
 * reachableLanding(), which turns it into landing points and reduces it where the legs cannot
 * follow; searchPeriodicStart() then simulates both steps to find a CoM velocity that repeats. The
 * resulting states and foot poses are published, and the simulated speed finally corrects the
 * landing points for the next update. startVelocity and footOffset persist between updates, so
 * both the search and the correction continue from their last values.
 */
#include "modules/walk/WalkTrajectoryGenerator.h"

#include <algorithm>
#include <cmath>

#include "framework/StopFlag.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/walk/WalkPrediction.h"

namespace
{
  // 50 tries of 0.02 take the scale from 1 down to about 0, so a pose that is never reachable ends
  // near zero scale.
  constexpr int maxPlacementTries = 50;
  constexpr double scaleStep = 0.02;
  constexpr int maxPeriodicIterations = 10;
  constexpr double periodicTolerance = 0.01;  // m/s
  constexpr double firstSecantGain = -0.00001;
  constexpr double secantDamping = 0.5;
  constexpr double speedCorrectionGain = -0.002;
  constexpr double maxCorrectedSpeed = 0.1;    // m/s
  constexpr double mmPerM = 1000.;             // the walk request is in mm/s

  Vector2<> rotate(const Vector2<>& v, double a)
  {
    const double c = std::cos(a), s = std::sin(a);
    return Vector2<>(v.x * c - v.y * s, v.x * s + v.y * c);
  }

  double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.; }

  template <class T> void applyEntry(DebugModifyEntry* entry, T& value)
  {
    // Leaves the value alone unless an entry exists and is being set or watched.
    if(entry && (entry->setMode.load() != 0 || entry->watchCount.load() > 0))
      applyDebugModify(*entry, value);
  }
}

void WalkTrajectoryGenerator::init()
{
  // Only a first guess: later updates start from the velocity found before, which keeps the few
  // iterations per update sufficient for small changes in speed.
  startVelocity = Vector2<>(0., 0.2);
  torsoHeight = walkConfig.bindDouble("torsoHeight", 0.24);
  stepTime = walkConfig.bindDouble("stepTime", 0.18);
  yOffset = walkConfig.bindDouble("yOffset", 0.05);
  stepTimeEntry = registerDebugModify("test:steptime");
  speedEntry = registerDebugModify("test:speed");
}

double WalkTrajectoryGenerator::placementScale(const Pose2D& target, int k, const Vector2<>& r, double h,
                                               double yOff) const
{
  // The sideways distance shrinks towards the foot's own stance line, not towards the body's
  // middle. For the left foot with ry 0.05 and a target of 0.09, a scale of 0.5 gives 0.07.
  const double ry = k == 0 ? r.y + yOff : r.y - yOff;
  double f = 1.;
  Pose3D pose(RotationMatrix::fromRollPitchYaw(0., 0., target.rotation),
              Vector3<>(target.translation.x, target.translation.y, -h));
  for(int i = 0; i < maxPlacementTries; ++i)
  {
    if(getWalkStepRange()->check(pose, k))
      break;
    f -= scaleStep;
    pose.translation.x = (target.translation.x - r.x) * (f + 0.2) + r.x;
    pose.translation.y = (target.translation.y - ry) * f + ry;
    pose.rotation = RotationMatrix::fromRollPitchYaw(0., 0., f * target.rotation);
  }
  return f > 0. ? f : 0.;
}

Pose2D WalkTrajectoryGenerator::requestedSpeed()
{
  const Pose2D& request = getMotionRequest()->walkRequest;
  Pose2D v(request.rotation, Vector2<>(request.translation.x / mmPerM, request.translation.y / mmPerM));
  if(getMotionSelection()->target != MotionId::WALK)
    v = Pose2D();
  // Comes after the zeroing, so a debug speed can act even while another motion is selected.
  applyEntry(speedEntry, v);
  return v;
}

WalkTrajectoryGenerator::Landing WalkTrajectoryGenerator::reachableLanding(Pose2D& v, double T, double h,
                                                                           double yOff, const Vector2<>& com)
{
  // Shrink the speed until all four landing poses are reachable.
  double s = 1.;
  Landing landing;
  double& a = landing.turn;
  Vector2<>& L = landing.left;
  Vector2<>& R = landing.right;
  for(int round = 0; round < maxShrinkRounds; ++round)
  {
    // The factor applies to the already reduced speed, so two rounds of 0.9 leave 0.81. The
    // caller's v is changed as well, and update() later compares the walked speed with this
    // reduced one.
    v.rotation *= s;
    v.translation *= s;
    // The feet turn once per cycle: the left foot opens by the turn and the
    // right one closes up to it in the next step, so the cycle's turn is that
    // of both steps. With the turn of one step the robot turned at half the
    // requested speed. The path's radius is that of the requested speeds.
    const double stepTurn = v.rotation * T;
    a = 2. * stepTurn;
    const Vector2<> d = v.translation * T;
    Vector2<> dL = d, dR = d;
    // On a curve the inner foot takes the shorter step. With d 0.04 m, a step turn of 0.1 rad and
    // yOff 0.05 the radius is 0.4, giving 0.035 m left and 0.045 m right. The radius carries the
    // sign of the turn, which swaps the feet for a right turn. Straight walking and turning on the
    // spot are left out, as they would divide by zero.
    if(stepTurn != 0. && v.translation.abs() != 0.)
    {
      const double radius = v.translation.abs() * T / stepTurn;
      const double c = std::cos(std::atan2(v.translation.y, v.translation.x));
      dL = d * ((radius - c * yOff) / radius);
      dR = d * ((radius + c * yOff) / radius);
    }
    // Half of the forward step lies ahead of the CoM at landing. Sideways, only the foot on the
    // side of travel moves outwards; the other keeps its stance distance, so the feet do not come
    // closer together.
    const Vector2<> L0(dL.x / 2 + com.x + footOffset[0].x, std::max(dL.y, 0.) + yOff + com.y + footOffset[0].y);
    const Vector2<> R0(dR.x / 2 + com.x + footOffset[1].x, std::min(dR.y, 0.) - yOff + com.y + footOffset[1].y);
    L = rotate(rotate(L0, a / 2), a / 2);
    R = rotate(rotate(R0, a / 2), a / 2);
    // Each landing point is tested both straight and turned outwards, and the worst of the four
    // scales counts for the whole speed.
    s = std::min({placementScale(Pose2D(0., R), 1, com, h, yOff), placementScale(Pose2D(0., L), 0, com, h, yOff),
                  placementScale(Pose2D(std::min(a, 0.), R), 1, com, h, yOff),
                  placementScale(Pose2D(std::max(a, 0.), L), 0, com, h, yOff)});
    if(s >= 1.)
      break;
  }
  return landing;
}

void WalkTrajectoryGenerator::searchPeriodicStart(const Landing& landing, double T, double h,
                                                  const WalkModelParameters& params, WalkState (&S)[3])
{
  // Secant search of the start velocity that repeats after both steps.
  const double a = landing.turn;
  Vector2<> previousError, previousStep;
  for(int i = 0; i < maxPeriodicIterations; ++i)
  {
    S[0] = WalkState();
    S[0].supportLeg = 2;
    S[0].feet[0] =
      Pose3D(RotationMatrix::fromRollPitchYaw(0., 0., std::max(a, 0.)), Vector3<>(landing.left.x, landing.left.y, -h));
    S[0].feet[1] = Pose3D(RotationMatrix::fromRollPitchYaw(0., 0., -std::max(a, 0.)), Vector3<>());
    S[0].comVelocity = startVelocity;
    WalkAction A0, A1;
    A0.setStep(0, landing.right, Vector2<>(), T, a / T);
    A1.setStep(1, landing.left, Vector2<>(), T, a / T);
    S[1] = predictWalkState(A0, S[0], params, T);
    S[2] = predictWalkState(A1, S[1], params, T);
    // The gait is periodic when the velocity after both steps equals the one at the start.
    const Vector2<> e = S[2].comVelocity - startVelocity;
    Vector2<> du;
    if(i == 0)
      du = e * firstSecantGain;
    else
      for(int c = 0; c < 2; ++c)
        du[c] = finiteOrZero(secantDamping * (-e[c] / ((e[c] - previousError[c]) / previousStep[c])));
    du = Vector2<>(finiteOrZero(du.x), finiteOrZero(du.y));
    // Applied even when the loop ends here, so the states in S belong to the velocity before this
    // last change.
    startVelocity += du;
    if(e.abs() <= periodicTolerance || stopRequested.load())
      break;
    previousError = e;
    previousStep = du;
  }
}

void WalkTrajectoryGenerator::update(WalkRefTrajectory& trajectory)
{
  const double h = torsoHeight;
  const double yOff = yOffset;
  // A local copy, so that the debug entry changes this update's step time and not the configured
  // value.
  double T = stepTime;
  applyEntry(stepTimeEntry, T);

  Pose2D v = requestedSpeed();
  const WalkModelParameters& params = getWalkModelRep()->model->parameters;
  const Vector2<> com(params[WalkModelParameters::comOffsetX], params[WalkModelParameters::comOffsetY]);
  const Landing landing = reachableLanding(v, T, h, yOff, com);

  WalkState S[3];
  searchPeriodicStart(landing, T, h, params, S);

  trajectory.stepTime = T;
  trajectory.states[0] = S[0];
  // The search starts with the right foot at the origin as a placeholder. In a repeating cycle it
  // starts where it ends, so its position comes from the end of the second step.
  trajectory.states[0].feet[1].translation = S[2].feet[1].translation;
  trajectory.states[1] = S[1];
  // Each foot's pose is taken at the start of its own support step, which is where it has just
  // landed.
  trajectory.footPoses[0] = Pose2D(trajectory.states[0].feet[0].rotation.getZAngle(),
                                   Vector2<>(trajectory.states[0].feet[0].translation.x,
                                             trajectory.states[0].feet[0].translation.y));
  trajectory.footPoses[1] = Pose2D(trajectory.states[1].feet[1].rotation.getZAngle(),
                                   Vector2<>(trajectory.states[1].feet[1].translation.x,
                                             trajectory.states[1].feet[1].translation.y));

  // Walked speed of the cycle against the request: nudge the landing x.
  Vector2<> w = S[2].odometry.translation;
  if(S[2].time != 0.)
    w /= S[2].time;
  // Corrects only slow walking. At 0.05 m/s walked against 0.03 requested, both landing points
  // move back by 0.00004 m per update, and the sum builds up until the speeds agree.
  if(w.abs() < maxCorrectedSpeed)
  {
    const double d = speedCorrectionGain * (w.x - v.translation.x);
    footOffset[0].x += d;
    footOffset[1].x += d;
  }
}

MAKE_MODULE(WalkTrajectoryGenerator)
