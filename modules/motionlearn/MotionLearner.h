#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "framework/JointValues.h"
#include "modules/motionlearn/representations/MoLeAngleInput.h"
#include "tools/motioncurves/Function.h"
#include "tools/paramopt/FunctionOptimizer.h"

/**
 * Imitates a recorded motion with one curve per joint over the frame index:
 * the curves are fitted to the recording offline, then trial optimisers
 * (stages, each covering the frames up to its end) change the curves of the
 * learning joints, with the mean imitation error of their frames as cost.
 */
class MotionLearner
{
public:
  static constexpr int numOfJoints = 22;

  explicit MotionLearner(const std::string& name, bool offsetMode = false) : offsetMode(offsetMode), learnerName(name) {}
  virtual ~MotionLearner() = default;
  MotionLearner(const MotionLearner&) = delete;
  MotionLearner& operator=(const MotionLearner&) = delete;

  // The recorded and fitted angle of every joint per frame; false when the file cannot be written.
  virtual bool writeState(const MoLeAngleInput& input, const char* path) const;
  // The imitation error of one evaluated frame of a trial (frame 1 starts a trial).
  virtual void reportError(int frame, double error);
  // The angles of all joints for a frame; the recorded frame is added in offset mode. Returns 0.
  virtual int getAngles(JointValues& out, int frame, const MotionFrame& recorded) const;
  // Builds the curves and the trial stages. False when an offline fit cost was
  // not a number; failedJoint then names the joint.
  virtual bool initialFit(const MoLeAngleInput& input, const char* resumePath, int mode) = 0;

  void addOptimizer(std::unique_ptr<FunctionOptimizer> optimizer, int segmentEnd);
  void applyBest();
  void applyCandidate();
  void save();

  std::array<bool, numOfJoints> learnJoint{};
  bool stopped() const { return stop; }
  const std::string& name() const { return learnerName; }
  std::size_t stageCount() const { return optimizers.size(); }
  FunctionOptimizer& stage(std::size_t i) { return *optimizers[i]; }
  int stageEnd(std::size_t i) const { return segmentEnds[i]; }
  const Function* curve(int joint) const { return functions[joint].get(); }
  int failedJoint = -1;

protected:
  bool offsetMode;
  std::array<std::unique_ptr<Function>, numOfJoints> functions;
  std::vector<std::unique_ptr<FunctionOptimizer>> optimizers;
  std::vector<int> segmentEnds;
  std::vector<double> errorSums;
  std::vector<int> errorCounts;
  int framesAfterEnd = 1000;
  bool stop = false;

private:
  std::string learnerName;
};

// Two coefficients per learning joint added to the recorded angle; no offline fit.
class ConstOffset : public MotionLearner
{
public:
  ConstOffset(const std::string& name) : MotionLearner(name, true) {}
  bool initialFit(const MoLeAngleInput& input, const char* resumePath, int mode) override;
};

// Fits every joint's curve to the recording with CMA-ES before the trials.
class FuncFit : public MotionLearner
{
public:
  FuncFit(const std::string& name, double stdDev) : MotionLearner(name), stdDev(stdDev) {}
  bool writeState(const MoLeAngleInput& input, const char* path) const override;
  bool initialFit(const MoLeAngleInput& input, const char* resumePath, int mode) override;

protected:
  virtual void makeFunctions(int numFrames) = 0;
  virtual void makeOptimizers(int numFrames, const char* resumePath, int mode) = 0;

  double stdDev; // step size of the trial optimisers
  std::vector<std::unique_ptr<Function>> parts; // pieces and basis curves the joint curves use
};

// One stage over the curves of all learning joints, started at the offline fit.
class OneStepFuncFit : public FuncFit
{
public:
  using FuncFit::FuncFit;

protected:
  void makeOptimizers(int numFrames, const char* resumePath, int mode) override;
};

class PolyFit : public OneStepFuncFit
{
public:
  PolyFit(const std::string& name, double stdDev, int numCoefficients)
      : OneStepFuncFit(name, stdDev), numCoefficients(numCoefficients) {}

protected:
  void makeFunctions(int numFrames) override;
  int numCoefficients;
};

// An offset plus weighted sigmoids spread evenly from frame 0 to frame N.
class SigmBasis : public OneStepFuncFit
{
public:
  SigmBasis(const std::string& name, double stdDev, int numBasis) : OneStepFuncFit(name, stdDev), numBasis(numBasis) {}

protected:
  void makeFunctions(int numFrames) override;
  int numBasis;
};

// Quadratic pieces of 50 frames each.
class PieceFit : public OneStepFuncFit
{
public:
  using OneStepFuncFit::OneStepFuncFit;

protected:
  void makeFunctions(int numFrames) override;
};

// Linear pieces blended by a Gaussian of the distance from their centres;
// the pieces form groups, each a stage of its own.
class LoWeFit : public FuncFit
{
public:
  LoWeFit(const std::string& name, double stdDev, int pieceSetting = 8) : FuncFit(name, stdDev), pieceSetting(pieceSetting) {}

  double pieceWidth = -1.0; // frames
  int piecesPerGroup = -1;

protected:
  void makeFunctions(int numFrames) override;
  void makeOptimizers(int numFrames, const char* resumePath, int mode) override;

private:
  Gaussian weight;
  int pieceSetting;
};
