#pragma once

/**
 * The segment lengths the closed-form inverse kinematics works with (mm). The
 * body model's RobotDimensions converts to it, so the solver needs nothing of
 * the body modules.
 */
struct LimbLengths
{
  float lengthBetweenLegs = 0.f; // hip joint to hip joint
  float upperLegLength = 0.f;    // hip to knee
  float lowerLegLength = 0.f;    // knee to ankle
  float upperArmLength = 0.f;    // shoulder to elbow
  float lowerArmLength = 0.f;    // elbow to hand
};
