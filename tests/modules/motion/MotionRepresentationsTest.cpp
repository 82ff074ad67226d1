/*
 * Pins down the default values, the motion names and the stream forms of the motion data types.
 * Objects are written as text or into a byte buffer, read back into a newly built object and
 * compared, so a field that is lost or read in another order than written shows up. Fields outside
 * the stream form are checked as well: reading must leave them as they were. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/Streams.h"
#include "modules/motion/representations/DeadMotionOutput.h"
#include "modules/motion/representations/HeadJointRequest.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/motion/representations/KickMotionOutput.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "support/RoundTrip.h"

using testsupport::fromText;
using testsupport::toText;

namespace
{
// The two motion defaults differ: a request starts at DEAD, a selection at WALK with no weight on
// any slot. A fresh selection therefore sums to 0, and MotionSelector::fadeRatios has to give the
// first target everything.
TEST(MotionRepresentations, Defaults)
{
  MotionRequest request;
  EXPECT_EQ(request.motion, MotionId::DEAD);
  EXPECT_EQ(request.complexWalkRequest.mode, 0);
  EXPECT_EQ(request.complexWalkRequest.kickType, 0);
  EXPECT_FALSE(request.complexWalkRequest.dribbleTarget.left);

  MotionSelection selection;
  EXPECT_EQ(selection.target, MotionId::WALK);
  for(float ratio : selection.ratios)
    EXPECT_EQ(ratio, 0.f);

  HeadJointRequest head;
  // 1000 marks an axis nobody has requested; the combinator then keeps the blended joint.
  // HeadMotionRequest below starts at 0 instead, which counts as a request to look straight ahead.
  EXPECT_EQ(head.pan.angle, 1000.f);
  EXPECT_EQ(head.tilt.angle, 1000.f);
  EXPECT_EQ(head.pan.hardness, 1.f);
  EXPECT_EQ(head.tilt.hardness, 1.f);
  EXPECT_EQ(head.pan.speed, 0.f);

  HeadMotionRequest headMotion;
  EXPECT_EQ(headMotion.pan, 0.0);
  EXPECT_EQ(headMotion.tilt, 0.0);

  SpecialActionsOutput special;
  EXPECT_FALSE(special.active);
  EXPECT_EQ(special.executedSpecialAction, 0);
  EXPECT_EQ(special.joints[22].angle, JointValues()[22].angle);

  WalkingEngineOutput walk;
  EXPECT_FALSE(walk.active);
  // True although the walk is inactive, so an idle walking engine does not hold the selector in
  // WALK.
  EXPECT_TRUE(walk.isLeavingPossible);
  EXPECT_EQ(walk.positionInWalkCycle, -1.f);
  EXPECT_EQ(walk.executedWalk.kickType, 0);
  EXPECT_EQ(walk.executedWalk.speed.translation.x, 0.0);

  JointRequest jointRequest;
  EXPECT_FALSE(jointRequest.speedsGiven);

  EXPECT_STREQ(MotionId::getName(MotionId::GOALIE_MOTION), "GOALIE_MOTION");
  // Valid motions are 0..17. The count itself still has a name, while -1 and 19 must give
  // "unknown" instead of reading beyond the names.
  EXPECT_STREQ(MotionId::getName(18), "MOTION_COUNT");
  EXPECT_STREQ(MotionId::getName(-1), "unknown");
  EXPECT_STREQ(MotionId::getName(19), "unknown");
}

TEST(MotionRepresentations, SelectionStreamsTargetAndFourRatios)
{
  MotionSelection selection;
  selection.target = MotionId::SPECIAL_ACTION;
  // Makes each ratio tell its slot: DEAD is 14 and shows 0.14, STAND is 15 and shows 0.15. A
  // swapped pair in the stream would be visible.
  for(int i = 0; i < MotionId::MOTION_COUNT; ++i)
    selection.ratios[i] = 0.01f * static_cast<float>(i);
  EXPECT_EQ(toText(selection),
            "[target] 1 [DEAD] 0.140000 [STAND] 0.150000 [WALK] 0.000000 [SPECIAL_ACTION] 0.010000 ");

  char buffer[64];
  // Four bytes for the target and four for each of the four streamed floats, 20 in all.
  EXPECT_EQ(selection.writeToBuffer(buffer), 4 + 4 * 4);

  MotionSelection copy;
  // Set before reading, to show that the reader does not clear ratios it does not carry.
  // GOALIE_MOTION, non-zero in the source, likewise stays at the copy's 0.
  copy.ratios[MotionId::KICK_9] = 0.5f;
  EXPECT_EQ(copy.readFromBuffer(buffer), 20);
  EXPECT_EQ(copy.target, MotionId::SPECIAL_ACTION);
  EXPECT_FLOAT_EQ(copy.ratios[MotionId::DEAD], 0.14f);
  EXPECT_FLOAT_EQ(copy.ratios[MotionId::STAND], 0.15f);
  EXPECT_FLOAT_EQ(copy.ratios[MotionId::SPECIAL_ACTION], 0.01f);
  EXPECT_EQ(copy.ratios[MotionId::KICK_9], 0.5f); // not streamed: unchanged
  EXPECT_EQ(copy.ratios[MotionId::GOALIE_MOTION], 0.f);
}

// The fields set here differ from their defaults, so one dropped on the way cannot pass by
// accident. The motion and the special action travel as plain numbers under keys ending in Int.
TEST(MotionRepresentations, RequestStreamKeysAndRoundTrip)
{
  MotionRequest request;
  request.motion = MotionId::KICK_9;
  request.walkRequest = Pose2D(0.5, 100.0, -20.0);
  request.complexWalkRequest.mode = 2;
  request.complexWalkRequest.target = Pose2D(0.25, 300.0, 10.0);
  request.complexWalkRequest.dribbleTarget.left = true;
  request.complexWalkRequest.kickType = 3;
  request.complexWalkRequest.kickTarget = Vector2<>(1.0, -2.0);
  request.specialActionRequest = 4;
  request.kickSpeed = 2.5;

  const std::string text = toText(request);
  // With start position 0, rfind can match only at the very beginning, so this is a prefix test.
  EXPECT_EQ(text.rfind("[motionInt] 9 [walkRequest] {[rotation] 0.500000 ", 0), 0u) << text;
  EXPECT_NE(text.find("[complexWalkRequest] {[mode] 2 "), std::string::npos);
  EXPECT_NE(text.find("[specialActionRequestInt] 4 [kickSpeed] 2.500000 "), std::string::npos);

  MotionRequest fromTextCopy;
  fromText(text, fromTextCopy);
  MotionRequest binaryCopy;
  char buffer[1024];
  const int size = request.writeToBuffer(buffer);
  // The reader must consume exactly the bytes written, or whatever follows in a stream would be
  // read from the wrong place.
  EXPECT_EQ(binaryCopy.readFromBuffer(buffer), size);
  for(MotionRequest* copy : {&fromTextCopy, &binaryCopy})
  {
    EXPECT_EQ(copy->motion, MotionId::KICK_9);
    EXPECT_DOUBLE_EQ(copy->walkRequest.translation.x, 100.0);
    EXPECT_EQ(copy->complexWalkRequest.mode, 2);
    EXPECT_DOUBLE_EQ(copy->complexWalkRequest.target.translation.x, 300.0);
    EXPECT_TRUE(copy->complexWalkRequest.dribbleTarget.left);
    EXPECT_EQ(copy->complexWalkRequest.kickType, 3);
    EXPECT_DOUBLE_EQ(copy->complexWalkRequest.kickTarget.y, -2.0);
    EXPECT_EQ(copy->specialActionRequest, 4);
    EXPECT_DOUBLE_EQ(copy->kickSpeed, 2.5);
  }
}

// The marker 1000 is streamed like any other angle, so an unrequested axis stays unrequested on
// the receiving side. The speed is left out, and the copy keeps its default 0 instead of 3.
TEST(MotionRepresentations, HeadJointRequestStreamsAngleAndHardness)
{
  HeadJointRequest head;
  head.pan.angle = 0.25f;
  head.tilt.hardness = 0.5f;
  head.pan.speed = 3.f; // not part of the stream form
  EXPECT_EQ(toText(head), "[pan.angle] 0.250000 [pan.hardness] 1.000000 [tilt.angle] 1000.000000 "
                          "[tilt.hardness] 0.500000 ");
  HeadJointRequest copy;
  fromText(toText(head), copy);
  EXPECT_EQ(copy.pan.angle, 0.25f);
  EXPECT_EQ(copy.tilt.hardness, 0.5f);
  EXPECT_EQ(copy.pan.speed, 0.f);
}

TEST(MotionRepresentations, OutputsTravelWithTheirJoints)
{
  SpecialActionsOutput output;
  output.active = true;
  output.executedSpecialAction = 3;
  // The two trailing values are reserved fields; they are streamed too, as the check for 8 shows.
  output.joints[5] = JointValue{0.5f, 0.f, 1.f, 7, 8};
  char buffer[1024];
  const int size = output.writeToBuffer(buffer);
  SpecialActionsOutput copy;
  EXPECT_EQ(copy.readFromBuffer(buffer), size);
  EXPECT_TRUE(copy.active);
  EXPECT_EQ(copy.executedSpecialAction, 3);
  EXPECT_EQ(copy.joints[5].angle, 0.5f);
  EXPECT_EQ(copy.joints[5].reserved2, 8);

  KickMotionOutput kick;
  kick.joints[2].speed = -2.5f;
  const int kickSize = kick.writeToBuffer(buffer);
  // Kick and dead outputs are interchangeable in binary form. A field added to just one of them
  // would make the sizes or the joints differ here.
  DeadMotionOutput asDead; // same data layout, other representation
  EXPECT_EQ(asDead.readFromBuffer(buffer), kickSize);
  EXPECT_EQ(asDead.joints[2].speed, -2.5f);
}
} // namespace
