/*
 * Simulates the walk one timestep ahead of the published CurrentWalkState, driven by the requested
 * foot forces, contacts and walk action. A step predicts the supporting feet and the velocity with
 * the walk model, integrates the height, moves the free feet and finally sets the foot yaw.
 * Positions are relative to the centre of mass, so body motion appears as opposite motion of the
 * feet. A reset returns to a standing pose and starts a wait during which no step runs.
 */
#include "modules/walk/WalkStateSimulation.h"

#include <cstdio>

#include "modules/walk/WalkPrediction.h"
#include "framework/Logging.h"

namespace
{
  constexpr double gravity = 9.81;
  constexpr double nominalFootY = 0.05;
  constexpr double minFootY = 0.01;          // m: supporting feet never cross the centre line
  constexpr double forceToAcceleration = 0.1;
  constexpr double freeFootDamping = 4.;
  constexpr double swingContactPressure = 1e-5;
}

void WalkStateSimulation::init()
{
  timestep = walkConfig.getDouble("timestep", 0.02);
  torsoHeight = walkConfig.bindDouble("torsoHeight", 0.23);
  invertZRotationForIK = config.bindBool("invertZRotationForIK", false);
  bodyMass = 5.03926;
  verticalDamping = -50.;
  waiting = false;
  // Needs torsoHeight to be bound already, as the feet are placed that far below the origin.
  reset();
}

void WalkStateSimulation::reset()
{
  const double h = torsoHeight;
  simState.comVelocity = Vector2<>();
  verticalVelocity = 0.;
  simState.supportLeg = 2;
  simState.feet[0] = Pose3D(Vector3<>(0., nominalFootY, -h));
  simState.feet[1] = Pose3D(Vector3<>(0., -nominalFootY, -h));
  simState.time = static_cast<double>(getFrameInfo()->timeMs);
  waiting = true;
  freeFootVelocity[0] = freeFootVelocity[1] = Vector3<>();
  resetTime = simState.time;
}

void WalkStateSimulation::execute()
{
  const double now = static_cast<double>(getFrameInfo()->timeMs);
  // Reset only starts the wait; its end is found here from the time passed since resetTime.
  waiting = resetTime + waitMs > now;
  if(waiting)
    return;
  const bool active = getCurrentWalkAction()->active;
  if(!active)
  {
    // Resets once when the walk stops; further inactive cycles leave the standing state alone.
    if(!idle)
      reset();
    idle = true;
  }
  if(waiting)
    return;
  // The first active cycle only clears idle below, so stepping begins one cycle later.
  if(!idle && active)
  {
    simulateStep();
    if(waiting)
      return;
  }
  if(active)
    idle = false;
}

void WalkStateSimulation::simulateStep()
{
  const WalkState& present = getCurrentWalkState()->walkState();
  // Starting from the published state rather than the last simState lets the provider's feedback
  // enter the simulation.
  simState.feet[0] = present.feet[0];
  simState.feet[1] = present.feet[1];
  simState.comVelocity = present.comVelocity;
  simState.odometry = present.odometry;
  simState.time = present.time + timestep;
  updateContacts();
  if(waiting)
    return;

  const FeetRequest& request = *getFeetRequest();
  double W = 0.;
  Vector3<> P, F;
  for(int i = 0; i < 2; ++i)
    if(footContact[i])
    {
      // Weights each foot by its vertical force to find the pressure centre. Forces of 30 and 10
      // at y = 0.05 and -0.05 give (1.5 - 0.5) / 40 = 0.025. F is negated because the body
      // receives the reaction.
      W += request.force[i].z;
      P += simState.feet[i].translation * request.force[i].z;
      F -= request.force[i];
    }
  if(W != 0.)
    P /= W;
  else
    P = Vector3<>(0., 0., (simState.feet[0].translation.z + simState.feet[1].translation.z) * 0.5);
  const double length = P.abs();
  // Unit vector from the pressure centre to the centre of mass; a zero length is left alone to
  // avoid dividing by it. Only the force along this line is kept.
  const Vector3<> u = length != 0. ? P * (-1. / length) : P;
  const Vector3<> axial = u * (F * u);

  // Must be set before integrateSupport, whose vertical part moves the feet according to this leg.
  simState.supportLeg = getCurrentWalkAction()->walkAction.supportLeg;
  integrateSupport(axial);
  // A foot on the ground loses its velocity, so it starts from rest when it is next freed.
  for(int i = 0; i < 2; ++i)
    if(footContact[i])
      freeFootVelocity[i] = Vector3<>();
  if(footContact[0] && simState.feet[0].translation.y < minFootY)
    simState.feet[0].translation.y = minFootY;
  if(footContact[1] && simState.feet[1].translation.y > -minFootY)
    simState.feet[1].translation.y = -minFootY;
  moveFreeFeet();
  if(simState.supportLeg == 2)
  {
    // Both feet share one height in double support, which removes any difference left by the
    // separate updates.
    const double z = (simState.feet[0].translation.z + simState.feet[1].translation.z) * 0.5;
    simState.feet[0].translation.z = simState.feet[1].translation.z = z;
  }
  alignFootYaw();
}

