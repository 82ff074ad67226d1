#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Module.h"
#include "modules/motionlearn/representations/MoLeAngleInput.h"
#include "modules/motionlearn/representations/MoLeJointOutput.h"
#include "modules/motionlearn/representations/MoLePerformance.h"
#include "modules/motionlearn/representations/MoLeState.h"
#include "tools/xnes/Function.h"
#include "tools/xnes/Optimizer.h"

MODULE(MoLeXNES)
  REQUIRES(MoLeAngleInput)
  REQUIRES(MoLeState)
  REQUIRES(MoLePerformance)
  PROVIDES(MoLeJointOutput)
END_MODULE

// A joint curve over the frame index for the xNES engine. With a joint, its
// cost is the squared distance from that joint's recording (data: the
// MoLeAngleInput); without, it is entry `index` of the cost list in data.
class FunctionBase : public xnes::Function
{
public:
  double evaluate(const xnes::Matrix& x, unsigned index, const void* data, const int* joint) override;
  double value(const xnes::Matrix& parameters, double x) override { return valueOf(parameters.data(), parameters.rows(), x); }
  virtual double valueOf(const double* parameters, unsigned count, double x) const = 0;
};

// sum p_i (0.005 x)^i
class PolyFn : public FunctionBase
{
public:
  double valueOf(const double* p, unsigned count, double x) const override;
  const char* name() const override { return "poly"; }
};

// n - 1 sigmoid steps at fixed centres (scaled frame index), weighted by p_0 ..
// p_(n-2), plus the offset p_(n-1).
class SigmoidalFn : public FunctionBase
{
public:
  double valueOf(const double* p, unsigned count, double x) const override;
  const char* name() const override { return "sigm"; }

  std::vector<double> centres;
  double width = 0.1;
};

/**
 * Imitates the recorded motion with one curve of "numParams" parameters per
 * joint ("functionType" "sigm" or a polynomial), fitted offline with xNES, then
 * improves the leg curves online: every trial plays one of a population of 50
 * samples, its mean imitation error is the sample's cost, and after every
 * population the best motion so far is written as
 * "<motion>_<mapping>_result_me_<stamp>".
 */
class MoLeXNES : public MoLeXNESBase
{
public:
  MoLeXNES();
  void init() override;
  void update(MoLeJointOutput& output) override;

private:
  bool start();
  bool makeCurve(int numFrames);
  void fitOffline(const MoLeAngleInput& input);
  void startOnline();
  void closeTrial();
  void writeResult();
  const double* parametersOf(int joint, const double* learning) const;

  static constexpr int numOfJoints = 22;

  int numParams = 8;
  std::string functionType;
  int numLearningJoints = 0;
  std::array<bool, numOfJoints> learnJoint{};
  std::array<int, numOfJoints> paramOffset{};
  int sampleIndex = 0;
  int populationSize = 50;
  double errorSum = 0.0, errorCount = 0.0;
  bool trialOpen = false;
  std::unique_ptr<FunctionBase> fitFunction;
  std::unique_ptr<xnes::Optimizer> engine;
  std::vector<double> costs;
  std::map<int, std::vector<double>> fits;
  std::vector<double> fittedParams;
  std::string mappingName;
  std::string timeStamp;
  bool started = false;
  bool failed = false;
};
