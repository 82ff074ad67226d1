#include "modules/body/GroundContactDetector.h"

#include "framework/DebugRegistry.h"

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

GroundContactDetector::GroundContactDetector()
  : leftBroken(config.bindBool("leftBroken", false)),
    rightBroken(config.bindBool("rightBroken", false)),
    factor(config.bindDouble("factor", 0.1)),
    threshold(config.bindDouble("threshold", 1.5)),
    avgWatch(registerDebugModify("module:GroundContactDetector:avg")),
    contactWatch(registerDebugModify("module:GroundContactDetector:contact"))
{}

void GroundContactDetector::update(GroundContactState& groundContactState)
{
  // The handles are read every cycle, so values set over the debug interface
  // take effect in the next cycle.
  const FSRData& fsr = *getFSRData();
  float left = fsr.LFL + fsr.LFR + fsr.LBL + fsr.LBR;
  float right = fsr.RFL + fsr.RFR + fsr.RBL + fsr.RBR;
  if(leftBroken.get())
    left = replace(substitute, right);
  if(rightBroken.get())
    right = replace(substitute, left);

  const float difference = (left + right) - avg;
  avg = static_cast<float>(avg + difference * factor.get());
  const float contactThreshold = static_cast<float>(threshold.get());
  groundContactState.contact = avg > contactThreshold; // NaN means no contact

  // Watch-only values: copies are published, so a client's set changes nothing.
  // The access count tells the debug server that there is a new value to send.
  if(avgWatch->watchCount.load(std::memory_order_relaxed) > 0)
  {
    float watched = avg;
    applyDebugModify(*avgWatch, watched);
    ++avgWatch->accessCount;
  }
  if(contactWatch->watchCount.load(std::memory_order_relaxed) > 0)
  {
    float watched = groundContactState.contact ? contactThreshold : 0.f;
    applyDebugModify(*contactWatch, watched);
    ++contactWatch->accessCount;
  }
}

MAKE_MODULE(GroundContactDetector)
