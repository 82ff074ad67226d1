/*
 * Turns the requested walking speed into arm and leg joint angles and an estimate of the distance
 * walked. While walking is requested, execute() runs walk(), which derives a phase from the clock,
 * moves the current speed toward the request, scales the step, body and turn curves with it, and
 * solves the legs and arms from the resulting foot targets. The steps hand results on through
 * members, so their order matters; only the sideways amplitude travels as an argument. The body
 * shift also reads the foot targets left by the previous cycle. update() merely copies the latest
 * results to the output, so they stay frozen while no walking is requested.
 */
#include "modules/motion/ParametricGaitEngine/ParametricGaitEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/Logging.h"
#include "framework/StopFlag.h"
#include "math/Common.h"
#include "modules/motion/representations/MotionId.h"

namespace
{
constexpr std::uint32_t restartGapMs = 100;  // a longer pause between walking cycles restarts the gait
constexpr float maxSpeedStepMs = 100.f;       // longest time one speed change may cover
constexpr double odometryGapS = 0.05;         // no odometry step over a longer pause
// The walked distance (mm/s to m/s) scaled by the share the open-loop gait
// achieves; held as a float, as it was measured.
constexpr double odometryFactor = static_cast<double>(0.00066f);
// Below this lateral body shift (mm) a gait without speed may stop stepping.
constexpr double restShift = 10.;
// Curve steps: the turn radius from speed and rotation, with the feet 0.4 of
// the distance apart, and the largest ratio of outer to inner step.
constexpr double curveSpeedScale = 400.;
constexpr double curveFootOffset = 0.4;
constexpr double maxCurveRatio = 10.;
} // namespace

ParametricGaitEngine::ParametricGaitEngine() = default;

ParametricGaitEngine::~ParametricGaitEngine() = default;

void ParametricGaitEngine::init()
{
  // The parameters must exist before check() and before the foot origins below are read. A failed
  // check leaves valid false, so execute() never walks, and asks the program to stop.
  walkStepParameters = std::make_unique<WalkStepParameters>(config);
  if(const char* fault = walkStepParameters->check())
  {
    logging::info("ParametricGaitEngine: %s (config/ParametricGaitEngine.cfg)\n", fault);
    stopRequested = true;
  }
  else
    valid = true;

  footHeight = config.bindDouble("dimensions_footHeight", 33.25);
  lengthBetweenLegs = config.bindDouble("dimensions_lengthBetweenLegs", 78.);
  upperLegLength = config.bindDouble("dimensions_upperLegLength", 135.);
  lowerLegLength = config.bindDouble("dimensions_lowerLegLength", 77.65);
  upperArmLength = config.bindDouble("dimensions_upperArmLength", 64.);
  lowerArmLength = config.bindDouble("dimensions_lowerArmLength", 134.4);
  shoulderLength = config.bindDouble("dimensions_shoulderLength", 28.6);
  maxStepSizeX = config.bindDouble("maxStepSizeX", 1500.);
  maxStepSizeY = config.bindDouble("maxStepSizeY", 500.);
  maxStepSizeRot = config.bindDouble("maxStepSizeRot", 1500.);
  maxSpeedChangeX = config.bindDouble("maxSpeedChangeX", 800.);
  maxSpeedChangeY = config.bindDouble("maxSpeedChangeY", 800.);
  maxSpeedChangeRotation = config.bindDouble("maxSpeedChangeRotation", 10.);

  const WalkStepParameters& p = *walkStepParameters;
  phase = 0.;
  // updateBody() reads the foot positions of the cycle before, so the first walking cycle needs
  // them at the rest stance. restart() does not set them again.
  leftFoot = Vector3<>(p.stepOriginX, p.stepOriginY, p.stepOriginZ);
  rightFoot = Vector3<>(p.stepOriginX, -p.stepOriginY, p.stepOriginZ);
}

