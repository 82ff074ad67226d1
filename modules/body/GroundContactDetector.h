#pragma once

#include "framework/Module.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/simulation/representations/FSRData.h"

MODULE(GroundContactDetector)
  REQUIRES(FSRData)
  PROVIDES(GroundContactState)
END_MODULE

// Foot contact from the smoothed total load of both feet. A foot whose sensors
// are declared broken gets a slowly decaying peak of the other foot instead.
class GroundContactDetector : public GroundContactDetectorBase
{
public:
  GroundContactDetector();

  void update(GroundContactState& groundContactState) override;

private:
  ConfigValue<bool> leftBroken;
  ConfigValue<bool> rightBroken;
  ConfigValue<double> factor;    // smoothing factor of avg
  ConfigValue<double> threshold; // avg above this means contact
  DebugModifyEntry* avgWatch;
  DebugModifyEntry* contactWatch;

  float avg = 0.f;        // smoothed total load (kgf, the unit of FSRData)
  float substitute = 0.f; // shared by both feet
};
