/*
 * Runs the learning loop around a MotionLearner: init() builds it from the configured names, the
 * first update() with a motion fits it offline through start(), and later cycles hand back the
 * trial's error and fetch the joint values for the current frame. A failed fit sets a lasting flag
 * that keeps the output inactive while the program is told to stop.
 */
#include "modules/motionlearn/MoLeFuncOpt.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "framework/StopFlag.h"

namespace
{
constexpr int saveEvery = 100; // trials
constexpr int firstLearningJoint = 10; // head and arms (0 .. 9) keep their offline fit
constexpr double curveStepSize = 0.06;
constexpr double pieceStepSize = 0.1;
const char* const stateFile = "kinect/funcfit";

std::unique_ptr<MotionLearner> makeLearner(const std::string& functionType)
{
  if(functionType == "lowe")
    return std::make_unique<LoWeFit>("lowe8", pieceStepSize);
  if(functionType == "sigm")
    return std::make_unique<SigmBasis>("sigm8", curveStepSize, 7);
  return std::make_unique<PolyFit>("poly5", curveStepSize, 5);
}
} // namespace

MoLeFuncOpt::MoLeFuncOpt()
{
  // Read at init
  config.declare("functionType");
  config.declare("optType");
}

// Any name not listed, the default "cma" included, ends at CMA-ES.
int MoLeFuncOpt::modeOf(const std::string& optType)
{
  if(optType == "pso")
    return FunctionOptimizer::pso;
  if(optType == "xnes")
    return FunctionOptimizer::xnes;
  if(optType == "clopt")
    return FunctionOptimizer::remoteCmaes;
  if(optType == "cloptpso")
    return FunctionOptimizer::remotePso;
  if(optType == "cloptcmaes")
    return FunctionOptimizer::remoteCmaes2;
  if(optType == "cloptxnes")
    return FunctionOptimizer::remoteXnes;
  return FunctionOptimizer::cmaes;
}

void MoLeFuncOpt::init()
{
  std::srand(unsigned(std::time(nullptr)));
  functionType = config.getString("functionType", "poly");
  optType = config.getString("optType", "cma");
  tag = "12";
  learner = makeLearner(functionType);
  mappingName = optType + "_" + learner->name() + "_" + tag;
  for(int i = 0; i < MotionLearner::numOfJoints; ++i)
    learner->learnJoint[i] = i >= firstLearningJoint;
  trials = 0;
}

// The offline fit needs the motion, so it waits for the first cycle that has one.
bool MoLeFuncOpt::start()
{
  const MoLeAngleInput& input = *getMoLeAngleInput();
  char resumePath[512];
  std::snprintf(resumePath, sizeof(resumePath), "%s_%s_%s_resume", Controller::filePath(input.fileName).c_str(), optType.c_str(),
                learner->name().c_str());
  if(!learner->initialFit(input, resumePath, modeOf(optType)))
  {
    log << "offline fit of joint " << learner->failedJoint << " gave a cost that is not a number" << std::endl;
    failed = true;
    stopWithStatus(1);
    return false;
  }
  return true;
}

// The best curves are put in place just for writing; applyCandidate() then restores the ones under
// trial, so that errors reported later still belong to the curves being played.
void MoLeFuncOpt::saveState()
{
  learner->applyBest();
  const bool written = learner->writeState(*getMoLeAngleInput(), stateFile);
  learner->applyCandidate();
  learner->save();
  if(written)
    log << trials << " trials done. state saved." << std::endl;
  else
    log << trials << " trials done. Could not write " << stateFile << "!" << std::endl;
}

void MoLeFuncOpt::update(MoLeJointOutput& output)
{
  const auto& frames = getMoLeAngleInput()->frames;
  output.mappingName = mappingName;
  // The order matters: the flag keeps a failed fit from being repeated, and start() runs only with
  // a motion present and no stage set up yet.
  if(failed || frames.empty() || (learner->stageCount() == 0 && !start()))
  {
    output.active = false;
    return;
  }
  const MoLeState& trial = *getMoLeState();
  const MoLePerformance& performance = *getMoLePerformance();
  // The error belongs to a frame already sent, so it is reported before the next angles are
  // fetched.
  if(performance.valid && trial.trialRunning)
    learner->reportError(trial.frame, performance.error);
  output.active = trial.active;
  if(!output.active)
    return;
  // The increment comes last, so a trial counts once, in its first cycle; saving happens as trials
  // 100, 200 and so on begin.
  if(trial.newTrial && trial.trialRunning && ++trials % saveEvery == 0)
    saveState();
  const int n = int(frames.size());
  // During the hold the frame number runs past the motion; with n = 100, frames 100 and up use 99.
  const int frame = trial.frame >= n ? n - 1 : trial.frame;
  output.abortTrial = learner->stopped();
  output.useSpeeds = learner->getAngles(output.joints, frame, frames[std::size_t(frame)]) != 0;
}

MAKE_MODULE(MoLeFuncOpt)
