/*
 * Imitates a recording with curves over the frame index, whose parameters optimizers vary from
 * trial to trial. initialFit must run first, since it creates the curves and stages that the other
 * calls work on. During a trial, getAngles evaluates the curves and reportError collects the
 * imitation error per stage, handing the mean to the stage's optimizer when its frames are
 * complete. Optimizers and composite curves are given plain pointers, while the functions and
 * parts members own the objects. The learners differ in the kind of curve and in how they lay out
 * their stages.
 */
#include "modules/motionlearn/MotionLearner.h"

#include "framework/Controller.h"
#include "framework/Logging.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr int framesCountedAfterEnd = 25; // the last stage's cost includes how the motion settles
constexpr double stopError = 0.1;         // rad^2: a stage this bad ends the trial
constexpr double fitStepSize = 0.5;
constexpr int checkEvery = 50;   // generations
constexpr int maxGenerations = 1000;
constexpr double fitTolerance = 1e-4;
constexpr int pieceFrames = 50;
constexpr double constOffsetStepSize = 0.05;
const char* const initStateFile = "kinect/funcfitInit";

// Squared distance of a curve from a joint's recording; NaN when the curve is.
double fitCost(const Function& curve, const MoLeAngleInput& input, int joint)
{
  double cost = 0.0;
  for(std::size_t j = 0; j < input.frames.size(); ++j)
  {
    const double d = double(input.frames[j].joints[joint].angle) - curve.value(double(j));
    cost += d * d;
  }
  return cost;
}
} // namespace

// The four vectors run in parallel: one index means one stage in all of them. Stages belong in
// ascending order of their ends, because reportError takes the previous end as a stage's lower
// limit.
void MotionLearner::addOptimizer(std::unique_ptr<FunctionOptimizer> optimizer, int segmentEnd)
{
  optimizers.push_back(std::move(optimizer));
  segmentEnds.push_back(segmentEnd);
  errorSums.push_back(0.0);
  errorCounts.push_back(0);
}

void MotionLearner::applyBest()
{
  for(auto& optimizer : optimizers)
    optimizer->applyBest();
}

void MotionLearner::applyCandidate()
{
  for(auto& optimizer : optimizers)
    optimizer->applyCandidate();
}

void MotionLearner::save()
{
  for(auto& optimizer : optimizers)
    optimizer->save();
}

bool MotionLearner::writeState(const MoLeAngleInput&, const char*) const { return true; }

int MotionLearner::getAngles(JointValues& out, int frame, const MotionFrame& recorded) const
{
  for(int i = 0; i < numOfJoints; ++i)
  {
    // A joint without a curve gives 0, which in offset mode leaves its recorded angle unchanged.
    out[i].angle = functions[i] ? float(functions[i]->value(double(frame))) : 0.f;
    if(offsetMode)
      out[i].angle += recorded.joints[i].angle;
  }
  return 0;
}

// Adds the error to the stage that covers the frame and rates the stage once its frames are in.
// With stage ends 40 and 99 and a report for every frame, frames 1 to 40 count for the first stage
// and 41 to 124 for the second, which closes 25 frames after its end with 84 values. Closing
// depends on a report for the exact end frame.
void MotionLearner::reportError(int frame, double error)
{
  if(frame == 1)
    stop = false;
  const std::size_t last = optimizers.size() - 1;
  // Once stop is set, no stage receives errors or a fitness until frame 1 clears it.
  for(std::size_t i = 0; i < optimizers.size() && !stop; ++i)
  {
    const bool inStage = frame <= segmentEnds[i] && (i == 0 || frame > segmentEnds[i - 1]);
    const bool atEnd = frame == segmentEnds[i];
    // Updated before the test below so that the end frame itself counts. The initial 1000 keeps
    // frames before the first end from passing as frames after it.
    if(i == last)
      framesAfterEnd = atEnd ? 0 : framesAfterEnd + 1;
    if(inStage || (i == last && framesAfterEnd <= framesCountedAfterEnd))
    {
      errorSums[i] += error;
      ++errorCounts[i];
    }
    const bool complete = i == last ? framesAfterEnd == framesCountedAfterEnd : atEnd;
    if(!complete)
      continue;
    const double mean = errorCounts[i] > 0 ? errorSums[i] / errorCounts[i] : 0.0;
    optimizers[i]->setFitness(mean);
    if(mean > stopError)
      stop = true;
    errorSums[i] = 0.0;
    errorCounts[i] = 0;
  }
}

