#pragma once

// Index of a joint in every JointValues, in the order of the simulator's
// hinge-joint perceptors. Angles follow the simulator's convention: the
// right-hand rotation of the child part about the joint axis.
enum JointId : int
{
  headYaw,        // hj1, effector he1
  headPitch,      // hj2, he2
  lShoulderPitch, // laj1, lae1
  lShoulderRoll,  // laj2, lae2
  lElbowYaw,      // laj3, lae3
  lElbowRoll,     // laj4, lae4
  rShoulderPitch, // raj1, rae1
  rShoulderRoll,  // raj2, rae2
  rElbowYaw,      // raj3, rae3
  rElbowRoll,     // raj4, rae4
  lHipYawPitch,   // llj1, lle1
  lHipRoll,       // llj2, lle2
  lHipPitch,      // llj3, lle3
  lKneePitch,     // llj4, lle4
  lAnklePitch,    // llj5, lle5
  lAnkleRoll,     // llj6, lle6
  rHipYawPitch,   // rlj1, rle1
  rHipRoll,       // rlj2, rle2
  rHipPitch,      // rlj3, rle3
  rKneePitch,     // rlj4, rle4
  rAnklePitch,    // rlj5, rle5
  rAnkleRoll,     // rlj6, rle6
  numOfJoints     // 22; also "no joint" in name lookups
};

// Perceptor name of each joint in server messages, in JointId order.
constexpr const char* jointPerceptorNames[numOfJoints] = {
  "hj1",  "hj2",  "laj1", "laj2", "laj3", "laj4", "raj1", "raj2", "raj3", "raj4", "llj1",
  "llj2", "llj3", "llj4", "llj5", "llj6", "rlj1", "rlj2", "rlj3", "rlj4", "rlj5", "rlj6"};

// A robot with toes (robot type 4) has a toe joint behind each ankle; its
// angle and command travel in the two extra entries after the 22 joints of a
// JointValues (entries that other robots leave at their defaults).
enum ToeJointId : int
{
  lToePitch = numOfJoints, // llj7, lle7
  rToePitch,               // rlj7, rle7
};

constexpr const char* toePerceptorNames[2] = {"llj7", "rlj7"};
