/*
 * Estimates the ball with a fast and a slow filter that receive identical measurements, and
 * publishes a blend of their states. Each cycle first records whether a percept arrived, then
 * chooses between the percept, a guess after a penalty and no measurement, and finally advances
 * both filters. The penalty state is updated at the end, so it affects the following cycle.
 * Publishing reads the filters without changing them and may replace the result with the field
 * centre, depending on the play mode.
 */
#include "modules/modeling/BallLocator2.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "framework/DebugRegistry.h"
#include "modules/modeling/EKFBallFilterFast.h"
#include "modules/modeling/EKFBallFilterSlow.h"

BallLocator2::BallLocator2()
  : relativeXWatch(registerDebugModify("module:BallLocator2.r_x")),
    relativeYWatch(registerDebugModify("module:BallLocator2.r_y")),
    absoluteXWatch(registerDebugModify("module:BallLocator2.a_x")),
    absoluteYWatch(registerDebugModify("module:BallLocator2.a_y"))
{}

BallLocator2::~BallLocator2() = default;

void BallLocator2::init()
{
  const FieldDimensions& field = *getFieldDimensions();
  const double clampX = field.fieldLength / 2.0 + field.lineWidth;
  const double clampY = field.fieldWidth / 2.0 + field.lineWidth;
  clampArea = {{Range<>(-clampX, clampX), Range<>(-clampY, clampY)}};
  // Half the field plus one border strip: a 9 m long field with a 0.7 m strip accepts x from -5.2
  // to 5.2 m. This area is only for judging percepts; the filters get the clamp area.
  const double perceptX = (field.fieldLength + 2.0 * field.borderStripWidth) / 2.0;
  const double perceptY = (field.fieldWidth + 2.0 * field.borderStripWidth) / 2.0;
  perceptArea = {{Range<>(-perceptX, perceptX), Range<>(-perceptY, perceptY)}};

  relativeDistance = config.getFloat("relativeDistance", 5.f);
  ballPosHistoryThreshold = config.getFloat("ballPosHistoryThreshold", 0.6f);

  const Pose2D& robotPose = getLocalRobotPose()->pose;
  filters[0] = std::make_unique<EKFBallFilterFast>(clampArea, *getFrameInfo(), robotPose, *getOdometry());
  filters[1] = std::make_unique<EKFBallFilterSlow>(clampArea, *getFrameInfo(), robotPose, *getOdometry());

  // Unsure start: a ball somewhere along the field to the left.
  EKFBallFilter::Matrix p0(4, 4);
  // The state order is x, x velocity, y, y velocity, and fill reads it with the same indices,
  // which start at 1.
  p0(1, 1) = field.fieldLength / 2.0;
  p0(2, 2) = 1.0;
  p0(3, 3) = field.fieldLength / 2.0;
  p0(4, 4) = 1.0;
  EKFBallFilter::Vector x0(4);
  x0(1) = field.fieldWidth / 2.0;
  x0(2) = 1.0;
  x0(3) = 0.0;
  x0(4) = 1.0;
  for(auto& filter : filters)
  {
    filter->setParameters(config);
    filter->initialise(x0, p0);
  }
}

// Keeps a running sum over a ring buffer. Once the buffer is full, the advanced index points at
// the oldest flag, which must be subtracted before it is overwritten. The flags are 0 or 1, so the
// sum stays exact.
void BallLocator2::addToHistory(double seen)
{
  historyIndex = (historyIndex + 1) % historySize;
  if(historyCount < historySize)
    ++historyCount;
  else
    historySum -= history[static_cast<std::size_t>(historyIndex)];
  historySum += seen;
  history[static_cast<std::size_t>(historyIndex)] = seen;
}

// One of three conditions is enough: on the field or its border, close to the robot, or seen often
// lately. With the default threshold of 0.6 and a full history, 13 sightings in 20 cycles pass and
// 12 do not. The current flag is already counted, so a percept in the very first cycle has a ratio
// of 1 and passes anywhere.
bool BallLocator2::isPlausible(const Vector3<>& ball) const
{
  const Vector2<> onField = getLocalRobotPose()->pose * Vector2<>(ball.x, ball.y);
  const bool inside = perceptArea[0].isInside(onField.x) && perceptArea[1].isInside(onField.y);
  const double distance = std::sqrt(ball.x * ball.x + ball.y * ball.y + ball.z * ball.z);
  return inside || distance < relativeDistance || seenRatio() > ballPosHistoryThreshold;
}

