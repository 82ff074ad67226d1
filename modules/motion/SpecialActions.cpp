#include "modules/motion/SpecialActions.h"

#include <cstdio>

#include "math/Common.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/SpecialActionId.h"
#include "modules/simulation/representations/JointId.h"

SpecialActions::SpecialActions() : currentAction(SpecialActionId::NONE)
{
  actionFiles = {
    {SpecialActionId::STAND, "actions/stand.act"},
    {SpecialActionId::STAND_UP_FRONT, "actions/stand_up_front.act"},
    {SpecialActionId::STAND_UP_BACK, "actions/stand_up_back.act"},
    {SpecialActionId::KICK_RIGHT, "actions/kick_right.act"},
    {SpecialActionId::KICK_LEFT, "actions/kick_left.act"},
    {SpecialActionId::KICK_RIGHT_6M, "actions/kick_right_6m.act"},
    {SpecialActionId::KICK_LEFT_6M, "actions/kick_left_6m.act"},
    {SpecialActionId::KICK_RIGHT_SMALL_FORWARD, "actions/kick_right_small_forward.act"},
    {SpecialActionId::KICK_LEFT_SMALL_FORWARD, "actions/kick_left_small_forward.act"},
    {SpecialActionId::KICK_RIGHT_SIDE, "actions/kick_right_side.act"},
    {SpecialActionId::KICK_LEFT_SIDE, "actions/kick_left_side.act"},
    {SpecialActionId::KICK_RIGHT_FORWARD_SIDE, "actions/kick_right_forward_side.act"},
    {SpecialActionId::KICK_LEFT_FORWARD_SIDE, "actions/kick_left_forward_side.act"},
    {SpecialActionId::KICK_RIGHT_FORWARD_SIDE_90, "actions/kick_right_forward_side_90.act"},
    {SpecialActionId::KICK_LEFT_FORWARD_SIDE_90, "actions/kick_left_forward_side_90.act"}};
}

void SpecialActions::init()
{
  if(!getPlayerInfo()->isValid)
    return;
  const SimsparkInfo* simsparkInfo = getSimsparkInfo();
  const int robotType = simsparkInfo ? simsparkInfo->robotType : 0;

  for(const auto& [id, path] : actionFiles)
  {
    // A file for this robot type ("actions/kick_left.act.1") comes first.
    char variant[255];
    std::snprintf(variant, sizeof(variant), "%s.%d", path.c_str(), robotType);
    SpecialAction action(variant);
    if(action.size() == 0)
      action = SpecialAction(path);
    actionsById[id] = action;
  }
  loaded = true;
}

void SpecialActions::buildGeneratedAction(const std::vector<float>& values)
{
  SpecialAction action;
  SpecialActionState state; // reused: every group sets the same joints again
  for(std::size_t i = 0; i < values.size(); ++i)
  {
    const int m = static_cast<int>(i % 21);
    if(m < 12)
      state.setJoint(m + 10, values[i]); // legs, joints 10..21
    else if(m < 20)
      state.setJoint(m - 10, values[i]); // arms, joints 2..9
    else
    {
      state.setDuration(values[i]);
      action.addState(state);
    }
  }
  actionsById[SpecialActionId::GENERATED] = action;
}

bool SpecialActions::requestedAction(const MotionRequest& request, int& action)
{
  switch(request.motion)
  {
    case MotionId::SPECIAL_ACTION: action = request.specialActionRequest; return true;
    case MotionId::KICK_RIGHT: action = SpecialActionId::KICK_RIGHT; return true;
    case MotionId::KICK_LEFT: action = SpecialActionId::KICK_LEFT; return true;
    case MotionId::KICK_RIGHT_6M: action = SpecialActionId::KICK_RIGHT_6M; return true;
    case MotionId::KICK_LEFT_6M: action = SpecialActionId::KICK_LEFT_6M; return true;
    case MotionId::STAND: action = SpecialActionId::STAND; return true;
    default: action = SpecialActionId::NONE; return false;
  }
}

namespace
{
constexpr int firstPlayedJoint = lShoulderPitch; // the head is not part of a special action
constexpr int lastPlayedJoint = rAnkleRoll;
constexpr double degreesPerHalfTurn = 180.0;     // the action files are in degrees
constexpr float fullHardness = 1.f;

bool isStandUp(int action)
{
  return action == SpecialActionId::STAND_UP_FRONT || action == SpecialActionId::STAND_UP_BACK;
}

// The time in which a stand-up that took over from the other one moves from the
// posture the other left to its own first keyframe. Such a stand-up gets no fade-in
// from the motion selector (the slot stays the same). Shown at once, its first
// keyframe tipped robots laid on a side backwards after they stood (robot type 0:
// 24 of 167 such trials; types 0 and 2 with 150 ms: 11 of 276, with 200 ms: 3 of
// 314). It once moved there only within a second of the other's start, when the
// robot still rolls by itself. But a goalie that dived lies on its side, the
// stand-up from the front rolls it onto its back, and the one from the back takes
// over 1.0 to 1.35 s after the other's start: shown at once, it tipped backwards
// after it stood in 14 of 128 dives; moved to in 200 ms, in 3 of 352 (robot type 0
// only; 300 ms did no better).
constexpr float takeOverFirstKeyframeMs = 200.f;
} // namespace

