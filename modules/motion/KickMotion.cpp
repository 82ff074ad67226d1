#include "modules/motion/KickMotion.h"

#include <cstdint>

namespace
{
// A kick is held unchanged this long after its start (ms).
constexpr std::int64_t holdTimeMs = 29;

// Joints a speed kick drives: the first joint of each arm (2 left, 6 right),
// the second, third and fifth joint of the left leg (11, 12, 14) and of the
// right leg (17, 18, 20).
constexpr int kickJoints[8] = {2, 6, 11, 12, 14, 17, 18, 20};

// Speeds in units of the kick speed (rad/s per unit), per kick 2..9. An odd
// kick mirrors the even one before it: left and right leg entries exchanged,
// the second leg joints (11, 17) with their sign flipped.
constexpr signed char kickPatterns[8][8] = {
  /* 2 */ {-1, -1, +1, +1, 0, -1, -1, +1},
  /* 3 */ {-1, -1, +1, -1, +1, -1, +1, 0},
  /* 4 */ {-1, -1, +1, +1, 0, -1, -1, +1},
  /* 5 */ {-1, -1, +1, -1, +1, -1, +1, 0},
  /* 6 */ {-1, -1, +1, 0, 0, -1, 0, +1},
  /* 7 */ {-1, -1, +1, 0, +1, -1, 0, 0},
  /* 8 */ {-1, -1, -1, +1, 0, 0, -1, +1},
  /* 9 */ {-1, -1, 0, -1, +1, +1, +1, 0},
};
} // namespace

void KickMotion::update(KickMotionOutput& kickMotionOutput)
{
  const int now = getFrameInfo()->timeMs;
  // A simulator clock that went back (a restarted server) ends the window too,
  // so an old kick is never held beyond its request.
  const std::int64_t sinceStart = static_cast<std::int64_t>(now) - lastStartTime;
  if(sinceStart > holdTimeMs || sinceStart < 0)
  {
    const MotionRequest* request = getMotionRequest();
    if(!request || !MotionId::isSpeedKick(request->motion))
    {
      kickMotionOutput.active = false;
      return;
    }
    kickMotionOutput.active = true;
    lastStartTime = now;
    kickType = request->motion;
    kickSpeed = request->kickSpeed;
    log << "kick type " << kickType << std::endl;
  }
  else if(kickType == 0)
  {
    // Within the first 29 ms of the clock no kick has started yet: nothing to continue.
    kickMotionOutput.active = false;
    return;
  }
  else
  {
    kickMotionOutput.active = true;
    log << "kick continued " << kickType << std::endl;
  }

  JointValues& joints = kickMotionOutput.joints;
  for(int i = 0; i < 22; ++i)
  {
    joints[i].hardness = 0.f;
    joints[i].speed = 0.f;
  }
  const signed char* pattern = kickPatterns[kickType - MotionId::KICK_2];
  for(int k = 0; k < 8; ++k)
    joints[kickJoints[k]].speed = static_cast<float>(pattern[k] * kickSpeed);
}

MAKE_MODULE(KickMotion)
