#include "WalkingEngineStandIns.h"

#include <cmath>

#include "math/Common.h"
#include "modules/motion/representations/MotionId.h"

namespace
{
// The simulated robot's joint limits (degrees), as config/JointCalibration.cfg holds them.
const double minDegrees[22] = {-120, -45, -120, -1,  -120, -90, -120, -95, -120, -1,  -90,
                               -25,  -25, -130, -45, -45,  -90, -45,  -25, -130, -45, -25};
// Entry i belongs with minDegrees[i] and joint i: joint 3 ranges from -1 to 95 degrees.
const double maxDegrees[22] = {120, 45, 120, 95, 120, 1,  120, 1,   120, 90, 1,
                               45,  100, 1,  75, 25, 1,   25,  100, 1,   75, 45};
} // namespace

WalkStandInValues::WalkStandInValues() = default;

WalkStandInValues& walkStandIns()
{
  // Built on first use: representations look up their debug context when constructed.
  static WalkStandInValues values;
  return values;
}

RobotDimensions simulatedRobotDimensions()
{
  RobotDimensions d;
  d.loaded = true;
  d.hipOffsetZ = 115.;
  d.lengthBetweenLegs = 110.f;
  d.upperLegLength = 120.f;
  d.lowerLegLength = 100.f;
  d.heightLeg5Joint = 50.f;
  d.armOffset = Vector3<>(0., 98., 75.);
  d.upperArmLength = 90.f;
  d.lowerArmLength = 105.f;
  d.neckOffsetZ = 90.;
  return d;
}

void resetWalkStandIns()
{
  WalkStandInValues& v = walkStandIns();
  // Clears whatever an earlier test left in the shared set; fields not assigned below keep their
  // defaults.
  v = WalkStandInValues();
  v.frameInfo.time = 10.;
  v.frameInfo.timeMs = 10000;
  v.playerInfo.isValid = true;
  v.playerInfo.unum = 2;
  v.torsoAngles.calibrated = true;
  v.groundContactState.contact = true;
  v.robotDimensions = simulatedRobotDimensions();
  v.jointCalibration.loaded = true;
  for(int i = 0; i < 22; ++i)
  {
    JointCalibration::Joint& joint = v.jointCalibration.joints[i];
    joint.minAngle = static_cast<float>(fromDegrees(minDegrees[i]));
    joint.maxAngle = static_cast<float>(fromDegrees(maxDegrees[i]));
    joint.offset = 0.f;
    joint.factor = 1.f;
    // The limits are held twice, per joint and in these arrays, and both must agree, in radians.
    v.jointCalibration.minAngles[i] = joint.minAngle;
    v.jointCalibration.maxAngles[i] = joint.maxAngle;
  }
  v.motionRequest.motion = MotionId::WALK;
  v.motionSelection.target = MotionId::WALK;
  v.motionSelection.ratios[MotionId::WALK] = 1.f;
  v.advanceTime = true;
}

void WalkStandInFrameInfo::update(FrameInfo& frameInfo)
{
  WalkStandInValues& v = walkStandIns();
  // Published before the clock advances, so the first cycle after a reset sees 10000 ms and, at a
  // 20 ms cycle time, the second sees 10020.
  frameInfo = v.frameInfo;
  if(v.advanceTime)
  {
    // As the simulator's clock: one message per cycle time of simulated time.
    v.frameInfo.timeMs += static_cast<int>(std::lround(v.frameInfo.cycleTime * 1000.));
    // Derived from the whole milliseconds rather than summed up, so rounding errors do not build
    // up over many cycles.
    v.frameInfo.time = v.frameInfo.timeMs / 1000.;
  }
}

std::string walkingEngineConfiguration()
{
  // Each line names a module and the representation it provides; the engine has two lines because
  // it provides two.
  return "[main]\n"
         "WalkStandInFrameInfo FrameInfo\n"
         "WalkStandInPlayerInfo PlayerInfo\n"
         "WalkStandInFallState FallState\n"
         "WalkStandInHeadMotionRequest HeadMotionRequest\n"
         "WalkStandInTorsoPose TorsoPose\n"
         "WalkStandInJointData JointData\n"
         "WalkStandInTorsoAngles TorsoAngles\n"
         "WalkStandInRobotDimensions RobotDimensions\n"
         "WalkStandInJointCalibration JointCalibration\n"
         "WalkStandInMotionRequest MotionRequest\n"
         "WalkStandInMotionSelection MotionSelection\n"
         "WalkStandInGroundContactState GroundContactState\n"
         "RobotModelProvider FKModel\n"
         "QuenmarWalkingEngine WalkingEngineOutput\n"
         "QuenmarWalkingEngine WalkingEngineStandOutput\n";
}

// The names registered here must match those in the configuration text above.
MAKE_MODULE(WalkStandInFrameInfo)
MAKE_MODULE(WalkStandInPlayerInfo)
MAKE_MODULE(WalkStandInFallState)
MAKE_MODULE(WalkStandInHeadMotionRequest)
MAKE_MODULE(WalkStandInTorsoPose)
MAKE_MODULE(WalkStandInJointData)
MAKE_MODULE(WalkStandInTorsoAngles)
MAKE_MODULE(WalkStandInRobotDimensions)
MAKE_MODULE(WalkStandInJointCalibration)
MAKE_MODULE(WalkStandInMotionRequest)
MAKE_MODULE(WalkStandInMotionSelection)
MAKE_MODULE(WalkStandInGroundContactState)
