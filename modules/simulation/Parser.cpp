#include "modules/simulation/Parser.h"

#include <cmath>

#include "framework/LogProcess.h"
#include "math/Common.h"
#include "math/RotationMatrix.h"
#include "tools/monitor/MonitorConnection.h"
#include "modules/simulation/representations/JointId.h"

namespace
{
// Force per kilogram-force: FSRData holds loads in kg.
constexpr double gravity = 9.81;

// Corners of the sole in the foot plane (m), in FSRData order: front left,
// front right, back left, back right.
constexpr double cornerX[4] = {0.08, 0.08, -0.08, -0.08};
constexpr double cornerY[4] = {0.04, -0.04, 0.04, -0.04};

// Flag and goal-post ids by own side, in the order F1R/G1R, F2R/G2R, F1L/G1L, F2L/G2L.
constexpr int idsLeft[4] = {0, 1, 2, 3};
constexpr int idsRight[4] = {3, 2, 1, 0};

// Spreads a foot's load over its four corners: the farther a corner is from
// the contact point, the larger its share. The shares add up to the load.
void distributeLoad(const Vector3<>& contact, const Vector3<>& force, bool updated, float* corners)
{
  const double weight = updated ? std::sqrt(force.x * force.x + force.y * force.y + force.z * force.z) / gravity : 0.0;
  // The server's foot frame has x to the right and y forward.
  const double px = -contact.y;
  const double py = contact.x;
  double distances[4];
  double sum = 0.0;
  for(int k = 0; k < 4; ++k)
  {
    const double dx = px - cornerX[k];
    const double dy = py - cornerY[k];
    distances[k] = std::sqrt(dx * dx + dy * dy);
    sum += distances[k];
  }
  for(int k = 0; k < 4; ++k)
    corners[k] = static_cast<float>(distances[k] / sum * weight);
}

// A sensor value beyond +-10000 (NaN included) is broken; it reads 0 until a
// message brings a new one.
void sanitize(double& value)
{
  if(!(value > -10000.0 && value < 10000.0))
    value = 0.0;
}

// Lists of the representations get the capacity of the working state's
// lists, so that a message with more robots, lines or heard messages than the
// ones before costs no allocation either.
constexpr std::size_t listCapacity = 64;
constexpr std::size_t heardCapacity = 16;
constexpr std::size_t heardTextCapacity = 64; // bytes; the server cuts said texts to 20 characters
} // namespace

Parser::Parser() : state(*this)
{
  config.declare("parseGroundtruth"); // read at init
  for(SpareNodes* spare : {&spareFlagNodes, &spareGoalNodes})
  {
    std::map<int, PolarObservation> nodes;
    for(int id = 0; id < 4; ++id)
      nodes.emplace(id, PolarObservation());
    while(!nodes.empty())
      spare->nodes[spare->count++] = nodes.extract(nodes.begin());
  }
  spareTexts.reserve(heardCapacity);
  for(std::size_t i = 0; i < 4; ++i)
    spareTexts.emplace_back().reserve(heardTextCapacity);
}

void Parser::init()
{
  parseGroundtruth = config.getBool("parseGroundtruth", false);
  state.messageCount = 0;
  state.lastServerTime = 0.0;
  state.time = 0.0;
  const ServerMessage* serverMessage = getServerMessage();
  if(serverMessage)
  {
    state.ownTeamName = serverMessage->teamname;
    state.unum = serverMessage->unum;
  }
}

void Parser::execute()
{
  state.startMessage();
  const ServerMessage* serverMessage = getServerMessage();
  if(serverMessage)
    reader.parseMessage(serverMessage->message, state);
  ++state.messageCount;
}

void Parser::State::playerNumberReceived(int number)
{
  LogProcess::setPlayerNumber(number);
  // Experiments place robots through the monitor in the team frame; it needs the side to turn them.
  if(parser.monitorConnection)
    parser.monitorConnection->setPlayer(side == 0, number);
  parser.log << "received unum: " << number << std::endl;
}

void Parser::update(FrameInfo& frameInfo)
{
  frameInfo.time = state.time;
  frameInfo.timeMs = static_cast<int>(state.time * 1000.0);
  frameInfo.frameNumber = state.messageCount;
}

