#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/Module.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/RobotDimensions.h"
#include "modules/motion/ArmMotionData.h"
#include "modules/motion/ArmMotionPlayer.h"
#include "modules/motion/representations/ArmMotionOutput.h"
#include "modules/motion/representations/ArmMotionRequest.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"

class DebugModifyEntry;

MODULE(IKArmMotion)
  REQUIRES(FrameInfo)
  REQUIRES(JointCalibration)
  REQUIRES(RobotDimensions)
  REQUIRES_IF_PROVIDED(ArmMotionRequest)
  PROVIDES(ArmMotionOutput)
END_MODULE

/**
 * Plays named arm motions: hand-pose keyframes read from "./motions/<name>.mot",
 * turned into arm joints by the arm inverse kinematics. The output marks the
 * entries it does not command with the angle 1000; the motion combinator fades
 * it in over the blended joints.
 *
 * File format, one item per line: "#" comments; "[section]" headers, where
 * "[leftArm]" collects the keyframes of one player and every other section
 * (and lines before the first header) those of a second player; keyframe lines
 *
 *   <left|right>  x y z  rx ry rz  extra1 extra2  interpolation duration
 *
 * with the hand position in mm in torso axes (x forward, y left, z up),
 * relative to the torso origin but with z counted from hipOffsetZ above it
 * (ArmKeyFrame), the hand rotation in rad, the two extra joint angles in rad, interpolation 1
 * (hand poses) or 0 (joint angles), and the duration in ms (> 0) of the segment
 * that ends at this keyframe.
 *
 * A started motion plays to its end, whatever is requested meanwhile; the
 * files are read again at every start. The motion name is also the debug
 * value "ArmMotion" ("set ArmMotion wave").
 */
class IKArmMotion : public IKArmMotionBase
{
public:
  using MotionTable = std::map<std::string, ArmMotionData>;

  IKArmMotion();

  /** Loads every "<name>.mot" of "./motions/" into the motion table. */
  void init() override;
  void update(ArmMotionOutput& output) override;

  /**
   * Loads every file of `directory` whose name ends in ".mot" into `table`,
   * named after the file without the part from its last ".". A directory or
   * file that cannot be opened is skipped without a message.
   */
  static void loadMotions(const std::string& directory, MotionTable& table);

  /**
   * Adds the keyframes of one file to the motion `name` of `table`. A line
   * with fewer than eleven items, an arm word of more than 71 characters or a
   * duration that is not positive is skipped with a message naming the file
   * and the line.
   */
  static void loadFile(const std::string& path, const std::string& name, MotionTable& table);

  const MotionTable& motions() const { return motionTable; }

private:
  /** Starts the motion `requestedName`; false (and the output inactive) when it has nothing to play. */
  bool startMotion(ArmMotionOutput& output);

  MotionTable motionTable;
  std::vector<ArmMotionPlayer> players;
  bool playing = false;
  std::string requestedName;   // this cycle's name; a member so that a cycle does not allocate
  std::string unplayableName;  // the name that last had nothing to play, until another one is requested
  DebugModifyEntry* motionDebug = nullptr; // "ArmMotion"
};
