/*
 * Runs two independent checks, each with its own switch read at init. For the odometry check,
 * execute advances a test pose that the Odometry and RobotPose updates hand out, and random ball
 * percepts are made; with it off, these updates leave their representations untouched. The vector
 * check carries a point from one odometry pose to the next.
 */
#include "modules/tools/Test2.h"

#include <cmath>
#include <cstdlib>

#include "framework/DebugContext.h"
#include "math/Common.h"

namespace
{
// Read at init.
const ConfigKeyDeclaration initKeys("Test2", {"simpleOdometryTest", "simpleVectorTransformationTest"});
constexpr unsigned perceptGap = 100;  // ms: no percept within this time of the last one
constexpr int noiseTerms = 12;        // half their sum approximates a normal distribution
constexpr float noiseAmplitude = 0.1f; // m: each term is uniform in [-0.1, 0.1)

/** A vector turned by an angle (rad), counter-clockwise. */
Vector2<> rotated(const Vector2<>& v, double angle)
{
  const double c = std::cos(angle), s = std::sin(angle);
  return Vector2<>(c * v.x - s * v.y, s * v.x + c * v.y);
}
} // namespace

Test2::Test2()
{
  rotation = config.bindFloat("rotation", 0.f);
  translationX = config.bindFloat("translation.x", 0.f);
  translationY = config.bindFloat("translation.y", 0.f);
  perceptRandom = config.bindFloat("BallPercept.random", 0.95f);
  perceptX = config.bindFloat("BallPercept.x", 5.f);
}

void Test2::init()
{
  lastPerceptTime = 0;
  simpleOdometryTest = config.getBool("simpleOdometryTest", false);
  simpleVectorTransformationTest = config.getBool("simpleVectorTransformationTest", true);
  targetVector = Vector2<>(2.0, 0.0);
}

void Test2::execute()
{
  if(simpleOdometryTest)
  {
    // The rotation is wrapped at each step, so it stays bounded however long the test runs.
    testPose.rotation = normalizeAngle(testPose.rotation + rotation.get());
    testPose.translation.x += translationX.get();
    testPose.translation.y += translationY.get();
  }
  if(simpleVectorTransformationTest)
  {
    const Pose2D& odometry = getOdometry()->pose;
    // The previous pose turns the point into odometry coordinates, and the new pose turns it back.
    // From the origin, a 0.5 m step ahead makes (2, 0) into (1.5, 0); a 90 degree left turn
    // instead gives (0, -2).
    const Vector2<> fixed = lastOdometry.translation + rotated(targetVector, lastOdometry.rotation);
    targetVector = rotated(fixed - odometry.translation, -odometry.rotation);
    if(debugContext)
      debugContext->drawing.circle("Test2.targetVector", 255, 255, 255, 1, static_cast<float>(targetVector.x),
                                   static_cast<float>(targetVector.y), 0.2f, 1.f);
    // Must follow the transformation, which needs the old pose.
    lastOdometry = odometry;
  }
}

void Test2::update(BallPercept& ballPercept)
{
  if(!simpleOdometryTest)
    return;
  const unsigned now = static_cast<unsigned>(getFrameInfo()->timeMs);
  // After the gap each cycle still yields a percept with a chance of only about 5 % at the default
  // 0.95; a value of 1 or more suppresses them all.
  if(now - lastPerceptTime <= perceptGap || drand48() <= perceptRandom.get())
  {
    ballPercept.updated = false;
    return;
  }
  ballPercept.updated = true;
  float noise = 0.f;
  for(int i = 0; i < noiseTerms; ++i)
    noise += 2.f * noiseAmplitude * (static_cast<float>(std::rand()) / 2147483648.f - 0.5f);
  // Twelve terms of width 0.2 m sum to a standard deviation of 0.2 m; half of that is 0.1 m, and
  // the error stays within 0.6 m.
  ballPercept.pos.x = perceptX.get() + 0.5 * noise;
  ballPercept.pos.y = 0.0;
  lastPerceptTime = now;
}

void Test2::update(Odometry& odometry)
{
  if(simpleOdometryTest)
    odometry.pose = testPose;
}

void Test2::update(RobotPose& robotPose)
{
  if(simpleOdometryTest)
    robotPose.pose = testPose;
}

MAKE_MODULE(Test2)
