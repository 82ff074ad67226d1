// The stances of the pendulum walking engine: measured, expected, their error
// with the stability flag, and the target stance of the cycle.

#include <algorithm>
#include <cmath>

#include "framework/DebugRegistry.h"
#include "math/Common.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngine.h"
#include "modules/motion/QuenmarWalkingEngine/WalkingEngineDebug.h"
#include "modules/motion/representations/MotionId.h"

namespace
{
constexpr int leftFoot = 16;  // body part moved by the left ankle roll
constexpr int rightFoot = 22; // body part moved by the right ankle roll

} // namespace

void QuenmarWalkingEngine::plot(Plot which, double value)
{
  publishDebugValue(plots[which], value);
}

void QuenmarWalkingEngine::publishVector(Plot x, const Vector3<>& value)
{
  plot(x, value.x);
  plot(static_cast<Plot>(x + 1), value.y);
  plot(static_cast<Plot>(x + 2), value.z);
}

void QuenmarWalkingEngine::updateMeasuredStance()
{
  const float heightLeg5Joint = getRobotDimensions()->heightLeg5Joint;
  const Pose3D& left = bodyPartPosesMm[leftFoot];
  const Pose3D& right = bodyPartPosesMm[rightFoot];
  const Vector3<> toSole(0., 0., -heightLeg5Joint);
  const Vector3<> leftSole = left.translation + left.rotation * toSole;
  const Vector3<> rightSole = right.translation + right.rotation * toSole;
  const Vector3<>& com = centerOfMassMm;

  if(parameters.observerMeasurementModeInt == 1)
  {
    // Level the measurement by the support foot's view of the torso tilt.
    const Pose3D& support = observedPendulumPlayer.supportLeg == SupportLeg::left ? left : right;
    const RotationMatrix torsoInFoot = support.rotation.invert();
    const RotationMatrix tilt = RotationMatrix::fromRotationVector(
        Vector3<>(std::atan2(torsoInFoot[2][1], torsoInFoot[2][2]), std::atan2(-torsoInFoot[2][0], torsoInFoot[2][2]), 0.));
    measuredLeftToCom = tilt * (com - leftSole);
    measuredRightToCom = tilt * (com - rightSole);
  }
  else
  {
    const RotationMatrix& torsoRotation = torsoPoseMm.pose.rotation;
    measuredLeftToCom = torsoRotation * (com - leftSole);
    measuredRightToCom = torsoRotation * (com - rightSole);
    // A body whose centre of mass lies behind the model's can say so here;
    // the simulated body matches its model, so the default is none (any
    // constant bias reads as a fall and keeps a standing robot "instable").
    if(!measuredComBiasX.isBound())
      measuredComBiasX = config.bindDouble("measuredComBiasX", 0.);
    const double bias = measuredComBiasX.get();
    measuredLeftToCom.x -= bias;
    measuredRightToCom.x -= bias;
  }

  publishVector(plotMeasuredLeftToComX, measuredLeftToCom);
  publishVector(plotMeasuredRightToComX, measuredRightToCom);
}

void QuenmarWalkingEngine::updateExpectedStance()
{
  LegStance* slot;
  if(expectedStancesCount == 0)
  {
    expectedStancesCount = 1;
    expectedStancesIndex = (expectedStancesIndex + 1) % expectedStanceCapacity;
    slot = &expectedStances[expectedStancesIndex];
    getStandStance(*slot);
    stepOffset = StepSize();
  }
  else
  {
    // The stance commanded one measurement delay ago, in whole cycles.
    const float cycleMs = static_cast<float>(getFrameInfo()->cycleTime * 1000.);
    const int delay = cycleMs > 0.f ? static_cast<int>(parameters.observerMeasurementDelay / cycleMs - 0.5f) : 0;
    const int back = std::max(0, std::min(expectedStancesCount - 1, delay));
    slot = &expectedStances[(expectedStancesIndex - back + expectedStanceCapacity) % expectedStanceCapacity];
    if(observedPendulumPlayer.active && !observedPendulumPlayer.launching)
      observedPendulumPlayer.getStance(*slot, nullptr, nullptr, &stepOffset);
    else
      stepOffset = StepSize();
  }

  expectedLeftToCom = slot->leftComPosition - slot->leftFootPose.translation;
  expectedRightToCom = slot->rightComPosition - slot->rightFootPose.translation;
  publishVector(plotExpectedLeftToComX, expectedLeftToCom);
  publishVector(plotExpectedRightToComX, expectedRightToCom);
}

