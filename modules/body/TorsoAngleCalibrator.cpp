/*
 * Supplies a roll and pitch offset for the torso angles, either from per-player configuration or
 * measured while the robot stands still. Each cycle execute chooses the way anew and leaves the
 * result in members, which update copies out. Measuring fills two rings in step, and their means
 * become the offsets once both are full. A cycle unfit for measuring empties them, so a result
 * rests on consecutive cycles.
 */
#include "modules/body/TorsoAngleCalibrator.h"

#include <cmath>
#include <cstdio>

#include "math/Pose3D.h"
#include "modules/motion/representations/MotionId.h"

void TorsoAngleCalibrator::Ring::clear()
{
  // The next push lands on slot 0. Old samples may stay in the array, since push subtracts a slot
  // only once count has reached numSamples.
  index = numSamples - 1;
  count = 0;
  sum = 0.;
}

void TorsoAngleCalibrator::Ring::push(double sample)
{
  index = (index + 1) % numSamples;
  // In a full ring this slot holds the oldest sample, which must leave the sum before it is
  // overwritten: push 101 after a clear returns to slot 0 and replaces push 1.
  if(count == numSamples)
    sum -= samples[index];
  else
    ++count;
  sum += sample;
  samples[index] = sample;
}

TorsoAngleCalibrator::TorsoAngleCalibrator() : autoCalibration(config.bindBool("autoCalibration", false)) {}

void TorsoAngleCalibrator::execute()
{
  if(autoCalibration.get())
  {
    autoCalibrate();
    return;
  }

  if(!keysFormatted)
  {
    const PlayerInfo& playerInfo = *getPlayerInfo();
    // Until then the offsets and flags stay as they were, and the next cycle tries again.
    if(!playerInfo.isValid)
      return;
    std::snprintf(tiltKey, sizeof(tiltKey), "nao%d_tilt", playerInfo.unum);
    std::snprintf(rollKey, sizeof(rollKey), "nao%d_roll", playerInfo.unum);
    configuredRoll = config.bindDouble(rollKey, 0.);
    configuredTilt = config.bindDouble(tiltKey, 0.);
    keysFormatted = true;
  }

  // It can only arrive from another process or program.
  const JointCalibratorOutput* calibratorOutput = getJointCalibratorOutput();
  calibrated = calibratorOutput ? calibratorOutput->torsoAnglesCalibrated : true;

  const double roll = configuredRoll.get();
  const double tilt = configuredTilt.get();
  // Written so that a value that is not a number counts as a change.
  changed = !(roll == rollOffset) || !(tilt == pitchOffset);
  rollOffset = roll;
  pitchOffset = tilt;
}

void TorsoAngleCalibrator::autoCalibrate()
{
  const int target = getMotionSelection()->target;
  const FallState& fallState = *getFallState();
  const bool standingStill = (target == MotionId::STAND && fallState.orientation == FallOrientation::upright) ||
                             (target == MotionId::WALK && getWalkingEngineOutput()->standing);
  const std::int64_t now = getFrameInfo()->timeMs;
  // While the robot moves, the start follows the clock, so the elapsed time is 0 and the samples
  // are cleared below.
  if(standingSince < 0 || !standingStill)
    standingSince = now;

  const FKModel& fk = *getFKModel();
  if(now - standingSince <= settleTimeMs || !getGroundContactState()->contact || fallState.fallen ||
     !fk.bodyPartPoses) // a copy from a process whose model was never set up cannot be measured
  {
    rollSamples.clear();
    pitchSamples.clear();
  }
  else
  {
    // The torso in each foot's frame: its orientation there and its height above the foot.
    const Pose3D left = fk.bodyPartPoses[leftFootPart].inverse();
    const Pose3D right = fk.bodyPartPoses[rightFootPart].inverse();
    const RotationMatrix& A = left.rotation;
    const RotationMatrix& B = right.rotation;
    const double hL = left.translation.z;
    const double hR = right.translation.z;
    if(std::fabs(hL - hR) < 0.003) // both feet on the ground (m)
    {
      // A foot's yaw leaves these z components unchanged, so turned feet do not disturb roll and
      // pitch.
      const double roll = (std::atan2(A.c[1].z, A.c[2].z) + std::atan2(B.c[1].z, B.c[2].z)) * 0.5;
      const double pitch = (std::atan2(-A.c[0].z, A.c[2].z) + std::atan2(-B.c[0].z, B.c[2].z)) * 0.5;
      ground = RotationMatrix::fromRotationVector(Vector3<>(roll, pitch, 0.));
    }
    else
      ground = hL > hR ? A : B; // the torso stands highest over the lower foot

    const TorsoAngles& angles = *getTorsoAngles();
    rollSamples.push(ground.getXAngle() - (angles.angleX - rollOffset));
    pitchSamples.push(ground.getYAngle() - (angles.angleY - pitchOffset));
  }

  // Only the flag is withdrawn; the offsets keep their last values.
  if(fallState.fallen || fallState.orientation == FallOrientation::crouching)
    calibrated = false;
  if(rollSamples.count == numSamples && pitchSamples.count == numSamples)
  {
    calibrated = true;
    rollOffset = rollSamples.sum / numSamples;
    pitchOffset = pitchSamples.sum / numSamples;
  }
}

void TorsoAngleCalibrator::update(TorsoAnglesBias& torsoAnglesBias)
{
  torsoAnglesBias.angleX = rollOffset;
  torsoAnglesBias.angleY = pitchOffset;
  torsoAnglesBias.changed = changed;
  torsoAnglesBias.calibrated = calibrated;
}

MAKE_MODULE(TorsoAngleCalibrator)
