#pragma once

#include "framework/DebugContext.h"
#include "framework/Representation.h"
#include "math/Vector2.h"
#include "modules/skills/representations/MoveToRequest.h"

// The move-to request a path planner chose this cycle and where to walk next.
// While inactive the other members keep last cycle's values.
REPRESENTATION(SafeWalkDirection,
  (MoveToRequest, moveToRequest),
  (Vector2<>, direction),  // m, field axes: from the robot to the next waypoint
  (bool, active, false))

  void draw() override
  {
    if(debugContext && active)
      debugContext->drawing.pose("SafeWalkDirection.moveToRequest.target", moveToRequest.target, 0, 0, 255, 0, 1.f,
                                 0.2f);
  }
END_REPRESENTATION