void Parser::update(PlayerInfo& playerInfo)
{
  playerInfo.isValid = true;
  playerInfo.unum = state.unum;
  playerInfo.teamInt = state.side;
  playerInfo.teamname = state.ownTeamName;
}

void Parser::update(Gamestate& gamestate)
{
  gamestate.gametime = state.gameTime;
  gamestate.playmodeInt = state.playModeOf(state.playModeText.c_str());
  if(gamestate.playmodeInt == ownKickOff)
    gamestate.ownKickOffTime = static_cast<int>(1000.0 * state.time);
  else if(gamestate.playmodeInt == oppKickOff)
    gamestate.oppKickOffTime = static_cast<int>(1000.0 * state.time);
}

void Parser::update(SimSparkLinePercept& simSparkLinePercept)
{
  if(simSparkLinePercept.lines.capacity() < listCapacity)
    simSparkLinePercept.lines.reserve(listCapacity);
  simSparkLinePercept.lines = state.lines;
}

void Parser::update(BallPerceptPolar& ballPerceptPolar)
{
  ballPerceptPolar.seen = state.ballSeen;
  ballPerceptPolar.distance = state.ball.distance;
  ballPerceptPolar.horizontalAngle = state.ball.horizontalAngle;
  ballPerceptPolar.verticalAngle = state.ball.verticalAngle;
}

// Publishes the landmarks of one kind (flags or goal posts) by id relative to
// the own side. Entries that stay in view are overwritten in place, entries
// that leave it hand their node to the spares and entries that come into view
// take one from there, so neither a steady nor a changing view allocates.
void Parser::publishLandmarks(int first, std::map<int, PolarObservation>& target, SpareNodes& spare) const
{
  const int* ids = state.side == 1 ? idsRight : idsLeft;
  const PolarObservation* seen[4] = {};
  for(int i = 0; i < 4; ++i)
    if(state.landmarkSeen[first + i])
      seen[ids[i]] = &state.landmarks[first + i];
  for(auto entry = target.begin(); entry != target.end();)
  {
    const int id = entry->first;
    if(id >= 0 && id < 4 && seen[id])
    {
      entry->second = *seen[id];
      seen[id] = nullptr;
      ++entry;
    }
    else
    {
      auto node = target.extract(entry++);
      if(spare.count < 4)
        spare.nodes[spare.count++] = std::move(node);
    }
  }
  for(int id = 0; id < 4; ++id)
    if(seen[id])
    {
      if(spare.count > 0)
      {
        auto& node = spare.nodes[--spare.count];
        node.key() = id;
        node.mapped() = *seen[id];
        target.insert(std::move(node));
      }
      else
        target.emplace(id, *seen[id]);
    }
}

void Parser::update(FlagPercept& flagPercept)
{
  publishLandmarks(ParserState::F1R, flagPercept.flags, spareFlagNodes);
}

void Parser::update(GoalPercept& goalPercept)
{
  publishLandmarks(ParserState::G1R, goalPercept.polarPosts, spareGoalNodes);
}

void Parser::update(RobotPartPercept& robotPartPercept)
{
  for(std::vector<RobotPartPercept::Part>* parts : {&robotPartPercept.teammates, &robotPartPercept.opponents})
    if(parts->capacity() < listCapacity)
      parts->reserve(listCapacity);
  robotPartPercept.teammates = state.teammateParts;
  robotPartPercept.opponents = state.opponentParts;
}

void Parser::update(SensorData& sensorData)
{
  for(Vector3<>* vector : {&state.acc, &state.gyro})
  {
    sanitize(vector->x);
    sanitize(vector->y);
    sanitize(vector->z);
  }
  sensorData.acc = state.acc;
  sensorData.gyro = state.gyro;
}

void Parser::update(ForceData& forceData)
{
  forceData.contactLeft = state.contactLeft;
  forceData.vectorLeft = state.vectorLeft;
  forceData.updatedLeft = state.updatedLeft;
  forceData.contactRight = state.contactRight;
  forceData.vectorRight = state.vectorRight;
  forceData.updatedRight = state.updatedRight;
}

