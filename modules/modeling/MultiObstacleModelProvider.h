#pragma once

#include <array>
#include <vector>

#include "framework/Module.h"
#include "math/Pose2D.h"
#include "math/Range.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/modeling/representations/ObstacleModel.h"
#include "modules/modeling/representations/USPercept.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/PlayerInfo.h"

// TorsoPose is not read; it only places the module after its provider.
// USPercept arrives from the program that reads the sonars.
MODULE(MultiObstacleModelProvider)
  REQUIRES(USPercept)
  REQUIRES(Odometry)
  REQUIRES(FrameInfo)
  REQUIRES(TorsoAngles)
  REQUIRES(PlayerInfo)
  REQUIRES(FallState)
  REQUIRES(GroundContactState)
  PROVIDES(ObstacleModel)
END_MODULE

/**
 * Turns the two sonars' echoes into a few virtual obstacles close in front of
 * the robot. Obstacles are kept in the robot frame (m), carried along with
 * odometry, confirmed by echoes close to them, and forgotten after a time,
 * beyond the far end of the near zone, or whenever the robot is not fit to
 * listen (fallen, penalized, uncalibrated, lifted).
 */
class MultiObstacleModelProvider : public MultiObstacleModelProviderBase
{
public:
  MultiObstacleModelProvider();

  void init() override;
  void update(ObstacleModel& obstacleModel) override;

private:
  /** The last five echoes of one sonar, with their running sum. */
  class SonarEchoBuffer
  {
  public:
    void add(const Vector2<>& point);
    void clear();
    Vector2<> average() const { return count == 0 ? Vector2<>() : sum / static_cast<double>(count); }

  private:
    static constexpr int size = 5;
    int writePosition = size - 1; // the first echo goes to slot 0
    int count = 0;
    std::array<Vector2<>, size> entries;
    Vector2<> sum;
  };

  struct VirtualObstacle
  {
    Pose2D pose;    // robot frame
    unsigned time;  // FrameInfo ms of the last echo that created, confirmed or moved it
    int slot;
  };

  bool fitForSonar() const;
  void shiftByOdometry();
  void expire();
  void remove(int position);
  void hearEchoes();
  bool addVirtualObstacle(const Vector2<>& point);
  static double bearingDifference(double a, double b);

  Range<double> nearZone; // m
  double distanceThreshold = 0.15;
  double angleThreshold = 0.2;
  int timeThreshold = 5000;
  int capacity = 10;

  std::vector<VirtualObstacle> obstacles; // dense, count = size
  std::vector<int> slotMap;               // slot id -> position, -1 when free
  std::array<SonarEchoBuffer, 2> echoes;  // left, right
  Pose2D lastOdometry;
  bool removeObstacles = false;
  DebugModifyEntry* removeObstaclesEntry;
};
