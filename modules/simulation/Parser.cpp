#include "modules/simulation/Parser.h"

#include <cmath>

#include "framework/LogProcess.h"
#include "math/Common.h"
#include "math/RotationMatrix.h"
#include "modules/simulation/MonitorConnection.h"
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

// Publishes the landmarks of one kind (flags or goal posts) by id relative to
// the own side. Entries are only inserted or erased where the set of seen
// landmarks changed, so a steady view costs no allocation.
void publishLandmarks(const ParserState& state, int first, std::map<int, PolarObservation>& target)
{
  const int* ids = state.side == 1 ? idsRight : idsLeft;
  bool seenIds[4] = {};
  for(int i = 0; i < 4; ++i)
    if(state.landmarkSeen[first + i])
    {
      seenIds[ids[i]] = true;
      target[ids[i]] = state.landmarks[first + i];
    }
  for(int id = 0; id < 4; ++id)
    if(!seenIds[id])
      target.erase(id);
}

// A sensor value beyond +-10000 (NaN included) is broken; it reads 0 until a
// message brings a new one.
void sanitize(double& value)
{
  if(!(value > -10000.0 && value < 10000.0))
    value = 0.0;
}
} // namespace

Parser::Parser() : state(*this) {}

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
  simSparkLinePercept.lines = state.lines;
}

void Parser::update(BallPerceptPolar& ballPerceptPolar)
{
  ballPerceptPolar.seen = state.ballSeen;
  ballPerceptPolar.distance = state.ball.distance;
  ballPerceptPolar.horizontalAngle = state.ball.horizontalAngle;
  ballPerceptPolar.verticalAngle = state.ball.verticalAngle;
}

void Parser::update(FlagPercept& flagPercept)
{
  publishLandmarks(state, ParserState::F1R, flagPercept.flags);
}

void Parser::update(GoalPercept& goalPercept)
{
  publishLandmarks(state, ParserState::G1R, goalPercept.polarPosts);
}

void Parser::update(RobotPartPercept& robotPartPercept)
{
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
  hearMessage.messages.assign(state.heardMessages.begin(),
                              state.heardMessages.begin() + static_cast<std::ptrdiff_t>(state.heardCount));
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