void Parser::update(FSRData& fsrData)
{
  float left[4];
  float right[4];
  distributeLoad(state.contactLeft, state.vectorLeft, state.updatedLeft, left);
  distributeLoad(state.contactRight, state.vectorRight, state.updatedRight, right);
  fsrData.LFL = left[0];
  fsrData.LFR = left[1];
  fsrData.LBL = left[2];
  fsrData.LBR = left[3];
  fsrData.RFL = right[0];
  fsrData.RFR = right[1];
  fsrData.RBL = right[2];
  fsrData.RBR = right[3];
}

void Parser::update(HearMessage& hearMessage)
{
  // Entries are added and dropped one by one, with their texts' memory going
  // to and coming from the spares, instead of being copied as new entries.
  std::vector<HearMessage::Message>& messages = hearMessage.messages;
  if(messages.capacity() < heardCapacity)
    messages.reserve(heardCapacity);
  while(messages.size() > state.heardCount)
  {
    spareTexts.push_back(std::move(messages.back().text));
    messages.pop_back();
  }
  while(messages.size() < state.heardCount)
  {
    messages.emplace_back();
    if(!spareTexts.empty())
    {
      messages.back().text = std::move(spareTexts.back());
      spareTexts.pop_back();
    }
  }
  for(std::size_t i = 0; i < state.heardCount; ++i)
  {
    const HearMessage::Message& heard = state.heardMessages[i];
    HearMessage::Message& message = messages[i];
    message.time = heard.time;
    message.direction = heard.direction;
    message.text = heard.text;
    message.self = heard.self;
  }
}

void Parser::update(Groundtruth& groundtruth)
{
  if(!parseGroundtruth)
    return;
  groundtruth.myself = state.groundtruthPose;
  groundtruth.height = state.groundtruthHeight;
  groundtruth.uprightVec = state.groundtruthUp;
  groundtruth.forwardVec = state.groundtruthForward;
  groundtruth.ball = Vector2<>(state.groundtruthBallPosition.x, state.groundtruthBallPosition.y);
  groundtruth.ball3D = state.groundtruthBallPosition;
  // Assignments reuse the lists' memory once they have reached their usual size.
  groundtruth.teammates = state.groundtruthTeammates;
  groundtruth.opponents = state.groundtruthOpponents;
  groundtruth.valid = state.groundtruthValid;

  // Torso poses, server frame: x axis along the forward vector, z along the up vector.
  const double heading = groundtruth.myself.rotation;
  const Vector3<>& u = groundtruth.uprightVec;
  const Vector3<>& f = groundtruth.forwardVec;
  groundtruth.torsoPose = Pose3D(groundtruth.myself.translation.x, groundtruth.myself.translation.y, groundtruth.height);
  groundtruth.torsoOverGround = Pose3D(0., 0., groundtruth.height);
  groundtruth.torsoPose.rotation.rotateZ(heading);
  if(u.abs() >= 0.001 && f.abs() >= 0.001)
  {
    const double theta = std::atan2(f.z, f.x);
    RotationMatrix turnY;
    turnY.rotateY(theta);
    const Vector3<> v = turnY * u;
    const double phi = std::atan2(v.y, v.z);
    groundtruth.torsoPose.rotation.rotateY(-theta).rotateX(-phi);
    groundtruth.torsoOverGround.rotation.rotateY(-theta).rotateX(-phi);
  }

  // Own pose and ball into the team frame; on the right side it is the server frame turned by pi.
  if(state.side == 1)
  {
    const double c = std::cos(pi);
    const double s = std::sin(pi);
    Vector2<>& p = groundtruth.myself.translation;
    p = Vector2<>(p.x * c - p.y * s, p.x * s + p.y * c);
    groundtruth.myself.rotation += pi; // not normalised
    Vector2<>& b = groundtruth.ball;
    b = Vector2<>(b.x * c - b.y * s, b.x * s + b.y * c);
    groundtruth.ball3D = RotationMatrix::fromRollPitchYaw(0., 0., pi) * groundtruth.ball3D;
  }
}

void Parser::update(JointData& jointData)
{
  bool same = true;
  for(int i = 0; i < numOfJoints && same; ++i)
    same = jointData.joints[i].angle == state.joints[i].angle;
  if(same)
    log << "WARNING: Same joint angles received!" << std::endl;
  jointData.joints = state.joints;
}

MAKE_MODULE(Parser)
