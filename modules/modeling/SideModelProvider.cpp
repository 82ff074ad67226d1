#include "modules/modeling/SideModelProvider.h"

#include <cmath>
#include <cstdio>

#include "framework/DebugRegistry.h"
#include "framework/Logging.h"
#include "framework/SharedFlags.h"
#include "framework/StopFlag.h"

SideModelProvider::SideModelProvider()
  : ringBufferSumWatch(registerDebugModify("module:SideModelProvider:ringBufferSum")),
    stillInOwnSideWatch(registerDebugModify("module:SideModelProvider:stillInOwnSide"))
{}

void SideModelProvider::init()
{
  sideSelectionThreshold = config.bindInt("sideSelectionThreshold", 10);
  ambiguousX = config.bindDouble("ambiguousX", 0.8 * getFieldDimensions()->centerCircleRadius);
  // The votes come from the pose a self-localiser of this process provides;
  // without one the model would silently report a side it never measured.
  hasRobotPose = getRobotPose() != nullptr;
  if(!hasRobotPose)
  {
    logging::info("SideModelProvider requires RobotPose\n");
    stopRequested = true;
  }
}

void SideModelProvider::addVote(int vote)
{
  writePosition = (writePosition + 1) % bufferSize;
  if(numOfVotes == bufferSize)
    sum -= votes[static_cast<std::size_t>(writePosition)];
  else
    ++numOfVotes;
  sum += vote;
  votes[static_cast<std::size_t>(writePosition)] = vote;
}

void SideModelProvider::clearVotes()
{
  writePosition = bufferSize - 1;
  numOfVotes = 0;
  sum = 0;
}

void SideModelProvider::update(SideModel& sideModel)
{
  // Null also while a RobotPose copied from another process has not arrived yet.
  const RobotPose* pose = hasRobotPose ? getRobotPose() : nullptr;
  const double x = pose ? pose->pose.translation.x : 0.0;

  const int playMode = getGamestate()->playmodeInt;
  if(playMode == beforeKickOff || playMode == noPlayMode || getPlayerInfo()->penalized)
  {
    clearVotes();
    sideModel.knownLocation = true;
  }
  else
  {
    if(pose)
    {
      // Within half a line width of the centre line the robot votes for both halves.
      const double halfLineWidth = getFieldDimensions()->lineWidth / 2.0;
      if(x < halfLineWidth)
        addVote(0);
      if(x > -halfLineWidth)
        addVote(1);
    }
    sideModel.knownLocation = false;
  }

  // In this order, so a threshold above half the ring favours the own half.
  const int threshold = sideSelectionThreshold;
  if(sum < threshold)
    sideModel.sideInt = 0;
  else if(sum > bufferSize - threshold)
    sideModel.sideInt = 1;
  else
    sideModel.sideInt = 2;
  if(pose && std::abs(x) < ambiguousX)
    sideModel.sideInt = 2;

  sharedState().access<SharedFlags>()->side = sideModel.sideInt;

  publish(*ringBufferSumWatch, sum);
  publish(*stillInOwnSideWatch, sideModel.sideInt);
}

void SideModelProvider::publish(DebugModifyEntry& entry, int value)
{
  // Outputs only: a value a client sets is ignored.
  // The access count tells the debug server that there is a new value to send.
  if(entry.watchCount.load(std::memory_order_relaxed) > 0)
  {
    char text[16];
    std::snprintf(text, sizeof(text), "%d ", value); // the text form of an int
    {
      DebugLock lock;
      entry.value = text;
    }
    ++entry.accessCount;
  }
}

MAKE_MODULE(SideModelProvider)
