/*
 * Learns joint curves over the frame index that imitate a recorded motion, running xNES in two
 * phases. The first update with a recording builds the curve form, fits all 22 joints offline and
 * gives the fits of the learning joints to a second optimizer as its starting point. From then on
 * each update plays the current sample and adds up its imitation error; a closed trial turns that
 * into one cost, and a full population of costs moves the optimizer on. Both phases share one
 * curve object, which holds the form of the curve but not its parameters.
 */
#include "modules/motionlearn/MoLeXNES.h"

#include <cmath>
#include <cstdio>

#include "framework/Logging.h"
#include "modules/motionlearn/representations/MotionFrame.h"
#include "tools/xnes/Random.h"

namespace
{
// Frame 200 maps to 1.0, so powers of the scaled index stay moderate over a few hundred frames.
constexpr double unitsPerFrame = 0.005; // one frame of 20 ms in curve units
constexpr int firstLearningJoint = 10;  // head and arms (0 .. 9) keep their offline fit
constexpr double refreshRate = 0.01;
constexpr int maxEvaluations = 19999;
constexpr double perfectFit = 1e-40;
constexpr int maxIterations = 5001;
constexpr double onlineStepSize = 0.06;
constexpr int frameDuration = 20; // ms, written into the result file
// A trial in which no frame could be evaluated ranks behind every measured one.
constexpr double unmeasured = 1e300;
} // namespace

double FunctionBase::evaluate(const xnes::Matrix& x, unsigned index, const void* data, const int* joint)
{
  // Neither cast is checked: a null joint must come with a vector of trial costs, a given joint
  // with the angle input. Trial costs are already measured, so x plays no part in this branch.
  if(!joint)
    return (*static_cast<const std::vector<double>*>(data))[index];
  const auto& frames = static_cast<const MoLeAngleInput*>(data)->frames;
  double cost = 0.0;
  for(std::size_t f = 0; f < frames.size(); ++f)
  {
    const double d = value(x, double(f)) - double(frames[f].joints[*joint].angle);
    cost += d * d;
  }
  return cost;
}

// Keeps a running power of u instead of calling pow. With p = {1, 2, 3} and x = 100, u is 0.5 and
// the sum is 1 + 1 + 0.75 = 2.75.
double PolyFn::valueOf(const double* p, unsigned count, double x) const
{
  const double u = unitsPerFrame * x;
  double sum = 0.0, power = 1.0;
  for(unsigned i = 0; i < count; ++i)
  {
    sum += p[i] * power;
    power *= u;
  }
  return sum;
}

double SigmoidalFn::valueOf(const double* p, unsigned count, double x) const
{
  if(count == 1)
    return p[0];
  const double u = unitsPerFrame * x;
  // The last parameter is the offset, so the loop stops one short of count; its second bound keeps
  // it inside the centres.
  double sum = p[count - 1];
  for(unsigned i = 0; i + 1 < count && i < centres.size(); ++i)
    sum += p[i] / (1.0 + std::exp(-(u - centres[i]) / width));
  return sum;
}

MoLeXNES::MoLeXNES()
{
  // Read at init
  config.declare("numParams");
  config.declare("functionType");
}

void MoLeXNES::init()
{
  numLearningJoints = 0;
  numParams = config.getInt("numParams", 8);
  functionType = config.getString("functionType", "sigm");
  populationSize = 50;
  costs.assign(std::size_t(populationSize), 0.0);
  timeStamp = localRunStamp();
  for(int j = 0; j < numOfJoints; ++j)
  {
    learnJoint[j] = j >= firstLearningJoint;
    // Counts only the learning joints before j: with 8 parameters, joint 12 has two before it and
    // starts at 16. The value set for the other joints is not used, since parametersOf reads
    // theirs from fittedParams.
    paramOffset[j] = numParams * numLearningJoints;
    if(learnJoint[j])
      ++numLearningJoints;
  }
  // With the defaults this gives xnes_sigm_8_12. A functionType other than sigm means the
  // polynomial, as in makeCurve.
  mappingName = std::string("xnes_") + (functionType == "sigm" ? "sigm" : "poly") + "_" + std::to_string(numParams) +
                "_" + std::to_string(numLearningJoints);
}

