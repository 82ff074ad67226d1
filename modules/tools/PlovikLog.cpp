/*
 * Builds one text line per cycle in a fixed buffer and writes it in one piece to a file that init
 * opens. The append calls share a length that execute resets first, and a false result passes up
 * through appendRobots to execute. A line that does not fit is dropped whole and ends the logging:
 * the file is closed, and the null handle makes later cycles return at once.
 */
#include "modules/tools/PlovikLog.h"

#include "framework/Controller.h"

#include <cstdarg>

namespace
{
// Read at init.
const ConfigKeyDeclaration initKeys("SimSparkConnection", {"robotType"});
// The position in the table is the play mode number, so inserting or moving a name relabels the
// modes after it.
const char* const playModeNames[] = {
  "BEFORE_KICKOFF", "PLAYON",         "GAMEOVER",       "KICKOFF_OWN",  "KICKOFF_OPP",
  "KICKIN_OWN",     "KICKIN_OPP",     "GOAL_OWN",       "GOAL_OPP",     "GOALKICK_OWN",
  "GOALKICK_OPP",   "CORNERKICK_OWN", "CORNERKICK_OPP", "OFFSIDE_OWN",  "OFFSIDE_OPP",
  "FREEKICK_OWN",   "FREEKICK_OPP",   "PREINITIAL",     "INITIAL",      "READY"};
constexpr int numOfPlayModeNames = static_cast<int>(sizeof(playModeNames) / sizeof(playModeNames[0]));
} // namespace

PlovikLog::~PlovikLog()
{
  if(file)
    std::fclose(file);
}

const char* PlovikLog::playModeName(int playMode)
{
  // The 20 names cover 0 to 19; -1 and 20 both give "UNKNOWN" instead of reading outside the
  // table.
  return playMode >= 0 && playMode < numOfPlayModeNames ? playModeNames[playMode] : "UNKNOWN";
}

void PlovikLog::init()
{
  Config connectionConfig("SimSparkConnection");
  robotType = connectionConfig.getInt("robotType", 0);
  char name[32];
  // Player 3 gets agent03.log; the number is taken once here, and mode "w" empties an existing
  // file of that name.
  std::snprintf(name, sizeof(name), "agent%02d.log", getPlayerInfo()->unum);
  file = std::fopen(Controller::filePath(name).c_str(), "w"); // a file that cannot be opened means no log, silently
}

bool PlovikLog::append(const char* format, ...)
{
  // One character of the limit stays free for the newline.
  const std::size_t room = maxLineLength - length;
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vsnprintf(line.data() + length, room, format, arguments);
  va_end(arguments);
  // vsnprintf returns the length the whole text needs, so a result equal to room already means
  // truncation. With length 10200 room is 39: 38 characters fit and bring length to 10238.
  if(written < 0 || static_cast<std::size_t>(written) >= room)
    return false;
  length += static_cast<std::size_t>(written);
  return true;
}

bool PlovikLog::appendRobots()
{
  for(const OtherRobotsData::Robot& robot : getOtherRobots()->teammates)
    if(!append("own %d %11lf %11lf %10lf  ", robot.unum, robot.pose.translation.x, robot.pose.translation.y,
               robot.pose.rotation))
      return false;
  for(const OtherRobotsData::Robot& robot : getOtherRobots()->opponents)
    if(!append("opp %d %lf %lf %lf  ", robot.unum, robot.pose.translation.x, robot.pose.translation.y,
               robot.pose.rotation))
      return false;
  return true;
}

void PlovikLog::execute()
{
  if(!file)
    return;
  const Gamestate& gamestate = *getGamestate();
  const SkillRequest& skillRequest = *getSkillRequest();
  const bool moveTo = skillRequest.skill == SkillRequest::moveToPos;
  // Without a move-to request a default pose fills these columns, so the later ones keep their
  // places.
  const Pose2D target = moveTo ? skillRequest.moveToRequest.target : Pose2D();
  const Pose2D& pose = getRobotPose()->pose;
  const Vector2<>& ball = getBallPos()->absPos;

  length = 0;
  // The chain stops at the first part that does not fit. The robots come last, so their varying
  // number shifts no other column.
  const bool fits =
    append("%6.2lf %2d %s  %2d %d ", gamestate.gametime, gamestate.playmodeInt, playModeName(gamestate.playmodeInt),
           getPlayerInfo()->unum, robotType) &&
    append("%d %11lf %11lf %10lf %d %d  ", moveTo ? 1 : 0, target.translation.x, target.translation.y, target.rotation,
           getStrikerOutput()->decision, getGoalieOutput()->decision) &&
    append("%d  %11lf %11lf %10lf  %11lf %11lf  ", getFallState()->fallen ? 1 : 0, pose.translation.x,
           pose.translation.y, pose.rotation, ball.x, ball.y) &&
    appendRobots();
  if(!fits)
  {
    std::fputs("String buffer to short. Stop writing.\n", file);
    std::fclose(file);
    // Keeps the destructor from closing the file a second time.
    file = nullptr;
    return;
  }
  line[length++] = '\n';
  std::fwrite(line.data(), 1, length, file);
}

MAKE_MODULE(PlovikLog)
