#include "modules/tools/Test.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/SpecialActionId.h"
#include "framework/Logging.h"

std::atomic<unsigned> Test::demoStartTime{0};
std::atomic<bool> Test::greetingSaid{false};
std::atomic<int> Test::firstContactTime{-1};

namespace
{
// Rotates a vector by an angle (rad), counter-clockwise.
Vector2<> rotated(const Vector2<>& v, double angle)
{
  const double c = std::cos(angle), s = std::sin(angle);
  return Vector2<>(c * v.x - s * v.y, s * v.x + c * v.y);
}

// The demonstration's course, from the release of the chest button.
constexpr unsigned demoLimpEndMs = 4000;  // limp until then
constexpr unsigned demoWalkEndMs = 8000;  // walk straight ahead until then, then stand
constexpr unsigned demoGreetingMs = 8200; // greet once after that
constexpr double demoWalkSpeed = 50.0;    // mm/s straight ahead
} // namespace

Test::Test()
{
  walkRequest = config.bindBool("walkRequest", false);
  walkRequestX = config.bindDouble("walkRequest_x", 0.0); // mm/s forward
  walkRequestY = config.bindDouble("walkRequest_y", 0.0); // mm/s to the left
  walkRequestR = config.bindDouble("walkRequest_r", 0.0); // rad/s counter-clockwise
  specialActionRequest = config.bindBool("specialActionRequest", false);
  specialActionToUse = config.bindInt("specialActionToUse", 0);
  gafacDemo = config.bindBool("gafacDemo", false);
  moveTo = config.bindBool("moveTo", false);
  moveToX = config.bindDouble("moveTo_x", 0.2); // m, field coordinates
  moveToY = config.bindDouble("moveTo_y", 0.0);
  moveToR = config.bindDouble("moveTo_r", 0.0); // rad
  dribble = config.bindBool("dribble", false);
  getBall = config.bindBool("getBall", false);
  robotPoseOdometryUpdates = config.bindBool("robotPoseOdometryUpdates", false);
  fixedRobotPose = config.bindBool("fixedRobotPose", false);
  fixedRobotPoseX = config.bindDouble("fixedRobotPose_x", 0.0); // m
  fixedRobotPoseY = config.bindDouble("fixedRobotPose_y", 0.0);
  fixedRobotPoseR = config.bindDouble("fixedRobotPose_r", 0.0); // rad
}

void Test::init()
{
  stopped = true;
  legLimitsCopied = false;
  trackedPose = Pose2D();
  lastOdometry = Pose2D();
}

void Test::execute()
{
  if(legLimitsCopied)
    return;
  // A missing calibration only delays the copy: the next cycle asks again.
  const JointCalibration* calibration = getJointCalibration();
  if(!calibration)
    return;
  leftLegIK.setJointLimits(&calibration->minAngles[lHipYawPitch], &calibration->maxAngles[lHipYawPitch]);
  rightLegIK.setJointLimits(&calibration->minAngles[rHipYawPitch], &calibration->maxAngles[rHipYawPitch]);
  legLimitsCopied = true;
}

void Test::update(MotionRequest& motionRequest)
{
  const int now = getFrameInfo()->timeMs;
  toggleOnChestRelease(now);
  if(stopped)
  {
    motionRequest.motion = MotionId::STAND;
    return;
  }
  // Later steps override earlier ones: the demonstration before the special
  // action before the walk before the stand-up.
  requestStandOrStandUp(motionRequest);
  if(walkRequest)
    requestConfiguredWalk(motionRequest);
  if(specialActionRequest)
    requestConfiguredSpecialAction(motionRequest);
  if(gafacDemo)
    requestDemoStep(motionRequest, now);
}

