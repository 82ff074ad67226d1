#include "modules/modeling/AugmentedSelfLocator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "math/Common.h"
#include "framework/Logging.h"

namespace
{
// Height (m) between the observer's camera and a landmark's reference point;
// the simulator's distances are three-dimensional, the filter works on the ground.
constexpr double heightDifferenceSquared = 0.47 * 0.47;

// Distance likelihood: a normal density with a standard deviation of 1 m. The
// small constant keeps one bad observation from zeroing a particle.
double distanceLikelihood(double difference)
{
  return std::exp(-difference * difference / 2.0) / std::sqrt(pi2) + 1e-5;
}

// Bearing likelihood: exponent of a variance of 1.5 rad^2, normalised like a
// standard deviation of 1.5 rad. The difference must already be wrapped.
double bearingLikelihood(double difference)
{
  return std::exp(-difference * difference / 3.0) / (1.5 * std::sqrt(pi2)) + 1e-5;
}

// Normal density with a standard deviation of 2 m, scoring a candidate pose
// by its distance to the current estimate.
double nearEstimate(double value, double mean)
{
  return std::exp(-(value - mean) * (value - mean) / 8.0) / (2.0 * std::sqrt(pi2)) + 1e-5;
}

bool inField(const Vector2<>& p, double halfLength, double halfWidth, double margin)
{
  return std::abs(p.x) <= halfLength + margin && std::abs(p.y) <= halfWidth + margin;
}
} // namespace

void AugmentedSelfLocator::init()
{
  alphaSlow = config.getDouble("alphaSlow", 0.02);
  alphaFast = config.getDouble("alphaFast", 0.5);
  alpha1 = config.getDouble("alpha1", 0.004);
  alpha2 = config.getDouble("alpha2", 0.1);
  alpha3 = config.getDouble("alpha3", 0.004);
  alpha4 = config.getDouble("alpha4", 0.001);
  int particles = config.getInt("supParticles", 20);
  if(particles < 1 || particles > maxParticles)
  {
    const int clamped = particles < 1 ? 1 : maxParticles;
    logging::info("AugmentedSelfLocator: supParticles = %d is outside 1..%d, using %d\n", particles, maxParticles,
                clamped);
    particles = clamped;
  }
  random.seed(static_cast<std::mt19937::result_type>(config.getInt("randomSeed", 1)));
  uniformDistribution.reset();
  normalDistribution.reset();

  wSlow = wFast = 0.0;
  confidence = 1.0;

  const FieldDimensions& field = *getFieldDimensions();
  halfFieldLength = field.fieldLength / 2.0;
  halfFieldWidth = field.fieldWidth / 2.0;
  const double halfGoalWidth = field.goalWidth / 2.0;

  const std::size_t n = static_cast<std::size_t>(particles);
  x.assign(n, 0.0);
  y.assign(n, 0.0);
  rotation.assign(n, 0.0);
  weight.assign(n, 1.0 / particles);
  newX.assign(n, 0.0);
  newY.assign(n, 0.0);
  newRotation.assign(n, 0.0);
  cumulative.assign(n, 0.0);
  for(std::size_t i = 0; i < n; ++i)
  {
    x[i] = (uniform() - 0.5) * field.fieldLength;
    y[i] = (uniform() - 0.5) * field.fieldWidth;
    rotation[i] = (uniform() - 0.5) * pi2;
  }

  flagPositions = {{Vector2<>(halfFieldLength, halfFieldWidth), Vector2<>(halfFieldLength, -halfFieldWidth),
                    Vector2<>(-halfFieldLength, halfFieldWidth), Vector2<>(-halfFieldLength, -halfFieldWidth)}};
  goalPostPositions = {{Vector2<>(halfFieldLength, halfGoalWidth), Vector2<>(halfFieldLength, -halfGoalWidth),
                        Vector2<>(-halfFieldLength, halfGoalWidth), Vector2<>(-halfFieldLength, -halfGoalWidth)}};
}

