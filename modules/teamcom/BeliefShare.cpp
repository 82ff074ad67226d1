/*
 * Exchanges ball and robot observations with teammates as small bit chunks. Received chunks are
 * merged into records that keep the more confident report, and the publishing updates hand these
 * out and then let most confidences decay, so that newer, weaker reports can win later. The
 * sending update compares the robot's own observations with the same records and sends what it
 * knows better than the team. Sender and receiver share one bit layout and tell the chunk kinds
 * apart by size alone, so all robots need the same configured pose bits.
 */
#include "modules/teamcom/BeliefShare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "math/Common.h"
#include "modules/teamcom/BoolBitField.h"
#include "modules/teamcom/FloatBitField.h"
#include "modules/teamcom/IntBitField.h"
#include "modules/teamcom/PoseBitField.h"
#include "modules/teamcom/PositionBitField.h"
#include "framework/Logging.h"

namespace
{
// Confidences travel as FloatBitField(m 4, e 3, unsigned).
constexpr int confidenceMantissa = 4;
constexpr int confidenceExponent = 3;
constexpr int confidenceBits = confidenceMantissa + confidenceExponent;
// The ball's confidence follows directly at this bit and takes the next seven.
constexpr int ballPositionBits = 16;

// Bit positions inside a robot chunk.
constexpr int teammateBit = 0;
// Four bits have sixteen codes, so a received number has to pass isPlayerNumber before it is used
// as an index.
constexpr int numberAt = 1, numberBits = 4;
constexpr int confidenceAt = 5;
constexpr int fallAt = 12, fallBits = 5;
static_assert(confidenceAt + confidenceBits == fallAt, "the fall field follows the confidence");

// The own ball is sent only above this confidence; a heard robot report is
// published until its confidence has decayed to this.
constexpr double minSendConfidence = 0.05;
constexpr double minPublishConfidence = 0.01;
// A claimed sender position farther than this from the heard direction (m) discards the message's reports.
constexpr double maxPlausibilityError = 0.3;

// Limits of the configured pose bits: wider fields would not fit the 32-bit coding.
constexpr int maxTranslationBits = 40;
constexpr int maxRotationBits = 16;

// Number 0 is no player: entry 0 of the record tables is neither filled from messages nor
// published.
bool isPlayerNumber(int number)
{
  return number >= 1 && number < BeliefShare::numOfPlayers;
}
} // namespace

BeliefShare::BeliefShare()
{
  for(int i = 0; i < numOfPlayers; ++i)
  {
    teammateRecords[static_cast<std::size_t>(i)].unum = i;
    opponentRecords[static_cast<std::size_t>(i)].unum = i;
  }
  // -1 means that nothing has been received yet.
  receivedTimes.fill(-1);
  noRecord.unum = 0;
}

void BeliefShare::init()
{
  t = config.getInt("bitsPoseTranslation", 12);
  r = config.getInt("bitsPoseRotation", 4);
  // A value out of range is replaced by the default, not clamped: 50 becomes 12, not 40.
  if(t < 0 || t > maxTranslationBits)
  {
    logging::info("BeliefShare: bitsPoseTranslation=%d is outside 0..%d, using 12\n", t, maxTranslationBits);
    t = 12;
  }
  if(r < 0 || r > maxRotationBits)
  {
    logging::info("BeliefShare: bitsPoseRotation=%d is outside 0..%d, using 4\n", r, maxRotationBits);
    r = 4;
  }
  receivedTimes.fill(-1);
  goalieBallTime = -1;
}

int BeliefShare::encodeFallDirection(const Vector3<>& upright)
{
  if(upright.z >= 0.15)
    return 0;
  const double b = std::min(std::atan2(upright.y, upright.x) + pi, pi2);
  // A full turn would give 32, which the min below brings back to 31. The test on b also sends an
  // angle that is not a number to code 1 instead of casting it.
  const int code = b > 0.0 ? static_cast<int>(b / pi2 * 31.0 + 1.0) : 1;
  return std::min(code, 31);
}

