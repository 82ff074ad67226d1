#pragma once

#include "framework/Module.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/walk/RingBuffer.h"
#include "modules/walk/representations/CurrentWalkAction.h"
#include "modules/walk/representations/CurrentWalkState.h"
#include "modules/walk/representations/WalkStatePercept.h"

MODULE(WalkLog)
  REQUIRES(FrameInfo)
  REQUIRES(JointData)
  REQUIRES(TorsoAngles)
  REQUIRES_IF_PROVIDED(WalkStatePercept)
  REQUIRES_IF_PROVIDED(CurrentWalkState)
  REQUIRES_IF_PROVIDED(CurrentWalkAction)
  REQUIRES(WalkingEngineOutput)
END_MODULE

/**
 * Walk statistics while a walking engine steps: joint loads, torso angles,
 * filter weight, step durations and swing-target shifts over the last 500
 * logged cycles, and how far each of the last 30 steps ended from the end
 * step planning predicted for it. Every 500 frames one line of means and
 * deviations goes to standard output and to "/tmp/WalkLog.txt".
 */
class WalkLog : public WalkLogBase
{
public:
  static constexpr const char* fileName = "/tmp/WalkLog.txt";
  static constexpr int frameCapacity = 500;
  static constexpr int stepCapacity = 30;

  void init() override;
  void execute() override;
  void resetStatistics();

  /** The log line of the present statistics (without newline). */
  void formatLine(char* buffer, std::size_t size) const;

private:
  StatRing<frameCapacity> leftLegSum, rightLegSum, leftKneeValue, rightKneeValue, torsoRoll, torsoPitch, weightSums,
    stepDurations, targetShiftX, targetShiftY;
  StatRing<stepCapacity> endErrorX, endErrorY, endErrorVx, endErrorVy, absEndErrorX, absEndErrorY, absEndErrorVx,
    absEndErrorVy;
  bool haveStep = false;
  WalkState expectedEnd;
  Vector2<> startTarget;
  double leftKneeFourth = 0., rightKneeFourth = 0.;

  void logStep();
};
