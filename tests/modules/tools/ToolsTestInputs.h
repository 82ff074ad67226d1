#pragma once

// A stand-in provider for the inputs of Test, fed from one record that a test
// fills before it runs cycles. Select it per representation in the module
// configuration, e.g. "ToolsTestInputs FrameInfo".

#include "framework/Module.h"
#include "math/Pose2D.h"
#include "math/Vector3.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/body/representations/Odometry.h"
#include "modules/simulation/representations/ForceData.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/tools/representations/ButtonState.h"

#include <string>
#include <vector>

namespace toolstest
{
struct Inputs
{
  int timeMs = 10000;
  FallOrientation orientation = FallOrientation::upright;
  float fieldLength = 30.f; // m
  Pose2D odometry;
  Vector3<> forceLeft;  // N
  Vector3<> forceRight; // N
  bool chest = false;
};

/** The record the stand-in publishes; tests reset it in their set-up. */
Inputs& inputs();

/** A module configuration "[main]" with the given lines. */
std::string processConfig(const std::vector<std::string>& lines);

/** The inputs Test requires, and the optional ones it reads when present. */
extern const std::vector<std::string> requiredInputs;
} // namespace toolstest

MODULE(ToolsTestInputs)
  PROVIDES(FrameInfo)
  PROVIDES(JointData)
  PROVIDES(FallState)
  PROVIDES(FieldDimensions)
  PROVIDES(Odometry)
  PROVIDES(ForceData)
  PROVIDES(ButtonState)
END_MODULE

class ToolsTestInputs : public ToolsTestInputsBase
{
public:
  void update(FrameInfo& frameInfo) override;
  void update(JointData&) override {}
  void update(FallState& fallState) override;
  void update(FieldDimensions& fieldDimensions) override;
  void update(Odometry& odometry) override;
  void update(ForceData& forceData) override;
  void update(ButtonState& buttonState) override;
};
