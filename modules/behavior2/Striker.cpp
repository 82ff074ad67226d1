#include "modules/behavior2/Striker.h"

#include <algorithm>
#include <cmath>

#include "math/Common.h"

namespace
{
constexpr double clearingDistance = 10.0;       // m from the field centre
constexpr double viewCone = 7.0 * pi / 18.0;    // rad (70 degrees) each side of the robot's heading
constexpr float opponentRange = 10.f;           // m from the robot; farther opponents leave the line free
constexpr float freeLineLateral = 100.f;        // m, the lateral distance of an opponent not in the way

constexpr float goalKickStartDistance = 4.f;    // m to the target
constexpr double goalKickStartLineDistance = 2.0; // m to the opponent goal line
constexpr float goalKickStopDistance = 4.5f;    // m
constexpr double goalKickStopLineDistance = 2.5; // m
constexpr double aimShare = 0.8;                // of the smaller half angle of the goal
constexpr double goalKickMinTolerance = 0.2;    // rad

constexpr float panicStartLateral = 2.f;        // m from the kicking line
constexpr float panicStartDistance = 2.5f;      // m from the ball
constexpr float panicStartApproachDegrees = 80.f; // deg between the kick and the approach direction
constexpr float panicStopLateral = 2.5f;        // m
constexpr float panicStopDistance = 3.f;        // m
constexpr float panicStopApproachDegrees = 100.f; // deg
constexpr float opponentAtBall = 0.5f;          // m: in play, the panic kick goes at this opponent
constexpr double panicSideRelease = 0.6;       // rad, see BehaviorHelper::nextPassingSide
constexpr double panicSideSwap = 0.2;          // rad
constexpr double panicSideEnter = 0.5;         // rad
constexpr double panicTurn = 0.4;               // rad per panic side
constexpr double panicKickDistance = 5.0;       // m ahead of the ball
constexpr double panicTolerance = 0.3;          // rad
} // namespace


float Striker::ccw(const Vector2<>& u, const Vector2<>& w)
{
  const double lengths = u.abs() * w.abs();
  if(lengths == 0.0)
    return 0.f; // without a direction there is no turn
  float angle = std::acos(static_cast<float>(std::clamp((u * w) / lengths, -1.0, 1.0)));
  if(!(u.x * w.y - u.y * w.x > 0.0))
    angle = static_cast<float>(pi2) - angle;
  return angle;
}

void Striker::update(StrikerOutput& output)
{
  output.active = getPlayerRole()->roleInt == PlayerRole::striker;
  if(!output.active)
    return;
  SkillRequest& request = output.skillRequest;
  if(behaviorHelper.standUpIfFallen(*getFallState(), request))
    return;

  const Pose2D& robotPose = getRobotPose()->pose;
  const Vector2<>& robot = robotPose.translation;
  const Vector2<>& ball = getBallPos()->absPos;
  const Vector2<> target = kickTarget();
  const Opponent opponent = nearestOpponentAhead();
  const float ballToTarget = static_cast<float>((ball - target).abs());
  updateGoalKick(ballToTarget);

  // Signed distance of the opponent from the kicking line: positive on its left.
  const float alpha = ccw(target - ball, opponent.position - ball);
  const float lateral =
    opponent.robotDistance > opponentRange ? freeLineLateral : std::sin(alpha) * opponent.robotDistance;
  // Turn from the kick direction to the direction in which the robot approaches the ball.
  const float approach = static_cast<float>(normalizeAngle(ccw(target - ball, ball - robot)));
  const float approachDegrees = std::abs(approach * 180.f / static_cast<float>(pi));

  if(goalKickActive)
  {
    requestGoalKick(request);
    return;
  }

  SharedState::Access<PanicState> panic = sharedState().access<PanicState>();
  panic->active = nextPanic(panic->active, lateral, opponent.ballDistance, approachDegrees);
  if(panic->active)
    requestPanicKick(target, opponent, *panic, request);
  else
  {
    request.skill = SkillRequest::dribble;
    request.kickTarget = Pose2D(0.0, target);
  }
}

