#pragma once

#include <array>
#include <memory>

#include "framework/Module.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/modeling/LDS.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/WorldBallPos.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/teamcom/representations/ReceivedBallPos.h"

MODULE(WorldModelProvider)
  REQUIRES(FieldDimensions)
  REQUIRES(Gamestate)
  REQUIRES(PlayerInfo)
  REQUIRES(FrameInfo)
  REQUIRES(ReceivedBallPos)
  REQUIRES(LocalBallPos)
  REQUIRES(FallState)
  REQUIRES(GroundContactState)
  PROVIDES(WorldBallPos)
END_MODULE

/**
 * One ball on the field fused from the teammates' reports: every new report
 * of a teammate (each is used once) advances the filter by the time since
 * that teammate's previous report and corrects it with the reported
 * position. The robot's own ball is fed only when no report has updated the
 * filter for a while, its confidence is high enough and the robot stands in
 * the game. The published confidence is always 0: the estimate carries no
 * trust value of its own.
 */
class WorldModelProvider : public WorldModelProviderBase
{
public:
  static constexpr int maxPlayerNumber = 11;

  void init() override;
  void execute() override;
  void update(WorldBallPos& worldBallPos) override;

  // For tests and tools; null before init.
  const LDS* filter() const { return lds.get(); }

private:
  void addTeammateBalls();
  void addOwnBall();

  std::unique_ptr<LDS> lds;
  LDS::Area field; // the field with its border strip (m); the filter keeps the ball inside
  double transitionNoise = 0.0;
  double emissionNoise = 0.0;
  double timeDiscretisation = 0.0; // s: first and largest step of an update from the own ball
  ConfigValue<float> localBallMinConfidence;
  ConfigValue<int> localBallTimeout; // ms

  // Receive time (ms) of the last report fed per player number; -1 until then.
  std::array<int, maxPlayerNumber + 1> lastReportTime{};
  int lastFilterUpdateTime = 0; // ms, FrameInfo time of the last update from any source
  bool teamBallUsed = false;
  LDS::Vector u{1};
  LDS::Vector z{2};
};
