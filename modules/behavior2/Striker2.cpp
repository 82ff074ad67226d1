#include "modules/behavior2/Striker2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "math/Common.h"
#include "modules/motion/representations/MotionId.h"
#include "framework/Logging.h"

namespace
{
// Own kick-off.
constexpr int kickOffRunMs = 5000;            // after the own kick-off the striker runs forward this long
constexpr double kickOffRunStep = 5.0;        // m, how far ahead of the robot the run aims
constexpr float kickOffRunTolerance = 0.5f;   // m
constexpr float kickOffBallRadius = 0.5f;     // m, the ball is an obstacle of this radius on the run

// Kick target and the opponent in the way.
constexpr double clearingDistance = 15.0;     // m from the field centre
constexpr double noOpponentDistance = 100.0;  // m, farther opponents are not considered
constexpr double targetSlack = 0.5;           // m, an opponent this much farther from the target still counts
constexpr double teammateAhead = 1.0;         // m, a teammate this far ahead of the ball counts as ahead
constexpr double opponentRange = 10.0;        // m, farther opponents leave the kicking line free
constexpr float freeLineLateral = 100.f;      // m, the lateral distance of an opponent not in the way

// Aim beside the opponent and dribble past it.
constexpr double postShiftRange = 1.0;        // m, nearer the goal line the far post moves back into the field
constexpr double goalSideHysteresis = 0.3;    // rad, the other side must be this much larger to switch
constexpr double dribbleSideRelease = fromDegrees(50.0); // rad, see BehaviorHelper::nextPassingSide
constexpr double dribbleSideSwap = fromDegrees(10.0);    // rad
constexpr double dribbleSideEnter = pi / 6.0;            // rad
constexpr double dribbleTurn = 0.6;           // rad, the dribble direction beside the kicking line
constexpr double dribbleStep = 4.0;           // m, how far ahead of the ball the dribble aims

// Strong kick.
constexpr float penaltyStartNear = 3.0f;      // m, a penalty's strong kick starts between these target distances
constexpr float penaltyStartFar = 4.5f;       // m
constexpr float penaltyStopNear = 2.5f;       // m, and stops outside these
constexpr float penaltyStopFar = 5.5f;        // m
constexpr int strongKickAlwaysMs = 15000;     // after the opponent's kick-off: strong kick even when not affordable
constexpr int strongKickHoldMs = 17000;       // after the opponent's kick-off: a strong kick runs at least until then
constexpr int strongKickResultDelayMs = 5000; // a strong kick's result is judged this long after it ended
constexpr int supportedTeammatesAhead = 1;    // more teammates ahead than this follow up a long strong kick
constexpr float unsupportedRange = 10.f;      // m, without them the target must be nearer than this
constexpr float shortRange = 7.f;             // m, nearer the target an opponent in the way does not matter
constexpr float inTheWayLateral = 4.f;        // m, an opponent this near the kicking line is in the way
constexpr double inTheWayDistance = 7.0;      // m, and this near the ball
constexpr double goalLineMargin = 1.5;        // m, no strong kick nearer the opponent goal line
constexpr double strongKickReach = 1.5;       // m, the robot must be this near the ball to start one
constexpr double msPerMetre = 1000.0;         // ms the robot takes for a metre to the ball
constexpr double opponentTimeMarginMs = 1500.0; // ms the opponents must need beyond the robot's time
constexpr float stopNearTarget = 3.f;         // m, a running strong kick stops nearer the target
constexpr double stopGoalLineMargin = 1.0;    // m, or nearer the goal line
constexpr double ballMovedAway = 1.0;         // m, or when the ball has moved this far from its start
constexpr double ballLost = 2.0;              // m, or the robot is this far from the ball
constexpr double opponentArrivingMs = 500.0;  // ms, or the opponents reach the ball sooner
constexpr float aimGoalCentreRange = 6.f;     // m, farther from the target a strong kick aims at the goal centre
constexpr double aimShare = 0.8;              // of the free half angle used as the kick's angle tolerance
constexpr double strongKickMinTolerance = fromDegrees(5.0); // rad
constexpr float hurriedRange = 12.f;          // m, farther from the target with the opponents near ...
constexpr double hurriedOpponentMs = 8000.0;  // ms, ... this soon at the ball, the kick takes a coarse aim
constexpr double hurriedTolerance = 0.5;      // rad
constexpr double penaltyTolerance = fromDegrees(2.0); // rad

// Kick and panic kick.
constexpr float kickStartDistance = 3.5f;     // m to the target: kick instead of a strong kick
constexpr float kickStopDistance = 4.0f;      // m
constexpr double kickMinTolerance = 0.2;      // rad
constexpr float panicStartLateral = 1.f;      // m, an opponent this near the kicking line ...
constexpr double panicStartDistance = 1.5;    // m, ... and the ball starts a panic kick
constexpr float panicStopLateral = 1.5f;      // m
constexpr double panicStopDistance = 2.0;     // m
constexpr double panicTolerance = 0.5;        // rad

// Block.
constexpr double blockDistanceMean = 0.1573;  // m from the ball, explored around this mean ...
constexpr double blockDistanceRange = 0.02;   // m, ... within this range
constexpr double blockDistanceShare = 0.5;    // of the robot's distance to the ball ...
constexpr double blockDistanceMax = 2.0;      // m, ... up to this, as the least block distance
constexpr double opponentAheadLead = -0.1;    // m, an opponent this much nearer the ball ...
constexpr double opponentBehindBall = fromDegrees(153.0); // rad, ... behind the ball is passed
constexpr double passOpponentBy = 0.25;       // m beyond the opponent
constexpr float blockStartTargetDistance = 6.f; // m, blocks start only this far from the target
constexpr double blockStartOpponentDistance = 0.3; // m, with an opponent this near the ball
constexpr double blockStartLead = -0.3;       // m, and that much nearer to it than the robot
constexpr float blockStopTargetDistance = 4.f; // m
constexpr double blockStopOpponentDistance = 1.0; // m
constexpr double blockStopLead = 0.2;         // m
constexpr float blockTolerance = 0.1f;        // m
// An opponent that leaves the ball lying still is not playing it: blocking it would keep the
// robot beside a free ball for good (the block's end needs the robot nearer to the ball than
// the opponent, which the block pose beside an opponent at the ball never gives).
constexpr double ballMovedDistance = 0.3;     // m the ball has to move to count as played
constexpr int ballIdleTime = 5000;            // ms without that: no block holds or starts
constexpr double blockAvoidFrom = 0.5;        // m from the ball: obstacles are avoided farther away
constexpr float noBallObstacle = -1.f;        // the ball is no obstacle
constexpr double atBall = 0.3;                // m, the robot is at the ball

/** The vector scaled to the length (a negative length turns it round); a zero vector stays zero. */
Vector2<> scaled(Vector2<> vector, double length)
{
  return vector.normalize(length);
}
} // namespace

