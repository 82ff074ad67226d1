/*
 * Scores the body against the recorded motion: update() picks the reference frame,
 * torsoDeviation() turns the torso axes to a common heading and measures their angle, and
 * scoreFrame() adds the joint errors and fills the result. The heading source is a switch kept
 * between cycles and cleared by init(). Scoring also feeds running sums, which
 * reportCompleteMotion() turns into means over the motion.
 */
#include "modules/motionlearn/MoLeEvaluator.h"

#include "framework/Controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "math/RotationMatrix.h"

namespace
{
constexpr int numOfJoints = 22;
const char* const separatorFile = "MoLe.log";

Vector3<> normalized(Vector3<> v) { return v.normalize(); }

// acos of a dot product of unit vectors, which rounding may push just past 1.
double angleOf(double cosine) { return std::acos(std::max(-1.0, std::min(1.0, cosine))); }

RotationMatrix rotationZ(double angle) { return RotationMatrix().rotateZ(angle); }
} // namespace

MoLeEvaluator::MoLeEvaluator()
{
  // Bound at init
  config.declare("ignoreRobotPose");
}

void MoLeEvaluator::init()
{
  useGroundtruth = false;
  ignoreRobotPose = config.bindInt("ignoreRobotPose", 0);
  // Two line ends separate the runs in the shared file.
  if(FILE* file = std::fopen(Controller::filePath(separatorFile).c_str(), "a"))
  {
    std::fputs("\n\n", file);
    std::fclose(file);
  }
  else
    log << "Could not open " << separatorFile << " for appending" << std::endl;
}

// Angle about z that brings the torso axes to the recording's heading. Without ground truth it is
// the difference of two headings, for example 1.5 - 0.2 = 1.3 rad, so a pure turn of the robot
// costs nothing.
double MoLeEvaluator::headingCorrection(const MotionFrame& reference, const Vector3<>& torsoForward)
{
  const double robotHeading = getRobotPose()->pose.rotation;
  if(useGroundtruth)
    return robotHeading;
  if(reference.hasForward)
    return std::atan2(reference.forward.y, reference.forward.x) - std::atan2(torsoForward.y, torsoForward.x);
  log << "ERROR: no groundtruth -> reference forward vector required!" << std::endl;
  return robotHeading;
}

void MoLeEvaluator::update(MoLePerformance& performance)
{
  const MoLeState& trial = *getMoLeState();
  if(trial.frame == 0)
  {
    performance.valid = false;
    return;
  }
  const RotationMatrix& torso = getTorsoPose()->rotation;
  const Vector3<> up = torso.c[2], forward = torso.c[0]; // torso axes in ground axes
  if(!trial.active)
  {
    scoreStanding(performance, up);
    return;
  }
  const auto& frames = getMoLeAngleInput()->frames;
  // Frame 1 is compared with frames[0]; past the end the last recorded frame stays the reference,
  // so with 100 frames, frame 130 gives k = 100 and index 99.
  const std::size_t k = std::min<std::size_t>(std::size_t(std::max(trial.frame, 0)), frames.size());
  if(k == 0)
  {
    performance.valid = false; // no recorded frame to compare with
    return;
  }
  const MotionFrame& reference = frames[k - 1]; // the frame sent in the previous cycle
  performance.valid = reference.hasUpright;
  if(!performance.valid)
    return;

  const double torsoAngle = torsoDeviation(reference, up, forward);
  scoreFrame(performance, reference, torsoAngle);
}

// Between motions only the torso's tilt counts.
void MoLeEvaluator::scoreStanding(MoLePerformance& performance, const Vector3<>& up)
{
  const Vector3<> v = normalized(rotationZ(getRobotPose()->pose.rotation) * up);
  const double tilt = angleOf(v.z);
  performance.valid = true;
  performance.jointError = 0.0;
  performance.torsoError = tilt * tilt;
}

// The largest angle (rad) between the torso's axes, turned to the recording's
// heading, and the recorded ones.
double MoLeEvaluator::torsoDeviation(const MotionFrame& reference, const Vector3<>& up, const Vector3<>& forward)
{
  const Groundtruth* truth = getGroundtruth();
  if(!useGroundtruth && truth && truth->valid && ignoreRobotPose == 0)
  {
    // Stays set until init(), and is set before headingCorrection() runs, so the new heading
    // source counts from this cycle on.
    useGroundtruth = true;
    log << "--- Using groundtruth ---" << std::endl;
  }
  const RotationMatrix heading = rotationZ(headingCorrection(reference, forward));
  const Vector3<> v = normalized(heading * up), w = normalized(heading * forward);

  const Vector3<> recordedUp = normalized(reference.upright);
  double torsoAngle = angleOf(recordedUp * v);
  if(reference.hasForward)
  {
    const Vector3<> recordedForward = normalized(reference.forward);
    const double forwardAngle = angleOf(w * recordedForward);
    // Up x forward gives the side axis; it is normalised because recorded axes need not be exactly
    // perpendicular and angleOf() needs unit vectors.
    const double sideAngle = angleOf(normalized(v ^ w) * normalized(recordedUp ^ recordedForward));
    torsoAngle = std::max({torsoAngle, forwardAngle, sideAngle});
  }
  return torsoAngle;
}

void MoLeEvaluator::scoreFrame(MoLePerformance& performance, const MotionFrame& reference, double torsoAngle)
{
  const JointValues& measured = getJointData()->joints;
  int count = 0;
  double squares = 0.0, absolutes = 0.0;
  for(int i = 0; i < numOfJoints; ++i)
    if(reference.jointValid[i])
    {
      const float d = reference.joints[i].angle - measured[i].angle;
      ++count;
      squares += double(d) * d;
      absolutes += std::fabs(d);
    }
  // Dividing by the valid joints keeps frames with different numbers of them comparable. Joints
  // off by 0.1 and 0.3 rad give (0.01 + 0.09) / 2 = 0.05; a torso angle of 0.2 rad adds 0.04, so
  // the error is 0.09.
  performance.jointError = count > 0 ? squares / count : 0.0;
  performance.torsoError = torsoAngle * torsoAngle;
  performance.error = performance.torsoError + performance.jointError;

  torsoAngleSum += torsoAngle;
  torsoSquareSum += performance.torsoError;
  jointAbsSum += count > 0 ? absolutes / count : 0.0;
  jointErrorSum += performance.jointError;
}

// Has to be called at frame 1 to clear the sums and at frame n - 1 to print; scoreFrame() adds to
// them either way. A frame weighs the same however many of its joints are valid.
void MoLeEvaluator::reportCompleteMotion()
{
  const int frame = getMoLeState()->frame;
  const int n = int(getMoLeAngleInput()->frames.size());
  if(frame == 1)
    torsoAngleSum = torsoSquareSum = jointAbsSum = jointErrorSum = 0.0;
  if(frame != n - 1 || n == 0)
    return;
  const double torsoMae = torsoAngleSum / n, torsoRmse = std::sqrt(torsoSquareSum / n);
  const double jointsMae = jointAbsSum / n, jointsRmse = std::sqrt(jointErrorSum / n);
  log << "complete motion errors:" << "   joints RMSE " << jointsRmse << " MAE " << jointsMae << "   torso RMSE "
      << torsoRmse << " MAE " << torsoMae << std::endl;
}

MAKE_MODULE(MoLeEvaluator)