void Test::toggleOnChestRelease(int now)
{
  // The demonstration is switched by releasing the chest button after a press.
  float chest = 0.f;
  if(const ButtonState* buttons = getButtonState())
    chest = buttons->chest ? 1.f : 0.f;
  else if(!buttonStateMissingReported)
  {
    buttonStateMissingReported = true;
    logging::info("Test: no ButtonState (it needs a \"network ButtonState\" line); the demonstration stays stopped.\n");
  }
  if(chest == 0.f && previousChest > 0.f)
  {
    stopped = !stopped;
    if(!stopped)
    {
      demoStartTime = static_cast<unsigned>(now);
      greetingSaid = false;
    }
  }
  previousChest = chest;
}

void Test::requestStandOrStandUp(MotionRequest& motionRequest) const
{
  motionRequest.motion = MotionId::SPECIAL_ACTION;
  motionRequest.specialActionRequest = SpecialActionId::STAND;
  const FallOrientation orientation = getFallState()->orientation;
  if(orientation == FallOrientation::fallenForwards)
    motionRequest.specialActionRequest = SpecialActionId::STAND_UP_FRONT;
  else if(orientation == FallOrientation::fallenBackwards)
    motionRequest.specialActionRequest = SpecialActionId::STAND_UP_BACK;
}

void Test::requestConfiguredWalk(MotionRequest& motionRequest) const
{
  motionRequest.motion = MotionId::WALK;
  motionRequest.walkRequest = Pose2D(walkRequestR, walkRequestX, walkRequestY);
  motionRequest.complexWalkRequest.mode = WalkRequest::speedMode;
  motionRequest.complexWalkRequest.speed = motionRequest.walkRequest;
}

void Test::requestConfiguredSpecialAction(MotionRequest& motionRequest)
{
  motionRequest.motion = MotionId::SPECIAL_ACTION;
  // The id comes from a file a person edits: an id no action has would be
  // passed on to every reader of the request.
  const int id = specialActionToUse;
  if(id >= SpecialActionId::STAND && id <= SpecialActionId::NONE)
  {
    motionRequest.specialActionRequest = id;
    specialActionIdReported = false;
  }
  else if(!specialActionIdReported)
  {
    specialActionIdReported = true;
    logging::info("Test: specialActionToUse=%d is no special action (0..%d); ignored.\n", id,
                static_cast<int>(SpecialActionId::NONE));
  }
}

void Test::requestDemoStep(MotionRequest& motionRequest, int now)
{
  // Unsigned, so a clock that went backwards reads as a long time.
  const unsigned elapsed = static_cast<unsigned>(now) - demoStartTime.load();
  motionRequest.motion = MotionId::WALK;
  if(elapsed < demoLimpEndMs)
  {
    motionRequest.motion = MotionId::DEAD;
    return;
  }
  motionRequest.walkRequest.rotation = 0.0;
  if(elapsed < demoWalkEndMs)
  {
    motionRequest.walkRequest.translation = Vector2<>(demoWalkSpeed, 0.0);
    return;
  }
  motionRequest.walkRequest.translation = Vector2<>(0.0, 0.0);
  if(elapsed > demoGreetingMs && !greetingSaid)
  {
    // The speech program belongs to the robot's system; where there is none
    // the shell's complaint is all that happens.
    [[maybe_unused]] const int status = std::system(greetingCommand);
    greetingSaid = true;
  }
}

void Test::update(HeadMotionRequest& headMotionRequest)
{
  headMotionRequest.pan = 0.0;
  headMotionRequest.tilt = 0.0;
}

