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
constexpr int kickOffRunMs = 5000;            // after the own kick-off the striker runs forward this long
constexpr int strongKickAlwaysMs = 15000;     // after the opponent's kick-off: strong kick even when not affordable
constexpr int strongKickHoldMs = 17000;       // after the opponent's kick-off: a strong kick runs at least until then
constexpr int strongKickResultDelayMs = 5000; // a strong kick's result is judged this long after it ended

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
  const FieldDimensions& field = *getFieldDimensions();
  const double L = field.halfFieldLength;
  const double G = field.halfGoalWidth;
  const Vector2<>& robot = getRobotPose()->pose.translation;
  const Vector2<>& ball = getBallPos()->absPos;
  if((robot - Vector2<>(-L, 0.0)).abs() < 5.0)
    // Near the own goal: clear away from it, to a point 15 m from the field
    // centre in the direction from just behind the own goal through the ball.
    return scaled(ball - Vector2<>(-L - 0.3, 0.0), 15.0);
  Vector2<> target(std::abs(ball.y) < G ? L + 0.3 : L - 0.1, ball.y);
  target.y = std::max(target.y, -G + 0.2);
  target.y = std::min(target.y, G - 0.2);
  return target;
}

OtherRobotsData::Robot Striker2::getClosestOpponent(const Vector2<>& target) const
{
  const Vector2<>& robot = getRobotPose()->pose.translation;
  const Vector2<>& ball = getBallPos()->absPos;
  const double robotToTarget = (target - robot).abs();
  OtherRobotsData::Robot closest;
  closest.pose.translation = Vector2<>(20.0, 20.0); // no opponent: far off the field
  double nearest = 100.0;
  for(const OtherRobotsData::Robot& opponent : getLocalOtherRobots()->opponents)
  {
    const Vector2<>& position = opponent.pose.translation;
    const double toBall = (position - ball).abs();
    if(toBall < nearest && (position - target).abs() < robotToTarget + 0.5)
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

  const Gamestate& gamestate = *getGamestate();
  const int now = getFrameInfo()->timeMs;
  const Pose2D& robotPose = getRobotPose()->pose;
  const Vector2<>& robot = robotPose.translation;
  const Vector2<>& ball = getBallPos()->absPos;
  const double ballDistance = getBallPos()->relativePos.abs();
  const FieldDimensions& field = *getFieldDimensions();
  const double L = field.halfFieldLength;
  const double W = field.halfFieldWidth;
  const double G = field.halfGoalWidth;
  const double F = field.fieldLength;
  const double oppTimeToBall = getOppInfo()->oppTimeToBall; // ms

  // Right after the own kick-off: run forward for five seconds.
  const int sinceOwnKickOff = now - gamestate.ownKickOffTime;
  if(sinceOwnKickOff >= 0 && sinceOwnKickOff < kickOffRunMs)
  {
    request.skill = SkillRequest::moveToPos;
    MoveToRequest& moveTo = request.moveToRequest;
    moveTo.active = true;
    moveTo.target = Pose2D(0.0, robot.x + 5.0, robot.y);
    moveTo.tolerance = 0.5f;
    moveTo.avoidObstacles = true;
    moveTo.ballObstacleRadius = 0.5f;
    return;
  }

  int teammatesAhead = 0;
  for(const OtherRobotsData::Robot& teammate : getOtherRobots()->teammates)
    if(teammate.pose.translation.x > ball.x + 1.0)
      ++teammatesAhead;

  const Vector2<> target = getKickTarget();
  const Vector2<> opponent = getClosestOpponent(target).pose.translation;

  // Where the opponent stands relative to the kicking line.
  const double ballToOpponent = (ball - opponent).abs();
  const float alpha = unsignedAngle(target - ball, opponent - ball);
  float lateral = 100.f; // m, distance of the opponent from the kicking line
  if(ballToOpponent <= 10.0 && alpha <= pi_2)
    lateral = std::sin(alpha) * static_cast<float>(ballToOpponent);
  const float ballToTarget = static_cast<float>((ball - target).abs());

  // The goal as seen from the ball; within 1 m of the goal line the far post
  // of a ball beside the goal moves back into the field.
  const double e = std::max(0.0, 1.0 - (L - ball.x));
  double leftPostX = L, rightPostX = L;
  if(ball.y > G)
    rightPostX = L - e;
  else if(ball.y < -G)
    leftPostX = L - e;
  const double leftPost = std::atan2(G - ball.y, leftPostX - ball.x);
  const double rightPost = std::atan2(-G - ball.y, rightPostX - ball.x);
  const double toOpponent = std::atan2(opponent.y - ball.y, opponent.x - ball.x);
  const double leftGap = leftPost - toOpponent;
  const double rightGap = toOpponent - rightPost;

  // Aim into the larger part of the goal beside the opponent, with hysteresis.
  int side = sharedState().access<SideChoice>()->goalSide;
  if(side == -1)
  {
    if(leftGap > rightGap)
      side = 0;
    else if(rightGap > leftGap)
      side = 1;
  }
  else if(side == 1)
  {
    if(leftGap > rightGap + 0.3)
      side = 0;
  }
  else if(side == 0)
  {
    if(rightGap > leftGap + 0.3)
      side = 1;
  }
  sharedState().access<SideChoice>()->goalSide = side;
  double low, high;
  if(side == 0)
  {
    low = std::max(toOpponent, rightPost);
    high = leftPost;
  }
  else
  {
    low = rightPost;
    high = std::min(leftPost, toOpponent);
  }
  const double aim = (low + high) / 2.0;
  const double halfWidth = std::abs(high - aim);
  const Vector2<> aimPoint = ball + Vector2<>(std::cos(aim), std::sin(aim)) * (target - ball).abs();

  // Dribble past the opponent on one side, with hysteresis.
  const double delta = normalizeAngle((opponent - ball).angle() - (target - ball).angle());
  int dribble = sharedState().access<SideChoice>()->dribbleSide;
  if(dribble == -1)
  {
    if(delta > fromDegrees(50.0))
      dribble = 0;
    else if(delta < -fromDegrees(10.0))
      dribble = 1;
  }
  if(dribble == 1)
  {
    if(delta < -fromDegrees(50.0))
      dribble = 0;
    else if(delta > fromDegrees(10.0))
      dribble = -1;
  }
  if(dribble == 0)
  {
    if(0.0 < delta && delta < pi / 6.0)
      dribble = -1;
    else if(-pi / 6.0 < delta && delta < 0.0)
      dribble = 1;
  }
  sharedState().access<SideChoice>()->dribbleSide = dribble;
  Vector2<> dribbleTarget = ball + scaled(Vector2<>(target - ball).rotate(dribble * 0.6), 4.0);
  if(dribbleTarget.x > L || std::abs(dribbleTarget.y) > W)
    // Off the field: the other side, without a further check.
    dribbleTarget = ball + scaled(Vector2<>(target - ball).rotate(-dribble * 0.6), 4.0);

  // Strong kick.
  if(penaltyMode(config))
  {
    if(!strongKickActive && ballToTarget > 3.0f && ballToTarget < 4.5f)
    {
      logging::info("penalty kick!\n");
      strongKickActive = true;
      goalKickTarget = aimPoint;
    }
    if(strongKickActive && (ballToTarget > 5.5f || ballToTarget < 2.5f))
      strongKickActive = false;
  }
  else
  {
    const int sinceOppKickOff = now - gamestate.oppKickOffTime;
    if(!strongKickActive)
    {
      const bool affordable = (teammatesAhead > 1 || ballToTarget < 10.f) && ballToTarget > 3.5f &&
                              ball.x < L - 1.5 && ballDistance < 1.5 &&
                              ((lateral < 4.f && ballToOpponent < 7.0) || ballToTarget < 7.f) &&
                              oppTimeToBall > ballDistance * 1000.0 + 1500.0;
      if(affordable || sinceOppKickOff < strongKickAlwaysMs)
      {
        strongKickOppTime = toIntMilliseconds(oppTimeToBall);
        strongKickBallStart = ball;
        strongKickStartTime = now;
        strongKickActive = true;
        goalKickTarget = aimPoint;
      }
    }
    if(strongKickActive)
    {
      const bool continues = ballToTarget >= 3.f && ball.x <= L - 1.0 && (strongKickBallStart - ball).abs() <= 1.0 &&
                             ballDistance <= 2.0 && oppTimeToBall >= 500.0;
      if(!continues && sinceOppKickOff > strongKickHoldMs)
      {
        strongKickEndTime = now;
        strongKickResultPending = strongKickStartTime != 0;
        strongKickActive = false;
      }
    }
    if(gamestate.playmodeInt == ownKickIn || gamestate.playmodeInt == ownFreeKick)
    {
      strongKickActive = true;
      strongKickStartTime = 0;
    }
    if(strongKickResultPending && now - strongKickEndTime > strongKickResultDelayMs)
    {
      strongKickResultPending = false;
      const double results[] = {static_cast<double>(strongKickOppTime), (strongKickBallStart - ball).abs()};
      strongKickExploration.logResults(results, 2);
    }
  }

  if(ballDistance > 0.3)
    goalKickTarget = aimPoint;

  if(ballToTarget < 3.5f)
    kickActive = true;
  if(kickActive && ballToTarget > 4.0f)
  {
    kickActive = false;
    sharedState().access<SideChoice>()->goalSide = -1;
  }

  if(lateral < 1.f && ballToOpponent < 1.5)
    panicKickActive = true;
  if(panicKickActive && (lateral > 1.5f || ballToOpponent > 2.0))
    panicKickActive = false;

  // Block: stand between the ball and the own goal (near the own goal line)
  // or behind the ball as seen from the opponent goal (near theirs).
  double blockDistance = blockExploration.getValue("ballDist", 0.1573, 0.02);
  blockDistance = std::max(blockDistance, std::min(2.0, 0.5 * ballDistance));
  const double lead = ballToOpponent - ballDistance; // negative: the opponent is nearer to the ball
  if(lead < -0.1 && alpha > fromDegrees(153.0))
    blockDistance = ballToOpponent + 0.25;
  const double w = ball.x / F + 0.5; // 0 at the own goal line, 1 at the opponent's
  const Vector2<> direction =
    scaled(Vector2<>(-L - ball.x, -ball.y), 1.0 - w) + scaled(Vector2<>(ball.x - L, ball.y), w);
  const Vector2<> blockPosition = ball + scaled(direction, blockDistance);

  if(!blockActive && output.active && ballToTarget > 6.f && ballToOpponent < 0.3 && lead < -0.3)
  {
    blockActive = true;
    blockBallStart = ball;
    blockBallReached = false;
  }
  if(blockActive && (ballToTarget < 4.f || ballToOpponent > 1.0 || lead > 0.2))
    blockActive = false;

  MoveToRequest& moveTo = request.moveToRequest;
  moveTo.active = true;
  moveTo.target = Pose2D(robotPose.rotation, blockPosition);
  moveTo.tolerance = 0.1f;
  moveTo.avoidObstacles = ballDistance > 0.5;
  moveTo.ballObstacleRadius = -1.f;

  if(!output.active)
    strongKickResultPending = false;
  if(ballDistance < 0.3)
    blockBallReached = true;
  if(wasBlocking && !blockActive && blockBallReached && gamestate.playmodeInt == playOn)
  {
    const double results[] = {ball.x - blockBallStart.x, ballToOpponent};
    blockExploration.logResults(results, 2);
  }
  wasBlocking = blockActive;

  if(!output.active)
    return;
  if(strongKickActive)
  {
    output.decision = strongKick;
    request.skill = SkillRequest::kick4;
    request.kickMoveToOverride = false;
    Vector2<> kickTarget = ballToTarget > 6.f ? Vector2<>(L, 0.0) : goalKickTarget;
    double tolerance = std::max(0.8 * halfWidth, fromDegrees(5.0));
    if(ballToTarget > 12.f && oppTimeToBall < 8000.0)
      tolerance = 0.5;
    if(penaltyMode(config))
    {
      kickTarget = goalKickTarget;
      tolerance = fromDegrees(2.0);
    }
    request.kickTarget = Pose2D(0.0, kickTarget);
    request.angleTolerance = tolerance;
    request.kickMotion = MotionId::MOTION_COUNT;
  }
  else if(kickActive)
  {
    output.decision = kick;
    request.skill = SkillRequest::kick3;
    request.kickMoveToOverride = false;
    request.kickTarget = Pose2D(0.0, aimPoint);
    request.angleTolerance = std::max(0.8 * halfWidth, 0.2);
    request.kickMotion = MotionId::MOTION_COUNT;
  }
  else if(panicKickActive)
  {
    output.decision = panicKick;
    request.skill = SkillRequest::kick3;
    request.kickTarget = Pose2D(0.0, dribbleTarget);
    request.angleTolerance = 0.5;
    request.kickMotion = MotionId::MOTION_COUNT;
    // While blocking, the kick approaches through the block pose.
    request.kickMoveToOverride = blockActive;
  }
  else if(!blockActive)
  {
    output.decision = Decision::dribble;
    request.skill = SkillRequest::dribble;
    request.kickTarget = Pose2D(0.0, target);
  }
  else
  {
    output.decision = block;
    request.skill = SkillRequest::moveToPos;
  }
}

MAKE_MODULE(Striker2)
