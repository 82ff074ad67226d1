#pragma once

#include <map>

/**
 * One keyframe of a special action: joint angles in degrees by JointId and the
 * time (ms) that the transition into this keyframe takes. Angles stay in
 * degrees until a motion output is written.
 */
class SpecialActionState
{
public:
  /** Numbers per keyframe in a special-action file besides the duration. */
  static constexpr int numOfFileAngles = 20;

  /** Inserts or overwrites the angle (degrees) of a joint. */
  void setJoint(int joint, float angle) { joints[joint] = angle; }

  /**
   * The twenty angles of a keyframe in file order: left leg (joints 10..15),
   * right leg (16..21), left arm (2..5), right arm (6..9). The head joints 0 and
   * 1 are not in the files and are set to 0.
   */
  void setJoints(const float (&angles)[numOfFileAngles]);

  /** Degrees; 0 for a joint without entry. */
  float getJoint(int joint) const;

  void setDuration(float milliseconds) { duration = milliseconds; }
  float getDuration() const { return duration; }
  void setProgress(double fraction) { progress = fraction; }
  double getProgress() const { return progress; }
  const std::map<int, float>& getJoints() const { return joints; }

private:
  std::map<int, float> joints; // JointId -> degrees
  float duration = 0.f;        // ms
  double progress = 0.0;       // elapsed fraction of the transition into this keyframe
};
