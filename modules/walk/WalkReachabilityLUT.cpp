/*
 * Records the foot poses that occur while walking and supplies a separate yes-or-no test for a
 * given pose. In each cycle execute() turns both feet of the current walk state into cells of one
 * table, the right foot mirrored onto the left, and marks those that are flat at the nominal
 * height. The test uses fixed limits and never reads the table, so learning does not change its
 * answers. init() must run before learning, since it sizes and loads the table.
 */
#include "modules/walk/WalkReachabilityLUT.h"

#include <cmath>
#include <cstdio>

#include "tools/files/TraceFile.h"

namespace
{
  const char* const tableFile = "misc/WalkStepRange.lut";
  const char* const dumpFile = "/tmp/reach.txt";
  constexpr double piValue = 3.14159265358979323846;
  constexpr double maxHeightError = 0.01; // m: the torso within 1 cm of its nominal height over the foot
  constexpr double maxFlatAngle = 0.01;   // rad: foot roll and pitch counted as flat
  constexpr int dumpEveryFrames = 100;

  // The fixed box around the nominal stance (x within 5 cm, y 3..7 cm outwards, yaw 0..0.3 outwards).
  constexpr double maxX = 0.05, minY = 0.03, maxY = 0.07, maxYaw = 0.3;

  // fmod keeps the sign of its first argument, so a negative remainder is moved up one turn. The
  // result lies in [-pi, pi): 4 becomes about -2.28.
  double wrapAngle(double a)
  {
    a = std::fmod(a + piValue, 2. * piValue);
    if(a < 0.)
      a += 2. * piValue;
    return a - piValue;
  }
}

bool WalkReachabilityLUT::LUTCheck::check(const Pose3D& foot, int footIndex) const
{
  const double a = foot.rotation.getZAngle();
  const double x = foot.translation.x, y = foot.translation.y;
  if(std::isnan(a))
    return false;
  if(footIndex == 0)
    return a >= 0. && a < maxYaw && x > -maxX && x < maxX && y > minY && y < maxY;
  if(footIndex == 1)
    return a > -maxYaw && a <= 0. && x > -maxX && x < maxX && y > -maxY && y < -minY;
  return false;
}

WalkReachabilityLUT::WalkReachabilityLUT() : checkObject(this) {}

WalkReachabilityLUT::~WalkReachabilityLUT()
{
  // playerNumber is 0 until init() has run, so a module that was never initialised does not
  // overwrite the file.
  if(playerNumber == 2)
    table.save(tableFile);
}

void WalkReachabilityLUT::init()
{
  playerNumber = getPlayerInfo()->unum;
  torsoHeight = walkConfig.bindDouble("torsoHeight", 0.21);
  writeFiles = walkConfig.bindBool("writeFiles", false);
  table.init(3, dimensions);
  table.load(tableFile);
}

WalkReachabilityLUT::Cell WalkReachabilityLUT::getCell(const Pose3D& foot, int mirror) const
{
  const double x = foot.translation.x, y = foot.translation.y;
  double yaw = foot.rotation.getZAngle();
  if(mirror)
    yaw = -yaw;
  yaw = wrapAngle(yaw);
  Cell cell;
  // The table spans 0.5 m of x, 0.25 m of y and a full turn. A left foot at x 0, y 0.05, yaw 0
  // gives 64, 15 and 64, as does a right foot at y -0.05.
  cell.index[0] = static_cast<int>((0.25 + x) * 2 * dimensions[0]);
  cell.index[1] = static_cast<int>((mirror ? 0.01 - y : 0.01 + y) * 4 * dimensions[1]);
  cell.index[2] = static_cast<int>((piValue + yaw) / (2 * piValue) * dimensions[2]);
  cell.inside = true;
  for(int i = 0; i < 3; ++i)
    cell.inside = cell.inside && cell.index[i] >= 0 && cell.index[i] < dimensions[i];
  return cell;
}

void WalkReachabilityLUT::learn()
{
  const double h = torsoHeight;
  const WalkState& state = getCurrentWalkState()->walkState();
  for(int foot = 0; foot < 2; ++foot)
  {
    const Pose3D& pose = state.feet[foot];
    const Cell cell = getCell(pose, foot);
    if(cell.inside && std::fabs(-pose.translation.z - h) < maxHeightError &&
       std::fabs(pose.rotation.getXAngle()) < maxFlatAngle && std::fabs(pose.rotation.getYAngle()) < maxFlatAngle)
      table.set(cell.index, 1);
  }
  if(writeFiles && getFrameInfo()->frameNumber % dumpEveryFrames == 0)
    writeDump();
}

void WalkReachabilityLUT::writeDump() const
{
  std::FILE* file = openTraceFile(dumpFile, false);
  if(!file)
    return;
  // Prints the slice around yaw 0, highest x first: 22 rows of 32 digits.
  for(int x = dimensions[0] - 1; x >= 0; x -= 6)
  {
    for(int y = dimensions[1] - 1; y >= 0; y -= 2)
    {
      const int c[3] = {x, y, dimensions[2] / 2};
      std::fprintf(file, "%d", table.get(c));
    }
    std::fputs("\n", file);
  }
  std::fclose(file);
}

void WalkReachabilityLUT::execute()
{
  learn();
}

void WalkReachabilityLUT::update(WalkStepRange& range)
{
  range.reachabilityCheck = &checkObject;
}

MAKE_MODULE(WalkReachabilityLUT)
