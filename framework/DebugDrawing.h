#pragma once

#include <string>
#include <vector>

/**
 * The drawing channel of a debug context. This program has no drawing viewer,
 * so every operation is a no-op; they exist so that the draw hooks of
 * representations and modules can name their drawings ("source.item", such as
 * "BallPercept.pos"). Poses and points are templates so that the channel does
 * not depend on the math types.
 */
class DebugDrawing
{
public:
  void circle(const char*, int, int, int, int, float, float, float, float) {}
  void line(const char*, int, int, int, int, float, float, float, float, float, float, float) {}
  void point(const char*, int, int, int, int, float, float, float, float) {}
  void sphere(const char*, int, int, int, int, float, float, float, float) {}
  void annotation(const char*, const std::string&, int, int, int, int, float, float, float) {}

  template <class Pose>
  void pose(const char*, const Pose&, int, int, int, int, float, float) {}

  template <class Point>
  void robot(const Point&, const Point&, const Point&, const std::vector<float>&) {}

  template <class Pose>
  void setRobotPose(int, const Pose&) {}

  void setTeamSide(bool) {}
};
