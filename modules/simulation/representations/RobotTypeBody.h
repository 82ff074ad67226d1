#pragma once

// What the simulator's robot types (the number in the scene message) change
// of the body. Offsets are those of the simulator's robot description (m);
// they differ between types only in the hip width, the thigh and shank
// lengths and the upper arm length. Types 0, 2 and 4 share the standard
// geometry; type 2 has other ankle speed limits, type 4 toe joints.
struct RobotTypeBody
{
  static constexpr int numOfTypes = 5;

  double hipOffsetX;      ///< lateral offset of each hip from the torso centre (m)
  double thighOffsetZ;    ///< from the hip joints down to the thigh's centre (m)
  double ankleOffsetZ;    ///< from the shank's centre down to the ankle joints (m)
  double elbowOffsetY;    ///< from the upper arm's centre forward to the elbow (m)
  float anklePitchSpeed;  ///< largest ankle pitch speed the simulator allows (rad/s)
  float ankleRollSpeed;   ///< largest ankle roll speed the simulator allows (rad/s)
  bool hasToes;           ///< toe joints behind the ankles (llj7, rlj7)
  const char* dimensions; ///< configuration with the dimensions for the leg and arm kinematics (mm)

  /** The body of a robot type; an unknown type (the server refuses it) is the standard robot. */
  static const RobotTypeBody& of(int robotType);
};

inline const RobotTypeBody& RobotTypeBody::of(int robotType)
{
  // 6.1395 rad/s: the simulator's speed limit of every standard joint.
  static constexpr RobotTypeBody bodies[numOfTypes] = {
    {0.055, 0.04, 0.055, 0.07, 6.1395f, 6.1395f, false, "RobotDimensions"},
    {0.055, 0.05832, 0.07332, 0.10664, 6.1395f, 6.1395f, false, "RobotDimensions.1"},
    {0.055, 0.04, 0.055, 0.07, 8.80667f, 3.47234f, false, "RobotDimensions"},
    {0.072954, 0.067868, 0.082868, 0.125737, 6.1395f, 6.1395f, false, "RobotDimensions.3"},
    {0.055, 0.04, 0.055, 0.07, 6.1395f, 6.1395f, true, "RobotDimensions"}};
  return bodies[robotType >= 0 && robotType < numOfTypes ? robotType : 0];
}
