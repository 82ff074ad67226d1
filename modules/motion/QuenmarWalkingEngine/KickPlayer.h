#pragma once

#include "math/Vector2.h"
#include "math/Vector3.h"
#include "modules/motion/QuenmarWalkingEngine/TargetStance.h"
#include "modules/motion/QuenmarWalkingEngine/WalkingEngineKick.h"

/**
 * The in-walk kicks of the pendulum walking engine: two descriptions, read
 * from "Kicks/walkkick1.cfg" (kick types 1 and 2) and "Kicks/walkkick3.cfg"
 * (3 and 4). An odd kick type plays its description as written, which moves
 * the left foot; the even type after it plays the same description mirrored
 * (y, the rotations about x and z and the head pan negated; the arms
 * exchanged), which moves the right foot.
 *
 * A kick type outside 1..4, or one whose description has no phases (its file
 * missing or faulty), is no kick: `usableKickType` maps it to 0, and every
 * query treats it so. Such a description is reported once, when it is loaded.
 */
class KickPlayer
{
public:
  static constexpr int numOfKicks = 2;

  // Loads both descriptions (relative to the working directory).
  void loadKicks();

  // k when it selects a playable description, else 0.
  int usableKickType(int k) const;

  bool isKickRunning() const { return kick != nullptr; }

  // Queries for a usable kick type k (0 for anything else): for even k the
  // step sizes come with y and rotation negated.
  bool isStandingKick(int k) const;
  void evaluatePreStepSize(int k, float& rotation, Vector3<>& translation) const;
  void evaluateStepSize(int k, float& rotation, Vector3<>& translation) const;
  float evaluateDuration(int k) const; // s
  float evaluateRefX(int k, float defaultValue) const;

  // Starts kick type k (usable); ball position and target relative to the
  // robot (mm), as the request gives them.
  void startKick(int k, const Vector2<>& ballPosition, const Vector2<>& target);
  void refreshParameters(const Vector2<>& ballPosition, const Vector2<>& target);
  // Adds the running kick's track values to the stance: the kicking foot's
  // pose, the head and the arms (a head angle of 1000, not requested, stays).
  void addToStance(TargetStance& stance);
  // Advances a running kick by dt seconds; it ends when its time is up.
  void advance(float dt);
  void stop() { kick = nullptr; }

  // Of the running kick, in s.
  float getLength() const { return kick->kickLength * 0.001f; }
  float getCurrentPosition() const { return kick->kickTime * 0.001f; }

  WalkingEngineKick* kick = nullptr; // the running kick, none while none runs
  bool mirrored = false;
  int kickType = 0; // of the running kick
  WalkingEngineKick kicks[numOfKicks];

private:
  // The description of a usable kick type, null for anything else.
  const WalkingEngineKick* description(int k) const;
  WalkingEngineKick* description(int k)
  {
    return const_cast<WalkingEngineKick*>(static_cast<const KickPlayer*>(this)->description(k));
  }
  void setParameters(const Vector2<>& ballPosition, const Vector2<>& target);
};
