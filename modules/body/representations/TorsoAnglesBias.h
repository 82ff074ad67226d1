#pragma once

#include "framework/Representation.h"

REPRESENTATION_BASE(TorsoAnglesBias)

// Offsets of the measured torso angles (TorsoAngles, rad): roll about x and
// pitch (tilt) about y, in the same sign convention.
class TorsoAnglesBias : public TorsoAnglesBiasBase
{
public:
  double angleX = 0.;      // roll offset
  double angleY = 0.;      // pitch offset
  bool changed = false;    // the configured offsets differ from those of the previous cycle; not serialised
  bool calibrated = false; // the offsets are valid

  void serialize(InStream* in, OutStream* out) override
  {
    streamMember(in, out, "calibrated", calibrated);
    streamMember(in, out, "angleX", angleX);
    streamMember(in, out, "angleY", angleY);
  }
};
