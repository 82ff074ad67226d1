#include "modules/motion/SpecialMotions.h"

#include <algorithm>
#include <cmath>

#include "math/Common.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/SpecialActionId.h"

unsigned SpecialMotions::keyframeCycles = 0;

namespace
{
constexpr double cycleTime = 0.02;        // s, the simulator's cycle
constexpr unsigned maxKeyframeCycles = 75; // a keyframe lasts at most 76 cycles
constexpr unsigned firstCoarseKeyframe = 4;
constexpr double fineTolerance = 0.02;     // rad, keyframes 0..3
constexpr double coarseTolerance = 0.15;   // rad, keyframes 4 and 5
constexpr double degreesPerHalfTurn = 180.0; // keyframe targets and gains are in degrees
// Speed controller on the angle error (rad): proportional (1/s), integral
// (1/s^2) and derivative (dimensionless) weights.
constexpr double proportionalGain = 3.0;
constexpr double integralGain = 0.05;
constexpr double derivativeGain = 0.02;
constexpr double noErrorYet = -2147483647.0; // below every error magnitude
} // namespace

void SpecialMotions::init()
{
  using K = std::vector<JointTarget>;
  builtInKeyframes.clear();

  // Arms out of the way and stretched, legs straight (target in degrees, gain).
  K arms = {{200, 0, 0}, {200, 1, 0}, {200, 2, -90}, {200, 4, 90}, {200, 6, -90}, {200, 8, -90},
            {200, 5, -45}, {200, 9, 45}};
  for(int joint = lHipYawPitch; joint <= rAnkleRoll; ++joint)
    arms.push_back({200, joint, 0});
  builtInKeyframes.push_back(arms);

  // Bend the elbows and pull the legs in.
  builtInKeyframes.push_back(
    K{{90, 5, -45}, {100, 12, 90}, {90, 14, -45}, {90, 9, 45}, {100, 18, 90}, {90, 20, -45}});

  // Push up on the arms.
  builtInKeyframes.push_back(K{{90, 5, 0}, {100, 2, -50}, {90, 9, 0}, {100, 6, -50}});

  // Legs into a wide squat under the body.
  builtInKeyframes.push_back(K{{100, 10, -90}, {100, 11, 30}, {100, 12, 100}, {100, 13, -100}, {100, 14, -40},
                               {100, 15, -5}, {100, 16, -90}, {100, 17, -30}, {100, 18, 100}, {100, 19, -100},
                               {100, 20, -40}, {100, 21, 5}});

  // Rise out of the squat.
  builtInKeyframes.push_back(K{{100, 4, 0}, {20, 10, -10}, {33, 11, 0}, {88, 12, 20}, {72, 13, -18}, {66, 14, 0},
                               {50, 15, 0}, {100, 8, 0}, {20, 16, -10}, {33, 17, 0}, {88, 18, 20}, {72, 19, -18},
                               {66, 20, 0}, {50, 21, 0}});

  // Upright with the arms at the sides.
  builtInKeyframes.push_back(K{{100, 0, 0}, {100, 1, -30}, {100, 2, -90}, {100, 6, -90}, {100, 4, -90}, {100, 8, 90},
                               {100, 13, -59}, {100, 19, -59}, {100, 14, 35}, {100, 20, 35}});
}

bool SpecialMotions::startRun(SpecialMotionsOutput& output)
{
  const MotionRequest& request = *getMotionRequest();
  if(request.motion != MotionId::SPECIAL_ACTION || request.specialActionRequest != SpecialActionId::STAND_UP_BACK)
  {
    output.active = false;
    return false;
  }
  startedRequest = SpecialActionId::STAND_UP_BACK;
  for(int joint = 0; joint < numOfJoints; ++joint)
    output.joints[joint].speed = 0.f;
  playing = true;
  output.active = true;
  return true;
}

double SpecialMotions::controlTowardsKeyframe()
{
  const std::vector<JointTarget>& keyframe = builtInKeyframes[keyframeIndex];
  const JointValues& measured = getJointData()->joints;
  double largestError = noErrorYet;
  for(const JointTarget& target : keyframe)
  {
    const int j = target.joint;
    const double error = target.target * pi / degreesPerHalfTurn - static_cast<double>(measured[j].angle);
    errorSum[j] += cycleTime * error;
    const double difference = error - lastError[j];
    lastError[j] = error;
    const double value = (pi * target.gain / degreesPerHalfTurn) *
                         (proportionalGain * error + integralGain * errorSum[j] + derivativeGain * difference / cycleTime);
    if(!hasSpeedCommand[j])
    {
      speedCommands[j] = value;
      hasSpeedCommand[j] = true;
    }
    largestError = std::max(largestError, std::abs(error));
  }
  return largestError;
}

void SpecialMotions::nextKeyframeOnceReached(double largestError)
{
  ++keyframeCycles;
  const double tolerance = keyframeIndex < firstCoarseKeyframe ? fineTolerance : coarseTolerance;
  if(largestError <= tolerance || keyframeCycles > maxKeyframeCycles)
  {
    // Done: this cycle's values are dropped and the next keyframe starts from
    // a clean controller.
    hasSpeedCommand.fill(false);
    lastError.fill(0.0);
    errorSum.fill(0.0);
    ++keyframeIndex;
    keyframeCycles = 0;
    if(keyframeIndex >= builtInKeyframes.size())
    {
      keyframeIndex = 0;
      playing = false;
      speedCommands.fill(0.0);
      hasSpeedCommand.fill(true);
    }
  }
}

void SpecialMotions::update(SpecialMotionsOutput& output)
{
  const BeamRequest* beamRequest = getBeamRequest();
  if(beamRequest && beamRequest->active)
    playing = false; // the run resumes at this keyframe when it is started again

  if(!playing)
  {
    startRun(output);
    return;
  }

  // A run goes on whatever is requested meanwhile.
  nextKeyframeOnceReached(controlTowardsKeyframe());

  for(int joint = 0; joint < numOfJoints; ++joint)
    if(hasSpeedCommand[joint])
      output.joints[joint].speed = static_cast<float>(speedCommands[joint] * pi / degreesPerHalfTurn);
  hasSpeedCommand.fill(false);

  output.active = playing;
}

MAKE_MODULE(SpecialMotions)
