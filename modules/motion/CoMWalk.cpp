#include "modules/motion/CoMWalk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "math/Common.h"
#include "modules/simulation/representations/JointId.h"
#include "framework/Logging.h"

namespace
{
constexpr int left = 0;
constexpr int right = 1;
constexpr double levelTolerance = 0.01;   // m: feet closer in height than this are both down
constexpr double supportSideShift = 0.01; // m: the ankle goes this far beyond the centre of mass
constexpr double stableDistance = 0.01;   // m: the support ankle counts as under the body
constexpr double maxShift = 0.01;         // m the body moves per cycle
constexpr double swingHeight = 0.03;      // m a swinging foot is lifted
constexpr double swingStep = 0.001;       // m a swinging foot moves per cycle
constexpr double setDownDistance = 0.01;  // m: closer swing feet are not tested for setting down
constexpr double minFootDistance = 0.1;   // m between the ankles
} // namespace

void CoMWalk::init()
{
  initialised = false;
  footOffsetY[left] = 0.05;
  footOffsetY[right] = -0.05;
  legHeight = 0.24;
  if(getJointCalibration())
    setJointLimits(*getJointCalibration());
}

void CoMWalk::setJointLimits(const JointCalibration& calibration)
{
  leftLeg.setJointLimits(calibration.minAngles + lHipYawPitch, calibration.maxAngles + lHipYawPitch);
  rightLeg.setJointLimits(calibration.minAngles + rHipYawPitch, calibration.maxAngles + rHipYawPitch);
  limitsSet = true;
}

void CoMWalk::update(WalkingEngineOutput& output)
{
  const FKModel* fkModel = getFKModel();
  const JointCalibration* calibration = getJointCalibration();
  if(!fkModel || !fkModel->jointPoses || !calibration || !getMotionRequest())
    return; // a transferred input has not arrived yet
  if(!limitsSet)
    setJointLimits(*calibration); // a transferred calibration arrived after init

  output.active = true;
  walkVector = getMotionRequest()->walkRequest;
  if(!initialised)
    for(int foot : {left, right})
    {
      const Vector3<>& ankle = fkModel->jointPoses[foot == left ? lAnkleRoll : rAnkleRoll].translation;
      footPositions[foot] = Vector2<>(ankle.x, ankle.y);
      footHeights[foot] = ankle.z;
    }

  chooseSupport();
  shiftOverSupport();
  swing();
  keepFeetApart();

  for(int i = 0; i < 22; ++i)
    output.joints[i].hardness = 0.f;
  solveLeg(leftLeg, left, lHipYawPitch, "left", output);
  solveLeg(rightLeg, right, rHipYawPitch, "right", output);

  output.speed = walkVector;
  initialised = true;
}

void CoMWalk::chooseSupport()
{
  if(std::abs(footHeights[left] - footHeights[right]) < levelTolerance)
  {
    // Both feet down: the one further ahead along the walking direction
    // carries the body (the right one on a tie).
    const double a = std::atan2(walkVector.translation.y, walkVector.translation.x);
    double advance[2];
    for(int foot : {left, right})
      advance[foot] = footPositions[foot].x * std::cos(a) + (footPositions[foot].y - footOffsetY[foot]) * std::sin(a);
    supportFoot = advance[left] <= advance[right] ? right : left;
  }
  else
    supportFoot = footHeights[left] > footHeights[right] ? right : left;
  swingFoot = 1 - supportFoot;

  const Vector3<>& com = getFKModel()->centerOfMass;
  comTarget = Vector2<>(com.x, com.y + (supportFoot == left ? supportSideShift : -supportSideShift));
  supportStable = (comTarget - footPositions[supportFoot]).abs() < stableDistance;
  logging::info("WALK support %d    supportStable %d \n", supportFoot, supportStable ? 1 : 0);
}

void CoMWalk::shiftOverSupport()
{
  Vector2<> d = comTarget - footPositions[supportFoot];
  const double length = d.abs();
  if(length >= maxShift)
    d *= maxShift / length;
  footPositions[left] += d;
  footPositions[right] += d;
  footHeights[supportFoot] = 0.;
}

void CoMWalk::swing()
{
  if(!supportStable)
  {
    footHeights[swingFoot] = 0.;
    return;
  }
  footHeights[swingFoot] = swingHeight;
  Vector2<> n = walkVector.translation;
  if(n.abs() != 0.)
  {
    n *= swingStep / n.abs();
    walkVector.translation = n;
  }
  footPositions[swingFoot] += n;
  logging::info("WALK swing %f, %f \n", n.x, n.y);

  const Vector2<> d(footPositions[swingFoot].x - footPositions[supportFoot].x,
                    (footPositions[swingFoot].y - footOffsetY[swingFoot]) -
                        (footPositions[supportFoot].y - footOffsetY[supportFoot]));
  if(d.abs() < setDownDistance)
    return;
  // The angle from the walking direction to the offset, in single precision as
  // tuned: the foot goes down when the offset points ahead and to the left of
  // it. With no direction the angle is undefined and the foot stays up.
  float theta = std::acos(static_cast<float>((d * n) / (d.abs() * n.abs())));
  if(d.x * n.y - d.y * n.x >= 0.)
    theta = static_cast<float>(pi2) - theta;
  if(std::abs(theta) < static_cast<float>(pi_2))
    footHeights[swingFoot] = 0.;
}

void CoMWalk::keepFeetApart()
{
  const Vector2<> e = footPositions[swingFoot] - footPositions[supportFoot];
  const double distance = e.abs();
  if(distance > 0. && distance < minFootDistance)
    footPositions[swingFoot] = footPositions[supportFoot] + e * (minFootDistance / distance);
}

template <class Solver>
void CoMWalk::solveLeg(Solver& solver, int foot, int firstJoint, const char* name, WalkingEngineOutput& output)
{
  const Vector3<> target(footPositions[foot].x, footPositions[foot].y, footHeights[foot] - legHeight);
  if(!solver.solve(RotationMatrix(), target))
    logging::info("ik leg %s, OUT OF BOUNDS   ", name);
  logging::info(foot == left ? "ik leg left ,    " : "ik leg right,    ");
  for(int i = 0; i < solver.getNumJoints(); ++i)
    logging::info(" %f ", solver.getSolution(i));
  logging::info("\n");

  const JointCalibration& calibration = *getJointCalibration();
  for(int i = 0; i < solver.getNumJoints(); ++i)
  {
    const int joint = firstJoint + i;
    const double value = solver.getSolution(i);
    const double angle = value > calibration.maxAngles[joint] ? calibration.maxAngles[joint]
                                                               : std::max(value, calibration.minAngles[joint]);
    output.joints[joint].angle = static_cast<float>(angle);
    output.joints[joint].hardness = 1.f;
  }
}

MAKE_MODULE(CoMWalk)
