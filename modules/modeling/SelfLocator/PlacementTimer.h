#pragma once

#include "modules/modeling/SelfLocator/SelfLocatorParameters.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/body/representations/GroundContactState.h"

// Where the particles are placed anew.
enum class PlacementKind : int
{
  sideLines = 0,     // both touch lines of the own half, facing into the field
  ownHalf = 1,       // the own half (the goalie: its penalty area)
  penaltyReturn = 2, // one touch line or anywhere in the own half
  none = 3
};

/**
 * Watches play mode, ground contact and penalties and requests a placement
 * of the particles once per continuous condition: at the first cycle without
 * a play mode, when the game controller starts, before kick-off, when the
 * robot is lifted before kick-off, and when a penalty ends.
 */
class PlacementTimer
{
public:
  PlacementTimer(const Gamestate& gamestate, const PlayerInfo& playerInfo, const FrameInfo& frameInfo,
                 const GroundContactState& groundContactState, const SelfLocatorParameters& parameters)
    : gamestate(gamestate), playerInfo(playerInfo), frameInfo(frameInfo), groundContactState(groundContactState),
      parameters(parameters)
  {}

  /** Clears the last request and may set a new one. */
  void update();
  void request(PlacementKind kind)
  {
    resetRequested = true;
    resetKind = kind;
  }

  int lastPlayMode = noPlayMode; // written by the owner at the end of every cycle
  bool lastPenalized = false;    // written by the owner at the end of every cycle
  bool resetRequested = false;
  PlacementKind resetKind = PlacementKind::none;

private:
  bool afterPlayOn();
  bool gameControllerOrBeforeKickOff();
  void penaltyTimers();

  const Gamestate& gamestate;
  const PlayerInfo& playerInfo;
  const FrameInfo& frameInfo;
  const GroundContactState& groundContactState;
  const SelfLocatorParameters& parameters;

  bool automaticTimerRunning = false; // penalized while the game controller runs
  bool manualTimerRunning = false;    // penalized without game controller
  int timerStart = 0;                 // ms
  bool noPlayModeSeen = false;        // one-shot latches
  bool gameControllerStartSeen = false;
  bool beforeKickOffPlaced = false;
  bool penaltyTimerStarted = false;
};
