/*
 * Writes the foot requests of a walking cycle: force and torque for a foot that carries weight, a
 * pose for the one that swings. WalkLegControl runs its controllers in order on the same request.
 * In single support SupportControl fills the supporting foot's entries and SwingControl2 the
 * other's; in double support SupportControl fills both. SwingControl2 carries its velocity from
 * cycle to cycle, so it must see the cycle in which timeActionRunning is 0.
 */
#include "modules/walk/WalkLegControl.h"

#include "modules/walk/FootYaw.h"

#include <algorithm>
#include <cmath>

namespace
{
  constexpr double baseGain = 49.3;       // N: the weight the supporting feet carry at nominal height
  constexpr double heightGain = 300.;     // N/m
  constexpr double maxHeightError = 0.03; // m
  constexpr double minFootDistance = 0.01;
  constexpr double overshootShare = 0.1;  // the swing foot aims 10 % beyond its target in x ...
  constexpr double maxOvershoot = 0.005;  // ... by at most 5 mm
}

void SupportControl::control(FeetRequest& request)
{
  const int s = walkAction->walkAction.supportLeg;
  const WalkState& W = walkState->walkState();
  const Vector2<>& o = walkAction->walkAction.copOffset;
  Vector2<> c;
  if(s == 2)
    c = Vector2<>((W.feet[0].translation.x + W.feet[1].translation.x) * 0.5,
                  (W.feet[0].translation.y + W.feet[1].translation.y) * 0.5) + o;
  else
    c = Vector2<>(W.feet[s].translation.x, W.feet[s].translation.y) + o;
  distributeSupport(s, c, request);
}

void SupportControl::distributeSupport(int s, const Vector2<>& c, FeetRequest& request)
{
  if(!config)
  {
    config = std::make_unique<Config>("Walk");
    configuredHeight = config->bindDouble("torsoHeight", 0.24);
  }
  double h = configuredHeight;
  if(DebugModifyEntry* entry = getDebugModify("test:height"))
    applyDebugModify(*entry, h);
  const WalkState& W = walkState->walkState();
  const Vector2<> L(W.feet[0].translation.x, W.feet[0].translation.y);
  const Vector2<> R(W.feet[1].translation.x, W.feet[1].translation.y);
  const Vector2<> d = R - L;
  double wL = 1., wR = 0.;
  if(s == 1)
  {
    wL = 0.;
    wR = 1.;
  }
  else if(s == 2)
  {
    // The weights come from projecting c onto the line between the feet. Feet at y = 0.05 and
    // -0.05 with c at y = 0.02 give r = 0.003 / 0.01 = 0.3, so the right foot carries 0.3 and the
    // left 0.7. A c beyond one foot loads that foot alone.
    if(d.abs() > minFootDistance)
    {
      const double r = ((c - L) * d) / d.squareAbs();
      wR = std::clamp(r, 0., 1.);
      wL = 1. - wR;
    }
    else
      wL = wR = 0.5;
  }
  const Vector2<> P = L + d * wR;
  const double zm = wL * W.feet[0].translation.z + wR * W.feet[1].translation.z;
  // The vertical force comes out as -g. With h = 0.24 and the feet at zm = -0.20, e = -0.04 is
  // limited to -0.03 and g = 49.3 + 9 = 58.3, so a torso that is too low gets a stronger push.
  const double e = -h - zm;
  const double g = baseGain - heightGain * std::clamp(e, -maxHeightError, maxHeightError);
  const double k = zm != 0. ? g / -zm : 0.;
  const Vector3<> F(k * c.x, k * c.y, k * zm);
  // The share of c that weighting the feet cannot produce; the foot torques have to supply it.
  const Vector2<> D = c - P;
  const WalkModelParameters& p = model->parameters;
  const double weights[2] = {wL, wR};
  for(int foot = 0; foot < 2; ++foot)
    if(s == 2 || s == foot)
    {
      request.poseControl[foot] = false;
      request.contact[foot] = true;
      request.force[foot] = F * weights[foot];
      request.torque[foot] = Vector2<>(weights[foot] * D.x * p[WalkModelParameters::divisorX],
                                       weights[foot] * D.y * p[WalkModelParameters::divisorY]);
    }
}

