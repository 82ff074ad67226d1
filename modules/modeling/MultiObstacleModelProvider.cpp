/*
 * Keeps a short list of obstacles in the robot frame, fed by sonar distances. Each cycle moves the
 * list by the odometry step, drops stale or distant entries, lets averaged echoes confirm, create
 * or shift an obstacle, and copies the poses out. The list is dense and unordered; slotMap records
 * the position of each obstacle under its slot id, so additions and removals must change both
 * together. init has to run before the first update, as it sizes slotMap and sets the near zone.
 */
#include "modules/modeling/MultiObstacleModelProvider.h"

#include <cmath>
#include <cstdio>

#include "framework/DebugRegistry.h"
#include "math/Common.h"
#include "framework/Logging.h"

MultiObstacleModelProvider::MultiObstacleModelProvider()
  : removeObstaclesEntry(registerDebugModify("module:MultiObstacleModelProvider:removeObstacles"))
{}

void MultiObstacleModelProvider::init()
{
  nearZone = Range<double>(config.getDouble("usModelingLimts.near", 0.2), config.getDouble("usModelingLimts.far", 0.5));
  distanceThreshold = config.getDouble("virtualObstacleDistanceThreshold", 0.15);
  angleThreshold = config.getFloat("virtualObstacleAngleThreshold", 0.2f);
  timeThreshold = config.getInt("virtualObstacleTimeThreshold", 5000);
  capacity = config.getInt("maximumNumberOfActivePoses", 10);
  if(capacity < 1)
  {
    // Without room for one obstacle an echo would have nothing to replace.
    logging::info("MultiObstacleModelProvider: maximumNumberOfActivePoses = %d is below 1, using 1\n", capacity);
    capacity = 1;
  }
  obstacles.reserve(static_cast<std::size_t>(capacity));
  slotMap.assign(static_cast<std::size_t>(capacity), -1);
}

bool MultiObstacleModelProvider::fitForSonar() const
{
  return !getFallState()->fallen && !getPlayerInfo()->penalized && getTorsoAngles()->calibrated &&
         getGroundContactState()->contact;
}

// One correction is enough because both bearings come from atan2 and differ by at most a full
// turn: 3.0 and -3.0 give 6.0, wrapped to about -0.28.
double MultiObstacleModelProvider::bearingDifference(double a, double b)
{
  double difference = a - b;
  if(difference > pi)
    difference -= pi2;
  else if(difference < -pi)
    difference += pi2;
  return difference;
}

void MultiObstacleModelProvider::SonarEchoBuffer::add(const Vector2<>& point)
{
  // In a full buffer the next position holds the oldest echo, which must leave the sum before it
  // is overwritten; the sixth echo replaces the first.
  writePosition = (writePosition + 1) % size;
  if(count == size)
    sum -= entries[static_cast<std::size_t>(writePosition)];
  else
    ++count;
  sum += point;
  entries[static_cast<std::size_t>(writePosition)] = point;
}

void MultiObstacleModelProvider::SonarEchoBuffer::clear()
{
  // Old entries may stay: with count at 0, add overwrites them without subtracting them.
  writePosition = size - 1;
  count = 0;
  sum = Vector2<>();
}

void MultiObstacleModelProvider::shiftByOdometry()
{
  // The obstacles stay where they are on the field; the robot frame moves.
  const Pose2D offset = getOdometry()->pose - lastOdometry;
  for(VirtualObstacle& obstacle : obstacles)
  {
    obstacle.pose.translation = (obstacle.pose.translation - offset.translation).rotate(-offset.rotation);
    obstacle.pose.rotation = normalizeAngle(obstacle.pose.rotation - offset.rotation);
  }
}

// Fills the gap with the last entry: removing position 0 of A, B, C leaves C, B and records 0 for
// C's slot. The slot is freed first, while the entry still holds its id.
void MultiObstacleModelProvider::remove(int position)
{
  const std::size_t i = static_cast<std::size_t>(position);
  slotMap[static_cast<std::size_t>(obstacles[i].slot)] = -1;
  if(i + 1 < obstacles.size())
  {
    obstacles[i] = obstacles.back();
    slotMap[static_cast<std::size_t>(obstacles[i].slot)] = position;
  }
  obstacles.pop_back();
}

void MultiObstacleModelProvider::expire()
{
  const unsigned now = static_cast<unsigned>(getFrameInfo()->timeMs);
  const bool fit = fitForSonar();
  for(int i = 0; i < static_cast<int>(obstacles.size());)
  {
    const VirtualObstacle& obstacle = obstacles[static_cast<std::size_t>(i)];
    // An obstacle exactly timeThreshold old is kept. An unfit robot fails this test for every
    // entry, which empties the list.
    if(now - obstacle.time <= static_cast<unsigned>(timeThreshold) && obstacle.pose.translation.abs() <= nearZone.max &&
       fit)
      ++i;
    else
      remove(i); // the last entry moved here and is examined next
  }
}

