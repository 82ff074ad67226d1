// The turn in place: which sequence a request starts, its key poses on the
// simulated robot's body model and its timing.

#include "StandKickHarness.h"
#include "framework/DebugRegistry.h"
#include "framework/StopFlag.h"
#include "tools/RobotModel/RobotModel.h"
#include "modules/body/representations/FKModel.h"
#include "modules/motion/FootPoseIK.h"
#include "modules/motion/SaveTurn.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using testsupport::ModuleHarness;

// The joint request as the motions find it in the agent, where motion control
// provides it after them: listed after the motion (which only uses it), it
// runs after it, so the first cycle has none yet. It commands the posture
// measured. The generic stand-in cannot stand in for it: it runs first.
MODULE(LateJointRequest)
  REQUIRES(JointData)
  PROVIDES(JointRequest)
END_MODULE
class LateJointRequest : public LateJointRequestBase
{
public:
  void update(JointRequest& request) override { request.joints = getJointData()->joints; }
};
MAKE_MODULE(LateJointRequest)

namespace
{
constexpr int cycleMs = 20;

class SaveTurnTest : public ::testing::Test
{
protected:
  void SetUp() override { crouchIn(harness); }

  static void crouchIn(ModuleHarness& run)
  {
    feedStandKickInputs(run);
    setPosture(run, crouch(30.));
  }

  static void request(ModuleHarness& run, int motion, double rotation)
  {
    run.fed<MotionRequest>().motion = motion;
    run.fed<MotionRequest>().walkRequest = Pose2D(rotation, 0., 0.);
  }
  void request(int motion, double rotation) { request(harness, motion, rotation); }

  static std::string cycleAt(ModuleHarness& run, int timeMs)
  {
    run.fed<FrameInfo>().timeMs = timeMs;
    run.fed<FrameInfo>().time = timeMs / 1000.;
    return ModuleHarness::captureOutput([&] { run.runCycles(1); });
  }
  std::string cycleAt(int timeMs) { return cycleAt(harness, timeMs); }

  /** One cycle without a request, so that the joint request holds the posture commanded. */
  void settle(int timeMs)
  {
    request(MotionId::DEAD, 0.);
    cycleAt(timeMs);
  }

  /** Cycles every 20 ms from `from` to `to` (both included); what they printed. */
  std::string cycles(int from, int to)
  {
    std::string printed;
    for(int t = from; t <= to; t += cycleMs)
      printed += cycleAt(t);
    return printed;
  }

  const WalkingEngineOutput& output() const { return *harness.get<WalkingEngineOutput>(); }

  /** Where the output puts an ankle relative to the centre of mass of its own posture (m). */
  Vector3<> ankle(bool left) const
  {
    RobotModel model;
    model.setupLike(*harness.get<FKModel>());
    model.update(output().joints);
    return FootPoseIK::getAnklePose(model, left).translation - model.centerOfMass;
  }

  void expectFeet(const Vector3<>& left, const Vector3<>& right, double roll, const std::string& what) const
  {
    const RotationMatrix tilt = RotationMatrix::fromRollPitchYaw(roll, 0., 0.);
    const Vector3<> l = tilt * left, r = tilt * right;
    const Vector3<> al = ankle(true), ar = ankle(false);
    // The posture's centre of mass moves with the legs; five passes bring the
    // feet to within a millimetre of it.
    EXPECT_NEAR(al.x, l.x, 0.001) << what;
    EXPECT_NEAR(al.y, l.y, 0.001) << what;
    EXPECT_NEAR(al.z, l.z, 0.001) << what;
    EXPECT_NEAR(ar.x, r.x, 0.001) << what;
    EXPECT_NEAR(ar.y, r.y, 0.001) << what;
    EXPECT_NEAR(ar.z, r.z, 0.001) << what;
  }