void QuenmarWalkingEngine::updateStanceError()
{
  StanceMonitor::Situation situation;
  situation.upright = getGroundContactState()->contact && getFallState()->orientation == FallOrientation::upright;
  situation.walkRatio = getMotionSelection()->ratios[MotionId::WALK];
  situation.kickRunning = kickPlayer.isKickRunning();
  situation.supportLeg = observedPendulumPlayer.supportLeg;
  situation.timeMs = getFrameInfo()->timeMs;
  stance.update(measuredLeftToCom, measuredRightToCom, expectedLeftToCom, expectedRightToCom, situation, parameters);
  planner.setInstable(stance.isInstable());

  if(situation.upright && getDebugRequest("module:WalkingEngine:testing"))
  {
    const float square = static_cast<float>(((stance.leftError() + stance.rightError()) * 0.5).squareAbs());
    testErrorSquares.add(square);
    testErrorLengths.add(std::sqrt(square));
    float jointSum = 0.f;
    const JointValues& joints = getJointData()->joints;
    for(int i = 0; i < 22; ++i)
      jointSum += joints[i].angle;
    testJointSums.add(jointSum);
  }

  // A client can force the forward error to try the balance control.
  float forcedErrorX = 0.f;
  serveDebugValue(errorXEntry, forcedErrorX);
  if(forcedErrorX != 0.f)
    stance.forceErrorX(forcedErrorX);

  publishVector(plotErrorLeftX, stance.leftError());
  publishVector(plotErrorRightX, stance.rightError());
}

void QuenmarWalkingEngine::updateTargetStance()
{
  // Head: the output step multiplies by factor and sign again, so the head
  // leaves the engine in the request's convention.
  const JointCalibration& calibration = *getJointCalibration();
  const HeadMotionRequest& head = *getHeadMotionRequest();
  targetStance.headJointAngles[0] =
      static_cast<float>(calibration.joints[0].factor * head.pan * jointSigns[0]);
  const float tilt = static_cast<float>(calibration.joints[1].factor * head.tilt);
  targetStance.headJointAngles[1] = static_cast<float>(
      std::max(calibration.joints[1].minAngle, std::min(calibration.joints[1].maxAngle, tilt)) * jointSigns[1]);

  float leftArmSwing = 0.f;
  float rightArmSwing = 0.f;
  if(currentMotionType == MotionType::stepping)
    pendulumPlayer.getStance(targetStance, &leftArmSwing, &rightArmSwing, nullptr);
  else
    getStandStance(targetStance);

  // The same formulas for both arms; the sides' signs come from jointSigns.
  const Vector2<>& arms = parameters.standArmJointAngles;
  const float swings[2] = {leftArmSwing, rightArmSwing};
  float* const angles[2] = {targetStance.leftArmJointAngles, targetStance.rightArmJointAngles};
  for(int side = 0; side < 2; ++side)
  {
    angles[side][0] = static_cast<float>(arms.y - pi_2 + swings[side]);
    angles[side][1] = static_cast<float>(arms.x);
    angles[side][2] = static_cast<float>(-pi_2);
    angles[side][3] = static_cast<float>(-arms.y - swings[side] - 0.5f * parameters.walkArmRotation);
  }

  // A running kick follows the request's ball and target, then adds its offsets.
  if(kickPlayer.isKickRunning())
  {
    const WalkRequest& request = getMotionRequest()->complexWalkRequest;
    kickPlayer.refreshParameters(request.kickBallPosition, request.kickTarget);
    kickPlayer.addToStance(targetStance);
  }

  expectedStancesIndex = (expectedStancesIndex + 1) % expectedStanceCapacity;
  expectedStancesCount = std::min(expectedStancesCount + 1, expectedStanceCapacity);
  expectedStances[expectedStancesIndex] = targetStance;
}
