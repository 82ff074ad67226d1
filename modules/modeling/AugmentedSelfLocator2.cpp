/*
 * Particle filter for the robot's own pose on goal posts, centre circle, line crossings and lines.
 * In a cycle without a fall, execute places or mirrors the particles if asked, moves them by the
 * odometry, lets one sensor model per feature type weigh them, and updates a slow and a fast
 * average of the weights. Resampling then copies particles by weight and fills the remaining slots
 * by injection, the more the further the fast average lies below the slow one. The pose calculator
 * derives the estimate from the resulting set, and the update methods copy it out. The steps share
 * the sample set, totalWeight and the observation list, so their order matters.
 */
#include "modules/modeling/AugmentedSelfLocator2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "framework/DebugRegistry.h"
#include "framework/Logging.h"
#include "framework/StopFlag.h"
#include "math/Common.h"
#include "modules/modeling/SelfLocator/CenterCircleSensorModel.h"
#include "modules/modeling/SelfLocator/GoalPostsSensorModel.h"
#include "modules/modeling/SelfLocator/LineIntersectionSensorModel.h"
#include "modules/modeling/SelfLocator/LineSensorModel.h"
#include "modules/modeling/SelfLocator/SelfLocatorDebugger.h"

namespace
{
constexpr double randMax = 2147483647.0;       // 2^31 - 1, the C library's RAND_MAX here
constexpr float randScale = 1.f / 2147483648.f; // rand() * 2^-31 lies in [0, 1)
// Room for the observations of one cycle before the lists would have to grow.
constexpr std::size_t observationCapacity = 64;

// Outputs only: a value a client sets is not taken.
template <class T> void publish(DebugModifyEntry& entry, T value)
{
  // The value is a by-value copy, so whatever a client writes ends here. Without a watcher this
  // costs one relaxed atomic read.
  if(entry.watchCount.load(std::memory_order_relaxed) > 0)
    applyDebugModify(entry, value);
}

// Values a client may change at run time.
template <class T> void modify(DebugModifyEntry& entry, T& value)
{
  // A set value has to be applied even if nobody watches the entry, hence the second condition.
  // The reference lets it reach the caller's variable.
  if(entry.watchCount.load(std::memory_order_relaxed) > 0 || entry.setMode.load(std::memory_order_relaxed) != 0)
    applyDebugModify(entry, value);
}
} // namespace

AugmentedSelfLocator2::AugmentedSelfLocator2()
  : alphaSlowEntry(registerDebugModify("module:AugmentedSelfLocator2:alphaSlow")),
    alphaFastEntry(registerDebugModify("module:AugmentedSelfLocator2:alphaFast")),
    slowWeightingEntry(registerDebugModify("module:AugmentedSelfLocator2:slowWeighting")),
    fastWeightingEntry(registerDebugModify("module:AugmentedSelfLocator2:fastWeighting")),
    averageWeightingEntry(registerDebugModify("module:AugmentedSelfLocator2:averageWeighting")),
    resampledEntry(registerDebugModify("module:AugmentedSelfLocator2:j"))
{}

AugmentedSelfLocator2::~AugmentedSelfLocator2()
{
  // Destroyed only if init got as far as creating it; an instance that was never initialised
  // leaves the debugger alone.
  if(createdDebugger)
    SelfLocatorDebugger::destroy();
}

bool AugmentedSelfLocator2::checkUsedPresent()
{
  // Placement and mirroring read the role and the own ball; without them the
  // module would place and mirror on values nobody provides.
  bool complete = true;
  // Both representations are checked before returning, so that one start logs each one that is
  // absent.
  const auto check = [&complete](const void* representation, const char* name) {
    if(!representation)
    {
      logging::info("AugmentedSelfLocator2 requires %s in its process\n", name);
      complete = false;
    }
  };
  check(getPlayerRole(), PlayerRoleBase::getNameStatic());
  check(getLocalBallPos(), LocalBallPosBase::getNameStatic());
  return complete;
}