// Returns false only for a point outside the near zone; true tells hearEchoes that the echoes are
// used up. A matching obstacle is refreshed in time but not moved.
bool MultiObstacleModelProvider::addVirtualObstacle(const Vector2<>& point)
{
  if(!nearZone.isInside(point.abs()))
    return false;
  const unsigned now = static_cast<unsigned>(getFrameInfo()->timeMs);
  const double bearing = std::atan2(point.y, point.x);
  for(VirtualObstacle& obstacle : obstacles)
  {
    const Vector2<>& t = obstacle.pose.translation;
    if((t - point).abs() < distanceThreshold &&
       std::abs(bearingDifference(std::atan2(t.y, t.x), bearing)) < angleThreshold)
    {
      obstacle.time = now;
      return true;
    }
  }
  if(static_cast<int>(obstacles.size()) < capacity)
  {
    int slot = 0;
    // The scan needs no bound: each obstacle holds one slot and there are fewer obstacles than
    // slots.
    while(slotMap[static_cast<std::size_t>(slot)] != -1)
      ++slot;
    slotMap[static_cast<std::size_t>(slot)] = static_cast<int>(obstacles.size());
    obstacles.push_back(VirtualObstacle{Pose2D(bearing, point), now, slot});
    return true;
  }
  // Full: the obstacle nearest in bearing moves halfway towards the echo.
  VirtualObstacle* nearest = &obstacles[0];
  // Larger than any wrapped difference, so the first comparison succeeds.
  double nearestDifference = 2.0 * pi2;
  for(VirtualObstacle& obstacle : obstacles)
  {
    const Vector2<>& t = obstacle.pose.translation;
    const double difference = std::abs(bearingDifference(std::atan2(t.y, t.x), bearing));
    if(difference < nearestDifference)
    {
      nearestDifference = difference;
      nearest = &obstacle;
    }
  }
  nearest->time = now;
  nearest->pose.translation = (nearest->pose.translation + point) * 0.5;
  return true;
}

void MultiObstacleModelProvider::hearEchoes()
{
  const USPercept& us = *getUSPercept();
  // Each reading lies straight ahead of the robot at its distance.
  echoes[0].add(Vector2<>(us.ll, 0.0));
  // Far readings delay an obstacle: after five of 1.0 m, echoes of 0.3 m bring the average into
  // the default zone only at the fourth, (4 * 0.3 + 1.0) / 5 = 0.44.
  echoes[1].add(Vector2<>(us.rr, 0.0));
  const Vector2<> left = echoes[0].average(), right = echoes[1].average();
  if(nearZone.isInside(left.abs()) && nearZone.isInside(right.abs()))
  {
    // Two near averages make one obstacle, 0.30 and 0.40 m giving 0.35 m.
    if(addVirtualObstacle((left + right) * 0.5))
    {
      echoes[0].clear();
      echoes[1].clear();
    }
    return;
  }
  for(SonarEchoBuffer& buffer : echoes)
    if(nearZone.isInside(buffer.average().abs()) && addVirtualObstacle(buffer.average()))
      buffer.clear();
}

void MultiObstacleModelProvider::update(ObstacleModel& obstacleModel)
{
  // Shifting comes first so that the range check and echo matching use the current robot frame.
  shiftByOdometry();
  expire();
  if(getUSPercept()->updated && fitForSonar())
    hearEchoes();
  lastOdometry = getOdometry()->pose;

  if(removeObstaclesEntry->watchCount.load(std::memory_order_relaxed) > 0 ||
     removeObstaclesEntry->setMode.load(std::memory_order_relaxed) != 0)
    applyDebugModify(*removeObstaclesEntry, removeObstacles);

  if(obstacleModel.values.empty())
    obstacleModel.values.resize(static_cast<std::size_t>(capacity));
  // Hides the output only; tracking above continues, so the obstacles reappear once the flag is
  // cleared.
  if(removeObstacles)
  {
    obstacleModel.nbActive = 0;
    return;
  }
  // Readers must stop at nbActive, since later entries keep old poses.
  obstacleModel.nbActive = static_cast<int>(obstacles.size());
  for(std::size_t k = 0; k < obstacles.size() && k < obstacleModel.values.size(); ++k)
    obstacleModel.values[k] = obstacles[k].pose;
}

MAKE_MODULE(MultiObstacleModelProvider)
