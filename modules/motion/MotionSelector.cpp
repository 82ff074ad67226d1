#include "modules/motion/MotionSelector.h"

#include <algorithm>
#include <cstdio>

#include "framework/DebugRegistry.h"
#include "framework/Logging.h"
#include "modules/motion/representations/SpecialActionId.h"

namespace
{
// The two stand-up special actions (from the front and from the back), after
// which the stand motion may take over.
constexpr int standUpFront = SpecialActionId::STAND_UP_FRONT;
constexpr int standUpBack = SpecialActionId::STAND_UP_BACK;
constexpr int standAction = SpecialActionId::STAND;
constexpr int noHeldTarget = -1; // no motion id
} // namespace

MotionSelector::MotionSelector()
{
  ratioStepSize = config.bindDouble("ratioStepSize", 0.02);
}

void MotionSelector::update(MotionSelection& motionSelection)
{
  const int target = chooseTarget(motionSelection);
  motionSelection.target = target;
  fadeRatios(target, motionSelection.ratios, ratioStepSize);

  if(getDebugRequest("module:MotionSelector:debug"))
  {
    for(int i = 0; i < MotionId::MOTION_COUNT; ++i)
      if(motionSelection.ratios[i] > 0.001f)
        logging::info("ratio[%d]=%1.3lf  ", i, static_cast<double>(motionSelection.ratios[i]));
    logging::info("\n");
  }
}

int MotionSelector::validRequest(int requested, int previous)
{
  // The requested motion indexes the ratios: only 0..17 may become the target.
  // Anything else (e.g. the motion learner's 18, or a corrupt network value)
  // keeps the previous target.
  int fromRequest = requested;
  if(MotionId::isValid(requested))
    invalidRequestReported = false;
  else
  {
    fromRequest = previous;
    if(!invalidRequestReported)
    {
      log << "motion request " << requested << " outside 0..17 ignored, keeping target " << previous << std::endl;
      invalidRequestReported = true;
    }
  }
  return fromRequest;
}

int MotionSelector::heldTarget(int previous, MotionSelection& motionSelection)
{
  const GoalieMotionOutput* goalie = getGoalieMotionOutput();
  if(goalie && goalie->active && !goalie->finished)
    return MotionId::GOALIE_MOTION;

  const Kick2Output* kick2 = getKick2Output();
  if(kick2 && kick2->active && !kick2->finished)
    return MotionId::KICK_3;

  const StandMotionOutput* stand = getStandMotionOutput();
  const SpecialActionsOutput* specialActions = getSpecialActionsOutput();
  // Without a walking engine nothing holds the walk.
  const WalkingEngineOutput* walk = getWalkingEngineOutput();
  const bool walkCannotBeLeft = previous == MotionId::WALK && walk && !walk->isLeavingPossible;
  if(specialActions && specialActions->active)
  {
    const int action = specialActions->executedSpecialAction;
    // The stand action starts as soon as it is asked for, but its key frames all hold the
    // same pose, so it loses nothing by waiting until the walk has come to rest. Cut off in
    // mid-stride at full speed, the robot stopped with its body still moving and fell over
    // backwards in about 1 of 10 stands. Every other action plays from its first key frame
    // now (a stand-up must not wait), so it takes over at once.
    if(action == standAction && walkCannotBeLeft)
    {
      log << "walking, leaving not possible" << std::endl;
      return MotionId::WALK;
    }
    log << "special action running" << std::endl;
    if((action == standUpFront || action == standUpBack) && stand && stand->active)
    {
      log << "switching to StandMotion" << std::endl;
      motionSelection.ratios[MotionId::STAND_MOTION] = 1.f;
      return MotionId::STAND_MOTION;
    }
    return MotionId::SPECIAL_ACTION;
  }

  if(previous == MotionId::STAND_MOTION && stand && !stand->finished)
  {
    log << "StandMotion module not finished" << std::endl;
    return MotionId::STAND_MOTION;
  }

  if(walkCannotBeLeft)
  {
    log << "walking, leaving not possible" << std::endl;
    return MotionId::WALK;
  }
  return noHeldTarget;
}

int MotionSelector::chooseTarget(MotionSelection& motionSelection)
{
  // A copy from another process that has not arrived yet asks for nothing but DEAD.
  const MotionRequest* request = getMotionRequest();
  const int requested = request ? request->motion : MotionId::DEAD;
  // A target set from outside (debug or transfer) may be out of range too.
  const int previous = MotionId::isValid(motionSelection.target) ? motionSelection.target : MotionId::DEAD;
  const int fromRequest = validRequest(requested, previous);

  if(previous == MotionId::DEAD || requested == MotionId::DEAD)
  {
    motionSelection.ratios[fromRequest] = 1.f;
    return fromRequest;
  }

  const int held = heldTarget(previous, motionSelection);
  if(held != noHeldTarget)
    return held;

  if(fromRequest == requested)
    log << "target motion from request: " << requested << std::endl;
  return fromRequest;
}

void MotionSelector::fadeRatios(int target, float (&ratios)[MotionId::MOTION_COUNT], double step)
{
  ratios[target] = static_cast<float>(std::min(1.0, static_cast<double>(ratios[target]) + step));

  double rest = 0.0;
  for(int i = 0; i < MotionId::MOTION_COUNT; ++i)
  {
    if(ratios[i] < 0.f)
      ratios[i] = 0.f;
    if(i != target)
      rest += ratios[i];
  }

  if(rest > 0.001)
  {
    // The other slots keep their proportions and fill what the target leaves.
    const double factor = (1.0 - ratios[target]) / rest;
    for(int i = 0; i < MotionId::MOTION_COUNT; ++i)
      if(i != target)
        ratios[i] = static_cast<float>(ratios[i] * factor);
  }
  else
  {
    for(float& ratio : ratios)
      ratio = 0.f;
    ratios[target] = 1.f;
  }
}

MAKE_MODULE(MotionSelector)