void AugmentedSelfLocator::collectObservations()
{
  // The percepts' angles are relative to the head, so the head yaw turns them
  // into the robot frame.
  const double headYaw = toDegrees(getJointData()->joints[0].angle);
  numOfObservations = 0;
  const auto add = [&](const std::map<int, PolarObservation>& percepts,
                       const std::array<Vector2<>, numOfLandmarks>& positions) {
    for(const auto& [id, percept] : percepts)
    {
      if(id < 0 || id >= numOfLandmarks || numOfObservations >= maxObservations)
        continue;
      const double d = percept.distance;
      Observation& o = observations[static_cast<std::size_t>(numOfObservations++)];
      o.landmark = positions[static_cast<std::size_t>(id)];
      o.distance = d * d >= heightDifferenceSquared ? std::sqrt(d * d - heightDifferenceSquared) : 0.0;
      o.bearing = fromDegrees(percept.horizontalAngle + headYaw);
    }
  };
  add(getFlagPercept()->flags, flagPositions);
  add(getGoalPercept()->polarPosts, goalPostPositions);
}

void AugmentedSelfLocator::motionAndWeighting()
{
  // The odometry step in the frame of the previous odometry pose.
  const Pose2D& odometry = getOdometry()->pose;
  const Vector2<> step = (odometry.translation - previousOdometry.translation).rotate(-previousOdometry.rotation);
  const double rot1 = std::atan2(step.y, step.x);
  const double trans = std::sqrt(step.x * step.x + step.y * step.y);
  const double rot2 =
      normalizeAngle(normalizeAngle(odometry.rotation) - (normalizeAngle(previousOdometry.rotation) + rot1));
  const double sigmaRot1 = alpha1 * std::abs(rot1) + alpha2 * trans;
  const double sigmaTrans = alpha3 * trans + alpha4 * (std::abs(rot1) + std::abs(rot2));
  const double sigmaRot2 = alpha1 * std::abs(rot2) + alpha2 * trans;

  const std::size_t n = weight.size();
  double sum = 0.0;
  for(std::size_t i = 0; i < n; ++i)
  {
    const double r1 = rot1 + sigmaRot1 * normal();
    const double t = trans + sigmaTrans * normal();
    const double r2 = rot2 + sigmaRot2 * normal();
    x[i] += t * std::cos(rotation[i] + r1);
    y[i] += t * std::sin(rotation[i] + r1);
    rotation[i] += r1 + r2;

    if(numOfObservations > 0)
    {
      double w = 1.0;
      for(int k = 0; k < numOfObservations; ++k)
      {
        const Observation& o = observations[static_cast<std::size_t>(k)];
        const double dx = o.landmark.x - x[i];
        const double dy = o.landmark.y - y[i];
        const double expectedDistance = std::sqrt(dx * dx + dy * dy);
        const double expectedBearing = normalizeAngle(std::atan2(dy, dx) - rotation[i]);
        // Wrapped: a landmark seen at +179 deg and expected at -179 deg is 2 deg off, not 358.
        w *= distanceLikelihood(expectedDistance - o.distance) *
             bearingLikelihood(normalizeAngle(expectedBearing - o.bearing));
      }
      weight[i] = w;
    }
    sum += weight[i];
  }

  const double average = sum / static_cast<double>(n);
  wSlow = wSlow + alphaSlow * (average - wSlow) + 1e-10;
  wFast = wFast + alphaFast * (average - wFast);
  // Normalised by their own sum: with a constant added to it, a cycle in which no
  // particle fits the landmarks (each factor has a floor of 1e-5, so a misfit over
  // two landmarks weighs about 1e-20) left weights summing to almost nothing. The
  // weighted mean then lay at the field centre (players in games reported
  // themselves there for single cycles, a few hundred times a game) and
  // resampling copied the last particle into every slot.
  if(sum > 0.0)
    for(double& w : weight)
      w /= sum;
  else
    std::fill(weight.begin(), weight.end(), 1.0 / static_cast<double>(n));
}

void AugmentedSelfLocator::execute()
{
  collectObservations();
  motionAndWeighting();

  // The estimate is taken before resampling: weighted mean position, unweighted
  // circular mean heading.
  double sumX = 0.0, sumY = 0.0, sumSin = 0.0, sumCos = 0.0;
  for(std::size_t i = 0; i < weight.size(); ++i)
  {
    sumX += weight[i] * x[i];
    sumY += weight[i] * y[i];
    sumSin += std::sin(rotation[i]);
    sumCos += std::cos(rotation[i]);
  }
  estimateX = sumX;
  estimateY = sumY;
  estimateRotation = std::atan2(sumSin, sumCos);

  if(numOfObservations == 0)
    confidence *= 0.95;
  else
  {
    resample();
    if(numOfObservations >= 2)
      sensorResetting();
    x.swap(newX);
    y.swap(newY);
    rotation.swap(newRotation);
    for(double& w : weight)
      w = 1.0 / static_cast<double>(weight.size());
    confidence = 1.0;
  }

  previousOdometry = getOdometry()->pose;
}