void ParametricGaitEngine::execute()
{
  const MotionRequest* request = getMotionRequest();
  const FrameInfo* frameInfo = getFrameInfo();
  if(!request || !frameInfo)
    return; // a transferred input has not arrived yet
  // Odometry is checked here because advanceOdometry() dereferences it without a test of its own.
  if(request->motion == MotionId::WALK && valid && getOdometry())
    walk(static_cast<std::uint32_t>(frameInfo->timeMs));

  // Written only after walk(), which compares it with the motion of the cycle before. An active
  // special action replaces the request, so the next walking cycle restarts the gait even if WALK
  // was requested throughout.
  previousMotion = request->motion;
  const SpecialActionsOutput* specialActions = getSpecialActionsOutput();
  if(specialActions && specialActions->active)
    previousMotion = MotionId::SPECIAL_ACTION;
}

void ParametricGaitEngine::walk(std::uint32_t now)
{
  log << "walk request, walking active" << std::endl;
  // The difference is unsigned, so a clock that jumps back gives a huge gap and restarts the gait
  // as well.
  if(previousMotion != MotionId::WALK || now - lastTime > restartGapMs)
    restart(now);

  const WalkStepParameters& p = *walkStepParameters;
  // Whole milliseconds are needed for the modulo; check() demands at least 1 ms, so the period is
  // never 0. With 320 ms, a cycle 400 ms after the start gets phase 80 / 320 = 0.25. Cutting off a
  // fraction keeps the phase below 1.
  const std::uint32_t period = static_cast<std::uint32_t>(p.stepDuration);
  phase = static_cast<double>((now - startTime) % period) / p.stepDuration;

  const Pose2D& request = getMotionRequest()->walkRequest;
  requestedSpeed = limitSpeed(request, maxStepSizeX, maxStepSizeY, maxStepSizeRot);
  advanceSpeed(now);

  leftStepValue = p.leftStep(phase);
  rightStepValue = p.rightStep(phase);
  updateBody();
  // Filled by updateAmplitudes() and then read by turn() and setFootTargets(), so these three
  // calls must keep this order.
  double ay = 0.;
  updateAmplitudes(ay);
  turn(ay);
  setFootTargets(ay);
  computeJoints();
  advanceOdometry(now);
}

// Starts a new gait cycle at phase 0 from standstill. Since lastTime becomes now, advanceSpeed()
// sees no elapsed time and this first cycle still has zero speed. The accumulated odometry is
// kept, so the walked distance goes on from its old value.
void ParametricGaitEngine::restart(std::uint32_t now)
{
  log << "reset times and speed" << std::endl;
  currentSpeed = Pose2D();
  phase = 0.;
  startTime = lastTime = now;
  previousMotion = MotionId::WALK;
}

void ParametricGaitEngine::advanceSpeed(std::uint32_t now)
{
  const float dtMs = std::min(static_cast<float>(now) - static_cast<float>(lastTime), maxSpeedStepMs);
  lastTime = now;
  const double dt = dtMs / 1000.;
  // Moves a value toward its target by at most maxChange per second and never past it. At 800 mm/s
  // per second, a 10 ms cycle changes the speed by up to 8 mm/s. The last step adds the whole
  // remaining difference, so a target of 0 is reached exactly, which the comparisons with 0 in
  // turn() and setFootTargets() rely on.
  const auto approach = [dt](double& value, double target, double maxChange) {
    const double step = maxChange * dt;
    value += std::max(-step, std::min(step, target - value));
  };
  approach(currentSpeed.translation.x, requestedSpeed.translation.x, maxSpeedChangeX);
  approach(currentSpeed.translation.y, requestedSpeed.translation.y, maxSpeedChangeY);
  approach(currentSpeed.rotation, requestedSpeed.rotation, maxSpeedChangeRotation);
}

void ParametricGaitEngine::updateBody()
{
  const WalkStepParameters& p = *walkStepParameters;
  // The body moves over the foot that carries it: the shift's amplitude
  // follows that foot's lateral distance (last cycle's target).
  const double s = p.bodyShift(phase);
  // A positive curve value means the body is over the left foot. With that foot 45 mm out and a
  // foot difference of -39.6322 mm, the shift peaks at about 5.4 mm.
  const double f = s > 0. ? std::abs(leftFoot.y) : std::abs(rightFoot.y);
  bodyShift = (f + p.bodyShiftFootDiff) * s + p.bodyShiftOrigin;
  bodyTilt = p.bodyTilt(phase) * currentSpeed.translation.x + p.bodyTiltOrigin;
}

