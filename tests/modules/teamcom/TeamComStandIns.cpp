/*
 * Feeds modules under test with values that a test writes into global input records. Each module
 * instance is tied to one record when it is constructed, and its update methods copy from that
 * record whenever they run, so a test can change values between cycles. The inputs have to be
 * reset before the instances are built, because the reset also restarts the count that assigns the
 * records. Field dimensions and ground contact are fixed here instead of being taken from a
 * record.
 */
#include "TeamComStandIns.h"

TeamComTestInputs teamComInputs[2];

namespace
{
// Instances constructed since the last reset; its parity selects the record of the next one.
int instances = 0;
}

// Assigning a fresh object also drops heard messages and chunk pointers left by an earlier test.
// The record keeps its address, so references held by modules stay valid.
void TeamComTestInputs::reset()
{
  *this = TeamComTestInputs();
  localRobotPose.confidence = 1.0;
  robotPose.confidence = 1.0;
}

void resetTeamComInputs()
{
  teamComInputs[0].reset();
  teamComInputs[1].reset();
  // Without this, a test that built one instance would leave the next test's first instance on
  // record 1.
  instances = 0;
}

HearMessageEntry heardText(const std::string& text, double direction)
{
  HearMessageEntry entry;
  entry.text = text;
  entry.direction = static_cast<float>(direction);
  return entry;
}

OtherRobotsData::Robot robotRecord(int unum, const Pose2D& pose, double confidence)
{
  OtherRobotsData::Robot robot;
  robot.unum = unum;
  robot.pose = pose;
  // The unit vector along z stands for an upright robot.
  robot.upright = Vector3<>(0.0, 0.0, 1.0);
  robot.confidence = confidence;
  return robot;
}

// The half sizes are stored separately, so they must be changed together with the full ones: 30
// and 15, 20 and 10.
void setSimulatorField(FieldDimensions& fieldDimensions)
{
  fieldDimensions.loaded = true;
  fieldDimensions.fieldLength = 30.f;
  fieldDimensions.halfFieldLength = 15.f;
  fieldDimensions.fieldWidth = 20.f;
  fieldDimensions.halfFieldWidth = 10.f;
  fieldDimensions.penaltyAreaDepth = 1.8f;
  fieldDimensions.penaltyAreaWidth = 6.f;
}

// The first instance gets record 0, the second record 1, and a third would share record 0 again.
// The reference is bound for the life of the module.
TeamComInputs::TeamComInputs() : inputs(teamComInputs[instances++ % 2]) {}

void TeamComInputs::update(FieldDimensions& fieldDimensions)
{
  setSimulatorField(fieldDimensions);
}

void TeamComInputs::update(FrameInfo& frameInfo)
{
  frameInfo.timeMs = inputs.timeMs;
  // Dividing by 1000.0 keeps the fraction: 2020 ms become 2.02 s, where an integer division would
  // give 2.
  frameInfo.time = inputs.timeMs / 1000.0;
  // Counts up on every update, even if the test leaves the time unchanged.
  ++frameInfo.frameNumber;
}

void TeamComInputs::update(PlayerInfo& playerInfo)
{
  playerInfo.isValid = true;
  playerInfo.unum = inputs.unum;
  playerInfo.teamInt = inputs.teamInt;
  playerInfo.teamNumber = inputs.teamNumber;
  playerInfo.unumMapping = inputs.unumMapping;
  playerInfo.penalized = inputs.penalized;
}

void TeamComInputs::update(Gamestate& gamestate)
{
  gamestate.playmodeInt = inputs.playmode;
  gamestate.gameControllerRunning = inputs.gameControllerRunning;
}

void TeamComInputs::update(FallState& fallState)
{
  fallState.fallen = inputs.fallen;
}

void TeamComInputs::update(HearMessage& hearMessage)
{
  // The list is copied and not emptied, so the same messages are heard again each cycle until the
  // test changes them.
  hearMessage.messages = inputs.heard;
}