void WalkStateSimulation::updateContacts()
{
  const FeetRequest& request = *getFeetRequest();
  footContact[0] = request.contact[0];
  footContact[1] = request.contact[1];
  if(!footContact[0] && !footContact[1] && ++noContactCycles > maxNoContactCycles)
  {
    logging::info("---- No ground contact, reset\n");
    reset();
    noContactCycles = 0;
  }
}

void WalkStateSimulation::integrateSupport(const Vector3<>& axialForce)
{
  const WalkState predicted = predictWalkState(getCurrentWalkAction()->walkAction, simState,
                                               getWalkModelRep()->model->simulationParameters, timestep);
  for(int i = 0; i < 2; ++i)
    if(footContact[i] && getWalkStepRange()->check(predicted.feet[i], i))
      simState.feet[i] = predicted.feet[i];
  simState.comVelocity = predicted.comVelocity;
  simState.odometry = predicted.odometry;
  integrateVertical(axialForce.z);
}

void WalkStateSimulation::integrateVertical(double f)
{
  const double old = verticalVelocity;
  // Net force is support minus weight plus damping, whose negative factor opposes the motion. From
  // rest, about 10.08 N above the weight gives 2 m/s², so 0.04 m/s after 0.02 s and a rise of
  // 0.0004 m.
  verticalVelocity = old + (f - gravity * bodyMass + verticalDamping * old) / bodyMass * timestep;
  const double d = (verticalVelocity + old) * 0.5 * timestep;
  if(simState.supportLeg == 0 || simState.supportLeg == 2)
    simState.feet[0].translation.z -= d;
  if(simState.supportLeg == 1 || simState.supportLeg == 2)
    simState.feet[1].translation.z -= d;
}

double WalkStateSimulation::footPressure(int foot) const
{
  const FSRData& f = *getFSRData();
  return foot == 0 ? f.LFL + f.LFR + f.LBL + f.LBR : f.RFL + f.RFR + f.RBL + f.RBR;
}

void WalkStateSimulation::moveFreeFeet()
{
  const FeetRequest& request = *getFeetRequest();
  for(int i = 0; i < 2; ++i)
  {
    if(footContact[i])
      continue;
    Pose3D& foot = simState.feet[i];
    if(request.poseControl[i])
    {
      // Under pose control the position closes a fraction of the gap, while the rotation is taken
      // over at once.
      foot.translation += (request.feet[i].translation - foot.translation) * request.poseBlend[i];
      foot.rotation = request.feet[i].rotation;
      continue;
    }
    Vector3<>& v = freeFootVelocity[i];
    if(v.z < 0. && footPressure(i) > swingContactPressure)
      logging::info("==================================== swing leg ground contact  %d\n", getFrameInfo()->frameNumber);
    // Damping limits the speed: a constant force of 1 settles at 0.1 / 4 = 0.025 m/s.
    v += (request.force[i] * forceToAcceleration - v * freeFootDamping) * timestep;
    foot.translation += v * timestep;
    foot.rotation.rotateX(-request.torque[i].y * timestep);
    foot.rotation.rotateY(-request.torque[i].x * timestep);
  }
}

void WalkStateSimulation::alignFootYaw()
{
  const bool invert = invertZRotationForIK;
  const double s = invert ? -1. : 1.;
  const double swingYaw = getFeetRequest()->swingYaw;
  for(int i = 0; i < 2; ++i)
  {
    Pose3D& foot = simState.feet[i];
    const double a = foot.rotation.getZAngle();
    const double c = footContact[i] ? -1. : 1.;
    // Replaces the present yaw instead of adding to it. Without inversion, a contact foot at 0.15
    // with swingYaw 0.2 gets -0.35 and ends at -0.2, while a free foot ends at +0.2; inversion
    // swaps these signs.
    const double angle = c * swingYaw - s * a;
    const RotationMatrix R = RotationMatrix::fromRollPitchYaw(0., 0., angle);
    const RotationMatrix M = invert ? RotationMatrix::fromRollPitchYaw(0., 0., -angle) : R;
    foot.rotation = M * foot.rotation;
    // A contact foot is also carried around the centre of mass, since the turning body moves it
    // relative to the torso.
    if(footContact[i])
      foot.translation = R * foot.translation;
  }
}

void WalkStateSimulation::update(PredictedWalkState& state)
{
  state.walkState() = simState;
  // Tells the reader of the prediction to hold its standing state instead of following simState.
  state.waiting = waiting;
}

void WalkStateSimulation::update(Odometry& odometry)
{
  odometry.pose = simState.odometry;
}

MAKE_MODULE(WalkStateSimulation)
