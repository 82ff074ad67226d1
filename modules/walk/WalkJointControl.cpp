/*
 * Turns the current and predicted walk state into angles and hardnesses for 22 joints.
 * computeJoints starts from the measured angles, places and balances the arms, solves both legs
 * for the predicted foot poses, adds hip corrections from the measured torso tilt and sets leg and
 * arm hardness last; later steps read or overwrite what earlier ones wrote, so their order is
 * fixed. Two update methods call it, and a call can move on the shoulder offset, the shared hip
 * averages and the arm hardness, so results depend on earlier calls.
 */
#include "modules/walk/WalkJointControl.h"
#include "framework/Logging.h"
#include "modules/walk/FootYaw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
  constexpr double halfPi = 1.5707963267948966;
  constexpr double minFootSeparation = 0.09;   // m between the feet sideways
  constexpr double nominalFootY = 0.05;
  constexpr double retryShrink = 0.95;         // an unsolved target moves 5 % towards its nominal point
  constexpr double nominalTolerance = 0.01;
  constexpr double balanceTolerance = 0.0003;  // kg m of upper-body moment along x
  constexpr double armSwing = 8.;              // rad of shoulder pitch per metre of foot x
  constexpr double rateDivisor = 0.01;         // s
  constexpr double hipPitchGain = 0.5, hipPitchRateGain = 0.12, maxHipPitch = 0.3;
  constexpr double hipRollGain = 0.06, hipRollRateGain = 0.03, maxHipRoll = 0.2;
  constexpr double armRamp = 0.005;            // hardness per run after an arm contact ends
  constexpr int calibrationPlayer = 6;

  // Shared by every instance (a record of the program's shared state): the
  // hip feedback and the support-leg history.
  struct FeedbackMemory
  {
    bool havePitch = false, haveRoll = false;
    double previousPitch = 0., previousRoll = 0.;
    RingBufferWithSum<double, 10> pitchAverage, pitchRateAverage, rollRateAverage;
    RingBuffer<int, 20> supportLegHistory;
  };
}

void WalkJointControl::init()
{
  if(const JointCalibration* calibration = getJointCalibration())
  {
    // Joints 10 to 15 belong to the left leg and 16 to 21 to the right, the same offsets solveLegs
    // writes to.
    leftLegIK.setJointLimits(calibration->minAngles + 10, calibration->maxAngles + 10);
    rightLegIK.setJointLimits(calibration->minAngles + 16, calibration->maxAngles + 16);
  }
  else
    logging::info("WalkJointControl: no JointCalibration, the leg solvers run without joint limits\n");
  if(getFKModel()->root)
  {
    balanceModel.setupLike(*getFKModel());
    balanceModelReady = true;
  }
  // Starting guesses for the search in balanceArms; both values carry over from run to run, so a
  // later search begins at the last offset.
  shoulderSlope = 1.0;
  shoulderOffset = -0.2;
  hipControl = config.bindBool("hipControl", true);
  {
    Config walk("Walk");
    walk.getBool("writeFiles", false);
  }
  rightArmHardness = leftArmHardness = 1.0;
}

void WalkJointControl::update(TorqueRequest& request)
{
  for(double& torque : request.torques)
    torque = 2000.0;
}

void WalkJointControl::update(JointRequest& request)
{
  computeJoints(request.joints);
}

void WalkJointControl::update(WalkingEngineOutput& output)
{
  const CurrentWalkState& state = *getCurrentWalkState();
  output.isLeavingPossible = getCurrentWalkAction()->timeActionRunning == 0.;
  output.standing = state.supportLeg == 2;
  const MotionSelection& selection = *getMotionSelection();
  // When neither walking nor standing has a share, positionInWalkCycle, speed and joints are left
  // as they were and the support-leg history does not advance.
  if(!(selection.ratios[MotionId::WALK] > 0.f) && !(selection.ratios[MotionId::STAND] > 0.f))
  {
    output.active = false;
    return;
  }
  output.active = true;
  int e;
  {
    SharedState::Access<FeedbackMemory> s = sharedState().access<FeedbackMemory>();
    s->supportLegHistory.add(state.supportLeg);
    // Entry 0 is the leg just added, so a delay of 4 reads entry 3. A slot not yet written reads
    // as leg 0. The block closes the access before computeJoints opens the same record again.
    const int k = static_cast<int>(getWalkStatePercept()->actionDelay - 1.);
    e = s->supportLegHistory[k];
  }
  output.positionInWalkCycle = e == 1 ? 0.05f : e == 0 ? 0.55f : -1.f;
  // The walking-engine contract gives speeds in mm/s.
  output.speed = Pose2D(0., state.comVelocity.x * 1000., state.comVelocity.y * 1000.);
  JointValues joints;
  computeJoints(joints);
  output.joints = joints;
}