Vector2<> Striker::kickTarget() const
{
  return behaviorHelper.kickTarget(*getFieldDimensions(), getRobotPose()->pose.translation, getBallPos()->absPos,
                                   clearingDistance);
}

Striker::Opponent Striker::nearestOpponentAhead() const
{
  const Pose2D& robotPose = getRobotPose()->pose;
  const Vector2<>& ball = getBallPos()->absPos;
  Opponent nearest;
  for(const OtherRobotsData::Robot& other : getLocalOtherRobots()->opponents)
  {
    const Vector2<>& position = other.pose.translation;
    const float direction = static_cast<float>(
      normalizeAngle(std::atan2(position.y - ball.y, position.x - ball.x) - robotPose.rotation));
    const float distance = static_cast<float>((position - ball).abs());
    if(distance < nearest.ballDistance && std::abs(direction) < static_cast<float>(viewCone))
    {
      nearest.ballDistance = distance;
      nearest.position = Vector2<>(static_cast<float>(position.x), static_cast<float>(position.y));
      nearest.robotDistance = static_cast<float>((position - robotPose.translation).abs());
    }
  }
  return nearest;
}

void Striker::updateGoalKick(float ballToTarget)
{
  const double L = getFieldDimensions()->halfFieldLength;
  const double ballX = getBallPos()->absPos.x;
  if(!goalKickActive && (ballToTarget < goalKickStartDistance || ballX > L - goalKickStartLineDistance))
    goalKickActive = true;
  if(goalKickActive && ballToTarget > goalKickStopDistance && ballX < L - goalKickStopLineDistance)
    goalKickActive = false;
}

void Striker::requestGoalKick(SkillRequest& request) const
{
  const FieldDimensions& field = *getFieldDimensions();
  const double L = field.halfFieldLength;
  const double g = field.halfGoalWidth;
  const Vector2<>& ball = getBallPos()->absPos;
  const Vector2<> goalCentre(L, 0.0);
  const double beta1 = normalizeAngle(ccw(Vector2<>(L, -g) - ball, goalCentre - ball));
  const double beta2 = normalizeAngle(ccw(Vector2<>(L, g) - ball, goalCentre - ball));
  request.skill = SkillRequest::kick3;
  request.kickTarget = Pose2D(0.0, goalCentre);
  request.angleTolerance = std::max(aimShare * std::min(std::abs(beta1), std::abs(beta2)), goalKickMinTolerance);
}

bool Striker::nextPanic(bool panic, float lateral, float ballToOpponent, float approachDegrees)
{
  if(!panic && lateral < panicStartLateral && ballToOpponent < panicStartDistance &&
     approachDegrees < panicStartApproachDegrees)
    panic = true;
  if(panic && (lateral > panicStopLateral || ballToOpponent > panicStopDistance ||
               approachDegrees > panicStopApproachDegrees))
    panic = false;
  return panic;
}

void Striker::requestPanicKick(const Vector2<>& target, const Opponent& opponent, PanicState& panic,
                               SkillRequest& request) const
{
  const Vector2<>& ball = getBallPos()->absPos;
  Vector2<> v = target - ball;
  double delta = normalizeAngle((opponent.position - ball).angle() - (target - ball).angle());
  if(getGamestate()->playmodeInt == playOn && opponent.ballDistance < opponentAtBall)
  {
    // An opponent at the ball: kick towards it.
    v = opponent.position - ball;
    delta = 0.0;
  }
  panic.side = behaviorHelper.nextPassingSide(panic.side, delta, panicSideRelease, panicSideSwap, panicSideEnter);
  v.rotate(panic.side * panicTurn).normalize(panicKickDistance);
  request.skill = SkillRequest::kick3;
  request.kickTarget = Pose2D(0.0, ball + v);
  request.angleTolerance = panicTolerance;
}

MAKE_MODULE(Striker)