// The order matters: the particle count is limited before the sample set is sized by it, and the
// set, the sensor models and the helpers exist before their own set-up calls run. An absent
// representation only sets stopRequested; the rest of init still runs.
void AugmentedSelfLocator2::init()
{
  SelfLocatorDebugger::create(debugContext);
  createdDebugger = true;
  if(!checkUsedPresent())
    stopRequested = true;

  readParameters(config, parameters);
  if(parameters.nbParticles < 1 || parameters.nbParticles > maxParticles)
  {
    const int clamped = parameters.nbParticles < 1 ? 1 : maxParticles;
    logging::info("AugmentedSelfLocator2: nbParticles = %d is outside 1..%d, using %d\n", parameters.nbParticles,
                maxParticles, clamped);
    parameters.nbParticles = clamped;
  }
  slowWeighting = fastWeighting = 0.0;
  samples = std::make_unique<SampleSet>(parameters.nbParticles);
  createSensorModels();

  placementTimer = std::make_unique<PlacementTimer>(*getGamestate(), *getPlayerInfo(), *getFrameInfo(),
                                                    *getGroundContactState(), parameters);
  templateGenerator = std::make_unique<SampleTemplateGenerator>(parameters, *getFieldDimensions(), *getGoalPercept(),
                                                                *getGamestate(), *getFrameInfo());
  poseCalculator = std::make_unique<PoseCalculatorParticleHistory>(*samples);
  const FieldDimensions& field = *getFieldDimensions();
  // Particles may stand on the border strip but not beyond it: a field 30 m long with a strip of 1
  // m gives x from -16 to 16.
  const double h = field.fieldLength / 2.0 + field.borderStripWidth;
  const double w = field.fieldWidth / 2.0 + field.borderStripWidth;
  fieldBoundsX = Range<double>(-h, h);
  fieldBoundsY = Range<double>(-w, w);

  for(auto& model : sensorModels)
    model->init();
  samples->createSamples();
  templateGenerator->setFieldGeometry();

  observations.reserve(observationCapacity);
  lineObservations.reserve(observationCapacity);
  modelIndices.reserve(observationCapacity);
}

void AugmentedSelfLocator2::createSensorModels()
{
  const FieldDimensions& field = *getFieldDimensions();
  const LinePercept& lines = *getLinePercept();
  // In the challenge the other features are still collected and still count as observations, but
  // no model takes them, so they leave the weights unchanged.
  sensorModels.push_back(std::make_unique<GoalPostsSensorModel>(parameters, field, *getGoalPercept()));
  // The challenge is played on goal posts alone.
  if(parameters.anyPlaceChallenge)
    return;
  sensorModels.push_back(std::make_unique<CenterCircleSensorModel>(parameters, field, lines));
  sensorModels.push_back(std::make_unique<LineIntersectionXSensorModel>(parameters, field, lines));
  sensorModels.push_back(std::make_unique<LineIntersectionTSensorModel>(parameters, field, lines));
  sensorModels.push_back(std::make_unique<LineIntersectionLSensorModel>(parameters, field, lines));
  sensorModels.push_back(std::make_unique<LineSensorModel>(parameters, field, lines));
}

void AugmentedSelfLocator2::execute()
{
  const bool penalized = getPlayerInfo()->penalized;
  // A fallen robot leaves particles and estimate untouched; only the bookkeeping at the end of the
  // method goes on.
  if(!getFallState()->fallen)
  {
    if(contact())
      for(int i = 0; i < samples->count; ++i)
      {
        (*samples)[i].weight = 1.0;
        checkSide((*samples)[i]);
      }
    placementTimer->update();
    // Only the change into gameControllerInitial asks for a placement, not each cycle spent in it.
    // This needs lastPlayMode to hold the previous cycle's mode, which is why it is written at the
    // very end.
    if(getGamestate()->gameControllerRunning && placementTimer->lastPlayMode != noPlayMode &&
       placementTimer->lastPlayMode != gameControllerInitial && playMode() == gameControllerInitial)
      placementTimer->request(PlacementKind::sideLines);
    // Zero marks that nothing has been weighed yet; it stays so if applyObservations finds no
    // features, and updateWeightAverages then replaces it by 1.
    totalWeight = 0.0;
    resetAndMirror();

    const bool calibrated = getTorsoAngles()->calibrated;
    if(calibrated && !penalized && playMode() != noPlayMode)
    {
      applyMotionModel();
      applyObservations();
      updateWeightAverages();
      resampleAndEstimate();
      filterRunning = true;
    }
    // Once started, the filter counts as running until a penalty or noPlayMode. The odometry-only
    // branch below therefore cannot move particles before the first full cycle.
    if(penalized || playMode() == noPlayMode)
      filterRunning = false;
    // Without calibrated torso angles the camera features are not trusted, odometry is.
    if(!calibrated && filterRunning && contact())
      applyMotionModel();
  }
  // Also when fallen: odometry that was not applied is dropped.
  lastOdometry = getOdometry()->pose;
  placementTimer->lastPlayMode = playMode();
  placementTimer->lastPenalized = penalized;
}

