#pragma once

#include <array>
#include <cstddef>
#include <cstdio>

#include "framework/Module.h"
#include "modules/behavior2/representations/GoalieOutput.h"
#include "modules/behavior2/representations/StrikerOutput.h"
#include "modules/body/representations/FallState.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/skills/representations/SkillRequest.h"

MODULE(PlovikLog)
  REQUIRES(PlayerInfo)
  REQUIRES(Gamestate)
  REQUIRES(FallState)
  REQUIRES(SkillRequest)
  REQUIRES(StrikerOutput)
  REQUIRES(GoalieOutput)
  REQUIRES(RobotPose)
  REQUIRES(BallPos)
  REQUIRES(OtherRobots)
END_MODULE

/**
 * Writes one line per cycle into "agent%02d.log" (the own player number) for
 * analysing a game afterwards: time and play mode, the behaviour's move-to
 * target and the striker's and goalie's decisions, the own fall state and
 * pose, the ball, then every teammate ("own") and opponent ("opp").
 */
class PlovikLog : public PlovikLogBase
{
public:
  ~PlovikLog() override;

  void init() override;
  void execute() override;

  /** The name written for a play mode; "UNKNOWN" outside the table. */
  static const char* playModeName(int playMode);

  static constexpr std::size_t maxLineLength = 10239; // characters, newline included

private:
  /** Appends formatted text to the line; false when the line would grow past maxLineLength. */
  bool append(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool appendRobots();

  std::FILE* file = nullptr;
  int robotType = 0;
  std::array<char, maxLineLength + 1> line{};
  std::size_t length = 0;
};