void AugmentedSelfLocator::resample()
{
  // Low-variance resampling into the new set.
  const std::size_t n = weight.size();
  double c = 0.0;
  for(std::size_t k = 0; k < n; ++k)
    cumulative[k] = (c += weight[k]);
  const double stepSize = 1.0 / static_cast<double>(n);
  double u = uniform() * stepSize;
  std::size_t i = 0;
  for(std::size_t j = 0; j < n; ++j)
  {
    while(u > cumulative[i] && i + 1 < n)
      ++i;
    newX[j] = x[i];
    newY[j] = y[i];
    newRotation[j] = rotation[i];
    u += stepSize;
  }
}

void AugmentedSelfLocator::sensorResetting()
{
  // The worse the observations fit now compared with the long-term average,
  // the more particles are replaced by poses computed from two landmarks.
  const double ratio = 1.0 - wFast / wSlow;
  const double p = ratio > 0.0 ? ratio : 0.0;
  const std::size_t n = weight.size();
  std::size_t slot = 0;
  for(std::size_t trial = 0; trial < n; ++trial)
  {
    if(!(uniform() < p))
      continue;
    Particle particle;
    if(poseFromTwoObservations(observations[0], observations[1], halfFieldLength, halfFieldWidth,
                               Vector2<>(estimateX, estimateY), fromDegrees(2.0 * normal()), particle))
    {
      newX[slot] = particle.x;
      newY[slot] = particle.y;
      newRotation[slot] = particle.rotation;
    }
    ++slot;
  }
}

bool AugmentedSelfLocator::poseFromTwoObservations(const Observation& first, const Observation& second,
                                                   double halfFieldLength, double halfFieldWidth,
                                                   const Vector2<>& estimate, double headingNoise,
                                                   Particle& result)
{
  const Vector2<>& l1 = first.landmark;
  const Vector2<> d = second.landmark - l1;
  const double f = std::sqrt(d.x * d.x + d.y * d.y);
  const double r1 = first.distance, r2 = second.distance;
  if(f > r1 + r2 || f < std::abs(r1 - r2) || (f == 0.0 && r1 == r2))
    return false;

  const double a = (r1 * r1 - r2 * r2 + f * f) / (2.0 * f);
  // Rounding can make r1^2 - a^2 slightly negative where the circles touch.
  const double h = std::sqrt(std::max(0.0, r1 * r1 - a * a));
  const Vector2<> p0 = l1 + d * (a / f);
  const Vector2<> offset = Vector2<>(d.y, -d.x) * (h / f);
  const Vector2<> candidateA = p0 + offset;
  const Vector2<> candidateB = p0 - offset;

  Vector2<> chosen;
  if(inField(candidateA, halfFieldLength, halfFieldWidth, 0.5) &&
     inField(candidateB, halfFieldLength, halfFieldWidth, 0.5))
  {
    const double scoreA = nearEstimate(candidateA.x, estimate.x) * nearEstimate(candidateA.y, estimate.y);
    const double scoreB = nearEstimate(candidateB.x, estimate.x) * nearEstimate(candidateB.y, estimate.y);
    chosen = scoreA > scoreB ? candidateA : candidateB;
  }
  else if(inField(candidateB, halfFieldLength, halfFieldWidth, 0.2))
    chosen = candidateB;
  else if(inField(candidateA, halfFieldLength, halfFieldWidth, 0.2))
    chosen = candidateA;
  else
    return false;

  result.x = chosen.x;
  result.y = chosen.y;
  result.rotation = std::atan2(l1.y - chosen.y, l1.x - chosen.x) - first.bearing + headingNoise;
  return true;
}

template <class R> void AugmentedSelfLocator::publish(R& pose) const
{
  // validity is not estimated here and keeps its initial 0.0.
  pose.pose = Pose2D(estimateRotation, estimateX, estimateY);
  pose.confidence = confidence;
}

void AugmentedSelfLocator::update(RobotPose& robotPose)
{
  publish(robotPose);
}

void AugmentedSelfLocator::update(LocalRobotPose& localRobotPose)
{
  publish(localRobotPose);
}

MAKE_MODULE(AugmentedSelfLocator)