void AugmentedSelfLocator2::clamp(Sample& sample) const
{
  sample.translation.x = fieldBoundsX.limit(sample.translation.x);
  sample.translation.y = fieldBoundsY.limit(sample.translation.y);
}

// Moves each particle by the odometry step plus its own uniform error. lastOdometry must still be
// the pose of the previous cycle, so execute overwrites it only after this call.
void AugmentedSelfLocator2::applyMotionModel()
{
  const Pose2D& odometry = getOdometry()->pose;
  const Vector2<> offset = (odometry.translation - lastOdometry.translation).rotate(-lastOdometry.rotation);
  const double dx = offset.x, dy = offset.y;
  const double dTheta = normalizeAngle(odometry.rotation - lastOdometry.rotation);
  const double d = offset.abs();
  // Error bounds grow with the motion along and across each axis.
  const float ex = static_cast<float>(std::max({std::abs(parameters.majorDirTransWeight * dx),
                                                std::abs(parameters.minorDirTransWeight * dy),
                                                parameters.translationNoise}));
  const float ey = static_cast<float>(std::max({std::abs(parameters.minorDirTransWeight * dx),
                                                std::abs(parameters.majorDirTransWeight * dy),
                                                parameters.translationNoise}));
  // The constant noise is the lower limit of the bound, so particles keep spreading a little even
  // while the robot stands still.
  const float er = static_cast<float>(std::max({std::abs(dTheta) * parameters.movedAngleWeight,
                                                d * parameters.movedDistWeight, parameters.rotationNoise}));
  for(int i = 0; i < samples->count; ++i)
  {
    Sample& sample = (*samples)[i];
    // Drawn in separate declarators, which fixes the order of the random numbers; inside one
    // expression the order of the calls would be unspecified.
    const int u1 = std::rand(), u2 = std::rand(), u3 = std::rand();
    const double ny = dy - ey + 2.0 * ey * static_cast<double>(static_cast<float>(u1) * randScale);
    const double nx = dx - ex + 2.0 * ex * (u2 / randMax);
    // The error spans -er to +er: a draw of 0 gives dTheta - er, a draw of randMax gives dTheta +
    // er. The factor 2.0 makes the product a double, where an int could overflow.
    const double nTheta = static_cast<float>(dTheta + er * (2.0 * u3 / randMax - 1.0));
    // The offset is turned by the heading before this step, because it is expressed in the
    // previous robot frame. Updating the rotation first would bend the path.
    sample.translation += Vector2<>(nx, ny).rotate(sample.rotation);
    sample.rotation = normalizeAngle(sample.rotation + nTheta);
    clamp(sample);
  }
}

// Stores each feature as a type and an index into its percept list, not as a copy, so the
// observations are meaningful only together with the percepts of the same cycle. Lines go to a
// list of their own, for fillObservations to draw on.
void AugmentedSelfLocator2::collectObservations()
{
  observations.clear();
  lineObservations.clear();
  const std::vector<GoalPercept::GoalPost>& posts = getGoalPercept()->pos;
  // Posts of known side first; posts of undetermined side only without them.
  for(std::size_t i = 0; i < posts.size(); ++i)
    if(posts[i].lateralityInt != GoalPostsSensorModel::undeterminedSide)
      observations.push_back(Observation{goalPost, static_cast<int>(i)});
  if(observations.empty())
    for(std::size_t i = 0; i < posts.size(); ++i)
      if(posts[i].lateralityInt == GoalPostsSensorModel::undeterminedSide)
        observations.push_back(Observation{goalPost, static_cast<int>(i)});

  const LinePercept& linePercept = *getLinePercept();
  if(linePercept.circle.found)
    observations.push_back(Observation{centerCircle, 0});
  for(std::size_t i = 0; i < linePercept.intersections.size(); ++i)
  {
    // Crossings of another type are dropped.
    const int type = linePercept.intersections[i].typeInt;
    if(type == LinePercept::Intersection::X)
      observations.push_back(Observation{xCrossing, static_cast<int>(i)});
    else if(type == LinePercept::Intersection::T)
      observations.push_back(Observation{tCrossing, static_cast<int>(i)});
    else if(type == LinePercept::Intersection::L)
      observations.push_back(Observation{lCrossing, static_cast<int>(i)});
  }
  for(std::size_t i = 0; i < linePercept.lines.size(); ++i)
    lineObservations.push_back(Observation{line, static_cast<int>(i)});
}

