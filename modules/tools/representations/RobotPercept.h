#pragma once

#include <vector>

#include "framework/Representation.h"
#include "math/Vector2.h"

REPRESENTATION_BASE(RobotPercept)

// Robots seen in the camera images. Nothing in this program provides it: it
// arrives from the image-processing program through a "network" line.
class RobotPercept : public RobotPerceptBase
{
public:
  // The robot's position (x, y) with the team and where in which image it was seen.
  class Robot : public Vector2<>
  {
  public:
    int team = 0; // 0 or 1
    Vector2<> pointInImage;
    int imageIndex = 0; // which camera image pointInImage belongs to

    Robot() = default;
    Robot(double x, double y, int team, const Vector2<>& pointInImage, int imageIndex)
        : Vector2<>(x, y), team(team), pointInImage(pointInImage), imageIndex(imageIndex) {}

    void serialize(InStream* in, OutStream* out) override
    {
      Vector2<>::serialize(in, out);
      streamMember(in, out, "team", team);
      streamMember(in, out, "pointInImage", pointInImage);
      streamMember(in, out, "imageIndex", imageIndex);
    }
  };

  std::vector<Robot> pos;

  // "pos", the count, then every robot as a nested object.
  void serialize(InStream* in, OutStream* out) override { streamMember(in, out, "pos", pos); }

  void draw() override;
};
