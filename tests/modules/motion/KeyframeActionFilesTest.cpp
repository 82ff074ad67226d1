// The shipped special-action files under actions/: they read without a
// message, stay inside the joint stops and the motor speed, mirror each other
// left and right, and keep the centre of mass over the supporting foot in
// every posture in which the robot stands, by forward kinematics of the body.

#include "modules/simulation/representations/JointData.h"

#include "math/Common.h"
#include "modules/body/representations/FKModel.h"
#include "modules/motion/SpecialAction.h"
#include "support/ModuleHarness.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using testsupport::ModuleHarness;

namespace
{
// Joint stops of the simulated Nao (robot type 0) in degrees, by JointId.
struct Limits
{
  double min, max;
};
constexpr Limits jointLimits[22] = {
  {-120, 120}, {-45, 45},                                  // head yaw, pitch
  {-120, 120}, {-1, 95}, {-120, 120}, {-90, 1},            // left arm
  {-120, 120}, {-95, 1}, {-120, 120}, {-1, 90},            // right arm
  {-90, 1}, {-25, 45}, {-25, 100}, {-130, 1}, {-45, 75}, {-45, 25}, // left leg
  {-90, 1}, {-45, 25}, {-25, 100}, {-130, 1}, {-45, 75}, {-25, 45}, // right leg
};
constexpr double maxJointSpeed = 6.1395 * 180.0 / 3.141592653589793; // deg/s, the motors' clamp

// Sole of each foot in the foot's frame (x forward, y left, z up; origin at
// the centre of the foot box), m.
constexpr double soleHalfLength = 0.08;
constexpr double soleHalfWidth = 0.04;
constexpr double soleBelowFootCentre = 0.01;
constexpr double comMargin = 0.01;      // m the centre of mass keeps from the edge of the support
constexpr double swingClearance = 0.005; // m between a lifted foot and the ground
constexpr double flatTolerance = 0.003;  // m, about 1 degree over the length of a sole

const char* const actionNames[15] = {
  "stand", "stand_up_front", "stand_up_back", "kick_right", "kick_left", "kick_right_6m", "kick_left_6m",
  "kick_right_small_forward", "kick_left_small_forward", "kick_right_side", "kick_left_side",
  "kick_right_forward_side", "kick_left_forward_side", "kick_right_forward_side_90", "kick_left_forward_side_90"};

std::string actionPath(const std::string& name)
{
  return std::string(testsupport::sourceDir()) + "/actions/" + name + ".act";
}

std::vector<SpecialActionState> keyframes(const std::string& name)
{
  SpecialAction action;
  const std::string printed = ModuleHarness::captureOutput([&] { action = SpecialAction(actionPath(name)); });
  EXPECT_EQ(printed, "") << name;
  std::vector<SpecialActionState> states;
  for(std::size_t i = 0; i < action.size(); ++i)
    states.push_back(action.getNextState()); // every shipped keyframe has a duration
  return states;
}

/**
 * How the robot stands in a keyframe, one letter per keyframe:
 *   B  on both feet, centre of mass inside the hull of both soles
 *   l  on both feet, centre of mass over the left sole (weight shifted)
 *   r  on both feet, centre of mass over the right sole
 *   L  on the left foot alone, the right foot lifted
 *   R  on the right foot alone
 *   -  not on its feet (lying, sitting, kneeling): not checked
 */
struct Support
{
  const char* name;
  const char* postures;
};

Vector3<> inFrame(const Pose3D& frame, const Vector3<>& point)
{
  return frame.rotation.transpose() * (point - frame.translation);
}

std::vector<Vector3<>> soleCorners(const Pose3D& foot)
{
  std::vector<Vector3<>> corners;
  for(double x : {-soleHalfLength, soleHalfLength})
    for(double y : {-soleHalfWidth, soleHalfWidth})
      corners.push_back(foot * Vector3<>(x, y, -soleBelowFootCentre));
  return corners;
}

// Distance of a point inside a convex polygon (counter-clockwise) to its
// nearest edge; negative outside.
double insideDistance(const std::vector<Vector3<>>& polygon, double x, double y)
{
  double distance = 1e9;
  for(std::size_t i = 0; i < polygon.size(); ++i)
  {
    const Vector3<>& a = polygon[i];
    const Vector3<>& b = polygon[(i + 1) % polygon.size()];
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double length = std::sqrt(ex * ex + ey * ey);
    distance = std::min(distance, (ex * (y - a.y) - ey * (x - a.x)) / length);
  }
  return distance;
}

// Counter-clockwise convex hull of points in the x-y plane.
std::vector<Vector3<>> hull(std::vector<Vector3<>> points)
{
  std::sort(points.begin(), points.end(),
            [](const Vector3<>& a, const Vector3<>& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](const Vector3<>& o, const Vector3<>& a, const Vector3<>& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<Vector3<>> result(2 * points.size());
  std::size_t k = 0;
  for(std::size_t i = 0; i < points.size(); ++i)
  {
    while(k >= 2 && cross(result[k - 2], result[k - 1], points[i]) <= 0)
      --k;
    result[k++] = points[i];
  }
  for(std::size_t i = points.size() - 1, t = k + 1; i > 0; --i)
  {
    while(k >= t && cross(result[k - 2], result[k - 1], points[i - 1]) <= 0)
      --k;
    result[k++] = points[i - 1];
  }
  result.resize(k - 1);
  return result;
}

class KeyframeActionFilesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    harness = std::make_unique<ModuleHarness>("[main]\nRobotModelProvider FKModel\n");
    harness->set<JointData>();
    ASSERT_TRUE(harness->init());
  }

  const FKModel& kinematics(const SpecialActionState& state)
  {
    for(int joint = 0; joint < 22; ++joint)
      harness->fed<JointData>().joints[joint].angle = static_cast<float>(state.getJoint(joint) * pi / 180.0);
    harness->runCycles(1);
    return *harness->get<FKModel>();
  }

  // Checks one keyframe's posture; returns a description of what is wrong, empty when nothing.
  std::string checkPosture(const SpecialActionState& state, char posture, double clearance = swingClearance)
  {
    if(posture == '-')
      return "";
    const FKModel& model = kinematics(state);
    const Pose3D& left = model.bodyPartPoses[16];
    const Pose3D& right = model.bodyPartPoses[22];
    const bool leftSupports = posture != 'R' && posture != 'r';
    const Pose3D& support = leftSupports ? left : right;
    const Pose3D& other = leftSupports ? right : left;
    std::ostringstream problems;

    // Everything in the frame of the supporting sole, whose z axis is vertical.
    const Vector3<> com = inFrame(support, model.centerOfMass);
    std::vector<Vector3<>> otherCorners;
    for(const Vector3<>& corner : soleCorners(other))
      otherCorners.push_back(inFrame(support, corner));
    double otherLowest = 1e9, otherHighest = -1e9;
    for(const Vector3<>& corner : otherCorners)
    {
      otherLowest = std::min(otherLowest, corner.z + soleBelowFootCentre);
      otherHighest = std::max(otherHighest, corner.z + soleBelowFootCentre);
    }

    const bool bothOnGround = posture == 'B' || posture == 'l' || posture == 'r';
    if(bothOnGround && (otherLowest < -flatTolerance || otherHighest > flatTolerance))
      problems << " other sole not flat on the ground (" << otherLowest * 1000 << ".." << otherHighest * 1000 << " mm);";
    if(!bothOnGround && otherLowest < clearance)
      problems << " lifted foot only " << otherLowest * 1000 << " mm above the ground;";
    if(otherLowest < -flatTolerance)
      problems << " other foot below the ground;";

    std::vector<Vector3<>> area;
    if(posture == 'B')
    {
      area = soleCorners(Pose3D());
      for(const Vector3<>& corner : otherCorners)
        area.push_back(corner);
      area = hull(area);
    }
    else
      area = hull(soleCorners(Pose3D()));
    const double distance = insideDistance(area, com.x, com.y);
    if(distance < comMargin)
      problems << " centre of mass (" << com.x * 1000 << ", " << com.y * 1000 << ") mm is " << distance * 1000
               << " mm inside the support;";
    return problems.str();
  }

  std::unique_ptr<ModuleHarness> harness;
};

SpecialActionState mirrored(const SpecialActionState& state)
{
  // Same sign on both sides: shoulder pitch, hip yaw-pitch, hip pitch, knee,
  // ankle pitch; the others turn about axes that mirror.
  const int pairs[][2] = {{2, 6}, {3, 7}, {4, 8}, {5, 9}, {10, 16}, {11, 17}, {12, 18}, {13, 19}, {14, 20}, {15, 21}};
  const bool negate[] = {false, true, true, true, false, true, false, false, false, true};
  SpecialActionState result = state;
  for(int i = 0; i < 10; ++i)
  {
    const float sign = negate[i] ? -1.f : 1.f;
    result.setJoint(pairs[i][0], sign * state.getJoint(pairs[i][1]));
    result.setJoint(pairs[i][1], sign * state.getJoint(pairs[i][0]));
  }
  return result;
}
} // namespace