// Tops the observations up to nbObservations. At least one of the two lists must hold something,
// or the modulo below would divide by zero; applyObservations returns before the call otherwise.
void AugmentedSelfLocator2::fillObservations()
{
  // Lines enter only to make up the least number of observations per cycle.
  for(std::size_t p = 1; p < lineObservations.size(); ++p)
    std::swap(lineObservations[p], lineObservations[static_cast<std::size_t>(std::rand()) % (p + 1)]);
  // Walks through the shuffled lines and starts over at their end: with 2 observations, 3 lines
  // and a minimum of 6, the lines at 0, 1, 2 and again 0 are added. Without lines, random earlier
  // observations are repeated and so reach their model more than once.
  std::size_t c = 0;
  while(observations.size() < static_cast<std::size_t>(std::max(parameters.nbObservations, 0)))
  {
    if(lineObservations.empty())
      observations.push_back(observations[static_cast<std::size_t>(std::rand()) % observations.size()]);
    else
      observations.push_back(lineObservations[c++ % lineObservations.size()]);
  }
}

void AugmentedSelfLocator2::applyObservations()
{
  collectObservations();
  if(observations.empty() && lineObservations.empty())
    return;
  fillObservations();
  for(auto& model : sensorModels)
  {
    // One index buffer serves the models in turn, so it is emptied before each. A model without
    // observations is not called and leaves the weights as they are.
    modelIndices.clear();
    for(const Observation& observation : observations)
      if(observation.type == model->typeId)
        modelIndices.push_back(observation.index);
    if(!modelIndices.empty())
      model->updateWeights(*samples, modelIndices);
  }
  // Summed after the last model, since each of them may still change the weights.
  totalWeight = 0.0;
  for(int i = 0; i < samples->count; ++i)
    totalWeight += (*samples)[i].weight;
}

void AugmentedSelfLocator2::updateWeightAverages()
{
  // Reached when no features were seen or all weights vanished. With 1 instead of 0 the step width
  // in resample stays positive.
  if(totalWeight == 0.0)
    totalWeight = 1.0;
  if(!observations.empty() && contact())
  {
    averageWeighting = totalWeight / samples->count;
    // Exponential smoothing: with a factor of 0.1, an average of 0.5 moves a value of 0.4 to 0.41.
    // Without observations or contact both averages keep their values, so a blind phase does not
    // look like a bad fit.
    slowWeighting += parameters.alphaSlow * (averageWeighting - slowWeighting);
    fastWeighting += parameters.alphaFast * (averageWeighting - fastWeighting);
  }
  // Offered after their use above, so a factor changed by a client takes effect in the next cycle.
  modify(*alphaSlowEntry, parameters.alphaSlow);
  modify(*alphaFastEntry, parameters.alphaFast);
  publish(*slowWeightingEntry, slowWeighting);
  publish(*fastWeightingEntry, fastWeighting);
  publish(*averageWeightingEntry, averageWeighting);
}

// Resampling comes first, so that the pose is computed from the new set. Without observations or
// contact the set is kept and the confidence is multiplied by 0.95, for example from 1 to 0.95 and
// then to 0.9025.
void AugmentedSelfLocator2::resampleAndEstimate()
{
  const bool observed = !observations.empty() && contact();
  if(observed)
    resample();
  poseCalculator->calculatePose(estimate);
  estimate.confidence = observed ? 1.0 : 0.95 * estimate.confidence;
}

