#pragma once

// Stand-in providers for the in-process tests of joint speed control and the
// effector writer: each copies the values of `standIns` into its
// representation at every update. They exist only in the test program.

#include "framework/JointValues.h"
#include "framework/Module.h"
#include "math/Pose2D.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/SayMessage.h"

#include <atomic>
#include <string>

struct StandInValues
{
  JointValues requestJoints;
  bool speedsGiven = false;
  JointValues measuredJoints;
  int timeMs = 0;
  bool beamActive = false;
  Pose2D beamPose;
  bool sayActive = false;
  std::string say;
  /**
   * The joint-request stand-in's next update waits (clearing this), with
   * `holding` set, until `release` is set (at most 30 s): a busy cycle that
   * ends when the test says so.
   */
  std::atomic<bool> holdNextUpdate{false};
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};

  /** Back to the defaults: zero request, nothing measured, time 0, no beam, no say. */
  void reset();
};

/** Reset by every test that uses the stand-ins. */
extern StandInValues standIns;

MODULE(StandInJointRequest)
  PROVIDES(JointRequest)
END_MODULE
class StandInJointRequest : public StandInJointRequestBase
{
public:
  void update(JointRequest& jointRequest) override;
};

MODULE(StandInBeamRequest)
  PROVIDES(BeamRequest)
END_MODULE
class StandInBeamRequest : public StandInBeamRequestBase
{
public:
  void update(BeamRequest& beamRequest) override;
};

MODULE(StandInSayMessage)
  PROVIDES(SayMessage)
END_MODULE
class StandInSayMessage : public StandInSayMessageBase
{
public:
  void update(SayMessage& sayMessage) override;
};

MODULE(StandInFrameInfo)
  PROVIDES(FrameInfo)
END_MODULE
class StandInFrameInfo : public StandInFrameInfoBase
{
public:
  void update(FrameInfo& frameInfo) override;
};

MODULE(StandInJointData)
  PROVIDES(JointData)
END_MODULE
class StandInJointData : public StandInJointDataBase
{
public:
  void update(JointData& jointData) override;
};
