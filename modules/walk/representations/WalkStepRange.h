#pragma once

#include "framework/Representation.h"
#include "math/Pose3D.h"

REPRESENTATION_BASE(WalkStepRange)
/** The question every foot-placing walk module asks: may a foot stand at this pose? */
class WalkStepRange : public WalkStepRangeBase
{
public:
  class ReachabilityCheck
  {
  public:
    /** Foot pose in the torso frame, foot 0 left or 1 right; true when the foot may stand there. */
    virtual bool check(const Pose3D& foot, int footIndex) const = 0;

  protected:
    ~ReachabilityCheck() = default; // members of their module, never deleted through this base
  };

  /** The test object inside the providing module; null until its first update. */
  const ReachabilityCheck* reachabilityCheck = nullptr;

  /** The check's answer; no answer (no provider yet, or a received copy) is "not reachable". */
  bool check(const Pose3D& foot, int footIndex) const
  {
    return reachabilityCheck && reachabilityCheck->check(foot, footIndex);
  }

  // The test lives in the providing module: a received copy carries only
  // whether there was one, and answers "not reachable".
  void serialize(InStream* in, OutStream* out) override
  {
    bool present = reachabilityCheck != nullptr;
    streamMember(in, out, "present", present);
    if(in)
      reachabilityCheck = nullptr;
  }
};