void Striker2::init()
{
  blockExploration.init("striker.block");
  strongKickExploration.init("striker.strongKick");
}

int Striker2::toIntMilliseconds(double milliseconds)
{
  constexpr int largest = std::numeric_limits<int>::max();
  constexpr int smallest = std::numeric_limits<int>::min();
  if(std::isnan(milliseconds) || milliseconds >= static_cast<double>(largest))
    return largest;
  if(milliseconds <= static_cast<double>(smallest))
    return smallest;
  return static_cast<int>(milliseconds);
}

Vector2<> Striker2::getKickTarget() const
{
  return behaviorHelper.kickTarget(*getFieldDimensions(), getRobotPose()->pose.translation, getBallPos()->absPos,
                                   clearingDistance);
}

OtherRobotsData::Robot Striker2::getClosestOpponent(const Vector2<>& target) const
{
  const Vector2<>& robot = getRobotPose()->pose.translation;
  const Vector2<>& ball = getBallPos()->absPos;
  const double robotToTarget = (target - robot).abs();
  OtherRobotsData::Robot closest;
  closest.pose.translation = Vector2<>(20.0, 20.0); // no opponent: far off the field
  double nearest = noOpponentDistance;
  for(const OtherRobotsData::Robot& opponent : getLocalOtherRobots()->opponents)
  {
    const Vector2<>& position = opponent.pose.translation;
    const double toBall = (position - ball).abs();
    if(toBall < nearest && (position - target).abs() < robotToTarget + targetSlack)
    {
      closest = opponent;
      nearest = toBall;
    }
  }
  return closest;
}

