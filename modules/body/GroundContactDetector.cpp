#include "modules/body/GroundContactDetector.h"

namespace
{
  // Share of the gap by which the substitute sinks towards a smaller load per cycle.
  constexpr float substituteDecay = 0.02f;

  float replace(float& substitute, float other)
  {
    const float decayed = substitute + (other - substitute) * substituteDecay;
    substitute = other > decayed ? other : decayed;
    return substitute;
  }
}

void GroundContactDetector::update(GroundContactState& groundContactState)
{
  // Read every cycle so that changes made over the debug interface take effect at once.
  const bool leftBroken = config.getBool("leftBroken", false);
  const bool rightBroken = config.getBool("rightBroken", false);
  const double factor = config.getDouble("factor", 0.1);
  const double threshold = config.getDouble("threshold", 1.5);

  const FSRData& fsr = *getFSRData();
  float left = fsr.LFL + fsr.LFR + fsr.LBL + fsr.LBR;
  float right = fsr.RFL + fsr.RFR + fsr.RBL + fsr.RBR;
  if(leftBroken)
    left = replace(substitute, right);
  if(rightBroken)
    right = replace(substitute, left);

  const float difference = (left + right) - avg;
  avg = static_cast<float>(avg + difference * factor);
  groundContactState.contact = avg > static_cast<float>(threshold);

  // TODO debug values
}

MAKE_MODULE(GroundContactDetector)
