#pragma once

#include <array>

#include "framework/Module.h"
#include "math/Pose2D.h"
#include "modules/body/representations/Odometry.h"
#include "modules/modeling/PartEkf.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/RobotPartPercept.h"

// PlayerInfo, RobotPose, FrameInfo and Groundtruth are not read; they only
// place the module after their providers.
MODULE(AgentLocator)
  REQUIRES(RobotPartPercept)
  REQUIRES(Odometry)
  REQUIRES(JointData)
  REQUIRES(LocalRobotPose)
  PROVIDES(OtherRobots)
  PROVIDES(LocalOtherRobots)
END_MODULE

/**
 * The opponents from the heads the simulator reports: one filter per player
 * number tracks the head's position and velocity relative to the own robot,
 * carried along with the odometry, and the field position of its last
 * sighting through LocalRobotPose. An opponent once seen is reported for the
 * rest of the module's life with confidence 1; teammates are not tracked.
 *
 * Player numbers index the track table, so only 1..11 are taken: the number
 * comes from the server's text, and another one is ignored.
 */
class AgentLocator : public AgentLocatorBase
{
public:
  static constexpr int maxPlayerNumber = 11;
  // Height (m) of the camera above the ground: the head measurement is lifted by it.
  static constexpr double cameraHeight = 0.47;

  struct HeadTrack
  {
    bool tracked = false; // the head of this number has been seen at least once
    PartEkf filter;
    double fieldPosition[4] = {0.0, 0.0, 0.0, 0.0}; // head at its last sighting: field x, y (m), z, 1
  };

  void init() override;
  void execute() override;
  void update(OtherRobots& otherRobots) override;
  void update(LocalOtherRobots& localOtherRobots) override;

  // For tests and tools: the track of a player number 1..11.
  const HeadTrack& track(int number) const { return tracks[static_cast<std::size_t>(number)]; }

private:
  // Carries a filter's position into the current robot frame by the odometry step.
  void carry(PartEkf& filter) const;
  void fillOpponents(OtherRobotsData& robots, bool print) const;

  std::array<HeadTrack, maxPlayerNumber + 1> tracks; // index = player number; 0 unused
  std::array<bool, maxPlayerNumber + 1> seenThisCycle{};
  Pose2D lastOdometry;       // Odometry at the end of the previous execute
  Vector2<> odometryStep;    // m, translation since then in the previous robot frame
  double odometryTurn = 0.0; // rad
};
