/*
 * Fills the parameter struct from the configuration, one read per field, under a key spelled like
 * the field. The defaults for missing keys are the ones given here; the zeros in the struct stand
 * only until the reads overwrite them.
 */
#include "modules/modeling/SelfLocator/SelfLocatorParameters.h"

#include "framework/Config.h"

void readParameters(Config& config, SelfLocatorParameters& p)
{
  // Starting from a fresh struct, a field without a read below ends at its struct default, not at
  // a value left in p.
  p = SelfLocatorParameters();
  p.alphaSlow = config.getDouble("alphaSlow", 0.099);
  p.alphaFast = config.getDouble("alphaFast", 0.1);
  // Read as an integer although the field is a double, so the floor is a whole number of average
  // weights.
  p.resamplingThreshold = config.getInt("resamplingThreshold", 15);
  p.nbParticles = config.getInt("nbParticles", 100);
  p.nbObservations = config.getInt("nbObservations", 3);
  p.alpha1 = config.getDouble("alpha1", 0.004);
  p.alpha2 = config.getDouble("alpha2", 0.1);
  p.alpha3 = config.getDouble("alpha3", 0.004);
  p.alpha4 = config.getDouble("alpha4", 0.001);
  // With these defaults SensorModel::gaussian falls to about 0.61 of its peak at an error of 1 m
  // or 0.2 rad.
  p.standardDeviationFieldLinesDistance = config.getDouble("standardDeviationFieldLinesDistance", 1.0);
  p.standardDeviationFieldLinesAngle = config.getDouble("standardDeviationFieldLinesAngle", 0.2);
  p.standardDeviationCenterCircleAngle = config.getDouble("standardDeviationCenterCircleAngle", 0.2);
  p.standardDeviationCenterCircleDistance = config.getDouble("standardDeviationCenterCircleDistance", 1.0);
  p.standardDeviationGoalpostAngle = config.getDouble("standardDeviationGoalpostAngle", 0.2);
  p.standardDeviationGoalpostBearingDistance = config.getDouble("standardDeviationGoalpostBearingDistance", 1.0);
  // Separate from the observation sigma above: this one spreads the circle radii in
  // SampleTemplateGenerator::noisyRadius and is also the bound a noisy range must exceed there.
  p.standardDeviationGoalpostSampleBearingDistance =
      config.getDouble("standardDeviationGoalpostSampleBearingDistance", 0.15);
  p.goalieRelativeBallPosDistance = config.getFloat("goalieRelativeBallPosDistance", 3.f);
  p.goalieRelativeBallPosConfidence = config.getFloat("goalieRelativeBallPosConfidence", 0.9f);
  p.myRelativeBallPosDistance = config.getFloat("myRelativeBallPosDistance", 0.5f);
  p.myRelativeBallPosConfidence = config.getFloat("myRelativeBallPosConfidence", 0.95f);
  p.effectiveGoalieAndMeTime = config.getInt("effectiveGoalieAndMeTime", 2000);
  p.effectiveGoalieAndMeRadius = config.getFloat("effectiveGoalieAndMeRadius", 1.f);
  p.goalieAndMeRotationCount = config.getInt("goalieAndMeRotationCount", 100);
  p.goalieAndMeSampleMirrorController = config.getBool("goalieAndMeSampleMirrorController", true);
  p.lineAssociationCorridor = config.getFloat("lineAssociationCorridor", 0.3f);
  p.cornerAssociationDistance = config.getFloat("cornerAssociationDistance", 0.5f);
  p.particleInjectionTimeout = config.getInt("particleInjectionTimeout", 30000);
  p.anyPlaceChallenge = config.getBool("anyPlaceChallenge", false);
  p.translationNoise = config.getFloat("translationNoise", 0.f);
  p.rotationNoise = config.getFloat("rotationNoise", 0.f);
  p.movedDistWeight = config.getFloat("movedDistWeight", 0.002f);
  p.movedAngleWeight = config.getFloat("movedAngleWeight", 1.f);
  // Moving 0.1 m along one axis thus adds 0.2 m of error along that axis and 0.1 m along the
  // other.
  p.majorDirTransWeight = config.getFloat("majorDirTransWeight", 2.f);
  p.minorDirTransWeight = config.getFloat("minorDirTransWeight", 1.f);
  p.automaticTimerTimeout = config.getInt("automaticTimerTimeout", 10000);
  p.manualTimerTimeout = config.getInt("manualTimerTimeout", 1);
}