void Striker2::update(StrikerOutput& output)
{
  output.decision = noDecision;
  output.active = getPlayerRole()->roleInt == PlayerRole::striker;
  SkillRequest& request = output.skillRequest;
  if(behaviorHelper.standUpIfFallen(*getFallState(), request))
    return;
  const int now = getFrameInfo()->timeMs;
  if(runAfterOwnKickOff(now, request))
    return;

  // The hysteresis states follow the game whatever the role; only the
  // request of a decision needs the striker role.
  const Situation s = observe(now);
  const GoalAim aim = aimBesideOpponent(s);
  const Vector2<> dribbleTo = dribbleTarget(s);
  if(penaltyMode(config))
    updatePenaltyStrongKick(s, aim.point);
  else
    updateGameStrongKick(s, aim.point);
  if(s.ballDistance > atBall)
    goalKickTarget = aim.point;
  updateKickAndPanicKick(s);
  const Vector2<> blockAt = blockPosition(s);
  updateBlock(s, output.active);

  MoveToRequest& moveTo = request.moveToRequest;
  moveTo.active = true;
  moveTo.target = Pose2D(getRobotPose()->pose.rotation, blockAt);
  moveTo.tolerance = blockTolerance;
  moveTo.avoidObstacles = s.ballDistance > blockAvoidFrom;
  moveTo.ballObstacleRadius = noBallObstacle;

  if(!output.active)
    strongKickResultPending = false;
  recordBlockOutcome(s);
  if(output.active)
    requestDecision(s, aim, dribbleTo, output);
}

bool Striker2::runAfterOwnKickOff(int now, SkillRequest& request) const
{
  const Vector2<>& robot = getRobotPose()->pose.translation;
  const int sinceOwnKickOff = now - getGamestate()->ownKickOffTime;
  if(sinceOwnKickOff < 0 || sinceOwnKickOff >= kickOffRunMs)
    return false;
  request.skill = SkillRequest::moveToPos;
  MoveToRequest& moveTo = request.moveToRequest;
  moveTo.active = true;
  moveTo.target = Pose2D(0.0, robot.x + kickOffRunStep, robot.y);
  moveTo.tolerance = kickOffRunTolerance;
  moveTo.avoidObstacles = true;
  moveTo.ballObstacleRadius = kickOffBallRadius;
  return true;
}

Striker2::Situation Striker2::observe(int now) const
{
  Situation s;
  s.now = now;
  s.ball = getBallPos()->absPos;
  s.ballDistance = getBallPos()->relativePos.abs();
  s.oppTimeToBall = getOppInfo()->oppTimeToBall;
  for(const OtherRobotsData::Robot& teammate : getOtherRobots()->teammates)
    if(teammate.pose.translation.x > s.ball.x + teammateAhead)
      ++s.teammatesAhead;

  s.target = getKickTarget();
  s.opponent = getClosestOpponent(s.target).pose.translation;
  s.ballToOpponent = (s.ball - s.opponent).abs();
  s.alpha = unsignedAngle(s.target - s.ball, s.opponent - s.ball);
  s.lateral = freeLineLateral;
  if(s.ballToOpponent <= opponentRange && s.alpha <= pi_2)
    s.lateral = std::sin(s.alpha) * static_cast<float>(s.ballToOpponent);
  s.ballToTarget = static_cast<float>((s.ball - s.target).abs());
  return s;
}

