#include "modules/motion/SimpleHeadMotion.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int lookPeriodMs = 2048;    // the look-at-ball share repeats with this period
constexpr int maxLookTimeMs = 1600;   // longest share of a period spent on the ball
constexpr double seenFilter = 0.02;   // weight of one cycle in the seen ratio
constexpr double minSeenRatio = 0.01; // below this the ball counts as lost
constexpr float eyeHeight = 0.45f;    // m; gives the tilt that looks down at the ball
constexpr double scanPeriodMs = 4000.0;
constexpr int stand = 0;              // the stand special action
constexpr int goalie = 1;             // player number of the goalie
} // namespace

void SimpleHeadMotion::update(HeadMotionRequest& headMotionRequest)
{
  const MotionRequest* request = getMotionRequest();
  const int motion = request ? request->motion : MotionId::DEAD;
  const bool walkingOrStanding =
    motion == MotionId::WALK || motion == MotionId::STAND ||
    (motion == MotionId::SPECIAL_ACTION && request->specialActionRequest == stand);
  if(!walkingOrStanding)
  {
    headMotionRequest.pan = 0.0;
    headMotionRequest.tilt = 0.0;
    return;
  }

  const Vector2<>& ball = getBallPos()->relativePos;
  const double distance = std::sqrt(ball.x * ball.x + ball.y * ball.y);
  const double direction = std::atan2(ball.y, ball.x);

  // Look at the ball for up to 1.6 s of every period, the longer the nearer it is (3 m: never).
  const float lookShare = 3.f - static_cast<float>(distance);
  int lookTimeMs = 0;
  if(lookShare > 0.f)
    lookTimeMs = static_cast<int>(std::min(lookShare * 1000.f, static_cast<float>(maxLookTimeMs)));

  if(getBallPercept()->updated)
    seenRatio += (1.0 - seenRatio) * seenFilter;
  else
    seenRatio -= seenRatio * seenFilter;

  const int now = getFrameInfo()->timeMs;
  const PlayerInfo* playerInfo = getPlayerInfo();
  const bool isGoalie = playerInfo && playerInfo->unum == goalie;
  if(seenRatio > minSeenRatio && (now % lookPeriodMs < lookTimeMs || isGoalie))
  {
    headMotionRequest.pan = static_cast<float>(direction);
    headMotionRequest.tilt = -std::atan2(static_cast<double>(static_cast<float>(distance)), static_cast<double>(eyeHeight));
  }
  else
  {
    // Pan over +-pi/2 and tilt between 0.15 and -0.45 rad, about once every four seconds.
    const double phase = now * 6.28 / scanPeriodMs;
    headMotionRequest.pan = M_PI / 2.0 * std::sin(phase);
    headMotionRequest.tilt = 0.3 * std::cos(phase) - 0.15;
  }
}

MAKE_MODULE(SimpleHeadMotion)
