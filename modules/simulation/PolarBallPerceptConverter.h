#pragma once

#include "framework/Module.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/BallPerceptPolar.h"

MODULE(PolarBallPerceptConverter)
  REQUIRES(BallPerceptPolar)
  REQUIRES(FKModel)
  REQUIRES(TorsoPose)
  PROVIDES(BallPercept)
END_MODULE

// Turns the simulator's polar ball observation (relative to the head) into a
// position relative to the robot on the ground (the ground frame of TorsoPose).
class PolarBallPerceptConverter : public PolarBallPerceptConverterBase
{
public:
  static constexpr int headPart = 2; // body part moved by joint 1 (head pitch)

  void update(BallPercept& ballPercept) override;
};