TEST_F(KeyframeActionFilesTest, EveryFileStaysWithinStopsAndMotorSpeed)
{
  for(const char* name : actionNames)
  {
    const std::vector<SpecialActionState> states = keyframes(name);
    ASSERT_GE(states.size(), 2u) << name;
    for(std::size_t k = 0; k < states.size(); ++k)
    {
      EXPECT_GE(states[k].getDuration(), 20.f) << name << " keyframe " << k; // at least one cycle
      for(int joint = 2; joint < 22; ++joint)
      {
        const double angle = states[k].getJoint(joint);
        EXPECT_GE(angle, jointLimits[joint].min) << name << " keyframe " << k << " joint " << joint;
        EXPECT_LE(angle, jointLimits[joint].max) << name << " keyframe " << k << " joint " << joint;
        if(k > 0)
        {
          const double speed = std::abs(angle - states[k - 1].getJoint(joint)) / states[k].getDuration() * 1000.0;
          EXPECT_LE(speed, maxJointSpeed) << name << " keyframe " << k << " joint " << joint;
        }
      }
    }
  }
}

TEST_F(KeyframeActionFilesTest, MotionsStartAndEndInTheStand)
{
  const std::vector<SpecialActionState> stand = keyframes("stand");
  ASSERT_FALSE(stand.empty());
  for(const SpecialActionState& state : stand)
    EXPECT_EQ(state.getJoints(), stand.front().getJoints()); // the stand holds one posture
  for(int id = 1; id < 15; ++id)
  {
    const std::vector<SpecialActionState> states = keyframes(actionNames[id]);
    ASSERT_FALSE(states.empty()) << actionNames[id];
    EXPECT_EQ(states.back().getJoints(), stand.front().getJoints()) << actionNames[id] << " ends elsewhere";
    if(id >= 3) // kicks start from standing; the stand-ups from the ground
    {
      EXPECT_EQ(states.front().getJoints(), stand.front().getJoints()) << actionNames[id] << " starts elsewhere";
    }
  }
}

