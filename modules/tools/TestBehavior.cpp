/*
 * Keeps a table of waypoints and turns the current one into a move-to request. Each cycle update()
 * refills the table from the configured course, lets checkWaypointReached() advance currentIndex,
 * and then reads the target, so the marker and the request already show the waypoint that comes
 * next. Headings are stored in degrees and become radians where they are used. currentIndex
 * survives the refill and wraps at waypointCount, which makes the course endless.
 */
#include "modules/tools/TestBehavior.h"

#include <cmath>
#include <cstdio>

#include "framework/DebugContext.h"
#include "math/Common.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/SpecialActionId.h"
#include "tools/files/TraceFile.h"

namespace
{
constexpr double reachedDistance = 0.2; // m: strictly closer counts as reached
constexpr double reachedHeading = 0.3;  // rad: at most this far off counts as reached
constexpr float moveToTolerance = 0.1f;

// (rotation in degrees, x, y in m)
const Pose2D squareCourse[] = {
  {0, -4, 0}, {0, -4, 0}, {0, -2, 0}, {90, -2, 0}, {90, -2, 2}, {180, -2, 2},
  {180, -4, 2}, {90, -4, 2}, {0, -4, 2}, {-90, -4, 2}, {-90, -4, 0}};

// The complex course as a shape; buildComplex() scales and turns it.
const Pose2D complexShape[] = {
  {-90, 0.85, 0.8},  {-90, 0.85, 0.2},  {-90, 0.85, -0.4}, {-90, 0.75, -0.4},      {-90, 0.65, -0.4},
  {0, 0.65, -0.4},   {90, 0.65, -0.4},  {90, 0.65, -0.6},  {90, 0.65, -0.8},       {90, 0.525, -0.8},
  {90, 0.4, -0.8},   {90, 0.35, -0.65}, {90, 0.3, -0.5},   {60, 0.2, -0.459808},   {30, 0.126795, -0.35},
  {0, 0.1, -0.2},    {30, 0.275, -0.133013}, {60, 0.403109, 0.05}, {90, 0.45, 0.3}, {60, 0.496891, 0.55},
  {30, 0.625, 0.733013}, {0, 0.85, 0.8}};
// 22 entries; buildComplex() needs this to stay at or below maxWaypoints (64).
constexpr int complexCount = static_cast<int>(sizeof(complexShape) / sizeof(complexShape[0]));
constexpr double complexScaleX = 3.0;
constexpr double complexScaleY = 2.0;
} // namespace

TestBehavior::TestBehavior()
{
  square = config.bindBool("square", true);
  lines = config.bindBool("lines", false);
  goalToGoal = config.bindBool("goalToGoal", false);
  complex = config.bindBool("complex", false);
}

void TestBehavior::init()
{
  buildWaypoints();
}

// count must not exceed maxWaypoints, the size of the table. Slots past count keep what an earlier
// course left there, so waypointCount alone marks the part in use.
void TestBehavior::setCourse(const Pose2D* course, int count)
{
  for(int i = 0; i < count; ++i)
    waypoints[static_cast<std::size_t>(i)] = course[i];
  waypointCount = count;
}

void TestBehavior::buildLines()
{
  // One lane per player, 1 m apart: number 1 walks at y = 4, number 5 at y = 0, number 11 at y =
  // -6.
  const double y = 5.0 - getPlayerInfo()->unum;
  const Pose2D course[] = {{0, -7, y}, {0, -7, y}, {0, -2, y}, {180, -2, y}, {180, -7, y}};
  setCourse(course, 5);
}

void TestBehavior::buildGoalToGoal()
{
  const FieldDimensions& field = *getFieldDimensions();
  // Both ends lie halfway into a penalty area: a 30 m field with areas 1.8 m deep gives a = -15 +
  // 0.9 = -14.1 and b = 14.1.
  const double a = -field.fieldLength / 2.0 + field.penaltyAreaDepth / 2.0;
  const double b = field.fieldLength / 2.0 - field.penaltyAreaDepth / 2.0;
  const Pose2D course[] = {{180, a, 0}, {0, a, 0}, {0, -1.2, 0}, {0, 1.2, 0},
                           {0, b, 0},   {180, b, 0}, {180, 1.2, 0}, {180, -1.2, 0}};
  setCourse(course, 8);
}