// Low-variance resampling with one random number for the whole set: a pointer advances in equal
// steps along the summed weights, and a particle is copied as often as the pointer falls into its
// share. Needs totalWeight and both averages of this cycle.
void AugmentedSelfLocator2::resample()
{
  const int n = samples->count;
  samples->swapLists(); // the old samples are now the spare list
  // Share of slots to inject: a fast average of 0.3 against a slow one of 0.4 gives 0.25, while a
  // fast one above the slow one gives 0. The test for zero prevents a division by zero.
  const double p = std::abs(slowWeighting) > 0.0 ? std::max(0.0, 1.0 - fastWeighting / slowWeighting) : 0.0;
  const int r = std::rand();
  int i = 0;
  // With p = 1 every slot is injected; the step would be infinite.
  if(p < 1.0)
  {
    // Each particle's weight is raised by this floor, so even one of weight 0 keeps a chance of
    // survival.
    const double floor = parameters.resamplingThreshold * totalWeight / n;
    // The raised weights sum to n * floor + totalWeight. With n = 4, totalWeight = 4, a threshold
    // of 0.5 and p = 0, the floor is 0.5 and the step 6 / 4 = 1.5. A larger p widens the step, so
    // that only about (1 - p) * n slots are filled.
    const double step = (n * floor + totalWeight) / ((1.0 - p) * n);
    double pointer = (r / randMax) * step;
    double sum = 0.0;
    for(int m = 0; m < n; ++m)
    {
      const Sample& old = samples->spareSample(m);
      sum += old.weight + floor;
      // The bound on i matters when the pointer starts near 0 or rounding would yield one copy
      // more than there are slots.
      while(i < n && sum > pointer)
      {
        (*samples)[i++].copyFrom(old);
        pointer += step;
      }
    }
  }
  publish(*resampledEntry, i);
  for(int k = i; k < n; ++k)
    injectSample(k);
}

// Fills a slot that resampling left over, either with a pose drawn from goal posts or with the old
// particle of the same index, whatever its weight. Must run after swapLists, as it reads the old
// particles from the spare list.
void AugmentedSelfLocator2::injectSample(int k)
{
  const Sample& old = samples->spareSample(k);
  Sample& slot = (*samples)[k];
  if(getSideModel()->sideInt == 2)
    slot.copyFrom(old);
  else
  {
    templateGenerator->update();
    // During playOn at most one template is drawn per timeout: the first draw sets
    // lastInjectionTime to now, so further slots of the cycle see a difference of 0 and copy. In
    // other play modes each slot may get a template.
    const unsigned now = static_cast<unsigned>(getFrameInfo()->timeMs);
    if(templateGenerator->goalPostPairs.empty())
      slot.copyFrom(old);
    else if(playMode() != playOn ||
            now - templateGenerator->lastInjectionTime > static_cast<unsigned>(parameters.particleInjectionTimeout))
    {
      templateGenerator->draw(old, slot);
      templateGenerator->lastInjectionTime = now;
    }
    else
      slot.copyFrom(old);
    templateGenerator->goalPostPairs.clear();
  }
  // Copied particles get a new id here too, so no injected slot continues an older history.
  slot.historyId = poseCalculator->newHistoryId();
}

template <class R> static void copyEstimate(const RobotPoseData& estimate, R& pose)
{
  pose.pose = estimate.pose;
  pose.validity = estimate.validity;
  pose.confidence = estimate.confidence;
}

void AugmentedSelfLocator2::update(RobotPose& robotPose)
{
  copyEstimate(estimate, robotPose);
}

void AugmentedSelfLocator2::update(LocalRobotPose& localRobotPose)
{
  copyEstimate(estimate, localRobotPose);
}

void AugmentedSelfLocator2::update(RobotPoseMisc& robotPoseMisc)
{
  robotPoseMisc.pose = estimate.pose;
  robotPoseMisc.unum = getPlayerInfo()->unum;
  // Resized only when the count differs, which spares an allocation in ordinary cycles.
  if(robotPoseMisc.samples.size() != static_cast<std::size_t>(samples->count))
    robotPoseMisc.samples.resize(static_cast<std::size_t>(samples->count));
  for(int i = 0; i < samples->count; ++i)
  {
    const Sample& sample = (*samples)[i];
    Pose2D& pose = robotPoseMisc.samples[static_cast<std::size_t>(i)];
    pose.rotation = sample.rotation;
    pose.translation = sample.translation;
  }
}

