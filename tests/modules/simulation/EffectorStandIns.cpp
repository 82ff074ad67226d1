/*
 * Copies test-chosen values from one global object into the representations that the modules under
 * test read. The joint request can also hold its cycle until the test releases it, using atomic
 * flags because test and cycle may run in different threads.
 */
#include "EffectorStandIns.h"

#include <chrono>
#include <thread>

StandInValues standIns;

void StandInValues::reset()
{
  // Assigned one by one because the atomic members make the struct non-assignable.
  requestJoints = JointValues();
  speedsGiven = false;
  measuredJoints = JointValues();
  timeMs = 0;
  beamActive = false;
  beamPose = Pose2D();
  sayActive = false;
  say.clear();
  holdNextUpdate = false;
  holding = false;
  release = false;
}

void StandInJointRequest::update(JointRequest& jointRequest)
{
  // Reads and clears in one step, so one request holds a single update.
  if(standIns.holdNextUpdate.exchange(false))
  {
    standIns.holding = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while(!standIns.release && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Cleared so that the next hold waits for a new release.
    standIns.release = false;
    standIns.holding = false;
  }
  jointRequest.joints = standIns.requestJoints;
  jointRequest.speedsGiven = standIns.speedsGiven;
}

void StandInBeamRequest::update(BeamRequest& beamRequest)
{
  beamRequest.active = standIns.beamActive;
  beamRequest.pose = standIns.beamPose;
}

void StandInSayMessage::update(SayMessage& sayMessage)
{
  sayMessage.active = standIns.sayActive;
  sayMessage.message = standIns.say;
}

void StandInFrameInfo::update(FrameInfo& frameInfo)
{
  frameInfo.timeMs = standIns.timeMs;
  frameInfo.time = standIns.timeMs / 1000.0;
}

void StandInJointData::update(JointData& jointData) { jointData.joints = standIns.measuredJoints; }

MAKE_MODULE(StandInJointRequest)
MAKE_MODULE(StandInBeamRequest)
MAKE_MODULE(StandInSayMessage)
MAKE_MODULE(StandInFrameInfo)
MAKE_MODULE(StandInJointData)
