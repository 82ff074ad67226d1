/*
 * Reduces the outputs of the separate behaviours to one skill request and one beam request.
 * execute() stores a pointer to the winning output and both update() overloads copy from it, so it
 * has to run before them, and both requests then stem from the same behaviour. The pointer refers
 * to the output itself, which must therefore outlive both copies.
 */
#include "modules/behavior2/BehaviorCombinator.h"

#include "modules/motion/representations/SpecialActionId.h"

void BehaviorCombinator::execute()
{
  struct Candidate
  {
    const BehaviorOutput* output;
    const char* name;
  };
  // Order of priority, which is not the order of registration.
  const Candidate candidates[] = {
    {getJoystickBehaviorOutput(), "JoystickBehavior"},
    {getBeforeKickOffOutput(), "BeforeKickOff"},
    {getKickOffOwnOutput(), "KickOffOwn"},
    {getCornerkickOwnOutput(), "CornerkickOwn"},
    {getFreekickOppOutput(), "FreekickOpp"},
    {getGoalkickOppOutput(), "GoalkickOpp"},
    {getGoalkickOwnOutput(), "GoalkickOwn"},
    {getStrikerOutput(), "Striker"},
    {getSupporterOutput(), "Supporter"},
    {getGoalieOutput(), "Goalie"},
  };
  // Without this reset, a choice from an earlier call would survive when no behaviour is active.
  chosen = nullptr;
  // The first match ends the search: with FreekickOpp and Striker both active, FreekickOpp wins.
  for(const Candidate& candidate : candidates)
    if(candidate.output && candidate.output->active)
    {
      chosen = candidate.output;
      log << "active behavior: " << candidate.name << std::endl;
      return;
    }
  log << "Error: No behavior running!" << std::endl;
}

void BehaviorCombinator::update(SkillRequest& skillRequest)
{
  if(!chosen)
  {
    // Stand; the move-to request and the kick part keep their values.
    skillRequest.skill = SkillRequest::none;
    skillRequest.motionRequest.motion = MotionId::SPECIAL_ACTION;
    skillRequest.motionRequest.specialActionRequest = SpecialActionId::STAND;
    return;
  }
  // Data members only; the representation header (name, lock, counter) stays.
  const SkillRequest& source = chosen->skillRequest;
  // Copied field by field, so a data member added to either request type needs its own line here
  // or it keeps a stale value.
  skillRequest.skill = source.skill;
  MotionRequest& motion = skillRequest.motionRequest;
  motion.motion = source.motionRequest.motion;
  motion.walkRequest = source.motionRequest.walkRequest;
  motion.complexWalkRequest = source.motionRequest.complexWalkRequest;
  motion.specialActionRequest = source.motionRequest.specialActionRequest;
  motion.kickSpeed = source.motionRequest.kickSpeed;
  skillRequest.moveToRequest = source.moveToRequest;
  skillRequest.kickTarget = source.kickTarget;
  skillRequest.angleTolerance = source.angleTolerance;
  skillRequest.kickSpeed = source.kickSpeed;
  skillRequest.kickMoveToOverride = source.kickMoveToOverride;
  skillRequest.kickMotion = source.kickMotion;
}

void BehaviorCombinator::update(BeamRequest& beamRequest)
{
  if(!chosen)
  {
    // The pose keeps its earlier value here, so it has to be read together with active.
    beamRequest.active = false;
    return;
  }
  beamRequest.active = chosen->beamRequest.active;
  beamRequest.pose = chosen->beamRequest.pose;
}

MAKE_MODULE(BehaviorCombinator)