void TeamComInputs::update(RobotPose& robotPose)
{
  // The cast limits the assignment to the data base class, which is the type the record holds.
  static_cast<RobotPoseData&>(robotPose) = inputs.robotPose;
}

void TeamComInputs::update(LocalRobotPose& localRobotPose)
{
  static_cast<RobotPoseData&>(localRobotPose) = inputs.localRobotPose;
}

void TeamComInputs::update(LocalBallPos& localBallPos)
{
  static_cast<BallPosData&>(localBallPos) = inputs.localBall;
}

void TeamComInputs::update(LocalOtherRobots& localOtherRobots)
{
  localOtherRobots.teammates = inputs.localTeammates;
  localOtherRobots.opponents = inputs.localOpponents;
}

void TeamComInputs::update(PlayerRole& playerRole)
{
  playerRole.goalieNumber = inputs.goalieNumber;
  playerRole.roleInt = inputs.roleInt;
}

void TeamComInputs::update(TeamComInfo& teamComInfo)
{
  teamComInfo.received = inputs.received;
  teamComInfo.sender = inputs.sender;
  teamComInfo.error = inputs.error;
}

void TeamComInputs::update(TeamComDataIn& teamComDataIn)
{
  // The same list also serves TC_BeliefShareIn. Only pointers are copied, so the test keeps
  // ownership of the chunks and must keep them alive.
  teamComDataIn.chunks = inputs.chunksIn;
}

void TeamComInputs::update(TC_BeliefShareIn& beliefShareIn)
{
  beliefShareIn.chunks = inputs.chunksIn;
}

void TeamComInputs::update(TC_BeliefShareOut& beliefShareOut)
{
  beliefShareOut.chunks = inputs.chunksOut;
}

void TeamComInputs::update(TeamComDataOut& teamComDataOut)
{
  // Shares its list with TC_BeliefShareOut, so one instance cannot give the two different chunks.
  teamComDataOut.chunks = inputs.chunksOut;
}

void TeamComInputs::update(TeamRobotPose& teamRobotPose)
{
  static_cast<RobotPoseData&>(teamRobotPose) = inputs.teamRobotPose;
}

void TeamComInputs::update(TeamBallPos& teamBallPos)
{
  static_cast<BallPosData&>(teamBallPos) = inputs.teamBall;
}

void TeamComInputs::update(TeamOtherRobots& teamOtherRobots)
{
  teamOtherRobots.teammates = inputs.teamTeammates;
  teamOtherRobots.opponents = inputs.teamOpponents;
}

void TeamComInputs::update(BallPercept& ballPercept)
{
  // Only the flag is set; a test that needs other percept values has to add them.
  ballPercept.updated = inputs.ballSeen;
}

void TeamComInputs::update(GroundContactState& groundContactState)
{
  groundContactState.contact = true;
}

void TeamComInputs::update(SkillRequest& skillRequest)
{
  skillRequest.skill = inputs.skill;
  // The record holds plain positions, while the request wants poses, hence the conversion for both
  // targets.
  skillRequest.moveToRequest.target = Pose2D(inputs.moveToTarget);
  skillRequest.kickTarget = Pose2D(inputs.kickTarget);
}

void TeamComInputs::update(JointData& jointData)
{
  jointData.joints = inputs.joints;
}

void TeamComInputs::update(BatteryInfo& batteryInfo)
{
  batteryInfo.acpower = inputs.battery.acpower;
  batteryInfo.charging = inputs.battery.charging;
  batteryInfo.current = inputs.battery.current;
  batteryInfo.charge = inputs.battery.charge;
}

void TeamComInputs::update(ReceivedSPLMessages& receivedSPLMessages)
{
  static_cast<ReceivedSPLMessagesData&>(receivedSPLMessages) = inputs.splMessages;
}

MAKE_MODULE(TeamComInputs)