void BallLocator2::execute()
{
  // A fallen robot's view and odometry are unreliable: keep everything as it is.
  if(getFallState()->fallen)
    return;

  const BallPercept& percept = *getBallPercept();
  addToHistory(percept.updated ? 1.0 : 0.0);

  const EKFBallFilter::Vector u(1);
  EKFBallFilter::Vector z(2);
  bool measure = false;
  if(!percept.updated)
  {
    if(justPenalized)
    {
      // A penalized robot is put back at the side line facing the field: the
      // ball is most likely somewhere ahead.
      z(1) = 0.0;
      z(2) = getFieldDimensions()->fieldWidth / 2.0;
      measure = true;
      ballConfidence = 0.0;
    }
    else
      ballConfidence *= confidenceDecay;
  }
  else if(isPlausible(percept.pos))
  {
    // Bearing and ground distance, in the order the penalty guess also uses; height is dropped. A
    // ball at (3, 4) gives about 0.93 rad and 5 m.
    z(1) = std::atan2(percept.pos.y, percept.pos.x);
    z(2) = std::sqrt(percept.pos.x * percept.pos.x + percept.pos.y * percept.pos.y);
    measure = true;
    ballConfidence = 1.0;
  }
  else
    ballConfidence *= confidenceDecay;

  for(auto& filter : filters)
  {
    filter->timeUpdate(u);
    if(measure)
      filter->measurementUpdate(z);
  }
  for(auto& filter : filters)
    filter->rememberCycle();

  const bool penalized = getPlayerInfo()->penalized;
  const int now = getFrameInfo()->timeMs;
  // Only the change to penalized starts the guess. Cycles spent fallen return before this point,
  // so a penalty that begins meanwhile is noticed in the first cycle after getting up.
  if(!wasPenalized && penalized)
  {
    justPenalized = true;
    penaltyStartTime = now;
  }
  // Unsigned subtraction keeps the difference right when the millisecond counter wraps. A start at
  // 1000 still counts at 1300 and ends at 1301.
  if(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(penaltyStartTime) > penaltyGuessMs)
  {
    justPenalized = false;
    penaltyStartTime = 0;
  }
  if(!penalized)
    justPenalized = false;
  wasPenalized = penalized;
}

void BallLocator2::fill(BallPosData& ball)
{
  if(!filters[0])
    return; // init has not run
  const Pose2D& robotPose = getLocalRobotPose()->pose;
  const EKFBallFilter& fast = *filters[0];
  const EKFBallFilter& slow = *filters[1];
  ball.relativePos = Vector2<>(fast.x(1), fast.x(3));
  publish(*relativeXWatch, ball.relativePos.x);
  publish(*relativeYWatch, ball.relativePos.y);
  // Uses the current robot pose, so the field position can change even in cycles where the filters
  // stand still.
  ball.absPos = robotPose * ball.relativePos;
  publish(*absoluteXWatch, ball.absPos.x);
  publish(*absoluteYWatch, ball.absPos.y);
  ball.position = Vector2<>(slow.x(1), slow.x(3));
  ball.velocity = Vector2<>(slow.x(2), slow.x(4));
  ball.confidence = ballConfidence;

  // Before kick-off a ball not seen for a while is where the game will start it.
  const int playMode = getGamestate()->playmodeInt;
  // From a confidence of 1, the decay falls below 0.1 after 134 cycles without an accepted
  // percept. Only the published values are replaced: the filters and the stored confidence keep
  // running, and the debug values above still show the fast filter's ball.
  if((playMode == beforeKickOff && ballConfidence < 0.1) || playMode == centreResetPlayMode)
  {
    ball.absPos = Vector2<>();
    ball.velocity = Vector2<>();
    ball.confidence = 0.0;
    // The field origin seen from the robot: at (-2, 0) with heading 0 this is (2, 0).
    ball.relativePos = robotPose.inverse() * Vector2<>();
    ball.position = ball.relativePos;
  }
}

void BallLocator2::publish(DebugModifyEntry& entry, double value)
{
  // Outputs only: a value a client sets is ignored. The access count tells the
  // debug server that there is a new value to send.
  if(entry.watchCount.load(std::memory_order_relaxed) > 0)
  {
    char text[64];
    // Formatted before taking the lock, so the lock covers only the assignment. Text beyond the
    // buffer is cut off.
    std::snprintf(text, sizeof(text), "%f ", value); // the text form of a double
    {
      DebugLock lock;
      entry.value = text;
    }
    ++entry.accessCount;
  }
}

void BallLocator2::update(BallPos& ballPos)
{
  fill(ballPos);
}

void BallLocator2::update(LocalBallPos& localBallPos)
{
  fill(localBallPos);
}

MAKE_MODULE(BallLocator2)