// There is nothing to fit: the offset curves of the learning joints go straight into a single
// stage that ends at the last frame.
bool ConstOffset::initialFit(const MoLeAngleInput& input, const char* resumePath, int mode)
{
  auto optimizer = std::make_unique<FunctionOptimizer>();
  for(int i = 0; i < numOfJoints; ++i)
    if(learnJoint[i])
    {
      functions[i] = std::make_unique<Polynomial>(2);
      optimizer->addFunction(functions[i].get());
    }
  optimizer->init(false, resumePath, mode, constOffsetStepSize);
  addOptimizer(std::move(optimizer), int(input.frames.size()) - 1);
  return true;
}

// Writes one line per frame with 22 pairs of recorded and fitted angle. Every joint needs a curve
// here, so makeFunctions must have filled them all.
bool FuncFit::writeState(const MoLeAngleInput& input, const char* path) const
{
  FILE* file = std::fopen(Controller::filePath(path).c_str(), "w");
  if(!file)
    return false;
  for(std::size_t j = 0; j < input.frames.size(); ++j)
  {
    for(int i = 0; i < numOfJoints; ++i)
      std::fprintf(file, "   %f %f", input.frames[j].joints[i].angle, functions[i]->value(double(j)));
    std::fprintf(file, "\n");
  }
  // The error flag must be read before the stream is closed. The result of fclose counts too,
  // because it flushes buffered output and may be the first call to fail.
  const bool ok = std::ferror(file) == 0;
  return std::fclose(file) == 0 && ok;
}

// Fits each joint by itself with a temporary optimizer, then sets up the trial stages on the
// fitted curves. Each pass scores the parameters now in the curve and reports the cost.
bool FuncFit::initialFit(const MoLeAngleInput& input, const char* resumePath, int mode)
{
  const int n = int(input.frames.size());
  makeFunctions(n);
  double errorSum = 0.0;
  for(int i = 0; i < numOfJoints; ++i)
  {
    FunctionOptimizer fit;
    fit.addFunction(functions[i].get());
    fit.init(false, nullptr, FunctionOptimizer::cmaes, fitStepSize);
    int lastGeneration = 0;
    double previousBest = -1.0, best = 0.0;
    for(;;)
    {
      const double cost = fitCost(*functions[i], input, i);
      // Returns before the cost reaches the optimizer, and the trial optimizers are not
      // initialised.
      if(std::isnan(cost))
      {
        failedJoint = i;
        return false;
      }
      fit.setFitness(cost);
      // Passes between the checks, and further ones in a generation already checked, skip the stop
      // test.
      if(fit.getGeneration() != lastGeneration + checkEvery)
        continue;
      lastGeneration = fit.getGeneration();
      best = fit.getBestFitness();
      // The check at generation 50 has no earlier best, only -1, so the tolerance can end the fit
      // from generation 100 on. A best of 0.51230 followed by 0.51225 differs by 0.00005, below
      // 1e-4, and ends it.
      if((previousBest > 0.0 && std::fabs(previousBest - best) < fitTolerance) || lastGeneration >= maxGenerations)
        break;
      previousBest = best;
    }
    logging::info("[MoLeFuncOpt] init motion curve %d  iter %d  error %g", i, fit.getGeneration(), best);
    // The curve may hold a later candidate than the best one, and writeState and the trial stages
    // start from what it holds.
    fit.applyBest();
    logging::info("\n");
    errorSum += best;
  }
  logging::info("[MoLeFuncOpt] init errorSum %g\n\n", errorSum);
  if(!writeState(input, initStateFile))
    logging::info("[MoLeFuncOpt] Could not write %s\n", initStateFile);
  makeOptimizers(n, resumePath, mode);
  return true;
}

