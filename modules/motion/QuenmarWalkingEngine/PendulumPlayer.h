#pragma once

#include "modules/motion/QuenmarWalkingEngine/LegStance.h"
#include "modules/motion/QuenmarWalkingEngine/PendulumParameters.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngineParameters.h"
#include "modules/motion/QuenmarWalkingEngine/StepPlanner.h"

// The pendulum of the step being walked (its own fields), the step after it
// (`next`), the support leg and the time within the active step. The engine
// owns its players and hands them its parameters and its step planner; a
// copy of a player uses the same ones.
class PendulumPlayer : public PendulumParameters
{
public:
  // Both must outlive the player.
  void attach(const QuenmarWalkingEngineParameters& parameters, StepPlanner& planner)
  {
    this->parameters = &parameters;
    this->planner = &planner;
  }

  SupportLeg supportLeg = SupportLeg::left;
  bool active = false;    // a walk is being played
  bool launching = false; // set when a walk starts, cleared when t first reaches 0
  float t = 0.f;          // s, from tb to te
  PendulumParameters next;

  // Advances t by dt (s); at the end of the step switches to the next one, or
  // ends the walk after a stop step. At most one switch per call.
  void passTime(float dt);
  // Makes `next` the active step and plans the step after it.
  void switchStep();
  // Re-solves the active step's sideways (y) pendulum so that it passes
  // position ps (mm) with velocity vs (mm/s) at step time ts and hands over
  // to the next step; e is the observer's sideways error (mm, 0 for none),
  // which shifts the start of the next step by the balance step size.
  void computeSwapTimes(float ts, float ps, float vs, float e);
  // The same forward (x), within the pivot and next-step-size limits.
  void computeNextStep(float ts, float ps, float vs, float e);

  // The walking stance of the current state. The arm swings (rad) and the
  // swing foot's offset within the step are written when asked for (non-null).
  void getStance(LegStance& stance, float* leftArmAngle, float* rightArmAngle, StepSize* stepOffset) const;

  // The phase curve selected by walkFadeInShapeInt: 0 a half cosine, 1 two
  // parabolas; x above 1 runs the curve back down (the lift's second half).
  float fadeInShape(float x) const;
  // A velocity trapezoid from 0 to 1 over x in [0, 1] that speeds up over
  // the share `ramp` (0 < ramp <= 0.5) and slows down over as much; x above 1
  // runs it back down like fadeInShape.
  static float trapezoidShape(float x, float ramp);

protected:
  // How this step ends and the next one starts (forward): the end velocity
  // (mm/s), the next step's xv0 and start position (mm).
  struct HandOver
  {
    float endVelocity = 0.f;
    float xv0 = 0.f;
    float startPosition = 0.f;
  };

  // The steps of getStance: the shares of the swinging foot's move and lift
  // at the current phase, and the centre of mass with lift share l.
  void phaseShares(float& m, float& l) const;
  Vector3<> centreOfMassAt(float l) const;

  // The steps of computeSwapTimes (axis 1) and computeNextStep (axis 0);
  // those that solve say whether they could.
  void solveMovingPivot(int axis, float ts, float ps, float vs);
  bool solveFixedPivot(int axis, float ts, float ps, float vs);
  void shiftNextStartX(float e);
  HandOver handOverX();
  bool holdPivotXAtLimit(float ts, float ps, float vs);
  bool holdNextStepSizeXAtLimit(float ts, float ps, float vs);

  const QuenmarWalkingEngineParameters* parameters = nullptr;
  StepPlanner* planner = nullptr;
};
