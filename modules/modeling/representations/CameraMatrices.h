#pragma once

#include "framework/Representation.h"
#include "math/Pose3D.h"

// The pose of one camera, as the camera side computes it.
class CameraMatrix : public Pose3D
{
public:
  bool isValid = true;

  void serialize(InStream* in, OutStream* out) override
  {
    Pose3D::serialize(in, out);
    streamMember(in, out, "isValid", isValid);
  }
};

// The poses of both cameras; received from another program, required by the
// field-feature self-localiser but never read.
REPRESENTATION(CameraMatrices,
  (CameraMatrix, upperCamera),
  (CameraMatrix, lowerCamera))
END_REPRESENTATION
