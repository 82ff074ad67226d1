/*
 * Keeps one head filter per opponent number and publishes the result twice, as OtherRobots and
 * LocalOtherRobots. Each cycle first derives the odometry step, which carry then applies to the
 * filters. Tracks with a head percept in this cycle get a time and a measurement update, the other
 * known tracks only the time update. The update methods just copy the tracks, so they show the
 * state left by the last execute.
 */
#include "modules/modeling/AgentLocator.h"

#include <cmath>
#include <cstdio>

#include "math/Common.h"
#include "framework/Logging.h"

void AgentLocator::init()
{
  seenThisCycle.fill(false);
}

void AgentLocator::carry(PartEkf& filter) const
{
  // Shift first, then turn back: after a walk of 0.1 m straight ahead, a head at (2, 0) is carried
  // to (1.9, 0). The filter's state x stays as it is here; both callers run timeUpdate right
  // after.
  filter.carriedPosition = (Vector2<>(filter.x(1), filter.x(2)) - odometryStep).rotate(-odometryTurn);
}

void AgentLocator::execute()
{
  // Percepts are relative to the head: R = Rz(yaw) * Ry(-pitch) turns them
  // into the robot's axes.
  const JointValues& joints = getJointData()->joints;
  const double yaw = joints[0].angle, pitch = joints[1].angle;
  const double cy = std::cos(yaw), sy = std::sin(yaw);
  const double cp = std::cos(-pitch), sp = std::sin(-pitch);

  const Pose2D& odometry = getOdometry()->pose;
  // Rotating by the negative old heading expresses the step in the previous robot frame, the frame
  // the filter positions are still in.
  odometryStep = (odometry.translation - lastOdometry.translation).rotate(-lastOdometry.rotation);
  odometryTurn = normalizeAngle(odometry.rotation - lastOdometry.rotation);

  seenThisCycle.fill(false);

  const Pose2D& robotPose = getLocalRobotPose()->pose;
  const double ca = std::cos(robotPose.rotation), sa = std::sin(robotPose.rotation);
  const PartEkf::Vector u(0);
  PartEkf::Vector z(3);
  for(const RobotPartPerceptPart& part : getRobotPartPercept()->opponents)
  {
    // The range check has to come before the number is used as an index into tracks and
    // seenThisCycle.
    if(part.kind != RobotPartPerceptPart::head || part.playerId < 1 || part.playerId > maxPlayerNumber)
      continue;
    const std::size_t number = static_cast<std::size_t>(part.playerId);
    seenThisCycle[number] = true;

    const double r = part.distance;
    const double h = fromDegrees(part.horizontalAngle), v = fromDegrees(part.verticalAngle);
    const double px = r * std::cos(v) * std::cos(h);
    const double py = r * std::cos(v) * std::sin(h);
    const double pz = r * std::sin(v);
    const double qx = cp * px + sp * pz; // Ry(-pitch)
    // With pitch 0.5 rad, sp is -0.479, so a head 1 m straight ahead of the camera gets qz =
    // 0.479: positive pitch looks up.
    const double qz = -sp * px + cp * pz;
    z(1) = cy * qx - sy * py; // Rz(yaw)
    z(2) = sy * qx + cy * py;
    z(3) = qz + cameraHeight;

    HeadTrack& track = tracks[number];
    carry(track.filter);
    track.filter.timeUpdate(u);
    track.filter.measurementUpdate(z);
    const double x1 = track.filter.x(1), x2 = track.filter.x(2);
    // The field position is refreshed here only, while the relative one goes on moving with the
    // filter when the head is out of sight.
    track.fieldPosition[0] = robotPose.translation.x + x1 * ca - x2 * sa;
    track.fieldPosition[1] = robotPose.translation.y + x1 * sa + x2 * ca;
    track.fieldPosition[2] = track.filter.x(3);
    track.fieldPosition[3] = 1.0;
    track.tracked = true;
  }

  // Opponents out of sight move with the odometry and their own velocity.
  for(std::size_t number = 1; number <= maxPlayerNumber; ++number)
  {
    HeadTrack& track = tracks[number];
    if(track.tracked && !seenThisCycle[number])
    {
      carry(track.filter);
      track.filter.timeUpdate(u);
    }
  }
  lastOdometry = odometry;
}

void AgentLocator::fillOpponents(OtherRobotsData& robots, bool print) const
{
  robots.opponents.clear();
  for(std::size_t number = 1; number <= maxPlayerNumber; ++number)
  {
    const HeadTrack& track = tracks[number];
    if(!track.tracked)
      continue;
    const PartEkf& filter = track.filter;
    if(print)
    {
      logging::info("%g %g %g\n", filter.x(1), filter.x(2), filter.x(3));
    }
    OtherRobotsData::Robot& robot = robots.opponents.emplace_back();
    robot.unum = static_cast<int>(number);
    robot.pose = Pose2D(0.0, track.fieldPosition[0], track.fieldPosition[1]);
    // Only the sign carries information: a head filtered at more than 0.1 m counts as upright, a
    // lower one as lying. The vector is not of unit length.
    robot.upright = Vector3<>(0.0, 0.0, filter.x(3) > 0.1 ? 0.5 : -0.5);
    robot.relativePose = Pose2D(0.0, filter.x(1), filter.x(2));
    robot.confidence = 1.0;
  }
}

void AgentLocator::update(OtherRobots& otherRobots)
{
  fillOpponents(otherRobots, false);
}

void AgentLocator::update(LocalOtherRobots& localOtherRobots)
{
  fillOpponents(localOtherRobots, true);
}

MAKE_MODULE(AgentLocator)