bool MoLeXNES::makeCurve(int numFrames)
{
  if(functionType != "sigm")
  {
    fitFunction = std::make_unique<PolyFn>();
    return numParams >= 1;
  }
  // Sigmoids need two centres and two distinct frames to place them.
  if(numParams < 3 || numFrames < 2)
    return false;
  auto curve = std::make_unique<SigmoidalFn>();
  // The check above keeps the divisor at 1 or more and the spacing, and with it the width, above
  // zero. With 201 frames and 8 parameters the spacing is 200 * 0.005 / 6 = 0.167, which gives
  // seven centres from 0 to 1 and a width of 0.1.
  const double spacing = (numFrames - 1) * unitsPerFrame / (numParams - 2);
  for(int k = 0; k <= numParams - 2; ++k)
  {
    curve->centres.push_back(k * spacing);
    logging::info("%g \n", curve->centres.back());
  }
  curve->width = 0.6 * (curve->centres[1] - curve->centres[0]);
  logging::info("@@sigma=%g\n", curve->width);
  fitFunction = std::move(curve);
  return true;
}

void MoLeXNES::fitOffline(const MoLeAngleInput& input)
{
  const unsigned d = unsigned(numParams);
  for(int k = 0; k < numOfJoints; ++k)
  {
    // A fixed seed per joint makes its fit repeatable, whatever was drawn for the joints before
    // it.
    xnes::random::seed(unsigned(123 * k + 45));
    xnes::Matrix start(d, 1);
    for(unsigned j = 0; j < d; ++j)
      start[j] = xnes::random::gaussian();
    xnes::Optimizer fit(*fitFunction, refreshRate, true, false);
    fit.init(start, xnes::Matrix::ones(d, 1), 0);
    std::vector<double> fitCosts(fit.lambda());
    int iterations = 0, before = 0, after = 0;
    for(;;)
    {
      before = fit.evaluations();
      fit.newPopulation();
      for(unsigned i = 0; i < fit.lambda(); ++i)
        fitCosts[i] = fitFunction->evaluate(fit.samples()[i].x, i, &input, &k);
      fit.update(&fitCosts);
      after = fit.evaluations();
      // Ends when an update adds no evaluations, when the budget is exceeded or when the fit is
      // perfect. The negated comparison also ends the loop on a NaN cost.
      if(after == before || after > maxEvaluations || !(fit.bestCost() > perfectFit))
        break;
      if(++iterations >= maxIterations)
        break;
    }
    logging::info("id: %i \n", k);
    logging::info("fitness: %g\n", fit.bestCost());
    logging::info("xNES mean success (-log10(fitness): %g\n", -std::log10(fit.bestCost()));
    logging::info("xNES num evaluations: %i rounds: %i oldevals: %i newevals: %i \n", after, iterations, before, after);
    logging::info("-------------------------- \n");
    // The optimizer lives only for this pass, so its best parameters are copied out.
    const xnes::Matrix& best = fit.best();
    fits[k].assign(best.data(), best.data() + d);
  }
  for(const auto& entry : fits)
  {
    for(double p : entry.second)
      logging::info("%.4f ", p);
    logging::info("\n;\n");
  }
}

void MoLeXNES::startOnline()
{
  // With 8 parameters, the 12 learning joints span 96 dimensions.
  const unsigned dim = unsigned(numParams * numLearningJoints);
  xnes::random::seed(123 * dim + 45);
  fittedParams.clear();
  xnes::Matrix start(dim, 1);
  unsigned next = 0;
  // The map iterates in ascending joint order. That puts joint j at j * numParams in fittedParams
  // and fills start in the order of paramOffset; parametersOf relies on both.
  for(const auto& entry : fits)
  {
    fittedParams.insert(fittedParams.end(), entry.second.begin(), entry.second.end());
    if(learnJoint[std::size_t(entry.first)])
      for(double p : entry.second)
        start[next++] = p;
  }
  logging::info("@@ numParams=%zu\n", fittedParams.size());
  logging::info("@@ numLearningParams=%u \n", next);
  logging::info("@@ dim=%u\n", dim);
  engine = std::make_unique<xnes::Optimizer>(*fitFunction, refreshRate, true, false);
  xnes::Matrix steps = xnes::Matrix::ones(dim, 1);
  steps *= onlineStepSize;
  engine->init(start, steps, unsigned(populationSize));
  // The first trial needs a sample to play before any cost exists.
  engine->newPopulation();
}