// ---------------------------------------------------------------------------
// Placement and mirroring. The field is symmetric: the features alone cannot
// tell the halves apart, so the particles start where robots enter the field
// and are mirrored when the side vote or the goalie's ball disagree.

namespace
{
// A normally distributed value with standard deviation b: half the sum of
// twelve uniform values in [-b, b), in single precision.
float sampleNormal(double b)
{
  // One uniform value in [-b, b) has the variance b^2 / 3, twelve have 4 b^2, and halving the sum
  // brings it to b^2. The result cannot go beyond 6 b in either direction.
  float sum = 0.f;
  for(int i = 0; i < 12; ++i)
    sum += static_cast<float>(2.0 * b) * (static_cast<float>(std::rand()) * randScale - 0.5f);
  return 0.5f * sum;
}
} // namespace

// A half turn about the field centre: (3, 1) with heading 0 becomes (-3, -1) with heading pi.
// Applying it twice restores the pose.
void AugmentedSelfLocator2::mirror(Sample& sample)
{
  sample.translation = -sample.translation;
  sample.rotation = normalizeAngle(sample.rotation + pi);
}

void AugmentedSelfLocator2::placeOnSideLine(Sample& sample, bool leftSide) const
{
  const FieldDimensions& field = *getFieldDimensions();
  const double sign = leftSide ? 1.0 : -1.0;
  // Own half only, as its x is negative. Across the line the particles scatter by a quarter of the
  // strip's width, and in heading by 45 degrees.
  sample.translation.x = -drand48() * field.fieldLength / 2.0;
  sample.translation.y = sign * field.fieldWidth / 2.0 + sampleNormal(0.25 * field.borderStripWidth);
  // Facing into the field: -pi/2 on the left touch line, +pi/2 on the right one.
  sample.rotation = normalizeAngle(sampleNormal(pi_4) - sign * pi_2);
}

void AugmentedSelfLocator2::placeInOwnHalf(Sample& sample, bool goalie) const
{
  const FieldDimensions& field = *getFieldDimensions();
  if(goalie)
  {
    sample.translation.x = -field.fieldLength / 2.0 + drand48() * field.penaltyAreaDepth;
    sample.translation.y = (2.0 * drand48() - 1.0) * field.penaltyAreaWidth / 2.0;
  }
  else
  {
    sample.translation.x = -drand48() * field.fieldLength / 2.0;
    // Reaches two strip widths beyond the touch line, but the clamp in placeSamples pulls such
    // particles back to the strip's outer edge, where they gather.
    sample.translation.y = (2.0 * drand48() - 1.0) * (field.fieldWidth / 2.0 + 2.0 * field.borderStripWidth);
  }
  // Headings within +-60 degrees of the opponent goal.
  sample.rotation = normalizeAngle(drand48() * pi2 / 3.0 - pi / 3.0);
}

void AugmentedSelfLocator2::placeAfterPenalty(Sample& sample) const
{
  const FieldDimensions& field = *getFieldDimensions();
  sample.translation.x = -drand48() * field.fieldLength / 2.0;
  sample.translation.y = (2.0 * drand48() - 1.0) * (field.fieldWidth / 2.0 + 2.0 * field.borderStripWidth);
  // Half of the particles face any direction, the other half within 90 degrees of the opponent
  // goal, so about three quarters look forward.
  if(drand48() > 0.5)
    sample.rotation = normalizeAngle((drand48() - 0.5) * pi2);
  else
    sample.rotation = normalizeAngle((drand48() - 0.5) * pi);
}

