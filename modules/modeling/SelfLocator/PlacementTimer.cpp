/*
 * Decides once per cycle whether the particles should be placed anew, by comparing the current
 * play mode and penalty state with those of the previous cycle. The branches are tried in order,
 * and one that returns early keeps the penalty timers from being looked at in that cycle. The
 * latches hold a condition to one request while it lasts, so the owner must store the last values
 * after update, not before.
 */
#include "modules/modeling/SelfLocator/PlacementTimer.h"

namespace
{
// Elapsed ms as an unsigned difference, so a clock that wraps still counts forward.
unsigned elapsed(int now, int start)
{
  return static_cast<unsigned>(now) - static_cast<unsigned>(start);
}
} // namespace

void PlacementTimer::update()
{
  resetRequested = false;
  resetKind = PlacementKind::none;
  const int playMode = gamestate.playmodeInt;
  if(playMode == noPlayMode)
  {
    if(!noPlayModeSeen)
    {
      noPlayModeSeen = true;
      request(PlacementKind::sideLines);
    }
    return;
  }
  noPlayModeSeen = false;
  if(lastPlayMode == playOn)
  {
    // A stop of play towards before kick-off (a goal was not taken) places nothing.
    if(playMode == beforeKickOff)
      return;
    // Having been in play re-arms both latches, so the next start or kick-off phase can place the
    // particles again.
    gameControllerStartSeen = false;
    beforeKickOffPlaced = false;
  }
  else if(gameControllerOrBeforeKickOff())
    return;
  penaltyTimers();
}

bool PlacementTimer::gameControllerOrBeforeKickOff()
{
  const int playMode = gamestate.playmodeInt;
  if(lastPlayMode == noPlayMode && playMode == gameControllerInitial)
  {
    if(!gameControllerStartSeen)
    {
      gameControllerStartSeen = true;
      request(PlacementKind::sideLines);
    }
    return true;
  }
  gameControllerStartSeen = false;
  // Before kick-off robots are set down in the own half; a lifted robot is being carried there.
  if(playMode == beforeKickOff && (!groundContactState.contact || lastPlayMode == noPlayMode))
  {
    if(!beforeKickOffPlaced)
    {
      beforeKickOffPlaced = true;
      request(PlacementKind::ownHalf);
    }
    return true;
  }
  beforeKickOffPlaced = false;
  return false;
}

void PlacementTimer::penaltyTimers()
{
  const int now = frameInfo.timeMs;
  // Only the change to penalized starts a timer; the expiry checks wait for a later cycle.
  if(!lastPenalized && playerInfo.penalized)
  {
    if(gamestate.gameControllerRunning)
    {
      penaltyTimerStarted = true;
      automaticTimerRunning = true;
      timerStart = now;
    }
    else if(!penaltyTimerStarted)
    {
      penaltyTimerStarted = true;
      manualTimerRunning = true;
      timerStart = now;
    }
    return;
  }
  penaltyTimerStarted = false;
  // The timeout must be exceeded: with 1000 ms, nothing happens at 1000 and the timer expires at
  // 1001.
  if(automaticTimerRunning && elapsed(now, timerStart) > static_cast<unsigned>(parameters.automaticTimerTimeout))
  {
    automaticTimerRunning = false;
    // An expired automatic timer places the particles only if the robot is still penalized or the
    // game is in its initial state, whereas the manual timer below places them regardless.
    if(playerInfo.penalized || gamestate.playmodeInt == gameControllerInitial)
    {
      // Both timers share timerStart, so this also restarts the wait of a manual timer that is
      // still running.
      timerStart = now;
      request(PlacementKind::sideLines);
    }
  }
  if(manualTimerRunning && elapsed(now, timerStart) > static_cast<unsigned>(parameters.manualTimerTimeout))
  {
    manualTimerRunning = false;
    timerStart = now;
    request(PlacementKind::penaltyReturn);
  }
}