// Only learning joints are handed over, so the other curves keep their offline fit through the
// trials.
void OneStepFuncFit::makeOptimizers(int numFrames, const char* resumePath, int mode)
{
  auto optimizer = std::make_unique<FunctionOptimizer>();
  for(int i = 0; i < numOfJoints; ++i)
    if(learnJoint[i])
      optimizer->addFunction(functions[i].get());
  optimizer->init(true, resumePath, mode, stdDev);
  addOptimizer(std::move(optimizer), numFrames - 1);
}

void PolyFit::makeFunctions(int)
{
  for(auto& f : functions)
    f = std::make_unique<Polynomial>(numCoefficients);
}

void SigmBasis::makeFunctions(int numFrames)
{
  // The basis is fixed and the same for every joint.
  const double spacing = double(numFrames) / (numBasis - 1);
  // The sigmoids are shared by all joints and owned by parts; moving a unique_ptr leaves its
  // object in place, so these pointers stay valid. With 100 frames and 5 sigmoids the centres are
  // 0, 25, 50, 75 and 100 and the width is 15. numBasis must be at least 2.
  std::vector<const Function*> basis;
  for(int k = 0; k < numBasis; ++k)
  {
    auto sigmoid = std::make_unique<Sigmoid>();
    const double p[2] = {k * spacing, 0.6 * spacing};
    sigmoid->setParameters(p);
    basis.push_back(sigmoid.get());
    parts.push_back(std::move(sigmoid));
  }
  for(auto& f : functions)
  {
    auto curve = std::make_unique<SigmoidLinearBasisFunc>(numBasis);
    for(const Function* b : basis)
      curve->addBasis(b);
    f = std::move(curve);
  }
}

void PieceFit::makeFunctions(int numFrames)
{
  // The added piece makes the pieces reach past the last frame: 120 frames give 3 pieces covering
  // 150.
  const int pieces = numFrames / pieceFrames + 1;
  for(auto& f : functions)
  {
    auto curve = std::make_unique<PiecewiseFunc>(0.0);
    for(int k = 0; k < pieces; ++k)
    {
      parts.push_back(std::make_unique<Polynomial>(3));
      curve->addPiece(parts.back().get(), pieceFrames);
    }
    f = std::move(curve);
  }
}

void LoWeFit::makeFunctions(int numFrames)
{
  // The setting must be at least 4, since pieces - 1 is a divisor. The default 8 gives 4 pieces,
  // and 100 frames then give a piece width of 33.3.
  const int pieces = pieceSetting / 2;
  piecesPerGroup = pieces;
  pieceWidth = double(numFrames) / (pieces - 1);
  const double weightParameters[2] = {0.0, 0.6 * pieceWidth};
  weight.setParameters(weightParameters);
  const int groups = (pieces - 1) / piecesPerGroup + 1;
  for(int g = 1; g <= groups; ++g)
  {
    // With 4 pieces of 33.3 frames this is 133.3 - 16.7 - 1 = 115.7, so the stage end is limited
    // to 99, the last of 100 frames.
    const double end = piecesPerGroup * pieceWidth * g - 0.5 * pieceWidth - 1.0;
    // The stages must exist before the loop below adds pieces to them; makeOptimizers initialises
    // them after the offline fit.
    addOptimizer(std::make_unique<FunctionOptimizer>(), int(std::min(double(numFrames - 1), end)));
  }
  for(int i = 0; i < numOfJoints; ++i)
  {
    auto curve = std::make_unique<LocallyWeightedFunc>(&weight, -pieceWidth / 2.0);
    for(int k = 0; k < pieces; ++k)
    {
      parts.push_back(std::make_unique<Polynomial>(2));
      curve->addPiece(parts.back().get(), pieceWidth);
      if(learnJoint[i])
        optimizers[std::size_t(k / piecesPerGroup)]->addFunction(parts.back().get());
    }
    functions[i] = std::move(curve);
  }
}

void LoWeFit::makeOptimizers(int, const char* resumePath, int mode)
{
  for(std::size_t g = 0; g < optimizers.size(); ++g)
  {
    char name[300];
    // The two-digit suffix gives each stage its own path; without a resumePath the suffix is
    // passed alone.
    std::snprintf(name, sizeof(name), "%s%02d", resumePath ? resumePath : "", int(g));
    optimizers[g]->init(true, name, mode, stdDev);
  }
}
