/*
 * Turns the sight of two goal posts into pose proposals for particles. setFieldGeometry has to run
 * before update, which copies the post positions into the pairs it stores. draw picks a stored
 * pair at random, crosses two circles of noisy radius around its posts and takes the heading from
 * the seen bearings.
 */
#include "modules/modeling/SelfLocator/SampleTemplateGenerator.h"

#include <cmath>
#include <cstdlib>

#include "math/Common.h"

namespace
{
constexpr float randScale = 1.f / 2147483648.f; // rand() * 2^-31 lies in [0, 1)
// Scales the sum of two uniform values in [-sigma, sigma) to standard deviation sigma.
constexpr float sumOfTwoUniformsToSigma = 1.2247449f;
} // namespace

SampleTemplateGenerator::SampleTemplateGenerator(const SelfLocatorParameters& parameters,
                                                 const FieldDimensions& fieldDimensions,
                                                 const GoalPercept& goalPercept, const Gamestate& gamestate,
                                                 const FrameInfo& frameInfo)
  : parameters(parameters), fieldDimensions(fieldDimensions), goalPercept(goalPercept), gamestate(gamestate),
    frameInfo(frameInfo)
{
  // The owner empties the list after every use; one update adds two pairs.
  goalPostPairs.reserve(2);
}

void SampleTemplateGenerator::setFieldGeometry()
{
  const double xh = fieldDimensions.fieldLength / 2.0, gh = fieldDimensions.goalWidth / 2.0;
  const double l = xh + fieldDimensions.borderStripWidth;
  const double w = fieldDimensions.fieldWidth / 2.0 + fieldDimensions.borderStripWidth;
  xRange = Range<double>(-l, l);
  yRange = Range<double>(-w, w);
  // Seen from the field, the own goal's left post is at -y, the opponent's at +y.
  ownLeftPost = Vector2<>(-xh, -gh);
  ownRightPost = Vector2<>(-xh, gh);
  oppLeftPost = Vector2<>(xh, gh);
  oppRightPost = Vector2<>(xh, -gh);
}

void SampleTemplateGenerator::update()
{
  const std::vector<GoalPercept::GoalPost>& posts = goalPercept.pos;
  if(posts.size() != 2)
    return;
  // Only the first post's laterality is read; the second takes the other role, so a pair always
  // holds one left and one right post.
  const bool firstIsLeft = posts[0].lateralityInt == 0;
  const GoalPercept::GoalPost& left = firstIsLeft ? posts[0] : posts[1];
  const GoalPercept::GoalPost& right = firstIsLeft ? posts[1] : posts[0];
  const Vector2<> leftSeen(left.x, left.y), rightSeen(right.x, right.y);
  // Nothing here tells which goal was seen, so the sighting is stored once for each goal and draw
  // chooses by chance.
  goalPostPairs.push_back(GoalPostPair{leftSeen, rightSeen, ownLeftPost, ownRightPost});
  goalPostPairs.push_back(GoalPostPair{leftSeen, rightSeen, oppLeftPost, oppRightPost});
}

double SampleTemplateGenerator::noisyRadius(const Vector2<>& seen) const
{
  const float sigma = static_cast<float>(parameters.standardDeviationGoalpostSampleBearingDistance);
  const float u1 = static_cast<float>(std::rand()) * randScale;
  const float u2 = static_cast<float>(std::rand()) * randScale;
  const float noise = ((u1 - 0.5f) * sigma * 2.f + (u2 - 0.5f) * sigma * 2.f) * sumOfTwoUniformsToSigma;
  const double range = seen.abs();
  const double noisy = range + noise;
  // A range that noise pushes to sigma or below would make a degenerate circle.
  return (noisy > parameters.standardDeviationGoalpostSampleBearingDistance ? noisy : range) +
         fieldDimensions.goalPostRadius;
}

void SampleTemplateGenerator::draw(const Sample& old, Sample& result)
{
  // The list must not be empty, because the index is taken modulo its size.
  const GoalPostPair& pair = goalPostPairs[static_cast<std::size_t>(std::rand()) % goalPostPairs.size()];
  const double r1 = noisyRadius(pair.firstSeen);
  const double r2 = noisyRadius(pair.secondSeen);
  const Vector2<>& c1 = pair.firstOnField;
  const Vector2<>& c2 = pair.secondOnField;
  const double distance = (c2 - c1).abs();
  SampleTemplate candidates[2];
  int numOfCandidates = 0;
  // With posts 6 m apart, radii 2 and 3 are too short to meet, and with 9 and 2 one circle lies
  // inside the other. The first test also keeps the divisions below from dividing by zero.
  if(distance > 0.0 && distance <= r1 + r2 && std::abs(r1 - r2) <= distance)
  {
    // a leads from c1 to the foot of the line through both crossings, h from there to either
    // crossing: radii 5 and 5 at distance 6 give a = 3 and h = 4.
    const double a = (r1 * r1 - r2 * r2 + distance * distance) / (2.0 * distance);
    // Rounding can make r1^2 - a^2 slightly negative where the circles touch.
    const double h = std::sqrt(std::max(0.0, r1 * r1 - a * a));
    const Vector2<> m = c1 + (c2 - c1) * (a / distance);
    const double hx = h / distance * (c2.y - c1.y), hy = h / distance * (c2.x - c1.x);
    // The crossings mirror each other about the line through the posts. For posts at (15, 3) and
    // (15, -3) and h = 4 they are (19, 0) and (11, 0); an x range up to 16 keeps only the second.
    for(const Vector2<>& p : {Vector2<>(m.x - hx, m.y + hy), Vector2<>(m.x + hx, m.y - hy)})
      if(xRange.isInside(p.x) && yRange.isInside(p.y))
        candidates[numOfCandidates++] = SampleTemplate(0.0, p);
  }
  if(numOfCandidates == 0)
  {
    result.copyFrom(old);
    return;
  }
  const SampleTemplate& t = numOfCandidates == 1 ? candidates[0] : candidates[std::rand() % 2];
  // The field direction to the post minus its bearing in the robot frame is the heading: 0.64 rad
  // against 0.44 rad seen means 0.2 rad.
  const double theta1 = std::atan2(c1.y - t.translation.y, c1.x - t.translation.x) -
                        std::atan2(pair.firstSeen.y, pair.firstSeen.x);
  const double theta2 = std::atan2(c2.y - t.translation.y, c2.x - t.translation.x) -
                        std::atan2(pair.secondSeen.y, pair.secondSeen.x);
  result.translation = t.translation;
  result.rotation = normalizeAngle((theta1 + theta2) / 2.0);
  result.weight = 1.0;
}
