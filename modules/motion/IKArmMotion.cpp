#include "modules/motion/IKArmMotion.h"

#include "framework/Controller.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "framework/DebugRegistry.h"
#include "framework/Logging.h"

namespace
{
const char* const motionDirectory = "./motions/";
const char* const fileSuffix = ".mot";
constexpr float notRequested = ArmMotionOutput::notRequested;

bool isBlank(const char* text)
{
  for(; *text; ++text)
    if(*text != ' ' && *text != '\t')
      return false;
  return true;
}

/**
 * Reads one keyframe line. The arm word is limited to 71 characters; all ten
 * numbers must be there and the duration must be positive, because the player
 * divides by it. Returns an empty text on success, else what is wrong.
 */
const char* parseKeyFrame(const char* line, ArmKeyFrame& frame)
{
  char armWord[72];
  int wordEnd = 0;
  if(std::sscanf(line, " %71s%n", armWord, &wordEnd) != 1)
    return "no arm word";
  if(line[wordEnd] != '\0' && line[wordEnd] != ' ' && line[wordEnd] != '\t')
    return "arm word longer than 71 characters";
  double extra1 = 0.0, extra2 = 0.0;
  const int items = std::sscanf(line + wordEnd, "%lf %lf %lf %lf %lf %lf %lf %lf %d %d", &frame.position.x,
                                &frame.position.y, &frame.position.z, &frame.rotation.x, &frame.rotation.y,
                                &frame.rotation.z, &extra1, &extra2, &frame.interpolation, &frame.duration);
  if(items != 10)
    return "expected an arm word and 10 numbers (position, rotation, 2 extra angles, interpolation, duration)";
  if(frame.duration <= 0)
    return "duration must be a positive number of milliseconds";
  frame.arm = std::strcmp(armWord, "left") == 0 ? ArmKeyFrame::left : ArmKeyFrame::right;
  frame.extra[0] = extra1;
  frame.extra[1] = extra2;
  return "";
}

struct FileCloser
{
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct DirectoryCloser
{
  void operator()(DIR* directory) const { closedir(directory); }
};
} // namespace

IKArmMotion::IKArmMotion() : motionDebug(registerDebugModify("ArmMotion")) {}

void IKArmMotion::init()
{
  loadMotions(motionDirectory, motionTable);
}

void IKArmMotion::loadMotions(const std::string& directory, MotionTable& table)
{
  std::unique_ptr<DIR, DirectoryCloser> listing(opendir(Controller::filePath(directory).c_str()));
  if(!listing)
    return;
  const std::size_t suffixLength = std::strlen(fileSuffix);
  while(const dirent* entry = readdir(listing.get()))
  {
    const std::string fileName = entry->d_name;
    // "a.mot.mot" or "a.mot~" are not motions: the first ".mot" must end the name.
    const std::size_t suffix = fileName.find(fileSuffix);
    if(suffix == std::string::npos || suffix + suffixLength != fileName.size())
      continue;
    loadFile(directory + fileName, fileName.substr(0, fileName.rfind('.')), table);
  }
}

void IKArmMotion::loadFile(const std::string& path, const std::string& name, MotionTable& table)
{
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(Controller::filePath(path).c_str(), "r"));
  if(!file)
    return;

  std::string section = "_nosection";
  char piece[1024];
  int lineNumber = 1;
  // A line longer than the buffer is read in several pieces, all counted as that line.
  while(std::fgets(piece, sizeof(piece), file.get()))
  {
    const int pieceLine = lineNumber;
    if(std::strchr(piece, '\n'))
      ++lineNumber;
    piece[std::strcspn(piece, "\r\n")] = '\0';

    if(piece[0] == '\0' || piece[0] == '#' || isBlank(piece))
      continue;
    if(piece[0] == '[')
    {
      // "[" without "]" is not a header; it leaves the section as it is.
      if(const char* close = std::strchr(piece, ']'))
        section.assign(piece + 1, static_cast<std::size_t>(close - (piece + 1)));
      continue;
    }

    ArmKeyFrame frame;
    const char* error = parseKeyFrame(piece, frame);
    if(*error)
    {
      logging::info("IKArmMotion: %s:%d: %s; line skipped\n", path.c_str(), pieceLine, error);
      continue;
    }
    ArmMotionData& motion = table[name];
    (section == "leftArm" ? motion.leftArmFrames : motion.otherFrames).push_back(frame);
  }
}

void IKArmMotion::update(ArmMotionOutput& output)
{
  const ArmMotionRequest* request = getArmMotionRequest();
  if(request)
    requestedName = request->motion;
  else
    requestedName.clear();
  // The access count tells the debug server that there is a new value to send.
  if(motionDebug->watchCount.load() > 0 || motionDebug->setMode.load() != 0)
  {
    applyDebugModify(*motionDebug, requestedName);
    ++motionDebug->accessCount;
  }

  if(requestedName != unplayableName)
    unplayableName.clear();

  if(!playing && (requestedName.empty() || requestedName == unplayableName))
  {
    output.active = false;
    return;
  }

  const RobotDimensions* dimensions = getRobotDimensions();
  const JointCalibration* calibration = getJointCalibration();
  const FrameInfo* frameInfo = getFrameInfo();
  if(!dimensions || !calibration || !frameInfo)
  {
    // Copies from another process that have not arrived yet: nothing can be solved.
    output.active = false;
    return;
  }

  output.active = true;
  if(!playing && !startMotion(output))
    return;

  for(ArmMotionPlayer& player : players)
    player.step(frameInfo->timeMs, output.joints, *dimensions, *calibration);
  for(auto player = players.begin(); player != players.end();)
    player = player->isRunning() ? player + 1 : players.erase(player);
  playing = !players.empty();
}

bool IKArmMotion::startMotion(ArmMotionOutput& output)
{
  motionTable.clear();
  init();
  for(JointValue& joint : output.joints.values)
  {
    joint.angle = notRequested;
    joint.hardness = 0.f;
  }

  players.clear();
  const auto found = motionTable.find(requestedName);
  if(found != motionTable.end())
    for(const std::vector<ArmKeyFrame>* frames : {&found->second.leftArmFrames, &found->second.otherFrames})
      if(frames->size() >= 2)
        players.emplace_back(*frames);

  if(players.empty())
  {
    // Told once; the files are read again only when another name is requested.
    logging::info("IKArmMotion: no arm motion \"%s\" with two keyframes in %s\n", requestedName.c_str(),
                motionDirectory);
    unplayableName = requestedName;
    output.active = false;
    return false;
  }
  return true;
}

MAKE_MODULE(IKArmMotion)