void ParametricGaitEngine::updateAmplitudes(double& ay)
{
  const WalkStepParameters& p = *walkStepParameters;
  // One step covers half a cycle; the foot reaches further forward than back
  // by the rear-front ratio.
  const double length = currentSpeed.translation.x * p.stepDuration / 2000.;
  const double r = p.stepRearFrontRatio;
  // The sign of the left step picks one amplitude for both feet. At 200 mm/s and 320 ms the length
  // is 32 mm; a ratio of 0.898353 splits it into about 15.1 mm for the positive half and 16.9 mm
  // for the negative half, which add up to the 32 mm again.
  unadjustedAmplitudeX = leftStepValue >= 0. ? length / (1. / r + 1.) : length / (1. + r);
  leftAmplitudeX = rightAmplitudeX = unadjustedAmplitudeX;
  // Sideways the excursion is symmetric, hence half of the distance covered in half a cycle: 100
  // mm/s at 320 ms gives 8 mm to either side.
  ay = currentSpeed.translation.y * p.stepDuration / 4000.;
}

// Sets the hip yaw of both legs from the rotation speed and the step values. The yaws are cleared
// first so that none is left over from an earlier turn. Forward motion takes precedence over
// sideways motion, and only forward motion changes the step lengths.
void ParametricGaitEngine::turn(double ay)
{
  leftHipYaw = rightHipYaw = 0.;
  const double w = currentSpeed.rotation;
  if(w == 0.)
    return;
  if(unadjustedAmplitudeX != 0.)
  {
    leftHipYaw = leftStepValue * w;
    rightHipYaw = rightStepValue * w;
    adjustForCurve();
  }
  else if(ay != 0.)
  {
    leftHipYaw = leftStepValue * sgn(ay) * w;
    rightHipYaw = rightStepValue * sgn(ay) * w;
  }
  else
  {
    // On the spot the feet open and close against each other.
    leftHipYaw = -leftStepValue * w;
    rightHipYaw = rightStepValue * w;
  }
}

// Shortens the inner step and lengthens the outer one. Rotation and forward speed must both be
// non-zero, as turn() ensures, because the tangent is a divisor.
void ParametricGaitEngine::adjustForCurve()
{
  const double w = currentSpeed.rotation;
  const double v = currentSpeed.translation.x;
  const double k = std::abs(v) / curveSpeedScale / std::tan(std::abs(w));
  // At 200 mm/s and 0.5 rad/s, k is about 0.92 and the ratio about 2.55, giving factors of about
  // 0.56 and 1.44. The lower bound on the divisor keeps tight curves from dividing by zero or
  // going negative; they end up at the capped ratio.
  const double ratio = std::max(curveFootOffset, k + curveFootOffset) / std::max(0.001, k - curveFootOffset);
  // The two factors always add up to 2, so the mean step length is unchanged. The capped values
  // are those of a ratio of exactly 10, so there is no jump at the limit.
  const double innerFactor = ratio >= maxCurveRatio ? 2. / 11. : 2. / (ratio + 1.);
  const double outerFactor = ratio >= maxCurveRatio ? 2. / 1.1 : 2. / (1. / ratio + 1.);
  // Turning counter-clockwise the left foot is on the inside of the curve.
  double& inner = w > 0. ? leftAmplitudeX : rightAmplitudeX;
  double& outer = w > 0. ? rightAmplitudeX : leftAmplitudeX;
  inner *= innerFactor;
  outer *= outerFactor;
  // Walking backwards with the same rotation puts the centre of the curve on the other side, so
  // the inner and outer feet trade places.
  if(v < 0.)
    std::swap(leftAmplitudeX, rightAmplitudeX);
}