Striker2::GoalAim Striker2::aimBesideOpponent(const Situation& s) const
{
  const FieldDimensions& field = *getFieldDimensions();
  const double L = field.halfFieldLength;
  const double G = field.halfGoalWidth;
  const Vector2<>& ball = s.ball;
  // The goal as seen from the ball; near the goal line the far post of a
  // ball beside the goal moves back into the field.
  const double e = std::max(0.0, postShiftRange - (L - ball.x));
  double leftPostX = L, rightPostX = L;
  if(ball.y > G)
    rightPostX = L - e;
  else if(ball.y < -G)
    leftPostX = L - e;
  const double leftPost = std::atan2(G - ball.y, leftPostX - ball.x);
  const double rightPost = std::atan2(-G - ball.y, rightPostX - ball.x);
  const double toOpponent = std::atan2(s.opponent.y - ball.y, s.opponent.x - ball.x);

  // Aim into the larger part of the goal beside the opponent.
  const int side = nextGoalSide(sharedState().access<SideChoice>()->goalSide, leftPost - toOpponent, toOpponent - rightPost);
  sharedState().access<SideChoice>()->goalSide = side;
  double low, high;
  if(side == SideChoice::leftOfOpponent)
  {
    low = std::max(toOpponent, rightPost);
    high = leftPost;
  }
  else
  {
    low = rightPost;
    high = std::min(leftPost, toOpponent);
  }
  const double direction = (low + high) / 2.0;
  GoalAim aim;
  aim.halfWidth = std::abs(high - direction);
  aim.point = ball + Vector2<>(std::cos(direction), std::sin(direction)) * (s.target - ball).abs();
  return aim;
}

int Striker2::nextGoalSide(int side, double leftGap, double rightGap)
{
  if(side == SideChoice::unknownSide)
  {
    if(leftGap > rightGap)
      return SideChoice::leftOfOpponent;
    if(rightGap > leftGap)
      return SideChoice::rightOfOpponent;
  }
  else if(side == SideChoice::rightOfOpponent)
  {
    if(leftGap > rightGap + goalSideHysteresis)
      return SideChoice::leftOfOpponent;
  }
  else if(side == SideChoice::leftOfOpponent)
  {
    if(rightGap > leftGap + goalSideHysteresis)
      return SideChoice::rightOfOpponent;
  }
  return side;
}

Vector2<> Striker2::dribbleTarget(const Situation& s) const
{
  const FieldDimensions& field = *getFieldDimensions();
  const Vector2<> toTarget = s.target - s.ball;
  const double delta = normalizeAngle((s.opponent - s.ball).angle() - toTarget.angle());
  const int side = behaviorHelper.nextPassingSide(sharedState().access<SideChoice>()->dribbleSide, delta,
                                                  dribbleSideRelease, dribbleSideSwap, dribbleSideEnter);
  sharedState().access<SideChoice>()->dribbleSide = side;
  Vector2<> target = s.ball + scaled(Vector2<>(toTarget).rotate(side * dribbleTurn), dribbleStep);
  if(target.x > field.halfFieldLength || std::abs(target.y) > field.halfFieldWidth)
    // Off the field: the other side, without a further check.
    target = s.ball + scaled(Vector2<>(toTarget).rotate(-side * dribbleTurn), dribbleStep);
  return target;
}

void Striker2::updatePenaltyStrongKick(const Situation& s, const Vector2<>& aimPoint)
{
  if(!strongKickActive && s.ballToTarget > penaltyStartNear && s.ballToTarget < penaltyStartFar)
  {
    logging::info("penalty kick!\n");
    strongKickActive = true;
    goalKickTarget = aimPoint;
  }
  if(strongKickActive && (s.ballToTarget > penaltyStopFar || s.ballToTarget < penaltyStopNear))
    strongKickActive = false;
}

