#pragma once

#include <array>
#include <vector>

#include "framework/Module.h"
#include "math/Pose2D.h"
#include "math/Vector3.h"
#include "modules/body/representations/Odometry.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/RobotPartPercept.h"

MODULE(NaiveAgentLocator)
  REQUIRES(RobotPartPercept)
  REQUIRES(Odometry)
  REQUIRES(PlayerInfo)
  REQUIRES(JointData)
  REQUIRES(LocalRobotPose)
  REQUIRES(FrameInfo)
  PROVIDES(OtherRobots)
  PROVIDES(LocalOtherRobots)
END_MODULE

/**
 * Other robots from the body parts the simulator reports, without a filter:
 * robots are told apart by the list they arrive in and their player number.
 * Each part is kept relative to the robot (carried along with odometry while
 * out of sight) and as a smoothed field position through LocalRobotPose. A
 * robot is published at the mean of its parts while its head was seen within
 * the last 4 s; its track is kept and resumes when it is seen again.
 *
 * Player numbers come from the server's text, so only 1..11 are tracked: the
 * tracks are a fixed table, and nothing a peer sends can make it grow.
 */
class NaiveAgentLocator : public NaiveAgentLocatorBase
{
public:
  static constexpr int maxPlayerNumber = 11;
  static constexpr int numOfPartKinds = 5; // head, right/left lower arm, right/left foot
  // Height (m) of the camera above the ground, added to the parts' relative
  // heights to judge whether a robot stands.
  static constexpr double cameraHeight = 0.47;

  struct RobotTrack
  {
    bool exists = false;
    std::array<bool, numOfPartKinds> hasPart{};          // relativeParts and fieldParts exist
    std::array<Vector3<>, numOfPartKinds> relativeParts; // m, camera point, robot axes
    std::array<Vector3<>, numOfPartKinds> fieldParts;    // m, field x/y, relative z; smoothed
    std::array<bool, numOfPartKinds> hasLastSeen{};
    std::array<double, numOfPartKinds> lastSeen{};       // FrameInfo time (s)
    std::array<bool, numOfPartKinds> seenNow{};          // seen in the current trackParts call
  };
  using TrackTable = std::array<RobotTrack, maxPlayerNumber + 1>; // index = player number; 0 unused

  void execute() override;
  void update(OtherRobots& otherRobots) override;
  void update(LocalOtherRobots& localOtherRobots) override;

  // For tests and tools.
  const TrackTable& teammates() const { return teammateTracks; }
  const TrackTable& opponents() const { return opponentTracks; }

private:
  static bool isPlayerNumber(int number) { return number >= 1 && number <= maxPlayerNumber; }
  void createTracks(const std::vector<RobotPartPerceptPart>& percepts, TrackTable& tracks, bool ownTeam);
  void trackParts(const std::vector<RobotPartPerceptPart>& percepts, TrackTable& tracks, bool ownTeam);
  /** Moves the parts not seen this cycle by the robot's own motion since the last cycle. */
  void moveUnseenParts(TrackTable& tracks) const;
  void updateFieldParts(TrackTable& tracks);
  void fillRobots(std::vector<OtherRobotsData::Robot>& robots, const TrackTable& tracks) const;
  void fill(OtherRobotsData& data) const;

  TrackTable teammateTracks;
  TrackTable opponentTracks;
  Pose2D lastOdometry; // Odometry at the end of the previous execute
};