void WalkJointControl::computeJoints(JointValues& J)
{
  const JointData& measured = *getJointData();
  for(int i = 0; i < 22; ++i)
  {
    J[i].angle = measured.joints[i].angle;
    J[i].hardness = 0.f;
  }
  J[0].hardness = J[1].hardness = 1.f;
  J[3].angle = 0.27f;
  J[7].angle = -0.27f;
  J[4].angle = -1.2707963f;
  J[8].angle = 1.2707963f;
  const WalkState& current = getCurrentWalkState()->walkState();
  // With feet[1] lifted 0.02 m above feet[0], a is -0.1, giving -0.5 for joint 5 and 0.3 for joint
  // 9.
  const double a = -5. * (current.feet[1].translation.z - current.feet[0].translation.z);
  J[5].angle = static_cast<float>(a - 0.4);
  J[9].angle = static_cast<float>(a + 0.4);
  // The balance model reads J, so the arm angles above must be set first; the legs still hold
  // their measured angles here.
  balanceArms(J);
  for(int i = 2; i <= 9; ++i)
    J[i].hardness = 1.f;
  legJoints(J);
  if(hipControl && getCurrentWalkAction()->active)
    hipFeedback(J);
  legHardness(J);
  armHardness(J);
}

void WalkJointControl::balanceArms(JointValues& J)
{
  const WalkState& predicted = getPredictedWalkState()->walkState();
  double step = 0., previousC = 0.;
  // A secant search for the shoulder offset that brings the moment near zero. The first pass has
  // step 0 and tests the offset of the last run. With slope 1 and moment 0.002 the step is -0.002;
  // if the moment is then 0.001, the slope becomes -0.002 / -0.001 = 2 and the next step -0.002.
  for(int pass = 0; pass < maxBalancePasses; ++pass)
  {
    shoulderOffset += step;
    // Each arm swings with the opposite foot: feet[1] 0.02 m forward adds 0.16 rad to joint 2.
    J[2].angle = static_cast<float>(armSwing * predicted.feet[1].translation.x - halfPi + shoulderOffset);
    J[6].angle = static_cast<float>(armSwing * predicted.feet[0].translation.x - halfPi + shoulderOffset);
    if(!balanceModelReady)
      return;
    balanceModel.update(J);
    const double c = balanceModel.upperBodyMoment.x;
    if(pass > 0)
    {
      // Two passes with the same moment give no slope: keep the last one.
      if(c == previousC)
        return;
      shoulderSlope = step / (c - previousC);
    }
    if(std::fabs(c) <= balanceTolerance)
      return;
    step = shoulderSlope * -c;
    // A step that is not finite would stay in shoulderOffset for the runs that follow.
    if(step == 0. || !std::isfinite(step))
      return;
    previousC = c;
  }
}

void WalkJointControl::toTorsoFrame(Pose3D& foot, bool translationOnly) const
{
  const Pose3D& torso = getCurrentWalkState()->torso;
  if(translationOnly)
  {
    foot.translation -= torso.translation;
    return;
  }
  const RotationMatrix inverse = torso.rotation.invert();
  foot.rotation = inverse * foot.rotation;
  foot.translation = inverse * (foot.translation - torso.translation);
}

void WalkJointControl::legJoints(JointValues& J)
{
  const PredictedWalkState& predicted = *getPredictedWalkState();
  Pose3D left = predicted.feet[0], right = predicted.feet[1];
  toTorsoFrame(left, predicted.waiting);
  toTorsoFrame(right, predicted.waiting);
  const double separation = std::fabs(left.translation.y - right.translation.y);
  if(separation < minFootSeparation)
  {
    // Feet 0.07 m apart are each moved 0.01 m outwards, the left towards positive y. left and
    // right are copies, so the predicted state is not changed.
    const double delta = (minFootSeparation - separation) / 2.;
    left.translation.y += delta;
    right.translation.y -= delta;
  }
  solveLegs(left, right, J);
}