// Replaces the whole set according to the kind of placement and forgets what belonged to the old
// one: weights, weight averages and pose history.
void AugmentedSelfLocator2::placeSamples(PlacementKind kind)
{
  const int n = samples->count;
  const PlayerRole* role = getPlayerRole();
  const bool goalie = role && role->roleInt == PlayerRole::goalie;
  for(int i = 0; i < n; ++i)
  {
    Sample& sample = (*samples)[i];
    // Rounded up, so with 5 particles 3 start on the left line and 2 on the right.
    if(kind == PlacementKind::sideLines)
      placeOnSideLine(sample, i < (n + 1) / 2);
    else if(kind == PlacementKind::ownHalf)
      placeInOwnHalf(sample, goalie);
    else if(kind == PlacementKind::penaltyReturn)
    {
      // A quarter, rounded up, returns on the left touch line: 3 of 10 particles.
      if(i < (n + 3) / 4)
        placeOnSideLine(sample, true);
      else
        placeAfterPenalty(sample);
    }
    sample.weight = 1.0;
    clamp(sample);
    // The challenge starts the robots in the opponent half.
    if(parameters.anyPlaceChallenge)
      mirror(sample);
  }
  // The averages described the old particles; kept, they would make the next resampling inject on
  // a comparison that no longer holds.
  slowWeighting = fastWeighting = averageWeighting = 0.0;
  poseCalculator->reset();
}

void AugmentedSelfLocator2::checkSide(Sample& sample) const
{
  const int side = getSideModel()->sideInt;
  // Side 0 stands for the own half, side 1 for the opponent's. The margin of 0.25 m spares
  // particles near the centre line: with side 0, x = 0.3 is mirrored and x = 0.2 stays.
  if((side == 0 && sample.translation.x > 0.25) || (side == 1 && sample.translation.x < -0.25))
    mirror(sample);
}

void AugmentedSelfLocator2::resetAndMirror()
{
  // Placement precedes mirroring, so the checks below already work on the new particles.
  if(placementTimer->resetRequested)
    placeSamples(placementTimer->resetKind);
  if(getSideModel()->knownLocation && !parameters.anyPlaceChallenge)
    for(int i = 0; i < samples->count; ++i)
      if((*samples)[i].translation.x > 0.1)
        mirror((*samples)[i]);
  if(parameters.goalieAndMeSampleMirrorController)
    mirrorOnGoalieBall();
}

bool AugmentedSelfLocator2::goalieAndMeQualifies() const
{
  const GoalieBallPos* goalieBall = getGoalieBallPos();
  const PlayerRole* role = getPlayerRole();
  const LocalBallPos* ownBall = getLocalBallPos();
  // Any of the three may be absent; the goalie comparison is then simply not made.
  if(!goalieBall || !role || !ownBall)
    return false;
  // A report time of 0 or less is no report: the representation starts at 0,
  // team communication marks "none yet" with -1.
  return role->roleInt != PlayerRole::goalie && playMode() == playOn &&
         goalieBall->relativePos.abs() < parameters.goalieRelativeBallPosDistance &&
         goalieBall->confidence > parameters.goalieRelativeBallPosConfidence &&
         ownBall->relativePos.abs() < parameters.myRelativeBallPosDistance &&
         ownBall->confidence > parameters.myRelativeBallPosConfidence && goalieBall->timeReceived > 0 &&
         getFrameInfo()->timeMs - goalieBall->timeReceived < parameters.effectiveGoalieAndMeTime;
}

void AugmentedSelfLocator2::mirrorOnGoalieBall()
{
  if(!goalieAndMeQualifies())
  {
    goalieAndMeCounter = 0;
    return;
  }
  // The conditions must hold in consecutive cycles: with a count of 3, the first three only raise
  // the counter and the fourth makes the comparison.
  if(++goalieAndMeCounter <= parameters.goalieAndMeRotationCount)
    return;
  // Both see the ball close by: if the ball seen from the mirrored estimate is
  // where the goalie reports it, the estimate lies on the wrong half.
  const Pose2D mirrored(normalizeAngle(estimate.pose.rotation + pi), -estimate.pose.translation);
  // Turns the ball from robot into field coordinates. The estimate is still that of an earlier
  // cycle, as this runs before resampleAndEstimate, and it is not mirrored itself; it follows when
  // the pose is next computed from the mirrored particles.
  const Vector2<> ball = mirrored * getLocalBallPos()->relativePos;
  const GoalieBallPos* goalieBall = getGoalieBallPos();
  if((ball - goalieBall->absPos).abs() < parameters.effectiveGoalieAndMeRadius)
    for(int i = 0; i < samples->count; ++i)
      mirror((*samples)[i]);
  // Restarted whatever the outcome, so the next comparison again needs a full run of qualifying
  // cycles.
  goalieAndMeCounter = 0;
}

MAKE_MODULE(AugmentedSelfLocator2)
