#include "BenchSupport.h"
#include "framework/JointValues.h"
#include "tools/RobotModel/BodyPart.h"
#include "tools/RobotModel/RobotModel.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>

namespace
{
// A tree of 23 parts shaped like a humanoid (torso, head chain, two arms of 4,
// two legs of 6), with offset anchors and tilted axes so that every step of the
// kinematics does real work.
std::unique_ptr<BodyPart> makeBody()
{
  using V = Vector3<>;
  auto torso = std::make_unique<BodyPart>(-1, "torso", nullptr, V(), V(), 1.2, 0.1, 0.1, 0.18, V(), 2);
  BodyPart* neck = new BodyPart(0, "neck", torso.get(), V(0, 0, 0.09), V(), 0.05, 0, 0, 0, V(0, 0, 1), 0);
  new BodyPart(1, "head", neck, V(0, 0, 0.065), V(0, 0, -0.005), 0.35, 0, 0, 0, V(0, -1, 0), 1);
  int joint = 2;
  for(double side : {1., -1.})
  {
    BodyPart* parent = torso.get();
    parent = new BodyPart(joint++, "shoulder", parent, V(0, side * 0.098, 0.075), V(), 0.07, 0, 0, 0, V(0, -1, 0), 1);
    parent = new BodyPart(joint++, "upperArm", parent, V(0.02, side * 0.01, 0), V(-0.02, -side * 0.01, 0), 0.15, 0, 0, 0, V(0, 0, 1), 2);
    parent = new BodyPart(joint++, "elbow", parent, V(0.07, -side * 0.01, 0.009), V(), 0.035, 0, 0, 0, V(1, 0, 0), 1);
    new BodyPart(joint++, "lowerarm", parent, V(0.05, 0, 0), V(-0.05, 0, 0), 0.2, 0, 0, 0, V(0, 0, 1), 2);
  }
  for(double side : {1., -1.})
  {
    BodyPart* parent = torso.get();
    parent = new BodyPart(joint++, "hip1", parent, V(-0.01, side * 0.055, -0.115), V(), 0.09, 0, 0, 0, V(0, 0.7071, -side * 0.7071), 1);
    parent = new BodyPart(joint++, "hip2", parent, V(), V(), 0.125, 0, 0, 0, V(1, 0, 0), 1);
    parent = new BodyPart(joint++, "thigh", parent, V(0.01, 0, -0.04), V(-0.01, 0, 0.04), 0.275, 0, 0, 0, V(0, -1, 0), 2);
    parent = new BodyPart(joint++, "shank", parent, V(0.005, 0, -0.125), V(-0.01, 0, 0.045), 0.225, 0, 0, 0, V(0, -1, 0), 2);
    parent = new BodyPart(joint++, "ankle", parent, V(-0.01, 0, -0.055), V(), 0.125, 0, 0, 0, V(0, -1, 0), 1);
    new BodyPart(joint++, "foot", parent, V(0.03, 0, -0.035), V(-0.03, 0, 0.035), 0.2, 0, 0, 0, V(1, 0, 0), 2);
  }
  return torso;
}
} // namespace

// One cycle of the forward kinematics: poses of the 22 joints and 23 body
// parts, centre of mass and upper-body sums from a set of joint angles.
static void BM_ForwardKinematics23Parts(benchmark::State& state)
{
  const std::unique_ptr<BodyPart> body = makeBody();
  RobotModel model;
  model.setup(body.get(), 23, false);
  JointValues joints;
  for(int i = 0; i < 22; ++i)
    joints[i].angle = 0.05f * static_cast<float>(i % 7) - 0.15f;

  benchsupport::requireNoAllocations(
    state,
    [&] {
      joints[13].angle += 1e-6f; // a new measurement every cycle
      model.update(joints);
      benchmark::DoNotOptimize(model.centerOfMass);
    },
    "the forward kinematics allocated");
}
BENCHMARK(BM_ForwardKinematics23Parts);
