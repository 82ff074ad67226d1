#include "modules/modeling/NaiveAgentLocator.h"

#include <cmath>

#include "math/Common.h"
#include "modules/simulation/representations/JointId.h"

void NaiveAgentLocator::execute()
{
  const RobotPartPercept& percept = *getRobotPartPercept();
  createTracks(percept.teammates, teammateTracks, true);
  createTracks(percept.opponents, opponentTracks, false);
  trackParts(percept.teammates, teammateTracks, true);
  trackParts(percept.opponents, opponentTracks, false);
  updateFieldParts(teammateTracks);
  updateFieldParts(opponentTracks);
  lastOdometry = getOdometry()->pose;
}

void NaiveAgentLocator::createTracks(const std::vector<RobotPartPerceptPart>& percepts, TrackTable& tracks,
                                     bool ownTeam)
{
  const int ownNumber = getPlayerInfo()->unum;
  for(const RobotPartPerceptPart& part : percepts)
  {
    if(!isPlayerNumber(part.playerId) || (ownTeam && part.playerId == ownNumber))
      continue;
    tracks[static_cast<std::size_t>(part.playerId)].exists = true;
  }
}

namespace
{
// R = Rz(yaw) * Ry(-pitch): turns a percept relative to the head into the
// robot's axes (the origin stays at the camera point).
struct HeadRotation
{
  double cosYaw, sinYaw; // head yaw
  double cosB, sinB;     // minus head pitch

  Vector3<> toRobot(const RobotPartPerceptPart& part) const
  {
    const double r = part.distance;
    const double h = fromDegrees(part.horizontalAngle);
    const double v = fromDegrees(part.verticalAngle);
    const double px = r * std::cos(v) * std::cos(h);
    const double py = r * std::cos(v) * std::sin(h);
    const double pz = r * std::sin(v);
    const double qx = cosB * px + sinB * pz;
    const double qz = -sinB * px + cosB * pz;
    return Vector3<>(cosYaw * qx - sinYaw * py, sinYaw * qx + cosYaw * py, qz);
  }
};
} // namespace

void NaiveAgentLocator::moveUnseenParts(TrackTable& tracks) const
{
  // The robot's own movement since the previous cycle, in the robot frame of
  // the previous cycle.
  const Pose2D& odometry = getOdometry()->pose;
  const double q0 = lastOdometry.rotation;
  const double tx = odometry.translation.x - lastOdometry.translation.x;
  const double ty = odometry.translation.y - lastOdometry.translation.y;
  const double dx = tx * std::cos(q0) + ty * std::sin(q0);
  const double dy = -tx * std::sin(q0) + ty * std::cos(q0);
  const double e = normalizeAngle(odometry.rotation - q0);
  const double cosE = std::cos(e), sinE = std::sin(e);

  // Parts out of sight move opposite to the robot's own motion: turned by -e,
  // then shifted back by the translation step.
  for(RobotTrack& track : tracks)
    for(std::size_t kind = 0; kind < numOfPartKinds; ++kind)
      if(track.hasPart[kind] && !track.seenNow[kind])
      {
        Vector3<>& p = track.relativeParts[kind];
        const double x = p.x * cosE + p.y * sinE - dx;
        const double y = -p.x * sinE + p.y * cosE - dy;
        p.x = x;
        p.y = y;
      }
}

void NaiveAgentLocator::trackParts(const std::vector<RobotPartPerceptPart>& percepts, TrackTable& tracks,
                                   bool ownTeam)
{
  const JointValues& joints = getJointData()->joints;
  const double yaw = joints[headYaw].angle;
  const double pitch = joints[headPitch].angle;
  const HeadRotation head{std::cos(yaw), std::sin(yaw), std::cos(-pitch), std::sin(-pitch)};

  for(RobotTrack& track : tracks)
    track.seenNow.fill(false);

  const int ownNumber = getPlayerInfo()->unum;
  const double now = getFrameInfo()->time;
  for(const RobotPartPerceptPart& part : percepts)
  {
    if(!isPlayerNumber(part.playerId) || (ownTeam && part.playerId == ownNumber) || part.kind < 0 ||
       part.kind >= numOfPartKinds)
      continue;
    RobotTrack& track = tracks[static_cast<std::size_t>(part.playerId)];
    const std::size_t kind = static_cast<std::size_t>(part.kind);
    track.relativeParts[kind] = head.toRobot(part);
    track.hasPart[kind] = true;
    track.seenNow[kind] = true;
    track.lastSeen[kind] = now;
    track.hasLastSeen[kind] = true;
  }
  moveUnseenParts(tracks);
}

void NaiveAgentLocator::updateFieldParts(TrackTable& tracks)
{
  const Pose2D& pose = getLocalRobotPose()->pose;
  const double c = std::cos(pose.rotation), s = std::sin(pose.rotation);
  for(RobotTrack& track : tracks)
    for(std::size_t kind = 0; kind < numOfPartKinds; ++kind)
      if(track.hasPart[kind])
      {
        // fieldParts start at the origin when the part is new, so a new robot
        // appears half-way and approaches its measured place by halves.
        const Vector3<>& p = track.relativeParts[kind];
        const Vector3<> field(p.x * c - p.y * s + pose.translation.x, p.x * s + p.y * c + pose.translation.y, p.z);
        Vector3<>& smoothed = track.fieldParts[kind];
        smoothed.x += 0.5 * (field.x - smoothed.x);
        smoothed.y += 0.5 * (field.y - smoothed.y);
        smoothed.z += 0.5 * (field.z - smoothed.z);
      }
}

void NaiveAgentLocator::fillRobots(std::vector<OtherRobotsData::Robot>& robots, const TrackTable& tracks) const
{
  robots.clear();
  const double now = getFrameInfo()->time;
  for(std::size_t number = 1; number < tracks.size(); ++number)
  {
    const RobotTrack& track = tracks[number];
    if(!track.exists)
      continue;
    double sumX = 0.0, sumY = 0.0, sumHeight = 0.0;
    int parts = 0;
    for(std::size_t kind = 0; kind < numOfPartKinds; ++kind)
      if(track.hasPart[kind])
      {
        sumX += track.fieldParts[kind].x;
        sumY += track.fieldParts[kind].y;
        sumHeight += track.fieldParts[kind].z + cameraHeight;
        ++parts;
      }
    // The small addend keeps a track without parts at means of 0.
    const double count = parts + 0.00001;

    // Confidence falls with the time since the head was seen (never: time 0).
    const double headTime = track.hasLastSeen[0] ? track.lastSeen[0] : 0.0;
    // Capped at 1 for a clock that is not yet running (FrameInfo starts at -1 s).
    const double age = now + 1.0 - headTime;
    const double confidence = age > 1.0 ? 1.0 / age : 1.0;
    if(!(confidence > 0.2))
      continue;

    OtherRobotsData::Robot& robot = robots.emplace_back();
    robot.unum = static_cast<int>(number);
    robot.pose = Pose2D(0.0, sumX / count, sumY / count);
    robot.upright = Vector3<>(0.0, 0.0, sumHeight / count > 0.1 ? 0.5 : -0.5);
    robot.confidence = confidence;
  }
}

void NaiveAgentLocator::fill(OtherRobotsData& data) const
{
  fillRobots(data.teammates, teammateTracks);
  fillRobots(data.opponents, opponentTracks);
}

void NaiveAgentLocator::update(OtherRobots& otherRobots)
{
  fill(otherRobots);
}

void NaiveAgentLocator::update(LocalOtherRobots& localOtherRobots)
{
  fill(localOtherRobots);
}

MAKE_MODULE(NaiveAgentLocator)