bool WalkJointControl::solveLegs(Pose3D& left, Pose3D& right, JointValues& J)
{
  const int support = getPredictedWalkState()->supportLeg;
  const int frame = getFrameInfo()->frameNumber;
  bool okL = false, okR = false;
  for(int pass = 0; pass < maxIKPasses; ++pass)
  {
    // The solver takes the foot's own yaw, the one the walk model, the state simulation and
    // the reachability box use (positive turns a foot counter-clockwise: the left one
    // outwards). Handing it the mirrored yaw turned every step the other way than the walk
    // planned it and drove the feet into the side the hip yaw-pitch joints cannot reach.
    // A tilted torso gives a flat foot without yaw a small yaw of its own (about pitch times
    // roll), and a double support keeps the last swing yaw on both feet; either may point a
    // foot a little inwards, which no leg reaches, so the foot stays straight instead.
    okL = leftLegIK.solve(RotationMatrix::fromRollPitchYaw(0., 0., outwardYaw(0, left.rotation.getZAngle())),
                          left.translation);
    okR = rightLegIK.solve(RotationMatrix::fromRollPitchYaw(0., 0., outwardYaw(1, right.rotation.getZAngle())),
                           right.translation);
    // The angles are assigned even when a leg was not solved, so J ends with the last attempt;
    // assigning them anew also keeps the ankle terms below from adding up over the passes.
    for(int i = 0; i < leftLegIK.getNumJoints(); ++i)
    {
      J[10 + i].angle = static_cast<float>(leftLegIK.getSolution(i));
      J[16 + i].angle = static_cast<float>(rightLegIK.getSolution(i));
    }
    // The solver got only the yaw, so the foot's pitch and roll are put on the ankle joints here.
    J[14].angle -= static_cast<float>(left.rotation.getYAngle());
    J[20].angle -= static_cast<float>(right.rotation.getYAngle());
    J[15].angle += static_cast<float>(left.rotation.getXAngle());
    J[21].angle += static_cast<float>(right.rotation.getXAngle());
    if(okL && okR)
      break;
    logging::info("frame %d  IK: feet poses not reachable! (%d %d, sup %d %d)\n", frame, okL ? 1 : 0, okR ? 1 : 0,
                support == 0 || support == 2 ? 1 : 0, support == 1 || support == 2 ? 1 : 0);
    Vector3<>& l = left.translation;
    Vector3<>& r = right.translation;
    if(!okL)
    {
      // An x of 0.10 becomes 0.095 and a y of 0.09 becomes 0.04 * 0.95 + 0.05 = 0.088; the height
      // is kept.
      l.x *= retryShrink;
      l.y = (l.y - nominalFootY) * retryShrink + nominalFootY;
      logging::info("IK  0 not reachable     %lf %lf %lf\n", l.x, l.y, l.z);
    }
    if(!okR)
    {
      r.x *= retryShrink;
      r.y = (r.y + nominalFootY) * retryShrink - nominalFootY;
      logging::info("IK  1 not reachable     %lf %lf %lf\n", r.x, r.y, r.z);
    }
    // A failed leg asks for another pass only while its target is more than 1 cm from nominal in x
    // or y. A leg already solved is then solved again with the same target.
    const bool retryLeft = !okL && (std::fabs(l.x) > nominalTolerance || std::fabs(l.y - nominalFootY) > nominalTolerance);
    const bool retryRight = !okR && (std::fabs(r.x) > nominalTolerance || std::fabs(r.y + nominalFootY) > nominalTolerance);
    if(!retryLeft && !retryRight)
      break;
  }
  return true;
}

