#include "modules/behavior2/Striker.h"

#include <algorithm>
#include <cmath>

#include "math/Common.h"

std::atomic<bool> Striker::panicActive{false};
std::atomic<int> Striker::panicSide{0};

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

  const FieldDimensions& field = *getFieldDimensions();
  const double L = field.halfFieldLength;
  const double g = field.halfGoalWidth;
  const Pose2D& robotPose = getRobotPose()->pose;
  const Vector2<>& robot = robotPose.translation;
  const Vector2<>& ball = getBallPos()->absPos;

  // Kick target: into the goal, or near the own goal a clearing point 10 m
  // from the field centre in the direction from just behind the own goal
  // through the ball.
  Vector2<> target;
  if((robot - Vector2<>(-L, 0.0)).abs() < 5.0)
    target = Vector2<>(ball - Vector2<>(-L - 0.3, 0.0)).normalize(10.0);
  else
  {
    target = Vector2<>(std::abs(ball.y) < g ? L + 0.3 : L - 0.1, ball.y);
    target.y = std::max(target.y, -g + 0.2);
    target.y = std::min(target.y, g - 0.2);
  }

  // The opponent nearest to the ball among those within 70 degrees of the
  // robot's heading as seen from the ball.
  float ballToOpponent = 100.f; // m
  Vector2<> opponent(20.0, 20.0);
  float robotToOpponent = 100.f; // m
  for(const OtherRobotsData::Robot& other : getLocalOtherRobots()->opponents)
  {
    const Vector2<>& position = other.pose.translation;
    const float direction = static_cast<float>(
      normalizeAngle(std::atan2(position.y - ball.y, position.x - ball.x) - robotPose.rotation));
    const float distance = static_cast<float>((position - ball).abs());
    if(distance < ballToOpponent && std::abs(direction) < static_cast<float>(7.0 * pi / 18.0))
    {
      ballToOpponent = distance;
      opponent = Vector2<>(static_cast<float>(position.x), static_cast<float>(position.y));
      robotToOpponent = static_cast<float>((position - robot).abs());
    }
  }

  const float ballToTarget = static_cast<float>((ball - target).abs());
  if(!goalKickActive && (ballToTarget < 4.f || ball.x > L - 2.0))
    goalKickActive = true;
  if(goalKickActive && ballToTarget > 4.5f && ball.x < L - 2.5)
    goalKickActive = false;

  // Signed distance of the opponent from the kicking line: positive on its left.
  const float alpha = ccw(target - ball, opponent - ball);
  const float lateral = robotToOpponent > 10.f ? 100.f : std::sin(alpha) * robotToOpponent;
  // Turn from the kick direction to the direction in which the robot approaches the ball.
  const float approach = static_cast<float>(normalizeAngle(ccw(target - ball, ball - robot)));
  const float approachDegrees = std::abs(approach * 180.f / static_cast<float>(pi));

  if(goalKickActive)
  {
    const Vector2<> goalCentre(L, 0.0);
    const double beta1 = normalizeAngle(ccw(Vector2<>(L, -g) - ball, goalCentre - ball));
    const double beta2 = normalizeAngle(ccw(Vector2<>(L, g) - ball, goalCentre - ball));
    request.skill = SkillRequest::kick3;
    request.kickTarget = Pose2D(0.0, goalCentre);
    request.angleTolerance = std::max(0.8 * std::min(std::abs(beta1), std::abs(beta2)), 0.2);
    return;
  }

  bool panic = panicActive.load(std::memory_order_relaxed);
  if(!panic && lateral < 2.f && ballToOpponent < 2.5f && approachDegrees < 80.f)
    panic = true;
  if(panic && (lateral > 2.5f || ballToOpponent > 3.f || approachDegrees > 100.f))
    panic = false;
  panicActive.store(panic, std::memory_order_relaxed);

  if(!panic)
  {
    request.skill = SkillRequest::dribble;
    request.kickTarget = Pose2D(0.0, target);
    return;
  }

  Vector2<> v = target - ball;
  double delta = normalizeAngle((opponent - ball).angle() - (target - ball).angle());
  if(getGamestate()->playmodeInt == playOn && ballToOpponent < 0.5f)
  {
    // An opponent at the ball: kick towards it.
    v = opponent - ball;
    delta = 0.0;
  }
  int side = panicSide.load(std::memory_order_relaxed);
  if(side == -1)
  {
    if(delta > 0.6)
      side = 0;
    else if(delta < -0.2)
      side = 1;
  }
  if(side == 1)
  {
    if(delta < -0.6)
      side = 0;
    else if(delta > 0.2)
      side = -1;
  }
  if(side == 0)
  {
    if(0.0 < delta && delta < 0.5)
      side = -1;
    else if(-0.5 < delta && delta < 0.0)
      side = 1;
  }
  panicSide.store(side, std::memory_order_relaxed);
  v.rotate(side * 0.4).normalize(5.0);
  request.skill = SkillRequest::kick3;
  request.kickTarget = Pose2D(0.0, ball + v);
  request.angleTolerance = 0.3;
}

MAKE_MODULE(Striker)