bool Striker2::strongKickAffordable(const Situation& s) const
{
  const double L = getFieldDimensions()->halfFieldLength;
  const bool followedUp = s.teammatesAhead > supportedTeammatesAhead || s.ballToTarget < unsupportedRange;
  const bool lineWorthIt = (s.lateral < inTheWayLateral && s.ballToOpponent < inTheWayDistance) || s.ballToTarget < shortRange;
  return followedUp && s.ballToTarget > kickStartDistance && s.ball.x < L - goalLineMargin &&
         s.ballDistance < strongKickReach && lineWorthIt &&
         s.oppTimeToBall > s.ballDistance * msPerMetre + opponentTimeMarginMs;
}

bool Striker2::strongKickContinues(const Situation& s) const
{
  const double L = getFieldDimensions()->halfFieldLength;
  return s.ballToTarget >= stopNearTarget && s.ball.x <= L - stopGoalLineMargin &&
         (strongKickBallStart - s.ball).abs() <= ballMovedAway && s.ballDistance <= ballLost &&
         s.oppTimeToBall >= opponentArrivingMs;
}

void Striker2::updateGameStrongKick(const Situation& s, const Vector2<>& aimPoint)
{
  const Gamestate& gamestate = *getGamestate();
  const int sinceOppKickOff = s.now - gamestate.oppKickOffTime;
  if(!strongKickActive && (strongKickAffordable(s) || sinceOppKickOff < strongKickAlwaysMs))
  {
    strongKickOppTime = toIntMilliseconds(s.oppTimeToBall);
    strongKickBallStart = s.ball;
    strongKickStartTime = s.now;
    strongKickActive = true;
    goalKickTarget = aimPoint;
  }
  if(strongKickActive && !strongKickContinues(s) && sinceOppKickOff > strongKickHoldMs)
  {
    strongKickEndTime = s.now;
    strongKickResultPending = strongKickStartTime != 0;
    strongKickActive = false;
  }
  if(gamestate.playmodeInt == ownKickIn || gamestate.playmodeInt == ownFreeKick)
  {
    strongKickActive = true;
    strongKickStartTime = 0;
  }
  if(strongKickResultPending && s.now - strongKickEndTime > strongKickResultDelayMs)
  {
    strongKickResultPending = false;
    const double results[] = {static_cast<double>(strongKickOppTime), (strongKickBallStart - s.ball).abs()};
    strongKickExploration.logResults(results, 2);
  }
}

void Striker2::updateKickAndPanicKick(const Situation& s)
{
  if(s.ballToTarget < kickStartDistance)
    kickActive = true;
  if(kickActive && s.ballToTarget > kickStopDistance)
  {
    kickActive = false;
    sharedState().access<SideChoice>()->goalSide = SideChoice::unknownSide;
  }

  if(s.lateral < panicStartLateral && s.ballToOpponent < panicStartDistance)
    panicKickActive = true;
  if(panicKickActive && (s.lateral > panicStopLateral || s.ballToOpponent > panicStopDistance))
    panicKickActive = false;
}

Vector2<> Striker2::blockPosition(const Situation& s)
{
  // Stand between the ball and the own goal (near the own goal line) or
  // behind the ball as seen from the opponent goal (near theirs).
  const FieldDimensions& field = *getFieldDimensions();
  const double L = field.halfFieldLength;
  const Vector2<>& ball = s.ball;
  double blockDistance = blockExploration.getValue("ballDist", blockDistanceMean, blockDistanceRange);
  blockDistance = std::max(blockDistance, std::min(blockDistanceMax, blockDistanceShare * s.ballDistance));
  const double lead = s.ballToOpponent - s.ballDistance; // negative: the opponent is nearer to the ball
  if(lead < opponentAheadLead && s.alpha > opponentBehindBall)
    blockDistance = s.ballToOpponent + passOpponentBy;
  const double w = ball.x / field.fieldLength + 0.5; // 0 at the own goal line, 1 at the opponent's
  const Vector2<> direction =
    scaled(Vector2<>(-L - ball.x, -ball.y), 1.0 - w) + scaled(Vector2<>(ball.x - L, ball.y), w);
  return ball + scaled(direction, blockDistance);
}

