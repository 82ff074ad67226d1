/*
 * Turns an error into a clamped correction, carrying sum and lastError between calls.
 */
#include "modules/motion/QuenmarWalkingEngine/QuenmarPIDCorrector.h"

float QuenmarPIDCorrector::update(float error, float dt, const Parameters& parameters)
{
  float result;
  if(dt > 0.f)
  {
    // Gain i is applied before summing, so changing it later leaves sum as accumulated.
    sum += dt * error * parameters.i;
    result = parameters.p * error + sum + parameters.d * (error - lastError) / dt;
  }
  else
    result = parameters.p * error + sum;
  lastError = error;
  if(result > parameters.max)
    return parameters.max;
  if(result < -parameters.max)
    return -parameters.max;
  return result;
}
