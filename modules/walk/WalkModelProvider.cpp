/*
 * Keeps the walk model alive, collects walked steps and decides when the tuning runs. collectStep
 * files each step in stepBuffer under a coarse key, so that the data covers different steps
 * instead of many equal ones. Once enough keys exist, fillBuffer copies them into the ring
 * buffers, and each later cycle runs one optimizeStep until that empties states. Then the map is
 * cleared and collecting starts over. Recorded data takes the same path at start-up, but in one
 * blocking loop.
 */
#include "modules/walk/WalkModelProvider.h"

#include "framework/Controller.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "framework/Logging.h"
#include "tools/files/TraceFile.h"

namespace
{
  const char* const parameterFile = "misc/WalkModelProvider.txt";
  const char* const walkDataFile = "walkdata.txt";
  const char* const startupTrace = "/tmp/prediction_.txt";
  const char* const modelParamsLog = "/tmp/modelparams";
  constexpr double maxDefaultParamsError = 0.05; // above it the collected steps do not fit the model at all

  // Step key cells (truncated towards zero): foot x in 3 cm, CoM x velocity in 15 cm/s, y velocity in 30 cm/s.
  int footCell(double fx)
  {
    if(fx < -0.3)
      return -6;
    if(fx > 0.3)
      return 13;
    // A foot at 0.05 gives 0.145 / 0.03 = 4.83, so cell 4. The fixed results above equal the cells
    // at -0.3 and 0.3. Since truncation goes towards zero, cell 0 is twice as wide as the others.
    return static_cast<int>((fx + 0.015 + 0.08) / 0.03);
  }
  int velocityXCell(double vx)
  {
    if(vx < -0.3)
      return 0;
    if(vx > 0.3)
      return 4;
    return static_cast<int>((vx + 0.1 + 0.3) / 0.15);
  }
  int velocityYCell(double vy)
  {
    if(vy < -0.3)
      return 0;
    if(vy > 0.3)
      return 2;
    return static_cast<int>((vy + 0.3) / 0.3);
  }
}

WalkModelProvider::WalkModelProvider() = default;

WalkModelProvider::~WalkModelProvider()
{
  // Without a model init never ran, and the stored parameters must not be overwritten.
  if(!model)
    return;
  if(std::FILE* file = std::fopen(Controller::filePath(parameterFile).c_str(), "wb"))
  {
    std::fwrite(model->parameters.values, sizeof(double), WalkModelParameters::count, file);
    std::fclose(file);
  }
}

std::int32_t WalkModelProvider::stepKey(const WalkState& state, int leg)
{
  // The velocity cells stay below 256, so the three parts cannot overlap. Cells 4, 2 and 1 give 4
  // * 2^24 + 2 * 256 + 1 = 67109377. The leg only selects the foot to measure; it is not part of
  // the key.
  const std::int64_t key = static_cast<std::int64_t>(footCell(state.feet[leg].translation.x)) * (1 << 24) +
                           velocityXCell(state.comVelocity.x) * (1 << 8) + velocityYCell(state.comVelocity.y);
  return static_cast<std::int32_t>(key);
}

void WalkModelProvider::init()
{
  timestep = walkConfig.getDouble("timestep", 0.02);
  optimize = walkConfig.bindBool("optimize", false);
  std::srand(static_cast<unsigned>(std::time(nullptr)));

  // The model has to exist before resetOptimizer, which reads its start point from it.
  model = std::make_unique<WalkModel>();
  resetOptimizer();
  phase = 0;
  restoreParameters();
  tuneOnRecordedData();

  if(std::FILE* file = openTraceFile(modelParamsLog, true))
  {
    std::fputs("-------------------------------\n", file);
    std::fclose(file);
  }
}

void WalkModelProvider::restoreParameters()
{
  std::FILE* file = std::fopen(Controller::filePath(parameterFile).c_str(), "rb");
  if(!file)
    return;
  double values[WalkModelParameters::count];
  const std::size_t read = std::fread(values, sizeof(double), WalkModelParameters::count, file);
  std::fclose(file);
  // A file that is too short is ignored as a whole, so the model never gets a partly read set.
  if(read != static_cast<std::size_t>(WalkModelParameters::count))
    return;
  logging::info("Restored model parameters: ");
  for(int i = 0; i < WalkModelParameters::count; ++i)
  {
    logging::info(" %lf", values[i]);
    model->parameters[i] = values[i];
  }
  logging::info("\n");
  model->simulationParameters[WalkModelParameters::comOffsetX] = values[0];
}

