#include "modules/motionlearn/MoLeControl.h"

#include <cmath>

#include "framework/StopFlag.h"
#include "modules/motion/representations/MotionId.h"
#include "tools/monitor/MonitorConnection.h"

namespace
{
constexpr double startX = -1.0;         // m
constexpr double standingHeight = 0.3;  // m
constexpr double atStart = 0.1;         // m
constexpr int settleTime = 2000;        // ms
constexpr int restTime = 1000;          // ms
constexpr unsigned abortAfterFrames = 5;
constexpr int monitorDelay = 5000;      // ms after init
constexpr int monitorInterval = 1000;   // ms
constexpr int reportEvery = 10;         // trials
} // namespace

MoLeControl::MoLeControl()
{
  // Read at init and after every trial
  config.declare("useMonitorCommands");
  config.declare("timeLimitMinutes");
}

void MoLeControl::init()
{
  state = starting;
  startPose = Pose2D(0.0, startX, 0.0);
  frameIndex = 0;
  const auto& frames = getMoLeAngleInput()->frames;
  if(!frames.empty() && frames.front().hasForward)
    startPose.rotation = std::atan2(frames.front().forward.y, frames.front().forward.x);
  evaluations = -1;
  useMonitorCommands = config.getBool("useMonitorCommands", false);
  extraFrames = 50;
  monitorStart = lastMonitorCommand = getFrameInfo()->timeMs;
}

bool MoLeControl::abortRequested()
{
  // Read without declaring it: the learner's request of the previous cycle.
  const MoLeJointOutput* output = getMoLeJointOutput();
  return output && output->abortTrial;
}

void MoLeControl::endRest()
{
  ++evaluations;
  if(evaluations % reportEvery == 0)
    log << "----- evaluations: " << evaluations << std::endl;
  const int limit = config.getInt("timeLimitMinutes", -1);
  if(limit > 0 && evaluations >= limit)
    stopRequested = true;
}

void MoLeControl::execute()
{
  const int now = getFrameInfo()->timeMs;
  const unsigned n = unsigned(getMoLeAngleInput()->frames.size());
  startPose.translation.y = 2.0 * getPlayerInfo()->unum - 2.0;
  const TrialState entry = state;
  switch(state)
  {
  case waiting:
  {
    const Groundtruth* truth = getGroundtruth();
    if(truth && truth->height > standingHeight && (truth->myself.translation - startPose.translation).abs() < atStart)
      state = settling;
    break;
  }
  case settling:
    if(now - stateStart > settleTime)
    {
      frameIndex = 0;
      newTrial = true;
      state = playing;
    }
    break;
  case playing:
    if(abortRequested() && frameIndex > abortAfterFrames)
    {
      frameIndex = 0;
      state = resting;
    }
    else if(frameIndex < n - 1) // unsigned: an empty motion plays until aborted
      ++frameIndex;
    else
    {
      ++frameIndex;
      state = holding;
    }
    break;
  case holding:
    // Held by frame count, not by time: the learners and the log close a trial
    // at frame n + extraFrames, which a 600 ms hold at a 20 ms cycle never
    // reaches (and a faster cycle would repeat).
    if(frameIndex < n + unsigned(extraFrames))
      ++frameIndex;
    else
    {
      frameIndex = 0;
      state = resting;
    }
    break;
  case resting:
  case starting:
    if(now - stateStart > restTime)
    {
      endRest();
      state = waiting;
    }
    break;
  }
  if(state != entry)
    stateStart = now;
}

void MoLeControl::update(MoLeState& trial)
{
  const std::size_t n = getMoLeAngleInput()->frames.size();
  trial.active = true;
  trial.frame = int(frameIndex);
  trial.extraFrames = extraFrames;
  if((state == playing || state == holding) && n > 0)
  {
    trial.trialRunning = true;
    trial.newTrial = newTrial;
    newTrial = false;
    trial.lastFrame = frameIndex == n - 1;
  }
  else
    trial.trialRunning = trial.newTrial = trial.lastFrame = false;
}

void MoLeControl::update(BeamRequest& beamRequest)
{
  if(!useMonitorCommands)
  {
    beamRequest.active = state == waiting;
    beamRequest.pose = startPose;
    return;
  }
  const int now = getFrameInfo()->timeMs;
  if(state == waiting && monitorConnection && now - monitorStart > monitorDelay &&
     now - lastMonitorCommand > monitorInterval)
  {
    Pose2D pose = startPose;
    monitorConnection->moveOwnAgent(pose);
    Vector3<> position(startPose.translation.x + 0.25, startPose.translation.y - 0.1, 0.0), velocity;
    monitorConnection->setBall(position, velocity);
    if(getGamestate()->playmodeInt == beforeKickOff)
      monitorConnection->dropBall();
    lastMonitorCommand = now;
  }
}

void MoLeControl::update(MotionRequest& motionRequest)
{
  // One past the regular motions: no motion generator (the dead motion included) is active.
  motionRequest.motion = MotionId::MOTION_COUNT;
}

MAKE_MODULE(MoLeControl)
