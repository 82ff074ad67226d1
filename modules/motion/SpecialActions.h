#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/Module.h"
#include "modules/motion/SpecialAction.h"
#include "modules/motion/SpecialActionState.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/motionlearn/representations/GeneratedSpecialAction.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/SimsparkInfo.h"

MODULE(SpecialActions)
  REQUIRES(FrameInfo)
  REQUIRES(PlayerInfo)
  REQUIRES(MotionRequest)
  REQUIRES_IF_PROVIDED(BeamRequest)
  REQUIRES_IF_PROVIDED(SimsparkInfo)
  USES(GeneratedSpecialAction) // its optimiser may run later in the process or not at all
  PROVIDES(SpecialActionsOutput)
END_MODULE

/**
 * Plays the keyframe special actions (stand, stand-up, kicks) from the files
 * under "actions/", and the keyframe motion an optimiser publishes as
 * GeneratedSpecialAction. Angles are interpolated linearly between keyframes
 * by FrameInfo time and written in rad with full hardness. An action that
 * started plays to its end; only the stand action gives way to another request,
 * and a stand-up to the other stand-up.
 */
class SpecialActions : public SpecialActionsBase
{
public:
  SpecialActions();

  /** Loads the action files once PlayerInfo is valid (the robot type is known then). */
  void init() override;
  void update(SpecialActionsOutput& output) override;

private:
  void buildGeneratedAction(const std::vector<float>& values);
  /** Whether the request asks for a special action, and which (SpecialActionId::NONE when not). */
  static bool requestedAction(const MotionRequest& request, int& action);
  void refreshGeneratedAction(const GeneratedSpecialAction* generated);
  void restartWhileBeamed();
  /** Keeps or starts the action to play; false when there is none. */
  bool selectAction(const GeneratedSpecialAction* generated);
  void advanceKeyframes(SpecialAction& playing, int now);
  void writeInterpolatedJoints(SpecialActionsOutput& output);

  std::map<int, std::string> actionFiles; // SpecialActionId -> path
  std::map<int, SpecialAction> actionsById;
  bool loaded = false;
  int generatedTimeStamp = 0;             // FrameInfo ms of the generated action built last
  int currentAction;                      // SpecialActionId being played
  int keyframeStartTime = 0;              // FrameInfo ms at which the current transition began
  bool tookOver = false;                  // the action took over from the other stand-up
  SpecialActionState fromState;           // degrees
  SpecialActionState toState;             // degrees; its progress is the transition's elapsed fraction
  SpecialActionState currentState;        // degrees, joints 2..21
};