void Test::update(SkillRequest& skillRequest)
{
  const int now = getFrameInfo()->timeMs;
  const ForceData* forces = getForceData();
  const double totalForce = forces ? forces->vectorLeft.abs() + forces->vectorRight.abs() : 10.0; // N

  if(firstContactTime < 0)
  {
    if(totalForce > 1.0)
      firstContactTime = now;
    if(firstContactTime < 0)
    {
      skillRequest.skill = SkillRequest::none;
      skillRequest.motionRequest.motion = MotionId::STAND;
      return;
    }
  }

  // Stand for the first second on the ground.
  if(static_cast<unsigned>(now) - static_cast<unsigned>(firstContactTime.load()) <= 999u)
  {
    skillRequest.skill = SkillRequest::none;
    skillRequest.motionRequest.motion = MotionId::STAND;
    return;
  }

  if(behaviorHelper.standUpIfFallen(*getFallState(), skillRequest))
    return;

  if(moveTo)
  {
    skillRequest.skill = SkillRequest::moveToPos;
    MoveToRequest& request = skillRequest.moveToRequest;
    request.active = true;
    request.target = Pose2D(moveToR, moveToX, moveToY);
    request.tolerance = 0.1f;
    request.avoidObstacles = true;
    request.ballObstacleRadius = -1.f;
  }

  // The centre of the opponent goal line.
  const Pose2D goalCentre(0.0, getFieldDimensions()->fieldLength / 2.0, 0.0);
  if(dribble)
  {
    skillRequest.skill = SkillRequest::dribble;
    skillRequest.kickTarget = goalCentre;
  }
  if(getBall)
  {
    skillRequest.skill = SkillRequest::getBall;
    skillRequest.kickTarget = goalCentre;
  }
}

void Test::update(OtherRobots& otherRobots)
{
  otherRobots.teammates.clear();
  otherRobots.opponents.clear();
}

void Test::update(LocalOtherRobots& localOtherRobots)
{
  localOtherRobots.teammates.clear();
  localOtherRobots.opponents.clear();
}

void Test::update(TeamOtherRobots& teamOtherRobots)
{
  teamOtherRobots.teammates.clear();
  teamOtherRobots.opponents.clear();
}

void Test::update(Gamestate& gamestate)
{
  gamestate.playmodeInt = PlayMode::playOn;
}

bool Test::playerNumberFromHostName(const char* hostName, int& playerNumber)
{
  playerNumber = 2;
  if(hostName[0] == '\0' || hostName[1] == '\0' || hostName[2] == '\0' || hostName[3] == '\0')
    return false;
  if(hostName[3] >= '0' && hostName[3] <= '9')
    playerNumber = hostName[3] - '0';
  return true;
}

void Test::update(PlayerInfo& playerInfo)
{
  playerInfo.unum = 2;
  char hostName[64];
  if(gethostname(hostName, sizeof(hostName) - 1) != 0)
    return;
  hostName[sizeof(hostName) - 1] = '\0'; // gethostname need not terminate a truncated name
  int playerNumber = 2;
  if(!playerNumberFromHostName(hostName, playerNumber))
    return;
  playerInfo.unum = playerNumber;
  log << "hostname: " << hostName << "  unum: " << playerNumber << std::endl;
}

void Test::update(LocalRobotPose& localRobotPose)
{
  if(robotPoseOdometryUpdates)
  {
    // The odometry step since the last advance, in the robot frame of the last
    // advance, appended to the tracked pose.
    const Pose2D& odometry = getOdometry()->pose;
    const double deltaRotation = odometry.rotation - lastOdometry.rotation;
    const Vector2<> deltaTranslation =
      rotated(odometry.translation - lastOdometry.translation, -lastOdometry.rotation);
    trackedPose.translation += rotated(deltaTranslation, trackedPose.rotation);
    trackedPose.rotation += deltaRotation;
    lastOdometry = odometry;
  }

  localRobotPose.pose = trackedPose;
  localRobotPose.confidence = 1.0;

  if(fixedRobotPose)
  {
    // The tracked pose seen from the configured start pose.
    const Pose2D start(fixedRobotPoseR, fixedRobotPoseX, fixedRobotPoseY);
    localRobotPose.pose.translation = start.translation + rotated(localRobotPose.pose.translation, start.rotation);
    localRobotPose.pose.rotation += start.rotation;
  }
}

void Test::update(ActiveFoot& activeFoot)
{
  activeFoot.leftFoot = false;
  activeFoot.kickPoint = Vector2<>(0.15, -0.04); // m: in front of the right foot
}

MAKE_MODULE(Test)
