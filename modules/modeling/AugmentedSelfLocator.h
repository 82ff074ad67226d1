#pragma once

#include <array>
#include <random>
#include <vector>

#include "framework/Module.h"
#include "math/Vector2.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/UprightVec.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/FlagPercept.h"
#include "modules/simulation/representations/GoalPercept.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/SimSparkLinePercept.h"

// SimSparkLinePercept, UprightVec, PlayerInfo and Groundtruth do not enter the
// estimate; they only make the module wait for their providers.
MODULE(AugmentedSelfLocator)
  REQUIRES(FieldDimensions)
  REQUIRES(FlagPercept)
  REQUIRES(GoalPercept)
  REQUIRES(Odometry)
  REQUIRES(JointData)
  PROVIDES(RobotPose)
  PROVIDES(LocalRobotPose)
END_MODULE

/**
 * Augmented Monte Carlo localisation on the simulator's corner-flag and
 * goal-post percepts: particles follow the odometry, are weighed against the
 * polar observations, resampled, and partly replaced by poses computed from
 * two observed landmarks when the observations fit much worse than they used to.
 *
 * Positions are field coordinates (m), headings rad. Particle headings are
 * never wrapped; every use goes through sine, cosine or a wrapped difference.
 */
class AugmentedSelfLocator : public AugmentedSelfLocatorBase
{
public:
  // The percepts' ids are relative to the own side, so the landmark tables are
  // the same for both sides.
  static constexpr int numOfLandmarks = 4;
  static constexpr int maxObservations = 2 * numOfLandmarks;
  // Upper bound of "supParticles": a cycle costs about 0.4 us per particle
  // with eight landmarks, so this keeps it at a few ms of the 20 ms cycle.
  static constexpr int maxParticles = 10000;

  struct Observation
  {
    Vector2<> landmark; // field coordinates, m
    double distance;    // ground distance, m
    double bearing;     // robot frame, rad
  };

  struct Particle
  {
    double x, y, rotation;
  };

  /**
   * The pose seen from where the distance circles of two observed landmarks
   * meet; of the two intersections, the one in the field (enlarged by 0.5 m)
   * nearer the current estimate, or the only one in the field enlarged by
   * 0.2 m. Returns false when the circles do not meet or no candidate fits.
   * The heading comes from the first observation's bearing plus `headingNoise`
   * (rad).
   */
  static bool poseFromTwoObservations(const Observation& first, const Observation& second,
                                      double halfFieldLength, double halfFieldWidth,
                                      const Vector2<>& estimate, double headingNoise, Particle& result);

  void init() override;
  void execute() override;
  void update(RobotPose& robotPose) override;
  void update(LocalRobotPose& localRobotPose) override;

  // For tests and tools: the current particles.
  int numOfParticles() const { return static_cast<int>(weight.size()); }
  Particle particle(int i) const
  {
    const std::size_t k = static_cast<std::size_t>(i);
    return Particle{x[k], y[k], rotation[k]};
  }

private:
  void collectObservations();
  void motionAndWeighting();
  void resample();
  void sensorResetting();
  template <class R> void publish(R& pose) const;

  double uniform() { return uniformDistribution(random); }
  double normal() { return normalDistribution(random); }

  // Parameters.
  double alphaSlow = 0.02; // smoothing of wSlow
  double alphaFast = 0.5;  // smoothing of wFast
  double alpha1 = 0.004;   // rotation noise per rad of rotation
  double alpha2 = 0.1;     // rotation noise per m of translation
  double alpha3 = 0.004;   // translation noise per m of translation
  double alpha4 = 0.001;   // translation noise per rad of rotation

  // The particle set as parallel arrays, sized once in init.
  std::vector<double> x, y, rotation, weight;
  std::vector<double> newX, newY, newRotation;
  std::vector<double> cumulative;

  std::array<Vector2<>, numOfLandmarks> flagPositions;
  std::array<Vector2<>, numOfLandmarks> goalPostPositions;
  std::array<Observation, maxObservations> observations;
  int numOfObservations = 0;

  double wSlow = 0.0;
  double wFast = 0.0;
  double confidence = 1.0;
  double estimateX = 0.0, estimateY = 0.0, estimateRotation = 0.0;
  Pose2D previousOdometry;
  double halfFieldLength = 0.0, halfFieldWidth = 0.0;

  // Seeded from "randomSeed", so that a run can be repeated.
  std::mt19937 random;
  std::uniform_real_distribution<double> uniformDistribution{0.0, 1.0};
  std::normal_distribution<double> normalDistribution{0.0, 1.0};
};