void TestBehavior::buildComplex()
{
  // Half a turn, so (x, y) becomes (-x, -y): the first shape point (0.85, 0.8) is scaled to (2.55,
  // 1.6) and lands at (-2.55, -1.6). Its heading becomes -90 - 180 = -270 degrees, which may stay
  // unwrapped because checkWaypointReached() normalizes the difference.
  const double c = std::cos(pi), s = std::sin(pi);
  for(int i = 0; i < complexCount; ++i)
  {
    const double x = complexShape[i].translation.x * complexScaleX;
    const double y = complexShape[i].translation.y * complexScaleY;
    waypoints[static_cast<std::size_t>(i)] = Pose2D(complexShape[i].rotation - 180.0, c * x - s * y, s * x + c * y);
  }
  waypointCount = complexCount;
  // Part of every rebuild, so the file is opened and written each cycle while this course is
  // selected.
  writeWaypointFile();
}

void TestBehavior::writeWaypointFile() const
{
  std::FILE* file = openTraceFile(waypointFile, false);
  if(!file)
    return; // the plot file is a convenience; the course is walked without it
  for(int i = 0; i < waypointCount; ++i)
  {
    const Pose2D& w = waypoints[static_cast<std::size_t>(i)];
    const double heading = w.rotation / 180.0 * pi;
    // The last two columns are a 0.1 m vector along the heading, (0, 0.1) for 90 degrees, which
    // can be plotted as an arrow at the waypoint.
    std::fprintf(file, "%lf %lf %lf  %lf %lf\n", w.rotation, w.translation.x, w.translation.y,
                 0.1 * std::cos(heading), 0.1 * std::sin(heading));
  }
  std::fclose(file);
}

void TestBehavior::buildWaypoints()
{
  // The order of the tests is the priority: square is bound with true, so choosing another course
  // also takes setting square to false.
  if(square.get())
    setCourse(squareCourse, static_cast<int>(sizeof(squareCourse) / sizeof(squareCourse[0])));
  else if(lines.get())
    buildLines();
  else if(goalToGoal.get())
    buildGoalToGoal();
  else if(complex.get())
    buildComplex();
  else
    log << "No waypoints." << std::endl;
}

void TestBehavior::checkWaypointReached()
{
  const Pose2D& w = waypoints[static_cast<std::size_t>(currentIndex)];
  const Pose2D& pose = getRobotPose()->pose;
  const double distance = (w.translation - pose.translation).abs();
  // Wrapping matters near half a turn: for a 180 degree waypoint and a robot at -3.1 rad the raw
  // difference is 6.24, but the real error is about -0.04 and counts as reached.
  const double headingError = normalizeAngle(w.rotation * pi / 180.0 - pose.rotation);
  if(distance < reachedDistance && std::fabs(headingError) <= reachedHeading)
  {
    // At most one step per cycle, so the two equal entries that open the square take two cycles.
    // With a waypointCount of 0 the index falls straight back to 0.
    ++currentIndex;
    if(currentIndex >= waypointCount)
      currentIndex = 0;
  }
}

void TestBehavior::update(SkillRequest& skillRequest)
{
  buildWaypoints();
  checkWaypointReached();
  const Pose2D& w = waypoints[static_cast<std::size_t>(currentIndex)];
  if(debugContext)
    debugContext->drawing.circle("TestBehavior.nextWaypoint", 150, 255, 255, 1, static_cast<float>(w.translation.x),
                                 static_cast<float>(w.translation.y), 0.1f, 5.f);

  skillRequest.skill = SkillRequest::none;
  const FallOrientation orientation = getFallState()->orientation;
  // The waypoint check has already run, so the index can advance even while the robot is lying
  // down. The skill stays none and the special action alone carries the request.
  if(orientation == FallOrientation::fallenBackwards || orientation == FallOrientation::fallenForwards)
  {
    skillRequest.motionRequest.motion = MotionId::SPECIAL_ACTION;
    skillRequest.motionRequest.specialActionRequest = orientation == FallOrientation::fallenBackwards
                                                        ? SpecialActionId::STAND_UP_BACK
                                                        : SpecialActionId::STAND_UP_FRONT;
    return;
  }

  skillRequest.skill = SkillRequest::moveToPos;
  MoveToRequest& moveTo = skillRequest.moveToRequest;
  moveTo.active = true;
  moveTo.target = Pose2D(w.rotation * pi / 180.0, w.translation);
  moveTo.tolerance = moveToTolerance;
  moveTo.avoidObstacles = true;
  moveTo.ballObstacleRadius = -1.f;
}

void TestBehavior::update(BeamRequest& beamRequest)
{
  beamRequest.active = false;
}

MAKE_MODULE(TestBehavior)
