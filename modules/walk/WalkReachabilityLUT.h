#pragma once

#include "framework/Module.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/walk/LUTTree.h"
#include "modules/walk/representations/CurrentWalkState.h"
#include "modules/walk/representations/WalkStepRange.h"

MODULE(WalkReachabilityLUT)
  REQUIRES(FrameInfo)
  REQUIRES(PlayerInfo)
  REQUIRES(CurrentWalkState)
  PROVIDES(WalkStepRange)
END_MODULE

/**
 * Answers whether a foot may stand at a pose (a fixed box around the nominal
 * stance) and records which foot poses occurred flat at the nominal torso
 * height in a table over x, y and yaw, kept in misc/WalkStepRange.lut. Only
 * player 2 saves the table, so one robot accumulates it across runs.
 */
class WalkReachabilityLUT : public WalkReachabilityLUTBase
{
public:
  class LUTCheck : public WalkStepRange::ReachabilityCheck
  {
  public:
    explicit LUTCheck(WalkReachabilityLUT* module) : module(module) {}
    bool check(const Pose3D& foot, int footIndex) const override;

  private:
    WalkReachabilityLUT* module; // not used by the check
  };

  struct Cell
  {
    int index[3];
    bool inside;
  };

  WalkReachabilityLUT();
  ~WalkReachabilityLUT() override;

  void init() override;
  void execute() override;
  void update(WalkStepRange& range) override;

  /** Table indices of a foot pose; mirror 1 for the right foot. */
  Cell getCell(const Pose3D& foot, int mirror) const;
  void learn();
  const LUTTree& getTable() const { return table; }

private:
  LUTCheck checkObject;
  LUTTree table;
  int dimensions[3] = {128, 64, 128}; // x, y, yaw
  int playerNumber = 0;
  Config walkConfig{"Walk"};
  ConfigValue<double> torsoHeight;
  ConfigValue<bool> writeFiles;

  void writeDump() const;
};
