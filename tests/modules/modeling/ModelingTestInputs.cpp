/*
 * Supplies the modules under test with made-up inputs through one shared Inputs object. A test
 * changes that object, directly or with seeLandmarksFrom, and the update overloads copy the
 * matching parts into the representations when they are called. Values therefore have to be set
 * before the cycle that should see them, and they stay in force until they are overwritten.
 */
#include "ModelingTestInputs.h"

#include <cmath>

#include "math/Common.h"

namespace modelingtest
{
// The object is created on the first call and lives until the program ends, so values left by one
// test are still there for the next one in the same process.
Inputs& inputs()
{
  static Inputs theInputs;
  return theInputs;
}

void fillSimulatorField(FieldDimensions& field)
{
  field.loaded = true;
  field.fieldLength = 30.f;
  field.halfFieldLength = 15.f;
  field.fieldWidth = 20.f;
  field.halfFieldWidth = 10.f;
  field.borderStripWidth = 1.f;
  field.goalWidth = 2.1f;
  field.halfGoalWidth = 1.05f;
  field.lineWidth = 0.05f;
  field.centerCircleRadius = 2.f;
}

// Every line gets its own newline and the order is kept; an empty list yields just the [main]
// header.
std::string processConfig(std::initializer_list<const char*> lines)
{
  std::string text = "[main]\n";
  for(const char* line : lines)
    text += std::string(line) + "\n";
  return text;
}

namespace
{
double round2(double value)
{
  return std::round(value * 100.0) / 100.0;
}

// Head yaw and robot rotation are both subtracted from the field direction. From the origin with
// the head at 40 deg, goal post 0 at (15, 1.05) gives 15.04 m and -36.00 deg.
PolarObservation observe(const Pose2D& pose, double headYaw, double lx, double ly, double height)
{
  const double dx = lx - pose.translation.x, dy = ly - pose.translation.y;
  const double ground = std::sqrt(dx * dx + dy * dy);
  PolarObservation o;
  o.distance = static_cast<float>(round2(std::sqrt(ground * ground + height * height)));
  o.horizontalAngle = static_cast<float>(round2(toDegrees(normalizeAngle(std::atan2(dy, dx) - pose.rotation - headYaw))));
  o.verticalAngle = static_cast<float>(round2(toDegrees(std::atan2(-height, ground))));
  return o;
}
} // namespace

void seeLandmarksFrom(const Pose2D& pose, double headYaw)
{
  // Ids as the percepts give them: 0 (L, W), 1 (L, -W), 2 (-L, W), 3 (-L, -W).
  const double l = 15.0, w = 10.0, g = 1.05;
  const double sx[4] = {l, l, -l, -l};
  const double sy[4] = {1, -1, 1, -1};
  // Clearing first drops entries a test added under other ids; the loop then fills 0 to 3, whether
  // or not the head faces them.
  inputs().flags.clear();
  inputs().goalPosts.clear();
  inputs().headYaw = headYaw;
  for(int id = 0; id < 4; ++id)
  {
    // The camera is about 0.47 m above the landmarks' reference points.
    inputs().flags[id] = observe(pose, headYaw, sx[id], sy[id] * w, 0.47);
    inputs().goalPosts[id] = observe(pose, headYaw, sx[id], sy[id] * g, 0.47);
  }
}
} // namespace modelingtest

using modelingtest::inputs;

void ModelingTestInputs::update(FieldDimensions& field)
{
  modelingtest::fillSimulatorField(field);
}

void ModelingTestInputs::update(FrameInfo& frameInfo)
{
  frameInfo.time = inputs().time;
  frameInfo.timeMs = static_cast<int>(inputs().time * 1000.0);
  // Counts calls rather than time, so the frame number grows even if a test leaves the time
  // unchanged.
  ++frameInfo.frameNumber;
}

void ModelingTestInputs::update(PlayerInfo& playerInfo)
{
  playerInfo.isValid = true;
  playerInfo.unum = inputs().unum;
  playerInfo.teamInt = 0;
  playerInfo.penalized = inputs().penalized;
}

void ModelingTestInputs::update(Gamestate& gamestate)
{
  gamestate.playmodeInt = inputs().playMode;
}

void ModelingTestInputs::update(JointData& jointData)
{
  jointData.joints[0].angle = static_cast<float>(inputs().headYaw);
  jointData.joints[1].angle = static_cast<float>(inputs().headPitch);
}

void ModelingTestInputs::update(Odometry& odometry)
{
  odometry.pose = inputs().odometry;
}

void ModelingTestInputs::update(FlagPercept& flagPercept)
{
  // Assigns the whole map, so a flag removed from the inputs also disappears from the percept.
  flagPercept.flags = inputs().flags;
}

void ModelingTestInputs::update(GoalPercept& goalPercept)
{
  goalPercept.polarPosts = inputs().goalPosts;
}

void ModelingTestInputs::update(RobotPartPercept& robotPartPercept)
{
  robotPartPercept.teammates = inputs().teammateParts;
  robotPartPercept.opponents = inputs().opponentParts;
}

// Takes the same input pose as the LocalRobotPose overload, which keeps the two in agreement.
void ModelingTestInputs::update(RobotPose& robotPose)
{
  robotPose.pose = inputs().robotPose;
  robotPose.confidence = 1.0;
}

void ModelingTestInputs::update(LocalRobotPose& localRobotPose)
{
  localRobotPose.pose = inputs().robotPose;
  localRobotPose.confidence = 1.0;
}

MAKE_MODULE(ModelingTestInputs)
