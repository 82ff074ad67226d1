#include "modules/motion/MotionCombinator.h"

namespace
{
constexpr float notRequested = 1000.f; // head and arm angle of an axis or joint without request
constexpr double armFadeStep = 0.01;   // an arm motion fades in and out over 100 cycles
constexpr int headPan = 0;
constexpr int headTilt = 1;
constexpr int numOfJoints = 22;        // entries 22..25 are not joints
} // namespace

void MotionCombinator::update(JointRequest& jointRequest)
{
  jointRequest.speedsGiven = false;
  const MotionSelection& selection = *getMotionSelection();
  const SpecialActionsOutput& specialActions = *getSpecialActionsOutput();

  // A speed kick takes the whole body and sends its own speeds, unless a
  // special action other than standing is being played.
  const bool specialActionPlaying =
    selection.target == MotionId::SPECIAL_ACTION && specialActions.executedSpecialAction != 0;
  const KickMotionOutput& kick = *getKickMotionOutput();
  if(!specialActionPlaying && kick.active)
  {
    jointRequest.joints = kick.joints;
    jointRequest.speedsGiven = true;
    return;
  }

  const StandMotionOutput* stand = getStandMotionOutput();
  if(stand && stand->active)
  {
    jointRequest.joints = stand->joints;
    return;
  }

  blendJoints(jointRequest.joints);
  applyHead(jointRequest.joints);
  applyArms(jointRequest.joints);
}

const JointValues& MotionCombinator::slotJoints(int slot) const
{
  switch(slot)
  {
    case MotionId::WALK:
      return getWalkingEngineOutput()->joints;
    case MotionId::KICK_3:
      if(const Kick2Output* kick2 = getKick2Output())
        return kick2->joints;
      break;
    case MotionId::DEAD:
      return getDeadMotionOutput()->joints;
    case MotionId::STAND_MOTION:
      if(const StandMotionOutput* stand = getStandMotionOutput())
        return stand->joints;
      break;
    case MotionId::GOALIE_MOTION:
      if(const GoalieMotionOutput* goalie = getGoalieMotionOutput())
        return goalie->joints;
      break;
    default:
      break;
  }
  return getSpecialActionsOutput()->joints;
}

void MotionCombinator::blendJoints(JointValues& joints)
{
  // Hardness starts at 0 so that every slot adds its share of stiffness.
  JointValues sum;
  for(int i = 0; i < numOfJoints; ++i)
    sum[i].hardness = 0.f;

  // An output's own active flag plays no part: a slot contributes exactly by its ratio.
  const MotionSelection& selection = *getMotionSelection();
  for(int slot = 0; slot < MotionId::MOTION_COUNT; ++slot)
  {
    const float ratio = selection.ratios[slot];
    if(ratio > 0.f)
      sum += slotJoints(slot) * ratio;
  }
  joints = sum;
}

void MotionCombinator::applyHead(JointValues& joints)
{
  const GoalieMotionOutput* goalie = getGoalieMotionOutput();
  const HeadJointRequest* headJointRequest = getHeadJointRequest();
  const HeadMotionRequest* headMotionRequest = getHeadMotionRequest();
  if(goalie && goalie->active)
  {
    joints[headPan] = goalie->joints[headPan];
    joints[headTilt] = goalie->joints[headTilt];
  }
  else if(headJointRequest)
  {
    // An axis without request (angle 1000) keeps what the blend gave: as an
    // angle, 1000 rad would drive the joint at full speed into its stop.
    if(headJointRequest->pan.angle != notRequested)
      joints[headPan] = headJointRequest->pan;
    if(headJointRequest->tilt.angle != notRequested)
      joints[headTilt] = headJointRequest->tilt;
  }
  else if(headMotionRequest)
  {
    if(headMotionRequest->pan != HeadMotionRequest::notRequested)
    {
      joints[headPan].angle = static_cast<float>(headMotionRequest->pan);
      joints[headPan].hardness = 1.f;
    }
    if(headMotionRequest->tilt != HeadMotionRequest::notRequested)
    {
      joints[headTilt].angle = static_cast<float>(headMotionRequest->tilt);
      joints[headTilt].hardness = 1.f;
    }
  }
  else
  {
    for(int i : {headPan, headTilt})
    {
      joints[i].angle = 0.f;
      joints[i].hardness = 0.f;
    }
  }

  if(getMotionSelection()->target == MotionId::DEAD)
  {
    joints[headPan].hardness = 0.f;
    joints[headTilt].hardness = 0.f;
  }
}

void MotionCombinator::applyArms(JointValues& joints)
{
  const ArmMotionOutput* arms = getArmMotionOutput();
  if(!arms)
    return;

  if(arms->active)
    armFactor = armFactor + armFadeStep >= 1.0 ? 1.0 : armFactor + armFadeStep;
  else
  {
    armFactor -= armFadeStep;
    if(!(armFactor > 0.0))
    {
      armFactor = 0.0;
      return;
    }
  }
  if(!(armFactor > 0.0))
    return;

  const float armWeight = static_cast<float>(armFactor);
  const float blendWeight = static_cast<float>(1.0 - armFactor);
  for(int i = 0; i < JointValues::numOfEntries; ++i)
  {
    const JointValue& arm = arms->joints[i];
    if(arm.angle == notRequested)
      continue;
    JointValue& joint = joints[i];
    joint.angle = joint.angle * blendWeight + arm.angle * armWeight;
    joint.speed = joint.speed * blendWeight + arm.speed * armWeight;
    joint.hardness = joint.hardness * blendWeight + arm.hardness * armWeight;
  }
}

MAKE_MODULE(MotionCombinator)