void SpecialActions::refreshGeneratedAction(const GeneratedSpecialAction* generated)
{
  if(generated && generated->timeStamp > generatedTimeStamp)
  {
    generatedTimeStamp = generated->timeStamp;
    buildGeneratedAction(generated->values);
  }
}

void SpecialActions::restartWhileBeamed()
{
  const BeamRequest* beamRequest = getBeamRequest();
  if(beamRequest && beamRequest->active)
  {
    // Start over from the first keyframe while the robot is placed.
    const auto playing = actionsById.find(currentAction);
    if(playing != actionsById.end())
      playing->second.reset();
    currentAction = SpecialActionId::NONE;
  }
}

bool SpecialActions::selectAction(const GeneratedSpecialAction* generated)
{
  int action;
  const bool requested = requestedAction(*getMotionRequest(), action);
  if(generated && action == generated->kind)
    action = SpecialActionId::GENERATED;

  if(currentAction == SpecialActionId::STAND && action != SpecialActionId::STAND)
  {
    actionsById[SpecialActionId::STAND].reset();
    currentAction = SpecialActionId::NONE;
  }

  // A stand-up that started while the robot was still rolling, or that rolled it
  // over, cannot lift it from where it lies now: the other stand-up takes over at
  // once instead of after this one's whole length.
  if(requested && isStandUp(currentAction) && isStandUp(action) && action != currentAction)
  {
    actionsById[currentAction].reset();
    currentAction = SpecialActionId::NONE;
    tookOver = true;
  }

  if(currentAction == SpecialActionId::NONE)
  {
    const auto entry = actionsById.find(action);
    if(!requested || entry == actionsById.end() || entry->second.size() == 0)
    {
      tookOver = false; // the stand-up taking over has no keyframes: nothing to move to
      return false;
    }
    currentAction = action;
  }
  return true;
}

void SpecialActions::advanceKeyframes(SpecialAction& playing, int now)
{
  if(playing.getCurrentIndex() == 0)
  {
    // The first keyframe is shown as it is; fading in from the posture
    // before is the motion selector's job. A stand-up that took over from the
    // other one gets no fade-in and moves there itself.
    keyframeStartTime = now;
    if(tookOver)
    {
      // From the posture the other stand-up left, not from the first keyframe.
      fromState = currentState;
      toState = playing.getNextState();
      toState.setDuration(takeOverFirstKeyframeMs);
      tookOver = false;
    }
    else
    {
      fromState = playing.getNextState();
      toState = playing.getNextState();
    }
  }

  // Unsigned 32-bit difference, so a wrapped clock still counts forward. A
  // keyframe without duration (only in a file whose keyframes all lack one)
  // is reached at once instead of producing a division by zero.
  const std::uint32_t elapsed = static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(keyframeStartTime);
  const double duration = toState.getDuration();
  toState.setProgress(duration > 0.0 ? static_cast<double>(elapsed) / duration : 1.0);
  if(toState.getProgress() >= 1.0)
  {
    // The reached keyframe is shown this cycle; the overshoot of the frame
    // is not carried into the next transition.
    fromState = toState;
    toState = playing.getNextState();
    keyframeStartTime = now;
  }
}

void SpecialActions::writeInterpolatedJoints(SpecialActionsOutput& output)
{
  const double ratio = toState.getProgress();
  for(int joint = firstPlayedJoint; joint <= lastPlayedJoint; ++joint)
    currentState.setJoint(joint, static_cast<float>(static_cast<double>(fromState.getJoint(joint)) * (1.0 - ratio) +
                                                    static_cast<double>(toState.getJoint(joint)) * ratio));

  output.joints[headYaw].angle = 0.f;
  output.joints[headPitch].angle = 0.f;
  for(int joint = firstPlayedJoint; joint <= lastPlayedJoint; ++joint)
    output.joints[joint].angle =
      static_cast<float>(static_cast<double>(currentState.getJoint(joint)) / degreesPerHalfTurn * pi);
}

void SpecialActions::update(SpecialActionsOutput& output)
{
  if(!loaded)
  {
    init();
    if(!loaded)
      return;
  }

  const GeneratedSpecialAction* generated = getGeneratedSpecialAction();
  refreshGeneratedAction(generated);
  restartWhileBeamed();
  if(!selectAction(generated))
  {
    output.active = false;
    return;
  }

  output.executedSpecialAction = currentAction;
  SpecialAction& playing = actionsById[currentAction];
  if(playing.size() == 0)
  {
    // A generated action rebuilt without keyframes while it played.
    playing.reset();
    currentAction = SpecialActionId::NONE;
    output.active = false;
    return;
  }

  advanceKeyframes(playing, getFrameInfo()->timeMs);
  writeInterpolatedJoints(output);
  output.active = currentAction != SpecialActionId::NONE;

  if(playing.isFinished())
  {
    // This cycle still shows the last keyframe.
    playing.reset();
    currentAction = SpecialActionId::NONE;
  }

  for(int joint = headYaw; joint < numOfJoints; ++joint)
    output.joints[joint].hardness = fullHardness;
}

MAKE_MODULE(SpecialActions)
