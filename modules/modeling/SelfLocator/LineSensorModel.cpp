/*
 * Builds the field's lines once in normal form and scores seen segments against them. For each
 * listed segment, updateWeights converts the end points to metres and asks score for the best
 * matching line under every particle's pose. It depends on init having filled the table, and
 * otherwise logs an error and changes nothing.
 */
#include "modules/modeling/SelfLocator/LineSensorModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "math/Common.h"
#include "framework/Logging.h"

namespace
{
// The caller must pass alpha and d that agree with the end points, since nothing here derives or
// checks them.
FieldLine makeLine(double x1, double y1, double x2, double y2, double alpha, double d)
{
  FieldLine line;
  line.first = Vector2<>(x1, y1);
  line.last = Vector2<>(x2, y2);
  line.alpha = alpha;
  line.d = d;
  line.normal = Vector2<>(std::cos(alpha), std::sin(alpha));
  return line;
}

// Whether the foot point lies on the segment, end points included.
bool onSegment(const Vector2<>& foot, const FieldLine& line)
{
  // The foot is between the ends when it lies forward of the first and backward of the last. For a
  // segment from (0, -3) to (0, 3) and the foot (0, 1) the products are 24 and 12, so it is
  // inside.
  const Vector2<> direction = line.last - line.first;
  return (foot - line.first) * direction >= 0.0 && (foot - line.last) * (-direction) >= 0.0;
}
} // namespace

void LineSensorModel::init()
{
  const double xh = fieldDimensions.halfFieldLength, yh = fieldDimensions.halfFieldWidth;
  const double pw = fieldDimensions.penaltyAreaWidth / 2.0, pd = fieldDimensions.penaltyAreaDepth;
  const double r = fieldDimensions.centerCircleRadius;
  // Normals point away from the field centre, which keeps d from being negative. The line y = -yh
  // therefore has the normal (0, -1) and d = yh, and the penalty front at x = pd - xh has the
  // normal (-1, 0) and d = xh - pd.
  fieldLines[0] = makeLine(-xh, yh, xh, yh, pi_2, yh);
  fieldLines[1] = makeLine(-xh, -yh, xh, -yh, -pi_2, yh);
  fieldLines[2] = makeLine(-xh, pw, pd - xh, pw, pi_2, pw);
  fieldLines[3] = makeLine(-xh, -pw, pd - xh, -pw, -pi_2, pw);
  fieldLines[4] = makeLine(xh - pd, pw, xh, pw, pi_2, pw);
  fieldLines[5] = makeLine(xh - pd, -pw, xh, -pw, -pi_2, pw);
  fieldLines[6] = makeLine(-xh, -yh, -xh, yh, pi, xh);
  fieldLines[7] = makeLine(pd - xh, -pw, pd - xh, pw, pi, xh - pd);
  fieldLines[8] = makeLine(0.0, -yh, 0.0, yh, 0.0, 0.0);
  fieldLines[9] = makeLine(xh - pd, -pw, xh - pd, pw, 0.0, xh - pd);
  fieldLines[10] = makeLine(xh, -yh, xh, yh, 0.0, xh);
  // A chord's normal points to its middle, half a chord angle (22.5 deg) past its first end.
  const double halfChord = fromDegrees(22.5);
  for(int k = 0; k < 8; ++k)
  {
    const double phi = fromDegrees(45.0 * k), phiNext = fromDegrees(45.0 * (k + 1));
    // A chord runs closer to the centre than the circle does: for r = 0.75 m its distance is 0.75
    // * cos(22.5 deg), about 0.69 m.
    fieldLines[static_cast<std::size_t>(11 + k)] =
        makeLine(r * std::cos(phi), r * std::sin(phi), r * std::cos(phiNext), r * std::sin(phiNext),
                 normalizeAngle(phi + halfChord), r * std::cos(halfChord));
  }
  initialized = true;
}

double LineSensorModel::score(const Pose2D& pose, const Vector2<>& p1, const Vector2<>& p2) const
{
  const Vector2<> q1 = pose * p1, q2 = pose * p2;
  const double sigma = parameters.standardDeviationFieldLinesDistance;
  // Dividing by the peak makes an end point exactly on the line count 1, whatever sigma is.
  const double peak = gaussian(0.0, sigma);
  double best = 0.0;
  for(const FieldLine& line : fieldLines)
  {
    const Vector2<>& n = line.normal;
    // These are signed distances from the infinite line; going back along the normal by that
    // amount gives the foot point that onSegment tests. Both feet must lie on the same segment, so
    // a seen line reaching past the end of a model line is not matched to it.
    const double s1 = n * q1 - line.d, s2 = n * q2 - line.d;
    if(!onSegment(q1 - n * s1, line) || !onSegment(q2 - n * s2, line))
      continue;
    best = std::max(best, gaussian(s1, sigma) / peak + gaussian(s2, sigma) / peak);
  }
  return best;
}

void LineSensorModel::updateWeights(SampleSet& samples, const std::vector<int>& indices)
{
  if(!initialized)
  {
    logging::error("LineSensorModel not initialized\n");
    return;
  }
  for(int index : indices)
  {
    if(index < 0 || static_cast<std::size_t>(index) >= percept.lines.size())
      continue;
    const LinePercept::Line& seen = percept.lines[static_cast<std::size_t>(index)];
    const Vector2<> p1(seen.first.x / 1000.0, seen.first.y / 1000.0); // mm -> m
    const Vector2<> p2(seen.last.x / 1000.0, seen.last.y / 1000.0);
    for(int i = 0; i < samples.count; ++i)
    {
      // A factor of 0 means no model line takes the seen one: weight unchanged.
      const double factor = score(samples[i], p1, p2);
      if(factor > 0.0)
        samples[i].weight *= factor;
    }
  }
}
