#pragma once

#include "framework/Module.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/tools/representations/AudioPredictionRepresentation.h"

MODULE(RaiseArm)
  REQUIRES(FrameInfo)
  REQUIRES(Gamestate)
  REQUIRES(AudioPredictionRepresentation)
  PROVIDES(JointRequest)
END_MODULE

/**
 * Answers an audio prediction with an arm: prediction 1 raises the left arm,
 * 2 the right one, for "msMaxTime" ms after the last such prediction; then the
 * arm sinks back. The legs hold a fixed stance; every other joint is limp.
 * Before the first game state everything is limp.
 */
class RaiseArm : public RaiseArmBase
{
public:
  void init() override;
  void update(JointRequest& jointRequest) override;

private:
  struct Arm
  {
    int lastPrediction = 0; // ms
    double offset = 0.0;    // rad above "resting"
  };

  /** One step of an arm's offset: up while its prediction is recent, else down. */
  void moveArm(Arm& arm, int now) const;

  Arm arms[2]; // left (prediction 1, joint 2), right (prediction 2, joint 6)
  int msMaxTime = 3500;
  double resting = -0.6; // rad
  double maxAngle = 1.8; // rad, upper limit of the offset
};
