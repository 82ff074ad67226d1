#pragma once

#include <array>

#include "framework/Module.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/modeling/representations/SideModel.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"

// RobotPose is used, not required: the self-localiser that consumes SideModel
// provides it, so a requirement would close a cycle in the execution order. The side model therefore sees the previous cycle's pose.
MODULE(SideModelProvider)
  REQUIRES(Gamestate)
  REQUIRES(FieldDimensions)
  REQUIRES(PlayerInfo)
  USES(RobotPose)
  PROVIDES(SideModel)
END_MODULE

/**
 * Votes on the half of the field the robot has recently been in: every cycle of
 * play adds the half its pose lies in to a ring of the last 47 votes. Before
 * kick-off, before any play mode arrived and while penalized the location is
 * known without votes and the ring is emptied.
 */
class SideModelProvider : public SideModelProviderBase
{
public:
  static constexpr int bufferSize = 47;

  SideModelProvider();

  void init() override;
  void update(SideModel& sideModel) override;

  // For tests and tools: the sum of the stored votes.
  int voteSum() const { return sum; }

private:
  void addVote(int vote);
  void clearVotes();
  static void publish(DebugModifyEntry& entry, int value);

  ConfigValue<int> sideSelectionThreshold; // votes that decide a side
  ConfigValue<double> ambiguousX;          // m: half-width of the undecided band around the centre line

  std::array<int, bufferSize> votes{};
  int writePosition = bufferSize - 1; // the first vote goes to slot 0
  int numOfVotes = 0;
  int sum = 0;

  bool hasRobotPose = false;
  DebugModifyEntry* ringBufferSumWatch;
  DebugModifyEntry* stillInOwnSideWatch;
};
