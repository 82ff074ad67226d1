#pragma once

#include "framework/Representation.h"

REPRESENTATION_BASE(ColorConfiguration)

// The colour classes of the image processing: per class a YCbCr centre and a
// threshold per channel, each one byte.
class ColorConfiguration : public ColorConfigurationBase
{
public:
  enum ColorClass : int
  {
    undefined, ball, field, goal, line, blue, red, numOfColorClasses
  };

  struct Pixel
  {
    unsigned char y = 0;
    unsigned char cb = 0;
    unsigned char cr = 0;
  };

  struct ColorClassRange
  {
    Pixel color;
    Pixel threshold;
  };

  ColorClassRange colors[numOfColorClasses];
  bool loaded = false;

  // Only the ball thresholds travel: they are what gets tuned at the field.
  void serialize(InStream* in, OutStream* out) override
  {
    streamMember(in, out, "ball.threshold.y", colors[ball].threshold.y);
    streamMember(in, out, "ball.threshold.cb", colors[ball].threshold.cb);
    streamMember(in, out, "ball.threshold.cr", colors[ball].threshold.cr);
  }
};