void WalkJointControl::hipFeedback(JointValues& J)
{
  SharedState::Access<FeedbackMemory> memory = sharedState().access<FeedbackMemory>();
  FeedbackMemory& s = *memory;
  const int support = getCurrentWalkState()->supportLeg;
  const RotationMatrix& R = getWalkStatePercept()->torso.rotation;
  const double pitch = -R.getYAngle();
  if(!s.havePitch)
  {
    // The first run compares the pitch with itself, so the rate starts at 0 instead of with a
    // jump.
    s.previousPitch = pitch;
    s.havePitch = true;
  }
  s.pitchAverage.add(pitch);
  s.pitchRateAverage.add((pitch - s.previousPitch) / rateDivisor);
  // The clamp bounds only the averaged pitch share, not the rate share: mean pitch 0.1 and mean
  // rate 0.2 give 0.05 + 0.024 = 0.074.
  const double p = std::clamp(hipPitchGain * s.pitchAverage.getAverage(), -maxHipPitch, maxHipPitch) +
                   hipPitchRateGain * s.pitchRateAverage.getAverage();
  if(support == 0)
    J[12].angle += static_cast<float>(p);
  else if(support == 1)
    J[18].angle += static_cast<float>(p);
  else if(support == 2)
  {
    J[12].angle += static_cast<float>(p / 2);
    J[18].angle += static_cast<float>(p / 2);
  }
  s.previousPitch = pitch;

  const double roll = -R.getXAngle();
  if(!s.haveRoll)
  {
    s.previousRoll = roll;
    s.haveRoll = true;
  }
  s.rollRateAverage.add((roll - s.previousRoll) / rateDivisor);
  // Unlike pitch, roll enters unaveraged and the clamp covers the whole sum. In double support the
  // value is computed but not applied, which keeps the rate average going.
  const double q = std::clamp(hipRollGain * roll + hipRollRateGain * s.rollRateAverage.getAverage(), -maxHipRoll,
                              maxHipRoll);
  if(support == 0)
    J[11].angle -= static_cast<float>(q);
  else if(support == 1)
    J[17].angle -= static_cast<float>(q);
  s.previousRoll = roll;
}

void WalkJointControl::legHardness(JointValues& J)
{
  for(int i = 10; i <= 21; ++i)
    J[i].hardness = 1.f;
  // Until the torso angles are calibrated, the leg joints stay at full hardness.
  if(!getTorsoAngles()->calibrated)
    return;
  double hp = 0.8, hr = 0.5;
  debugModify("walk:ankleHardnessPitch", hp);
  debugModify("walk:ankleHardnessRoll", hr);
  J[14].hardness = J[20].hardness = static_cast<float>(hp);
  J[15].hardness = J[21].hardness = static_cast<float>(hr);
  J[11].hardness = J[17].hardness = 0.25f;
  J[13].hardness = J[19].hardness = 1.f;
  const int predicted = getPredictedWalkState()->supportLeg;
  // Hardness grows with the angle still missing: a target 0.1 rad above the measured angle gives
  // 0.2 + 0.45 = 0.65, and 1 is reached at 0.275 rad.
  if(predicted == 0 || predicted == 2)
    J[13].hardness = std::min(1.f, 2.f * (J[13].angle - getJointData()->joints[13].angle) + 0.45f);
  // Double support sets its own values and returns, so of the settings above only those of joints
  // 13 and 19 remain.
  if(getCurrentWalkState()->supportLeg == 2)
  {
    J[10].hardness = J[16].hardness = 0.25f;
    J[11].hardness = J[17].hardness = 0.5f;
    J[12].hardness = J[18].hardness = 1.f;
    J[14].hardness = J[20].hardness = 0.5f;
    J[15].hardness = J[21].hardness = 0.2f;
    return;
  }
  if(predicted == 0 || predicted == 2)
    J[14].hardness = J[15].hardness = 0.5f;
  if(predicted == 1 || predicted == 2)
    J[20].hardness = J[21].hardness = 0.5f;
}

void WalkJointControl::armHardness(JointValues& J)
{
  if(getPlayerInfo()->unum == calibrationPlayer)
    return;
  const ArmContact* armContact = getArmContact();
  if(!armContact)
    return;
  // Contact drops the arm to 0 at once; afterwards it regains 0.005 per run, so full hardness
  // takes about 200 runs.
  rightArmHardness = armContact->directionRight != 0 ? 0. : std::min(1., rightArmHardness + armRamp);
  leftArmHardness = armContact->directionLeft != 0 ? 0. : std::min(1., leftArmHardness + armRamp);
  for(int i = 6; i <= 9; ++i)
    J[i].hardness = static_cast<float>(rightArmHardness);
  for(int i = 2; i <= 5; ++i)
    J[i].hardness = static_cast<float>(leftArmHardness);
}

MAKE_MODULE(WalkJointControl)
