#include "modules/simulation/ParserState.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "math/Common.h"
#include "math/RotationMatrix.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/JointId.h"
#include "framework/Logging.h"

namespace
{
constexpr double degreesToRadians = 0.017453292519943295; // pi / 180

// Server play-mode texts in PlayMode order (0..16), for either own side.
constexpr const char* playModeTextsLeft[] = {
  "BeforeKickOff", "PlayOn", "GameOver", "KickOff_Left", "KickOff_Right", "KickIn_Left", "KickIn_Right",
  "Goal_Left", "Goal_Right", "goal_kick_left", "goal_kick_right", "corner_kick_left", "corner_kick_right",
  "offside_left", "offside_right", "free_kick_left", "free_kick_right"};
constexpr const char* playModeTextsRight[] = {
  "BeforeKickOff", "PlayOn", "GameOver", "KickOff_Right", "KickOff_Left", "KickIn_Right", "KickIn_Left",
  "Goal_Right", "Goal_Left", "goal_kick_right", "goal_kick_left", "corner_kick_right", "corner_kick_left",
  "offside_right", "offside_left", "free_kick_right", "free_kick_left"};

// Player ids arrive as reals; anything outside the int range (a hostile
// message) is clamped instead of being converted with undefined behaviour.
int truncateToInt(float value)
{
  if(!(value > -2147483648.f))
    return std::numeric_limits<int>::min();
  if(!(value < 2147483648.f))
    return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

// Index of a flag or goal-post name ("F1R" ... "G2L"), or -1.
int landmarkOf(const char* name)
{
  if((name[0] != 'F' && name[0] != 'G') || (name[1] != '1' && name[1] != '2') ||
     (name[2] != 'L' && name[2] != 'R') || name[3] != 0)
    return -1;
  const int index = (name[1] == '2' ? 1 : 0) + (name[2] == 'L' ? 2 : 0);
  return (name[0] == 'G' ? ParserState::G1R : ParserState::F1R) + index;
}
} // namespace

ParserState::ParserState()
{
  for(int i = 0; i < numOfJoints; ++i)
    jointIds.emplace(jointPerceptorNames[i], i);
  jointIds.emplace(toePerceptorNames[0], lToePitch);
  jointIds.emplace(toePerceptorNames[1], rToePitch);
  for(int i = 0; i <= oppFreeKick; ++i)
  {
    playModesLeft.emplace(playModeTextsLeft[i], i);
    playModesRight.emplace(playModeTextsRight[i], i);
  }
  // The lists of a message with every robot and line in view stay within these.
  lines.reserve(64);
  heardMessages.reserve(16);
  // Entries are reused from message to message; these few cover what a game
  // says per message (the server cuts said texts to 20 characters).
  heardMessages.resize(4);
  for(HearMessage::Message& message : heardMessages)
    message.text.reserve(64);
  teammateParts.reserve(64);
  opponentParts.reserve(64);
  pendingParts.reserve(16);
  groundtruthTeammates.reserve(16);
  groundtruthOpponents.reserve(16);
}

void ParserState::startMessage()
{
  lines.clear();
  for(bool& seen : landmarkSeen)
    seen = false;
  ballSeen = false;
  heardCount = 0;
  updatedLeft = false;
  updatedRight = false;
  teammateParts.clear();
  opponentParts.clear();
  pendingParts.clear();
  groundtruthTeammates.clear();
  groundtruthOpponents.clear();
  groundtruthValid = false;
}

int ParserState::playModeOf(const char* text) const
{
  const NameTable& table = side == 1 ? playModesRight : playModesLeft;
  const auto entry = table.find(std::string_view(text));
  return entry == table.end() ? unknownPlayMode : entry->second;
}

void ParserState::timeMsg(float now)
{
  // The accumulated time follows the server clock only while it advances, so
  // it never goes back when the server's clock stands still or jumps back.
  const double t = now;
  if(t > lastServerTime)
    time += t - lastServerTime;
  lastServerTime = t;
}

void ParserState::unumData(int number, const char* sideText)
{
  side = std::strcmp(sideText, "left") == 0 ? 0 : std::strcmp(sideText, "right") == 0 ? 1 : 2;
  unum = number;
  playerNumberReceived(number);
}

void ParserState::timePlayMode(double t, const char* modeText)
{
  gameTime = t;
  playModeText.assign(modeText);
}

void ParserState::hearMsg(const char* team, float t, float direction, const char* text, bool self)
{
  if(team && ownTeamName != team)
    return; // said by the other team
  if(heardCount == heardMessages.size())
    heardMessages.emplace_back();
  HearMessage::Message& message = heardMessages[heardCount++];
  message.time = t;
  message.direction = static_cast<float>(direction / 180.0 * pi);
  message.text.assign(text);
  message.self = self;
}

void ParserState::gyroMsg(float x, float y, float z)
{
  // Simulator torso axes (x right, y forward, z up) to robot axes (x forward, y left, z up).
  gyro = Vector3<>(y * degreesToRadians, -x * degreesToRadians, z * degreesToRadians);
}

void ParserState::accMsg(float x, float y, float z)
{
  acc = Vector3<>(y, -x, z);
}

void ParserState::hingeJoint(const char* name, float angle)
{
  const auto entry = jointIds.find(std::string_view(name));
  if(entry != jointIds.end())
    joints[entry->second].angle = static_cast<float>(angle * pi / 180.0);
  else if(std::fabs(angle) > 0.001f)
    logging::info("WARNING: %s joint angle %f\n", name, angle);
}

void ParserState::forceMsg(const char* name, float cx, float cy, float cz, float fx, float fy, float fz)
{
  if(std::strcmp(name, "rf") == 0)
  {
    updatedRight = true;
    contactRight = Vector3<>(cx, cy, cz);
    vectorRight = Vector3<>(fx, fy, fz);
  }
  else if(std::strcmp(name, "lf") == 0)
  {
    updatedLeft = true;
    contactLeft = Vector3<>(cx, cy, cz);
    vectorLeft = Vector3<>(fx, fy, fz);
  }
}

void ParserState::staticObj(const char* name, float distance, float horizontal, float vertical)
{
  // Only flags and goal posts are ever published; within one message the
  // first report of a name counts.
  const int landmark = landmarkOf(name);
  if(landmark >= 0 && !landmarkSeen[landmark])
  {
    landmarkSeen[landmark] = true;
    landmarks[landmark] = PolarObservation{distance, horizontal, vertical};
  }
}

void ParserState::lineObj(float d1, float h1, float v1, float d2, float h2, float v2)
{
  lines.push_back(SimSparkLinePercept::Line{PolarObservation{d1, h1, v1}, PolarObservation{d2, h2, v2}});
}

void ParserState::robotPart(int kind, float distance, float horizontal, float vertical)
{
  pendingParts.push_back(RobotPartPercept::Part{-1, kind, distance, horizontal, vertical});
}

void ParserState::playerObj(const char* team, float id)
{
  std::vector<RobotPartPercept::Part>& target = ownTeamName == team ? teammateParts : opponentParts;
  const int playerId = truncateToInt(id);
  for(RobotPartPercept::Part part : pendingParts)
  {
    part.playerId = playerId;
    target.push_back(part);
  }
  pendingParts.clear();
}

void ParserState::ballObj(float distance, float horizontal, float vertical)
{
  ball = PolarObservation{distance, horizontal, vertical};
  ballSeen = true;
}

void ParserState::groundtruthBall(float x, float y, float z)
{
  groundtruthBallPosition = Vector3<>(x, y, z);
  groundtruthValid = true;
}

void ParserState::groundtruthMyself(float x, float y, float heading, float upX, float upY, float upZ, float height,
                                    float forwardX, float forwardY, float forwardZ)
{
  groundtruthPose = Pose2D(heading, x, y);
  groundtruthHeight = height;
  // Into the robot's heading frame.
  RotationMatrix unturn;
  unturn.rotateZ(-static_cast<double>(heading));
  groundtruthUp = unturn * Vector3<>(upX, upY, upZ);
  groundtruthForward = unturn * Vector3<>(forwardX, forwardY, forwardZ);
  groundtruthValid = true;
}

void ParserState::groundtruthPlayer(const char* team, float id, float x, float y, float heading)
{
  std::vector<OtherRobotsData::Robot>* list = &groundtruthOpponents;
  if(ownTeamName == team)
  {
    if(id == static_cast<float>(unum))
      return; // this robot itself
    list = &groundtruthTeammates;
  }
  // Relative to the own pose as it stands at this moment of the message.
  const double x0 = groundtruthPose.translation.x;
  const double y0 = groundtruthPose.translation.y;
  const double a0 = groundtruthPose.rotation;
  const double dx = x - x0;
  const double dy = y - y0;
  OtherRobotsData::Robot robot;
  robot.unum = truncateToInt(id);
  robot.pose = Pose2D(heading, x, y);
  robot.upright = Vector3<>(0., 0., 1.);
  robot.relativePose = Pose2D(normalizeAngle(heading - a0), dx * std::cos(a0) + dy * std::sin(a0),
                              -dx * std::sin(a0) + dy * std::cos(a0));
  robot.confidence = 1.0; // the simulator's truth
  list->push_back(robot);
  groundtruthValid = true;
}
