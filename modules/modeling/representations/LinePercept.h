#pragma once

#include <vector>

#include "framework/Representation.h"
#include "math/Vector2.h"

// Field features found in camera images by another program; positions are
// robot-relative (x along the heading, y to the left) in integer millimetres,
// angles in radians. The members are declared in the order they travel.

// A seen field-line segment. A point (x, y) on the line satisfies
// x * cos(alpha) + y * sin(alpha) = d.
STREAMABLE(LinePerceptLine,
  (Vector2<int>, first),    // mm: one end point
  (Vector2<int>, last),     // mm: the other end point
  (float, alpha, 0.f),      // rad: direction of the line's normal
  (float, d, 0.f),          // mm: distance of the line from the robot along the normal
  (bool, midLine, false))   // part of the halfway line (carried only)
END_STREAMABLE

// A seen crossing of two lines.
STREAMABLE(LinePerceptIntersection,
  (Vector2<int>, pos),      // mm: where the lines cross
  (int, typeInt, 0),        // Type
  (Vector2<>, dir1),        // directions of the two lines (carried only)
  (Vector2<>, dir2))

  enum Type : int
  {
    L = 0,
    T = 1,
    X = 2
  };
END_STREAMABLE

// The seen centre of the centre circle.
STREAMABLE(LinePerceptCircleSpot,
  (Vector2<int>, pos),      // mm
  (bool, found, false))     // pos is valid
END_STREAMABLE

REPRESENTATION(LinePercept,
  (std::vector<LinePerceptLine>, lines),
  (std::vector<LinePerceptIntersection>, intersections),
  (LinePerceptCircleSpot, circle))

  using Line = LinePerceptLine;
  using Intersection = LinePerceptIntersection;
  using CircleSpot = LinePerceptCircleSpot;

  /**
   * The line nearest to `point` (mm, robot frame) is copied into `line`, and its
   * distance (whole mm, truncated) is returned; the first line wins a tie.
   * Without lines the result is -1 and `line` is left as it is.
   */
  int getClosestLine(const Vector2<int>& point, Line& line) const;

  // Drawings of representations have no effect in this program.
  void draw() override {}
END_REPRESENTATION
