#pragma once

#include "framework/Module.h"
#include "math/Pose2D.h"
#include "math/Vector2.h"
#include "modules/body/representations/Odometry.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/FrameInfo.h"

MODULE(Test2)
  REQUIRES(FrameInfo)
  REQUIRES(Odometry)
  PROVIDES(BallPercept)
  PROVIDES(Odometry)
  PROVIDES(RobotPose)
END_MODULE

/**
 * Checks pose arithmetic and the ball model. With "simpleOdometryTest" it
 * integrates a test pose from the per-cycle increments "rotation",
 * "translation.x" and "translation.y" (field axes), offers it as RobotPose and
 * Odometry and makes random ball percepts "BallPercept.x" m ahead. With
 * "simpleVectorTransformationTest" it keeps a point fixed in the odometry
 * frame while the robot moves and draws it relative to the robot.
 *
 * It requires Odometry, so it must run after another provider of it: selected
 * as the provider of Odometry in its own process it cannot be scheduled.
 */
class Test2 : public Test2Base
{
public:
  Test2();

  void init() override;
  void execute() override;
  void update(BallPercept& ballPercept) override;
  void update(Odometry& odometry) override;
  void update(RobotPose& robotPose) override;

  const Pose2D& getTestPose() const { return testPose; }
  const Vector2<>& getTargetVector() const { return targetVector; }

private:
  Pose2D testPose;
  unsigned lastPerceptTime = 0; // ms
  bool simpleOdometryTest = false;
  bool simpleVectorTransformationTest = true;
  Pose2D lastOdometry;
  Vector2<> targetVector; // m, relative to the robot's odometry pose

  ConfigValue<float> rotation;
  ConfigValue<float> translationX;
  ConfigValue<float> translationY;
  ConfigValue<float> perceptRandom;
  ConfigValue<float> perceptX;
};
