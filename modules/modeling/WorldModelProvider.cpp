/*
 * Feeds ball positions into a filter and publishes its state as the ball on the field. execute
 * takes the teammates' reports first and considers the own ball only if none was used in that
 * cycle. Both paths share the filter, the measurement z and the time of the last update, which
 * decides when the own ball may step in. init has to run before execute, since it creates the
 * filter.
 */
#include "modules/modeling/WorldModelProvider.h"

#include <algorithm>
#include <cstdint>

void WorldModelProvider::init()
{
  const FieldDimensions& dimensions = *getFieldDimensions();
  const double halfLength = dimensions.fieldLength / 2.0 + dimensions.borderStripWidth;
  const double halfWidth = dimensions.fieldWidth / 2.0 + dimensions.borderStripWidth;
  field = {{Range<>(-halfLength, halfLength), Range<>(-halfWidth, halfWidth)}};

  transitionNoise = config.getFloat("transitionNoise", 0.001f);
  emissionNoise = config.getFloat("emissionNoise", 2.f);
  timeDiscretisation = config.getFloat("timeDiscretisation", 0.033f);
  localBallMinConfidence = config.bindFloat("theLocalBallPos.confidence", 0.3f);
  localBallTimeout = config.bindInt("msLocalBallPosTimeout", 500);
  // With -1 as the start, a receive time of 0 already counts as new, while one of -1 does not.
  lastReportTime.fill(-1);

  lds = std::make_unique<LDS>(transitionNoise, emissionNoise, field, timeDiscretisation);
  LDS::Matrix p0(6, 6);
  p0.setDiagonal(1.0);
  lds->initialise(LDS::Vector(6), p0);
}

void WorldModelProvider::execute()
{
  teamBallUsed = false;
  addTeammateBalls();
  addOwnBall();
}

void WorldModelProvider::addTeammateBalls()
{
  const ReceivedBallPos& received = *getReceivedBallPos();
  const int ownNumber = getPlayerInfo()->unum;
  // Every teammate counts, the eleventh too: a team fields player numbers 1 to 11.
  for(int number = 1; number <= maxPlayerNumber; ++number)
  {
    if(number == ownNumber)
      continue;
    const std::size_t slot = static_cast<std::size_t>(number);
    const int receiveTime = received.timeReceived[slot];
    // 64 bits: a report time from another program may lie anywhere in the int range.
    const long long sincePrevious = static_cast<long long>(receiveTime) - lastReportTime[slot];
    if(sincePrevious <= 0)
      continue; // used before, or never received
    // A report 200 ms after the same teammate's previous one steps the filter by 0.2 s; after 3 s
    // of silence the step is capped at 0.5 s.
    lds->setTimeStep(std::min(0.5f, static_cast<float>(sincePrevious) / 1000.f));
    z(1) = received.ball[slot].absPos.x;
    z(2) = received.ball[slot].absPos.y;
    lds->timeUpdate(u);
    lds->measurementUpdate(z);
    teamBallUsed = true;
    lastReportTime[slot] = receiveTime;
    // Frame time, not receive time, because addOwnBall subtracts it from the frame time.
    lastFilterUpdateTime = getFrameInfo()->timeMs;
  }
}

void WorldModelProvider::addOwnBall()
{
  // The own ball only fills in when the team is silent, and only from a robot
  // that stands in a running game.
  if(teamBallUsed || getPlayerInfo()->penalized || getFallState()->fallen || !getGroundContactState()->contact ||
     getGamestate()->playmodeInt == noPlayMode)
    return;
  const LocalBallPos& ownBall = *getLocalBallPos();
  const int now = getFrameInfo()->timeMs;
  const std::uint32_t elapsed = static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(lastFilterUpdateTime);
  // The comparisons are negated so that a confidence that is not a number also ends here.
  if(!(ownBall.confidence > localBallMinConfidence) ||
     !(elapsed > static_cast<std::uint32_t>(static_cast<int>(localBallTimeout))))
    return;
  // At the defaults more than 500 ms have passed here, so the step is timeDiscretisation, 0.033 s.
  // Storing the time below makes the own ball wait out the timeout again.
  lds->setTimeStep(std::min(timeDiscretisation, elapsed / 1000.0));
  lastFilterUpdateTime = now;
  z(1) = ownBall.absPos.x;
  z(2) = ownBall.absPos.y;
  lds->timeUpdate(u);
  lds->measurementUpdate(z);
}

void WorldModelProvider::update(WorldBallPos& worldBallPos)
{
  if(!lds)
    return; // init has not run
  // State entries 2 and 4 hold the position, 1 and 3 the velocity; only the position is limited to
  // the field here.
  worldBallPos.absPos = Vector2<>(field[0].limit(lds->x(2)), field[1].limit(lds->x(4)));
  worldBallPos.velocity = Vector2<>(lds->x(1), lds->x(3));
  worldBallPos.confidence = 0.0;
}

MAKE_MODULE(WorldModelProvider)