// Returns the middle of the sector: code 16 gives 15.5 / 31 * 2 pi - pi = 0, which is (0.5, 0, 0)
// again. The z values 0.5 and 0 lie on either side of the 0.15 that encoding and receiving test,
// so a decoded vector encodes to the same code.
Vector3<> BeliefShare::decodeFallDirection(int code)
{
  if(code == 0)
    return Vector3<>(0.0, 0.0, 0.5);
  const double a = (code - 0.5) / 31.0 * pi2 - pi;
  return Vector3<>(0.5 * std::cos(a), 0.5 * std::sin(a), 0.0);
}

// ---------------------------------------------------------------- receiving

void BeliefShare::execute()
{
  const std::vector<BitField*>& chunks = getTC_BeliefShareIn()->chunks;
  if(chunks.empty())
    return;
  // A sender claiming a position more than 0.3 m off the direction it was
  // heard from may be anyone; its reports are not used. The error is signed
  // (negative when the bearings differ by more than half a turn) and only a
  // positive excess counts.
  if(getTeamComInfo()->error > maxPlausibilityError)
    return;
  for(const BitField* chunk : chunks)
  {
    // Both readings apply when the configured robot chunk has the ball chunk's size.
    if(chunk->size() == ballChunkBits)
      receiveBallChunk(*chunk);
    if(chunk->size() == robotChunkBits())
      receiveRobotChunk(*chunk);
  }
}

// The ball is kept twice: receiveBall lets it compete for the team's ball, while the sender's own
// slot takes it whatever its confidence. Only the field position and the confidence are
// transmitted; the other members keep their defaults.
void BeliefShare::receiveBallChunk(const BitField& chunk)
{
  BallPosData ball;
  ball.absPos = PositionBitField(*getFieldDimensions(), chunk, 0, ballPositionBits).get();
  ball.confidence = FloatBitField(chunk, ballPositionBits, confidenceMantissa, confidenceExponent, false).get();
  receiveBall(ball);

  const int sender = getTeamComInfo()->sender;
  if(isPlayerNumber(sender))
  {
    receivedBalls[static_cast<std::size_t>(sender)] = ball;
    receivedTimes[static_cast<std::size_t>(sender)] = getFrameInfo()->timeMs;
  }
}

void BeliefShare::receiveBall(const BallPosData& ball)
{
  const PlayerRole* role = getPlayerRole();
  // The goalkeeper's latest ball is stored even when it is too weak to become the team's ball.
  if(role && getTeamComInfo()->sender == role->goalieNumber)
  {
    goalieBall = ball;
    goalieBallTime = getFrameInfo()->timeMs;
  }
  // The stored confidence shrinks with each publication, so an old ball gives way in time: 0.8 is
  // about 0.48 after ten of them, and a report of 0.5 then replaces it.
  if(ball.confidence > teamBall.confidence)
    teamBall = ball;
}

// Reads the fields at the positions writeRobotChunk sets them; the two must be changed together.
void BeliefShare::receiveRobotChunk(const BitField& chunk)
{
  const bool teammate = BoolBitField(chunk, teammateBit).get();
  const int number = IntBitField(chunk, numberAt, numberBits).get();
  const double confidence =
    FloatBitField(chunk, confidenceAt, confidenceMantissa, confidenceExponent, false).get();
  const Vector3<> upright = decodeFallDirection(IntBitField(chunk, fallAt, fallBits).get());
  const Pose2D pose = PoseBitField(*getFieldDimensions(), chunk, robotHeaderBits, t, r).get();
  if(!isPlayerNumber(number))
    return;

  // A report of this robot itself (the server returns its own messages too):
  // it only tells that the own pose has reached the teammates.
  if(teammate && number == getPlayerInfo()->unum)
  {
    if(confidence > ownPoseReport.confidence)
    {
      ownPoseReport.pose = pose;
      ownPoseReport.confidence = 0.0;
    }
    return;
  }

  Robot& slot = (teammate ? teammateRecords : opponentRecords)[static_cast<std::size_t>(number)];
  // An equal or weaker report is dropped entirely, including its fall direction.
  if(confidence <= slot.confidence)
    return;
  // Applies only to a teammate reporting itself. The stored confidence is not raised either, so it
  // goes on decaying from its old value.
  if(teammate && number == getTeamComInfo()->sender && upright.z < 0.15)
  {
    // A robot lying on the ground localises poorly: keep the pose it reported
    // before and take only that it lies.
    slot.upright = upright;
    return;
  }
  // Every member listed here is overwritten, so nothing of the previous report is mixed with the
  // new pose.
  slot.unum = number;
  slot.pose = pose;
  slot.reservedPose = Pose2D();
  slot.upright = upright;
  slot.relativePose = Pose2D();
  slot.confidence = confidence;
}