TEST_F(KeyframeActionFilesTest, LeftKicksMirrorRightKicks)
{
  for(int id = 3; id < 15; id += 2)
  {
    const std::vector<SpecialActionState> right = keyframes(actionNames[id]);
    const std::vector<SpecialActionState> left = keyframes(actionNames[id + 1]);
    ASSERT_EQ(left.size(), right.size()) << actionNames[id + 1];
    for(std::size_t k = 0; k < right.size(); ++k)
    {
      EXPECT_EQ(left[k].getJoints(), mirrored(right[k]).getJoints()) << actionNames[id + 1] << " keyframe " << k;
      EXPECT_EQ(left[k].getDuration(), right[k].getDuration()) << actionNames[id + 1] << " keyframe " << k;
    }
  }
}

TEST_F(KeyframeActionFilesTest, CentreOfMassStaysOverTheSupport)
{
  // Kicks name the kicking foot; they shift the weight onto the other foot
  // before it lifts. The stand-ups are checked once the robot is on its feet.
  const Support supports[] = {
    {"stand", "BB"},
    {"stand_up_front", "------BBB"},
    {"stand_up_back", "-----BBBB"},
    {"kick_right", "BlLLLLLLlB"},
    {"kick_left", "BrRRRRRRrB"},
    {"kick_right_6m", "BlLLLLLLlB"},
    {"kick_left_6m", "BrRRRRRRrB"},
    {"kick_right_small_forward", "BlLLLLlB"},
    {"kick_left_small_forward", "BrRRRRrB"},
    {"kick_right_side", "BlLLLLlB"},
    {"kick_left_side", "BrRRRRrB"},
    {"kick_right_forward_side", "BlLLLLlB"},
    {"kick_left_forward_side", "BrRRRRrB"},
    {"kick_right_forward_side_90", "BlLLLLlB"},
    {"kick_left_forward_side_90", "BrRRRRrB"},
  };
  for(const Support& support : supports)
  {
    const std::vector<SpecialActionState> states = keyframes(support.name);
    ASSERT_EQ(states.size(), std::string(support.postures).size()) << support.name;
    for(std::size_t k = 0; k < states.size(); ++k)
    {
      const std::string problems = checkPosture(states[k], support.postures[k]);
      EXPECT_EQ(problems, "") << support.name << " keyframe " << k << " (" << support.postures[k] << ")";

      // On one foot, the whole way between two keyframes: the swinging foot
      // must not touch the ground, the centre of mass must not leave the sole.
      const char from = k > 0 ? support.postures[k - 1] : '-';
      const char to = support.postures[k];
      if((from == 'L' || from == 'R') && from == to)
        for(int step = 1; step < 10; ++step)
        {
          SpecialActionState between;
          for(int joint = 2; joint < 22; ++joint)
            between.setJoint(joint, states[k - 1].getJoint(joint) +
                                      (states[k].getJoint(joint) - states[k - 1].getJoint(joint)) * step / 10.f);
          const std::string problems = checkPosture(between, to, 0.0);
          EXPECT_EQ(problems, "") << support.name << " between keyframes " << k - 1 << " and " << k << " at "
                                  << step * 10 << "%";
        }
    }
  }
}