void WalkModelProvider::addSample(const WalkState& state, const WalkAction& action)
{
  // Both buffers grow together, because modelError reads states[n] and actions[n] as one sample.
  states.add(state);
  actions.add(action);
}

void WalkModelProvider::tuneOnRecordedData()
{
  recordedData = walkdata::readWalkDataFile(walkDataFile);
  std::FILE* probe = std::fopen(Controller::filePath(walkDataFile).c_str(), "rb");
  if(!probe)
    return;
  std::fclose(probe);
  logging::info("model opt  walk data from file: %d\n", static_cast<int>(recordedData.size()));
  for(const walkdata::Sample& sample : recordedData)
    addSample(sample.state, sample.action);
  logging::info("model opt  default params error: %lf\n", modelError(model->parameters, startupTrace));
  // The error needs two samples; with fewer, no candidate could ever be rated.
  if(states.getNumberOfEntries() >= 2)
    while(!recordedData.empty())
      optimizeStep();
  else
    logging::info("model opt  too few samples to tune on\n");
  model->simulationParameters = model->parameters;
  recordedData.clear();
  recordedData.shrink_to_fit();
}

void WalkModelProvider::lookUpWalkRepresentations()
{
  // Provided later in the cycle by step planning and the walk-state provider,
  // so this sees their previous cycle's values.
  currentWalkAction = getCurrentWalkAction();
  currentWalkState = getCurrentWalkState();
}

void WalkModelProvider::collectStep()
{
  lookUpWalkRepresentations();
  if(!currentWalkAction || !currentWalkState || !getGroundContactState()->contact || !currentWalkAction->active ||
     !optimize)
    return;
  const WalkAction& action = currentWalkAction->walkAction;
  if(action.supportLeg == 2)
    return;
  const WalkState& state = currentWalkState->walkState();
  // A step with a known key replaces the older one, so each entry holds a single step. Cycles
  // before the first observed step start are dropped, as currentStep is still null.
  if(currentWalkAction->timeActionRunning == 0.)
  {
    const std::size_t before = stepBuffer.size();
    StepEntry& entry = stepBuffer[stepKey(state, action.supportLeg)];
    entry.actions.clear();
    entry.states.clear();
    // Pointers to std::map values survive later insertions, but not clear(); whoever clears
    // stepBuffer must reset currentStep too.
    currentStep = &entry;
    if(stepBuffer.size() != before)
      logging::info("model opt  map size %d\n", static_cast<int>(stepBuffer.size()));
  }
  if(currentStep)
  {
    currentStep->states.push_back(state);
    currentStep->actions.push_back(action);
  }
}

void WalkModelProvider::fillBuffer()
{
  log << "B" << std::endl;
  logging::info("model opt  filling buffers\n");
  int visited = 0;
  // Entries are added in key order, not in order of time. modelError recognises the jumps by their
  // time gaps.
  for(const auto& [key, entry] : stepBuffer)
  {
    if(entry.states.size() >= 2)
      for(std::size_t i = 0; i < entry.states.size(); ++i)
        addSample(entry.states[i], entry.actions[i]);
    logging::info("model opt  %d step added, states %d\n", ++visited, states.getNumberOfEntries());
  }
  logging::info("model opt  states in buffer %d\n", states.getNumberOfEntries());
  log << "C" << std::endl;
  defaultParamsError = modelError(WalkModelParameters(), startupTrace);
  if(std::fabs(defaultParamsError) > maxDefaultParamsError)
  {
    states.clear();
    actions.clear();
    stepBuffer.clear();
    currentStep = nullptr;
  }
  logging::info("default params error %lf\n", defaultParamsError);
}

void WalkModelProvider::execute()
{
  collectStep();
  log << "A" << std::endl;
  if(static_cast<int>(stepBuffer.size()) < minStepKeys)
    return;
  // One optimizeStep per cycle spreads the cost of a round. An empty states buffer afterwards is
  // the sign that the round has ended.
  if(!states.isEmpty())
  {
    log << "D" << std::endl;
    optimizeStep();
    if(states.isEmpty())
    {
      stepBuffer.clear();
      currentStep = nullptr;
    }
    return;
  }
  fillBuffer();
}

void WalkModelProvider::update(WalkModelRep& rep)
{
  // The model is only lent out: its address stays the same after init, and tuning changes the
  // parameters in place.
  rep.model = model.get();
}

MAKE_MODULE(WalkModelProvider)
