/*
 * Arms on a kick request and prints one line once the ball has come to rest.
 */
#include "modules/motionlearn/KickLog.h"

#include "framework/Logging.h"

namespace
{
constexpr double restDistance = 0.0001; // m per cycle below which the ball counts as still
constexpr int cyclesAfterRequest = 10;
constexpr int stillCyclesNeeded = 4;
} // namespace

void KickLog::execute()
{
  ++cyclesSinceKick;
  const Vector2<> ball = getGroundtruth()->ball;
  if((ball - lastBall).abs() < restDistance)
    ++stillCycles;
  else
    stillCycles = 0;
  lastBall = ball;
  const MotionRequest& request = *getMotionRequest();
  if(request.motion == MotionId::KICK_5)
  {
    armed = true;
    cyclesSinceKick = 0;
    kickSpeed = request.kickSpeed;
  }
  // Each request cycle restarts the count, giving the ball time to be hit; the earliest report
  // comes 11 cycles after the last one, with 5 still cycles behind it.
  if(armed && cyclesSinceKick > cyclesAfterRequest && stillCycles > stillCyclesNeeded)
  {
    logging::info("%g %g %g\n", kickSpeed, ball.x, ball.y);
    armed = false;
  }
}

MAKE_MODULE(KickLog)