void ParametricGaitEngine::setFootTargets(double ay)
{
  const WalkStepParameters& p = *walkStepParameters;
  leftFoot = Vector3<>(p.stepOriginX + leftStepValue * leftAmplitudeX, p.stepOriginY + leftStepValue * ay,
                       p.stepOriginZ + p.leftFootHeight(phase));
  rightFoot = Vector3<>(p.stepOriginX + rightStepValue * rightAmplitudeX, rightStepValue * ay - p.stepOriginY,
                        p.stepOriginZ + p.rightFootHeight(phase));

  // Without speed the feet rest once the body has come back to the middle;
  // until then they keep stepping.
  if(unadjustedAmplitudeX == 0. && ay == 0. && currentSpeed.rotation == 0. && std::abs(bodyShift) < restShift)
  {
    // The y positions need no reset, since a zero sideways amplitude already leaves them at the
    // origin.
    leftFoot.x = rightFoot.x = p.stepOriginX;
    leftFoot.z = rightFoot.z = p.stepOriginZ;
    bodyShift = p.bodyShiftOrigin;
    bodyTilt = p.bodyTiltOrigin;
  }
}

void ParametricGaitEngine::computeJoints()
{
  const LegDimensions dimensions{footHeight, lengthBetweenLegs, upperLegLength, lowerLegLength};
  // The offsets place the arms at 2 to 5 and 6 to 9 and the legs at 10 to 15 and 16 to 21. Each
  // arm is given the x of the opposite foot.
  legJoints(true, leftFoot, leftHipYaw, bodyShift, bodyTilt, dimensions, jointAngles + 10);
  armJoints(true, rightFoot.x, jointAngles + 2);
  legJoints(false, rightFoot, rightHipYaw, bodyShift, bodyTilt, dimensions, jointAngles + 16);
  armJoints(false, leftFoot.x, jointAngles + 6);
}

// Solves one leg in closed form: the roll points the leg at the foot sideways, the pitch q points
// it forward, and the law of cosines on the two leg segments gives the hip and knee bend for the
// distance d. The factor c mirrors the sideways terms for the right leg.
void ParametricGaitEngine::legJoints(bool left, const Vector3<>& foot, double hipYaw, double bodyShift, double bodyTilt,
                                     const LegDimensions& dimensions, double angles[6])
{
  const double c = left ? 1. : -1.;
  const double u = dimensions.upperLegLength;
  const double v = dimensions.lowerLegLength;
  // Lateral offset of the foot from its hip joint and height of the ankle below it.
  const double e = foot.y - (c * dimensions.lengthBetweenLegs / 2. + bodyShift);
  // Negative while the ankle is below the hip. A foot target of -222.807 mm with a foot height of
  // 33.25 mm gives -189.557 mm, which is within the 212.65 mm that segments of 135 and 77.65 mm
  // can span.
  const double z = dimensions.footHeight + foot.z;

  const double roll = std::atan2(c * e, -z);
  const double q = -std::atan2(foot.x, -std::sin(roll) * e - std::cos(roll) * z);
  const double d = std::sqrt(foot.x * foot.x + e * e + z * z);
  const double cosHip = (u * u - v * v + d * d) / (2. * d * u);
  const double cosKnee = (v * v + u * u - d * d) / (2. * u * v);
  // Out of reach the leg is straight rather than undefined.
  const double a = std::abs(cosHip) > 1. || d == 0. ? 0. : std::acos(cosHip);
  // A target too close for the two segments also ends here with a straight knee, not just one too
  // far away.
  const double knee = std::abs(cosKnee) > 1. ? 0. : pi - std::acos(cosKnee);
  const double p = q - a;

  angles[0] = hipYaw;
  angles[1] = c * roll;
  angles[2] = bodyTilt - p;
  angles[3] = -knee;
  // Hip pitch, knee and ankle pitch add up to bodyTilt, and the two rolls cancel, so the sole's
  // angle to the trunk depends on neither the step nor the knee bend. A change to one of these
  // angles has to be balanced in the others.
  angles[4] = p + knee;
  angles[5] = -c * roll;
}

