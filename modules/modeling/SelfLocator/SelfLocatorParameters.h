#pragma once

class Config;

// Kinds of observation, also the type number of each observation model.
enum ObservationType : int
{
  line = 0,
  xCrossing = 1,
  tCrossing = 2,
  lCrossing = 3,
  centerCircle = 4,
  goalPost = 5
};

/** Parameters of the field-feature self-localiser, read once from its configuration. */
struct SelfLocatorParameters
{
  // Particle filter.
  double alphaSlow = 0.0;           // smoothing of the slow average weight
  double alphaFast = 0.0;           // smoothing of the fast average weight
  double resamplingThreshold = 0.0; // weight floor of resampling, in average weights
  int nbParticles = 0;
  int nbObservations = 0;           // least observations per cycle (lines fill up)
  double alpha1 = 0.0, alpha2 = 0.0, alpha3 = 0.0, alpha4 = 0.0; // read for the file, not used

  // Standard deviations of the observation models (m, rad).
  double standardDeviationFieldLinesDistance = 0.0;
  double standardDeviationFieldLinesAngle = 0.0;
  double standardDeviationCenterCircleAngle = 0.0;
  double standardDeviationCenterCircleDistance = 0.0;
  double standardDeviationGoalpostAngle = 0.0;
  double standardDeviationGoalpostBearingDistance = 0.0;
  double standardDeviationGoalpostSampleBearingDistance = 0.0;

  // Mirroring on the goalie's ball report.
  double goalieRelativeBallPosDistance = 0.0;   // m
  double goalieRelativeBallPosConfidence = 0.0;
  double myRelativeBallPosDistance = 0.0;       // m
  double myRelativeBallPosConfidence = 0.0;
  int effectiveGoalieAndMeTime = 0;             // ms
  double effectiveGoalieAndMeRadius = 0.0;      // m
  int goalieAndMeRotationCount = 0;             // cycles
  bool goalieAndMeSampleMirrorController = false;

  double lineAssociationCorridor = 0.0;   // read for the file, not used
  double cornerAssociationDistance = 0.0; // read for the file, not used
  int particleInjectionTimeout = 0;       // ms between drawn poses in play on
  bool anyPlaceChallenge = false;         // goal posts only; placements mirrored

  // Motion model.
  double translationNoise = 0.0;    // m: least translation error bound
  double rotationNoise = 0.0;       // rad: least rotation error bound
  double movedDistWeight = 0.0;     // rad of error per m moved
  double movedAngleWeight = 0.0;    // rad of error per rad turned
  double majorDirTransWeight = 0.0; // m of error per m along the same axis
  double minorDirTransWeight = 0.0; // m of error per m along the other axis

  // Placement triggers (ms).
  int automaticTimerTimeout = 0;
  int manualTimerTimeout = 0;
};

/** Reads every key with its default; a missing key is added to the file. */
void readParameters(Config& config, SelfLocatorParameters& parameters);
