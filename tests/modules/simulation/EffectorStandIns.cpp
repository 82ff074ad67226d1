#include "EffectorStandIns.h"

#include <chrono>
#include <thread>

StandInValues standIns;

void StandInValues::reset()
{
  requestJoints = JointValues();
  speedsGiven = false;
  measuredJoints = JointValues();
  timeMs = 0;
  beamActive = false;
  beamPose = Pose2D();
  sayActive = false;
  say.clear();
  delayNextUpdateMs = 0;
}

void StandInJointRequest::update(JointRequest& jointRequest)
{
  if(const int delay = standIns.delayNextUpdateMs.exchange(0))
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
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