void ParametricGaitEngine::armJoints(bool left, double footX, double* angles) const
{
  const double rollOrigin = walkStepParameters->armRollOrigin;
  const double armLength = std::cos(-pi_2 - rollOrigin) * (upperArmLength + shoulderLength) + lowerArmLength;
  // With the foot at x = 0 the tangent vanishes and the arm hangs at -pi_2; the swing grows with
  // the foot's distance from there.
  angles[0] = walkStepParameters->armTiltScale * std::tan(footX / armLength) - pi_2;
  angles[1] = left ? -rollOrigin : rollOrigin;
  angles[2] = 0.;
  angles[3] = left ? pi_4 : -pi_4;
}

// Adds the distance of this cycle, turned from the robot's axes into the odometry frame by the
// measured heading. At 200 mm/s and heading 0, 10 ms add 0.00132 m to x. Only translation is
// summed; the rotation stays 0.
void ParametricGaitEngine::advanceOdometry(std::uint32_t now)
{
  const double dt = (static_cast<double>(now) - static_cast<double>(odometryTime)) / 1000.;
  if(dt >= 0. && dt < odometryGapS)
  {
    const double t = getOdometry()->pose.rotation;
    const double vx = currentSpeed.translation.x;
    const double vy = currentSpeed.translation.y;
    accumulatedOdometry.translation.x += (odometryFactor * vx * std::cos(t) - odometryFactor * vy * std::sin(t)) * dt;
    accumulatedOdometry.translation.y += (odometryFactor * vx * std::sin(t) + odometryFactor * vy * std::cos(t)) * dt;
    accumulatedOdometry.rotation = 0.;
  }
  // Stored even when the step was skipped, so that after a pause or a clock that ran back the next
  // cycle measures from here.
  odometryTime = now;
}

void ParametricGaitEngine::update(WalkingEngineOutput& output)
{
  const MotionRequest* request = getMotionRequest();
  output.active = valid && request && request->motion == MotionId::WALK; // no gait from a refused configuration
  for(int i = 2; i < 22; ++i)
    output.joints[i].angle = static_cast<float>(jointAngles[i]);
  output.accumulatedOdometry = accumulatedOdometry;
  output.odometryTime = odometryTime;
  output.speed = currentSpeed;
}

// Clamps each component, then pulls a request outside the ellipse back to its edge along the same
// direction. With a = 1500 and b = 500, a request of x = 1500, y = 500 without rotation becomes
// about x = 1061, y = 354.
Pose2D ParametricGaitEngine::limitSpeed(const Pose2D& request, double a, double b, double c)
{
  double rotation = std::max(-c, std::min(c, request.rotation));
  double x = std::max(-a, std::min(a, request.translation.x));
  double y = std::max(-b, std::min(b, request.translation.y));
  // The rotation takes a share of the forward budget.
  const double h = std::abs(rotation);
  const double bigX = x >= 0. ? x + h : x - h;
  if(bigX * bigX / (a * a) + y * y / (b * b) <= 1.)
    return Pose2D(rotation, x, y);

  double ellipseX = 0.;
  // A purely sideways request has no finite slope, so it goes straight to the end of the y axis.
  if(bigX == 0.)
    y = b * sgn(y);
  else
  {
    const double slope = y / bigX;
    ellipseX = sgn(bigX) * a * b / std::sqrt(a * a * slope * slope + b * b);
    y = ellipseX * slope;
  }
  // The rotation alone uses up the forward budget, so it is cut to what the ellipse leaves. The
  // tiny x keeps the direction and is not zero, so turn() still treats the motion as forward
  // walking.
  if(std::abs(ellipseX) <= h)
  {
    rotation = sgn(rotation) * std::abs(ellipseX);
    x = 0.001 * sgn(ellipseX);
  }
  else
    x = ellipseX - h * sgn(ellipseX);
  return Pose2D(rotation, x, y);
}

MAKE_MODULE(ParametricGaitEngine)
