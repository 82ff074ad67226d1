#pragma once

#include <array>
#include <string>
#include <vector>

#include "framework/Module.h"
#include "modules/motionlearn/representations/MoLeAngleInput.h"
#include "modules/motionlearn/representations/MoLeJointOutput.h"
#include "modules/motionlearn/representations/MoLePerformance.h"
#include "modules/motionlearn/representations/MoLeState.h"
#include "modules/simulation/representations/FrameInfo.h"

MODULE(MoLeLog)
  REQUIRES(FrameInfo)
  REQUIRES(MoLeAngleInput)
  REQUIRES(MoLeState)
  REQUIRES(MoLePerformance)
  REQUIRES(MoLeJointOutput)
END_MODULE

/**
 * Scores every trial by its mean joint and torso errors, saves the joint
 * commands of each new best trial of the run as a motion file
 * ("<motion>_<mapping>_result_<stamp>") with its line in
 * "<motion>_<mapping>_results.log", and appends every score to
 * "<motion>_<mapping>_errors.log". Watches the cycle time, because a saved
 * motion states one time step for all its frames.
 */
class MoLeLog : public MoLeLogBase
{
public:
  MoLeLog();
  void init() override;
  void execute() override;

  void saveResult();
  void logErrors(double jointError, double torsoError);

private:
  void accumulate(const MoLePerformance& performance, int frame, int n, int extraFrames);
  void score();
  void estimateTimeStep(int now);
  std::string fileName(const char* format) const;

  static constexpr int ringSize = 500;

  std::string runStamp;
  int startTime = 0; // ms
  int trials = 0;
  bool aborted = false;
  bool evaluated = true;
  double jointSum = 0.0, torsoSum = 0.0; // rad^2
  int summed = 0;
  std::vector<JointValues> recordedJoints;
  double bestError = -1.0, bestJointError = -1.0, bestTorsoError = -1.0;
  bool errorsLogStart = true;

  std::array<float, ringSize> intervals{}; // ms
  int ringIndex = ringSize - 1;
  int intervalCount = 0;
  float intervalSum = 0.f;
  int previousTime = 0;  // ms
  int timeStepEstimate = 0; // ms
};