// ------------------------------------------------------------------ sending

void BeliefShare::fillOwnBall(BallPosData& ball) const
{
  const LocalBallPos& local = *getLocalBallPos();
  ball.relativePos = local.relativePos;
  ball.confidence = local.confidence;
  ball.position = local.position;
  ball.velocity = local.velocity;

  const LocalRobotPose& localPose = *getLocalRobotPose();
  const RobotPoseData& chosen =
    localPose.confidence > ownPoseReport.confidence ? static_cast<const RobotPoseData&>(localPose) : ownPoseReport;
  // The field position depends on both the pose and the sighting, so the weaker confidence counts:
  // a ball of 0.9 seen from a pose of 0.6 is sent with 0.6.
  ball.confidence = std::min(chosen.confidence, local.confidence);
  ball.absPos = chosen.pose * local.relativePos;
}

// Returns the candidate with the largest gain in confidence over the team's record that is still
// below threshold, then lowers threshold to that gain so that the next call finds the runner-up.
// With gains of 0.5 and 0.3, three calls give the 0.5, the 0.3 and then noRecord. Of two equal
// gains only one is returned. Candidates are the opponents seen and this robot itself, not the
// teammates seen.
const BeliefShare::Robot& BeliefShare::selectNextRobot(double& threshold, bool& teammate)
{
  double best = 0.0;
  const Robot* pick = &noRecord;
  teammate = false;
  const bool fallen = getFallState()->fallen;

  if(!fallen)
    for(const Robot& opponent : getLocalOtherRobots()->opponents)
    {
      if(!isPlayerNumber(opponent.unum))
        continue;
      const double gain =
        opponent.confidence - opponentRecords[static_cast<std::size_t>(opponent.unum)].confidence;
      if(gain < threshold && gain > best)
      {
        pick = &opponent;
        teammate = false;
        best = gain;
      }
    }

  const LocalRobotPose& localPose = *getLocalRobotPose();
  const double gain = localPose.confidence - ownPoseReport.confidence;
  // After a fall the own record is chosen even without a gain, since teammates should learn of it.
  // The threshold then equals its gain, so a second call returns noRecord.
  if(gain < threshold && (gain > best || fallen))
  {
    ownRecord.unum = getPlayerInfo()->unum;
    ownRecord.pose = localPose.pose;
    ownRecord.reservedPose = Pose2D();
    // The fall direction is a fixed one, not measured; what matters is z below 0.15, which makes
    // it encode as lying.
    ownRecord.upright = fallen ? Vector3<>(1.0, 0.0, 0.0) : Vector3<>(0.0, 0.0, 1.0);
    ownRecord.relativePose = Pose2D();
    ownRecord.confidence = localPose.confidence;
    pick = &ownRecord;
    teammate = true;
    best = gain;
  }

  threshold = best;
  return *pick;
}

void BeliefShare::writeRobotChunk(BitField& chunk, const Robot& robot, bool teammate) const
{
  BoolBitField(chunk, teammateBit).set(teammate);
  IntBitField(chunk, numberAt, numberBits).set(robot.unum);
  FloatBitField(chunk, confidenceAt, confidenceMantissa, confidenceExponent, false).set(robot.confidence);
  IntBitField(chunk, fallAt, fallBits).set(encodeFallDirection(robot.upright));
  PoseBitField(*getFieldDimensions(), chunk, robotHeaderBits, t, r).set(robot.pose);
}

