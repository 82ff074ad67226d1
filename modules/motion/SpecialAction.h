#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/motion/SpecialActionState.h"

/**
 * A keyframe motion (stand, stand-up, kick) with its play position. Read from
 * a special-action file or built from generated values; copied by value.
 *
 * File format: per keyframe 21 numbers, the 20 joint angles in degrees of the
 * left leg, right leg, left arm and right arm (see SpecialActionState), then
 * the duration in whole milliseconds. Line breaks mean nothing; "#" starts a
 * comment that runs to the end of the line.
 */
class SpecialAction
{
public:
  SpecialAction() = default;

  /**
   * Loads the file. A file that cannot be opened gives an empty action without
   * a message; a syntax error is printed ("Fehler: ...") and the keyframes
   * complete before it are kept; a file that cannot be read (a directory, an
   * I/O error) is reported and gives an empty action.
   */
  explicit SpecialAction(const std::string& path);

  void addState(const SpecialActionState& state) { states.push_back(state); }

  /**
   * The next keyframe to move to, passing over keyframes whose duration is not
   * positive. After the last keyframe has been handed out, the next call hands
   * it out once more, sets `finished` and rewinds the index to 0. Never reads
   * outside the list; an action without keyframes yields a keyframe without
   * joints and a message.
   */
  SpecialActionState& getNextState();

  bool isFinished() const { return finished; }
  std::size_t size() const { return states.size(); }
  std::uint32_t getCurrentIndex() const { return currentIndex; }

  /** Back to the first keyframe, all progress cleared. */
  void reset();

private:
  std::vector<SpecialActionState> states;
  std::uint32_t currentIndex = 0;
  bool finished = false;
  SpecialActionState noState; // handed out only when there is no keyframe at all
};