void SwingControl2::setup()
{
  config = std::make_unique<Config>("Walk");
  liftHeight = config->bindDouble("SwingControl2_targetHeight", 0.015);
  timestep = config->bindDouble("timestep", 0.02);
  torsoHeight = config->bindDouble("torsoHeight", 0.21);
  targetHeight = liftHeight;
}

void SwingControl2::control(FeetRequest& request)
{
  const WalkAction& action = walkAction->walkAction;
  const int s = action.supportLeg;
  if(s == 2)
    return;
  // Latched once per step. A foot resting on the ground moves against the CoM velocity when seen
  // from the torso, hence the minus sign.
  if(walkAction->timeActionRunning == 0.)
  {
    swingLeg = 1 - s;
    targetHeight = liftHeight;
    swingVelocity = -walkState->comVelocity;
  }
  moveSwingFoot(action.swingTarget, request, action.duration - walkAction->timeActionRunning);
}

void SwingControl2::moveSwingFoot(const Vector2<>& target, FeetRequest& request, double T)
{
  const double dt = timestep;
  const double h = torsoHeight;
  const int i = swingLeg;
  request.contact[i] = false;
  const WalkState& W = walkState->walkState();
  const Vector2<> p0(W.feet[i].translation.x, W.feet[i].translation.y);
  const Vector2<> pe(target.x + std::clamp(overshootShare * target.x, -maxOvershoot, maxOvershoot), target.y);
  // The spline is planned anew each cycle from the present foot position over the remaining time
  // T, then evaluated one timestep ahead. Tangents are velocities times T, and the derivative is
  // divided by T to get a velocity back. At T = dt, u is 1 and the position is exactly pe. T must
  // not be zero.
  const Vector2<> m0 = swingVelocity * T;
  const Vector2<> m1 = (-walkAction->endState.comVelocity) * T;
  const double u = dt / T;
  const Vector2<> a = p0 * 2. - pe * 2. + m0 + m1;
  const Vector2<> b = p0 * -3. + pe * 3. - m0 * 2. - m1;
  const Vector2<> position = a * (u * u * u) + b * (u * u) + m0 * u + p0;
  swingVelocity = (a * (3. * u * u) + b * (2. * u) + m0) / T;

  const WalkAction& action = walkAction->walkAction;
  const double phase = walkAction->timeActionRunning / action.duration;
  double z;
  // Two smooth half waves that meet at targetHeight with zero slope, so the foot leaves and
  // reaches -h without a vertical jerk in speed. At phase 0.25, sigma is 0.5 and the foot is at
  // half the lift.
  if(phase < 0.5)
  {
    const double sigma = 2. * phase;
    z = -h + targetHeight * (3. * sigma * sigma - 2. * sigma * sigma * sigma);
  }
  else
  {
    const double sigma = 2. * (phase - 0.5);
    z = -h + targetHeight * (1. - 3. * sigma * sigma + 2. * sigma * sigma * sigma);
  }
  request.poseControl[i] = true;
  request.poseBlend[i] = 1.0;
  request.feet[i] = Pose3D(Vector3<>(position.x, position.y, z));
  // The supporting foot takes the opposite yaw of the swinging one, so a turn opens the feet
  // with one swing and closes them with the next; a turn that began with the other foot
  // comes back into step here instead of failing the leg solver.
  request.swingYaw = outwardYaw(i, W.feet[i].rotation.getZAngle() + dt * action.rotationRate);
}

void WalkLegControl::init()
{
  controllers.push_back(std::make_unique<SupportControl>());
  controllers.push_back(std::make_unique<SwingControl2>());
  for(auto& controller : controllers)
  {
    controller->model = getWalkModelRep()->model;
    controller->walkState = getCurrentWalkState();
    controller->walkAction = getCurrentWalkAction();
    controller->torsoAngles = getTorsoAngles();
    controller->setup();
  }
}

void WalkLegControl::update(FeetRequest& request)
{
  if(getCurrentWalkAction()->active)
  {
    for(auto& controller : controllers)
    {
      controller->model = getWalkModelRep()->model;
      controller->control(request);
    }
    return;
  }
  // Without an active walk only forces, torques and yaw are zeroed; contact flags and poses keep
  // their last values.
  request.force[0] = request.force[1] = Vector3<>();
  request.torque[0] = request.torque[1] = Vector2<>();
  request.swingYaw = 0.;
}

MAKE_MODULE(WalkLegControl)