void BeliefShare::update(TC_BeliefShareOut& beliefShareOut)
{
  beliefShareOut.chunks.clear();
  // Created on first use because the robot chunk's size depends on the bits init reads. The
  // buffers are then reused: the output holds plain pointers to them, and their contents last
  // until the next call overwrites them.
  if(!ballChunk)
  {
    ballChunk = std::make_unique<BitField>(ballChunkBits);
    for(std::unique_ptr<BitField>& chunk : robotChunks)
      chunk = std::make_unique<BitField>(robotChunkBits());
  }

  BallPosData ball;
  fillOwnBall(ball);
  // The ball is sent only when it beats what the team already has. As the team's confidence
  // decays, an unchanged own ball gets its turn: 0.6 falls below 0.5 after four publications.
  if(!getFallState()->fallen && ball.confidence > minSendConfidence && ball.confidence > teamBall.confidence)
  {
    PositionBitField(*getFieldDimensions(), *ballChunk, 0, ballPositionBits).set(ball.absPos);
    FloatBitField(*ballChunk, ballPositionBits, confidenceMantissa, confidenceExponent, false)
      .set(ball.confidence);
    beliefShareOut.chunks.push_back(ballChunk.get());
  }

  // Higher than any gain in confidence, so the first call is not limited.
  double threshold = 1000000.0;
  for(std::unique_ptr<BitField>& chunk : robotChunks)
  {
    bool teammate = false;
    const Robot& robot = selectNextRobot(threshold, teammate);
    // The address, not the content, tells that no candidate is left.
    if(&robot == &noRecord)
      break;
    writeRobotChunk(*chunk, robot, teammate);
    beliefShareOut.chunks.push_back(chunk.get());
  }
}

// --------------------------------------------------------------- publishing

void BeliefShare::update(TeamRobotPose& teamRobotPose)
{
  teamRobotPose.pose = ownPoseReport.pose;
  teamRobotPose.validity = 0.0;
  teamRobotPose.confidence = ownPoseReport.confidence;
  ownPoseReport.confidence *= 0.95;
}

void BeliefShare::update(TeamBallPos& teamBallPos)
{
  static_cast<BallPosData&>(teamBallPos) = teamBall;
  // Decays after the copy, so a fresh report is published at full confidence. The decay is per
  // call, not per elapsed time.
  teamBall.confidence *= 0.95;
}

void BeliefShare::update(TeamOtherRobots& teamOtherRobots)
{
  teamOtherRobots.teammates.clear();
  teamOtherRobots.opponents.clear();
  for(std::size_t i = 1; i < static_cast<std::size_t>(numOfPlayers); ++i)
  {
    if(teammateRecords[i].confidence > minPublishConfidence)
      teamOtherRobots.teammates.push_back(teammateRecords[i]);
    // Teammates fade more slowly than opponents: starting from 1, a teammate is published for 305
    // calls without a new report, an opponent for 90.
    teammateRecords[i].confidence *= 0.985;
    if(opponentRecords[i].confidence > minPublishConfidence)
      teamOtherRobots.opponents.push_back(opponentRecords[i]);
    opponentRecords[i].confidence *= 0.95;
  }
}

// This ball does not decay; readers have to judge its age by timeReceived, which is -1 until one
// has arrived.
void BeliefShare::update(GoalieBallPos& goalieBallPos)
{
  static_cast<BallPosData&>(goalieBallPos) = goalieBall;
  goalieBallPos.timeReceived = goalieBallTime;
}

void BeliefShare::update(ReceivedBallPos& receivedBallPos)
{
  // Slots that never received a ball are copied as well and are recognisable by their time of -1.
  for(std::size_t i = 0; i < static_cast<std::size_t>(numOfPlayers); ++i)
  {
    receivedBallPos.timeReceived[i] = receivedTimes[i];
    receivedBallPos.ball[i] = receivedBalls[i];
  }
}

MAKE_MODULE(BeliefShare)
