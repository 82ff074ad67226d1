#include "modules/skills/SkillCombinator.h"

void SkillCombinator::update(MotionRequest& motionRequest)
{
  const SkillRequest& request = *getSkillRequest();
  const SkillKickOutput& kick = *getSkillKickOutput();
  const SkillMoveToPosOutput& moveToPos = *getSkillMoveToPosOutput();
  const SkillGetBallOutput& getBall = *getSkillGetBallOutput();
  const SkillDribbleOutput& dribble = *getSkillDribbleOutput();
  const int skill = request.skill;

  const MotionRequest* source = nullptr;
  if(skill == SkillRequest::none)
  {
    log << "skill NONE" << std::endl;
    source = &request.motionRequest;
  }
  else if((skill == SkillRequest::kick3 || skill == SkillRequest::kick4 || skill == SkillRequest::kick5) &&
          kick.active && !kick.moveToRequest.active)
  {
    log << "skill KICK" << std::endl;
    source = &kick.motionRequest;
  }
  // Every walk of the skills reaches the legs through the move-to-pose skill,
  // whatever the skill id.
  else if(moveToPos.active)
  {
    log << "skill MOVETOPOS" << std::endl;
    source = &moveToPos.motionRequest;
  }
  else if(skill == SkillRequest::getBall && getBall.active)
  {
    log << "skill GETBALL" << std::endl;
    source = &getBall.motionRequest;
  }
  else if(skill == SkillRequest::dribble && dribble.active)
  {
    log << "skill DRIBBLE" << std::endl;
    source = &dribble.motionRequest;
  }
  else
    log << "Error: No skill running and SkillRequest not NONE!" << std::endl;

  if(source)
  {
    // Data members only: the representation header of the target stays.
    motionRequest.motion = source->motion;
    motionRequest.walkRequest = source->walkRequest;
    motionRequest.complexWalkRequest = source->complexWalkRequest;
    motionRequest.specialActionRequest = source->specialActionRequest;
    motionRequest.kickSpeed = source->kickSpeed;
  }

  // Re-derived from the plain walk speed every cycle, so the correction below never accumulates.
  WalkRequest& walk = motionRequest.complexWalkRequest;
  walk.mode = WalkRequest::speedMode;
  walk.speed = motionRequest.walkRequest;
  if(const WalkCorrection* correction = getWalkCorrection())
    walk.speed.rotation += correction->rotationCorrection;
}

MAKE_MODULE(SkillCombinator)