  ModuleHarness harness{standKickModules("SaveTurn WalkingEngineOutput\n")};
};

TEST_F(SaveTurnTest, TheRequestChoosesTheSequence)
{
  struct Case
  {
    const char* name;
    int motion;
    double rotation;
    int saveturn; // 0: not set
    double leftY, rightY, roll; // first key pose: feet y (m) and roll (rad)
  };
  ASSERT_TRUE(harness.init());
  int start = 0;
  for(const Case& c : {Case{"counter-clockwise", MotionId::WALK, 0.02, 0, 0.09, -0.01, 0.05},
                       Case{"clockwise", MotionId::WALK, -0.02, 0, 0.01, -0.09, -0.05},
                       Case{"stand with saveturn 2", MotionId::STAND, 0., 2, 0.01, -0.09, -0.05},
                       Case{"walk with saveturn 1", MotionId::WALK, -0.02, 1, 0.09, -0.01, 0.05}})
  {
    if(c.saveturn != 0)
    {
      DebugModifyEntry* entry = registerDebugModify("saveturn");
      DebugLock lock;
      entry->setValue = std::to_string(c.saveturn);
      entry->setMode = 1;
    }
    settle(start);
    start += cycleMs;
    request(c.motion, c.rotation);
    const std::string first = cycleAt(start);
    EXPECT_EQ(first, "") << c.name;
    ASSERT_TRUE(output().active) << c.name;
    // t = 0: head and arms still those last commanded; the legs hard, the rest soft.
    const JointValues commanded = crouch(30.);
    EXPECT_FLOAT_EQ(output().joints[2].angle, commanded[2].angle) << c.name;
    EXPECT_EQ(output().joints[2].hardness, 0.3f) << c.name;
    EXPECT_EQ(output().joints[13].hardness, 1.f) << c.name;

    request(MotionId::WALK, 0.); // withdrawn: the sequence plays on
    EXPECT_EQ(cycles(start + cycleMs, start + 800), "") << c.name;
    ASSERT_TRUE(output().active) << c.name;
    expectFeet(Vector3<>(-0.01, c.leftY, -0.22), Vector3<>(-0.01, c.rightY, -0.22), c.roll, c.name);
    EXPECT_NEAR(output().joints[2].angle, -1.57, 1e-6) << c.name;

    // The whole sequence takes 7.2 s; its last cycle holds the final pose.
    EXPECT_EQ(cycles(start + 820, start + 7200), "") << c.name;
    EXPECT_TRUE(output().active) << c.name;
    expectFeet(Vector3<>(-0.01, 0.05, -0.22), Vector3<>(-0.01, -0.05, -0.22), 0., c.name);
    cycleAt(start + 7220);
    EXPECT_FALSE(output().active) << c.name;
    start += 10000;
  }
}

TEST_F(SaveTurnTest, WaitsForAFirstJointRequest)
{
  ModuleHarness run(standKickModules("SaveTurn WalkingEngineOutput\nLateJointRequest JointRequest\n"));
  feedStandKickInputs(run, false);
  run.fed<JointData>().joints = crouch(30.);
  ASSERT_TRUE(run.init());
  request(run, MotionId::STAND, 0.);
  EXPECT_EQ(cycleAt(run, 0), ""); // the joint request's provider has not run yet
  EXPECT_FALSE(run.get<WalkingEngineOutput>()->active);
  EXPECT_EQ(cycleAt(run, 20), "");
  EXPECT_TRUE(run.get<WalkingEngineOutput>()->active);
}

TEST_F(SaveTurnTest, SmallRotationsAndOtherMotionsLeaveItInactive)
{
  ASSERT_TRUE(harness.init());
  for(const auto& [motion, rotation] : {std::pair<int, double>{MotionId::WALK, 0.005}, {MotionId::WALK, -0.005},
                                        {MotionId::WALK, 0.}, {MotionId::DEAD, 1.}, {MotionId::KICK_LEFT, 0.}})
  {
    request(motion, rotation);
    cycleAt(1000);
    EXPECT_FALSE(output().active) << motion << " " << rotation;
    EXPECT_EQ(output().joints[13].angle, 0.f) << motion << " " << rotation; // never written
  }
  EXPECT_TRUE(output().isLeavingPossible);
  EXPECT_EQ(output().speed.rotation, 0.);
}

TEST_F(SaveTurnTest, ALongTurnStaysWithinReachAndRepeatsTheSequence)
{
  ASSERT_TRUE(harness.init());
  settle(0);
  request(MotionId::WALK, 0.5);
  const std::string printed = cycles(cycleMs, 8000 + cycleMs);
  EXPECT_EQ(printed.find("not reachable"), std::string::npos) << printed.substr(0, 400);
  EXPECT_TRUE(output().active);
  // 8 s into a lasting request: the second sequence started at 7.22 s and is
  // still shifting the weight over the right foot (it turns clockwise when
  // mirrored, so over the left foot here: y 0.09 -> the left foot further out).
  EXPECT_GT(ankle(true).y, 0.06);
}

TEST_F(SaveTurnTest, TheTimeOvershootingAKeyPoseBelongsToTheNext)
{
  // The hold of 200 ms ends at 1000 ms. A cycle at 985 ms and one at 1015 ms
  // must put the feet where a cycle at 1000 ms and one at 1015 ms do: 15 ms
  // into the 700 ms key pose that lifts the right foot.
  auto runTo1015 = [&](bool hitTheEnd) {
    ModuleHarness run(standKickModules("SaveTurn WalkingEngineOutput\n"));
    crouchIn(run);
    EXPECT_TRUE(run.init());
    for(int t : {-20, 0, 400, 800, 815, hitTheEnd ? 1000 : 985, 1015})
    {
      request(run, t < 0 ? MotionId::DEAD : MotionId::WALK, -0.5);
      run.fed<FrameInfo>().timeMs = t;
      ModuleHarness::captureOutput([&] { run.runCycles(1); });
    }
    return run.get<WalkingEngineOutput>()->joints;
  };
  harness.stop();
  const JointValues exact = runTo1015(true);
  const JointValues late = runTo1015(false);
  for(int i = 10; i < 22; ++i)
    EXPECT_NEAR(late[i].angle, exact[i].angle, 1e-6) << i;
}

TEST(SaveTurn, MirroringNegatesTheSideAndTheYaw)
{
  const Pose3D foot(RotationMatrix::fromRollPitchYaw(0., 0., 0.3), Vector3<>(-0.01, 0.01, -0.22));
  const Pose3D m = SaveTurn::mirror(foot);
  EXPECT_DOUBLE_EQ(m.translation.x, -0.01);
  EXPECT_DOUBLE_EQ(m.translation.y, -0.01);
  EXPECT_DOUBLE_EQ(m.translation.z, -0.22);
  EXPECT_NEAR(m.rotation.getZAngle(), -0.3, 1e-12);
}

TEST(SaveTurn, RefusesToRunWithoutAJointRequest)
{
  ModuleHarness harness(standKickModules("SaveTurn WalkingEngineOutput\n"));
  feedStandKickInputs(harness, false);
  ASSERT_TRUE(harness.init());
  const std::string printed = ModuleHarness::captureOutput([&] { harness.runCycles(1); });
  EXPECT_NE(printed.find("SaveTurn requires JointRequest in its process"), std::string::npos) << printed;
  EXPECT_TRUE(stopRequested.load());
  stopRequested = false;
}
} // namespace
