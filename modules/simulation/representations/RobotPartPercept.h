#pragma once

#include <vector>

#include "framework/Representation.h"

// One seen body part of another robot.
struct RobotPartPerceptPart
{
  enum Kind : int
  {
    head = 0,
    rightLowerArm = 1,
    leftLowerArm = 2,
    rightFoot = 3,
    leftFoot = 4
  };

  int playerId = 0;            // player number as the server gave it, truncated
  int kind = head;             // Kind
  float distance = 0.f;        // m
  float horizontalAngle = 0.f; // degrees, as received
  float verticalAngle = 0.f;   // degrees, as received
};

// Body parts of the robots seen in the current message. Within one robot the
// parts appear in the reverse of their order in the message.
REPRESENTATION(RobotPartPercept,
  (std::vector<RobotPartPerceptPart>, teammates), // robots whose team name is the own team name
  (std::vector<RobotPartPerceptPart>, opponents)) // all other robots

  using Part = RobotPartPerceptPart;
END_REPRESENTATION
