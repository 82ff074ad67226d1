/*
 * Groups particles by history identifier and publishes the mean pose of the leading group. Each
 * calculatePose recounts the groups, may move one particle into the largest, applies the
 * hysteresis against the previous winner and then averages. An identifier is either in use with a
 * size, or free with size -1 and on the free stack; the counting and releasing steps keep these
 * two records in agreement.
 */
#include "modules/modeling/SelfLocator/PoseCalculatorParticleHistory.h"

#include <climits>
#include <cmath>
#include <cstdlib>

PoseCalculatorParticleHistory::PoseCalculatorParticleHistory(SampleSet& samples)
  : samples(samples), historySizes(2 * static_cast<std::size_t>(samples.count), 0)
{
  // With at most N particles at most N identifiers are in use, so 2N suffice.
  freeHistoryIds.reserve(2 * static_cast<std::size_t>(samples.count));
}

void PoseCalculatorParticleHistory::reset()
{
  const int n = samples.count;
  freeHistoryIds.clear();
  for(int k = 0; k < n; ++k)
  {
    samples[k].historyId = k;
    historySizes[static_cast<std::size_t>(k)] = 1;
    historySizes[static_cast<std::size_t>(n + k)] = -1;
    freeHistoryIds.push_back(static_cast<unsigned>(n + k));
  }
}

int PoseCalculatorParticleHistory::newHistoryId()
{
  // Cannot run empty while the owner asks at most N times between two counts.
  if(freeHistoryIds.empty())
    return bestHistoryId;
  const unsigned id = freeHistoryIds.back();
  freeHistoryIds.pop_back();
  // The size of 1 is provisional: if no particle carries the identifier by the next count, it goes
  // back to the free stack.
  historySizes[id] = 1;
  return static_cast<int>(id);
}

void PoseCalculatorParticleHistory::countHistories()
{
  // Free entries stay at -1, which keeps them from being pushed onto the stack a second time
  // below. Particles must therefore carry only identifiers that are in use.
  for(int& size : historySizes)
    if(size > 0)
      size = 0;
  for(int k = 0; k < samples.count; ++k)
    ++historySizes[static_cast<std::size_t>(samples[k].historyId)];
  for(std::size_t id = 0; id < historySizes.size(); ++id)
    if(historySizes[id] == 0)
    {
      historySizes[id] = -1;
      freeHistoryIds.push_back(static_cast<unsigned>(id));
    }
  bestHistoryId = 0;
  // The strict comparison gives a tie to the lower identifier.
  for(std::size_t id = 1; id < historySizes.size(); ++id)
    if(historySizes[id] > historySizes[static_cast<std::size_t>(bestHistoryId)])
      bestHistoryId = static_cast<int>(id);
}

void PoseCalculatorParticleHistory::releaseIfEmpty(int id)
{
  if(historySizes[static_cast<std::size_t>(id)] == 0)
  {
    historySizes[static_cast<std::size_t>(id)] = -1;
    freeHistoryIds.push_back(static_cast<unsigned>(id));
  }
}

void PoseCalculatorParticleHistory::consolidate()
{
  // The particle count as a 16-bit number: the module keeps it below 32768.
  const short m = static_cast<short>(samples.count);
  // The last factor keeps the index below the count even at the largest random number: with 100
  // particles the product is at most 99.9999, which gives 99.
  const int k = static_cast<int>(m * (std::rand() / 2147483647.0) * 0.999999);
  Sample& candidate = samples[k];
  if(candidate.historyId == bestHistoryId)
    return;
  // Bounds of the best history, truncated to whole metres towards zero.
  int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
  for(int i = 0; i < samples.count; ++i)
  {
    const Sample& s = samples[i];
    if(s.historyId != bestHistoryId)
      continue;
    if(s.translation.x < minX)
      minX = static_cast<int>(s.translation.x);
    if(s.translation.y < minY)
      minY = static_cast<int>(s.translation.y);
    if(s.translation.x > maxX)
      maxX = static_cast<int>(s.translation.x);
    if(s.translation.y > maxY)
      maxY = static_cast<int>(s.translation.y);
  }
  const double x = candidate.translation.x, y = candidate.translation.y;
  // Truncation can shrink the box: a history spanning x from 1.2 to 2.8 gives 1 to 2, so a
  // candidate at 2.5 stays out. One lying wholly between 1 and 2 has no inside and takes in
  // nothing.
  if(x > minX && y > minY && x < maxX && y < maxY)
  {
    const int oldId = candidate.historyId;
    candidate.historyId = bestHistoryId;
    // The sizes are corrected at once because the hysteresis and the divisor of the mean use them
    // without another count.
    ++historySizes[static_cast<std::size_t>(bestHistoryId)];
    --historySizes[static_cast<std::size_t>(oldId)];
    releaseIfEmpty(oldId);
  }
}

void PoseCalculatorParticleHistory::calculatePose(RobotPoseData& estimate)
{
  countHistories();
  consolidate();

  const int previous = previousBestHistoryId;
  const int previousSize = historySizes[static_cast<std::size_t>(previous)];
  // A previous best that has died out (-1) cannot hold its place. With a previous size of 20 and a
  // hysteresis of 50, a rival of 29 gives 2900 < 3000 and is refused, while one of 30 takes over.
  if(previousSize != -1 && previous != bestHistoryId &&
     historySizes[static_cast<std::size_t>(bestHistoryId)] * 100 < (hysteresis + 100) * previousSize)
    bestHistoryId = previous;
  previousBestHistoryId = bestHistoryId;

  const int n = historySizes[static_cast<std::size_t>(bestHistoryId)];
  // Without members the estimate keeps its old values, and the division by n is avoided.
  if(n <= 0)
    return;
  double sumX = 0.0, sumY = 0.0, sumSin = 0.0, sumCos = 0.0;
  for(int i = 0; i < samples.count; ++i)
  {
    const Sample& s = samples[i];
    if(s.historyId != bestHistoryId)
      continue;
    sumX += s.translation.x;
    sumY += s.translation.y;
    // Summing sines and cosines averages headings across the wrap: 179 and -179 degrees give 180,
    // not 0. Particle weights do not enter the mean.
    sumSin += std::sin(s.rotation);
    sumCos += std::cos(s.rotation);
  }
  estimate.pose.translation = Vector2<>(sumX * (1.0 / n), sumY * (1.0 / n));
  estimate.pose.rotation = std::atan2(sumSin, sumCos);
  // Validity is the share of particles in the chosen history, for example 0.6 for 60 of 100.
  estimate.validity = static_cast<float>(n) / static_cast<float>(samples.count);
}