// The offline fit needs the motion, so it waits for the first cycle that has one.
bool MoLeXNES::start()
{
  const MoLeAngleInput& input = *getMoLeAngleInput();
  // The curve comes first because both phases evaluate it. A failure is final: update checks the
  // flag and does not try again.
  if(!makeCurve(int(input.frames.size())))
  {
    log << "numParams " << numParams << " with functionType " << functionType << " and " << input.frames.size()
        << " frames defines no curve" << std::endl;
    failed = true;
    return false;
  }
  logging::info("@@paramsPerAngle=%d\n", numParams);
  logging::info("@@fitFn=%s\n", fitFunction->name());
  fitOffline(input);
  startOnline();
  std::fflush(stdout);
  started = true;
  return true;
}

// With 8 parameters, joint 12 reads from learning + 16, while joint 3, which is not learned
// online, reads from fittedParams + 24.
const double* MoLeXNES::parametersOf(int joint, const double* learning) const
{
  return learnJoint[std::size_t(joint)] ? learning + paramOffset[std::size_t(joint)]
                                        : fittedParams.data() + std::size_t(joint * numParams);
}

// Stores the mean error as the cost of the sample just played and moves on to the next. After the
// last sample the costs go to the engine first, before new samples replace the ones they belong
// to.
void MoLeXNES::closeTrial()
{
  costs[std::size_t(sampleIndex)] = errorCount > 0.0 ? errorSum / errorCount : unmeasured;
  errorSum = errorCount = 0.0;
  trialOpen = false;
  if(++sampleIndex < populationSize)
    return;
  sampleIndex = 0;
  engine->update(&costs);
  writeResult();
  engine->newPopulation();
}

void MoLeXNES::writeResult()
{
  const MoLeAngleInput& input = *getMoLeAngleInput();
  char name[512];
  // The stamp is set once in init, so each population of a run writes under the same name.
  std::snprintf(name, sizeof(name), "%s_%s_result_me_%s", input.fileName.c_str(), mappingName.c_str(),
                timeStamp.c_str());
  const double* best = engine->best().data();
  const bool written = writeMotionFile(name, frameDuration, input.frames.size(), [&](std::size_t frame, int joint) {
    return fitFunction->valueOf(parametersOf(joint, best), unsigned(numParams), double(frame));
  });
  if(!written)
    log << "Could not write " << name << std::endl;
}

void MoLeXNES::update(MoLeJointOutput& output)
{
  output.mappingName = mappingName;
  const auto& frames = getMoLeAngleInput()->frames;
  // The order of the tests matters: start needs a non-empty recording and must not run again once
  // it has succeeded or failed.
  if(failed || frames.empty() || (!started && !start()))
  {
    output.active = false;
    return;
  }
  const MoLeState& trial = *getMoLeState();
  const MoLePerformance& performance = *getMoLePerformance();
  const int n = int(frames.size()), closing = n + trial.extraFrames;
  if(trial.newTrial && trial.trialRunning)
  {
    // Clearing the sums here keeps errors from before the trial out of its mean.
    trialOpen = true;
    errorSum = errorCount = 0.0;
  }
  if(trialOpen && performance.valid && trial.trialRunning && trial.frame <= closing)
  {
    errorSum += performance.error;
    errorCount += 1.0;
  }
  output.useSpeeds = false;
  output.abortTrial = false;
  output.active = trial.active;

  // Past the recording the last pose is held: with 100 frames, frame 110 still plays frame 99.
  const double frame = trial.frame < n ? trial.frame : n - 1;
  // Taken before closeTrial can advance sampleIndex, so the angles of the closing cycle still come
  // from the sample being scored.
  const double* sample = engine->samples()[std::size_t(sampleIndex)].x.data();
  for(int i = 0; i < numOfJoints; ++i)
    output.joints[i].angle = float(fitFunction->valueOf(parametersOf(i, sample), unsigned(numParams), frame));

  // A trial closes at its last frame, or when the trial control ended it before.
  if(trialOpen && (!trial.trialRunning || trial.frame == closing))
    closeTrial();
}

MAKE_MODULE(MoLeXNES)
