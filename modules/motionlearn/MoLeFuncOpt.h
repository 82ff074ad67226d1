#pragma once

#include <memory>
#include <string>

#include "framework/Module.h"
#include "modules/motionlearn/MotionLearner.h"
#include "modules/motionlearn/representations/MoLeAngleInput.h"
#include "modules/motionlearn/representations/MoLeJointOutput.h"
#include "modules/motionlearn/representations/MoLePerformance.h"
#include "modules/motionlearn/representations/MoLeState.h"

MODULE(MoLeFuncOpt)
  REQUIRES(MoLeAngleInput)
  REQUIRES(MoLeState)
  REQUIRES(MoLePerformance)
  PROVIDES(MoLeJointOutput)
END_MODULE

/**
 * Imitates the recorded motion with fitted joint curves ("functionType":
 * "poly", "sigm" or "lowe") and improves the leg curves trial by trial with
 * the optimiser "optType" ("cma", "pso", "xnes", "clopt", "cloptpso",
 * "cloptcmaes", "cloptxnes"). The offline fit blocks the first cycle that has
 * a motion. Every 100 trials the best curves go to "kinect/funcfit" and a
 * CMA-ES stage appends its resume record.
 */
class MoLeFuncOpt : public MoLeFuncOptBase
{
public:
  MoLeFuncOpt();
  void init() override;
  void update(MoLeJointOutput& output) override;

  static int modeOf(const std::string& optType);

private:
  bool start();
  void saveState();

  std::unique_ptr<MotionLearner> learner;
  std::string functionType;
  std::string optType;
  std::string tag;
  std::string mappingName;
  int trials = 0;
  bool failed = false;
};