void Striker2::updateBlock(const Situation& s, bool active)
{
  if(ballRestSince < 0 || (s.ball - ballRestAt).abs() > ballMovedDistance)
  {
    ballRestAt = s.ball;
    ballRestSince = s.now;
  }
  const bool ballIdle = s.now - ballRestSince >= ballIdleTime;
  const double lead = s.ballToOpponent - s.ballDistance;
  if(!blockActive && active && !ballIdle && s.ballToTarget > blockStartTargetDistance &&
     s.ballToOpponent < blockStartOpponentDistance && lead < blockStartLead)
  {
    blockActive = true;
    blockBallStart = s.ball;
    blockBallReached = false;
  }
  if(blockActive && (ballIdle || s.ballToTarget < blockStopTargetDistance ||
                     s.ballToOpponent > blockStopOpponentDistance || lead > blockStopLead))
    blockActive = false;
}

void Striker2::recordBlockOutcome(const Situation& s)
{
  if(s.ballDistance < atBall)
    blockBallReached = true;
  if(wasBlocking && !blockActive && blockBallReached && getGamestate()->playmodeInt == playOn)
  {
    const double results[] = {s.ball.x - blockBallStart.x, s.ballToOpponent};
    blockExploration.logResults(results, 2);
  }
  wasBlocking = blockActive;
}

void Striker2::requestStrongKick(const Situation& s, double halfWidth, SkillRequest& request)
{
  request.skill = SkillRequest::kick4;
  request.kickMoveToOverride = false;
  Vector2<> kickTarget =
    s.ballToTarget > aimGoalCentreRange ? Vector2<>(getFieldDimensions()->halfFieldLength, 0.0) : goalKickTarget;
  double tolerance = std::max(aimShare * halfWidth, strongKickMinTolerance);
  if(s.ballToTarget > hurriedRange && s.oppTimeToBall < hurriedOpponentMs)
    tolerance = hurriedTolerance;
  if(penaltyMode(config))
  {
    kickTarget = goalKickTarget;
    tolerance = penaltyTolerance;
  }
  request.kickTarget = Pose2D(0.0, kickTarget);
  request.angleTolerance = tolerance;
  request.kickMotion = MotionId::MOTION_COUNT;
}

void Striker2::requestDecision(const Situation& s, const GoalAim& aim, const Vector2<>& dribbleTo, StrikerOutput& output)
{
  SkillRequest& request = output.skillRequest;
  if(strongKickActive)
  {
    output.decision = strongKick;
    requestStrongKick(s, aim.halfWidth, request);
  }
  else if(kickActive)
  {
    output.decision = kick;
    request.skill = SkillRequest::kick3;
    request.kickMoveToOverride = false;
    request.kickTarget = Pose2D(0.0, aim.point);
    request.angleTolerance = std::max(aimShare * aim.halfWidth, kickMinTolerance);
    request.kickMotion = MotionId::MOTION_COUNT;
  }
  else if(panicKickActive)
  {
    output.decision = panicKick;
    request.skill = SkillRequest::kick3;
    request.kickTarget = Pose2D(0.0, dribbleTo);
    request.angleTolerance = panicTolerance;
    request.kickMotion = MotionId::MOTION_COUNT;
    // While blocking, the kick approaches through the block pose.
    request.kickMoveToOverride = blockActive;
  }
  else if(!blockActive)
  {
    output.decision = Decision::dribble;
    request.skill = SkillRequest::dribble;
    request.kickTarget = Pose2D(0.0, s.target);
  }
  else
  {
    output.decision = block;
    request.skill = SkillRequest::moveToPos;
  }
}

MAKE_MODULE(Striker2)
