#pragma once

#include <cstdint>
#include <memory>

#include "framework/Module.h"
#include "math/Pose2D.h"
#include "math/Vector3.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/UprightVec.h"
#include "modules/motion/ParametricGaitEngine/WalkStepParameters.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/simulation/representations/FrameInfo.h"

MODULE(ParametricGaitEngine)
  REQUIRES(SpecialActionsOutput)
  REQUIRES(FrameInfo)
  REQUIRES(Odometry)
  REQUIRES(MotionRequest)
  PROVIDES(WalkingEngineOutput)
END_MODULE

/**
 * An open-loop walk: a phase in [0, 1) runs through one gait cycle (a step of
 * each leg) every STEP_DURATION ms, and fixed-shape trajectories of it give
 * the feet's heights and forward and sideways positions, the body's lateral
 * shift and its forward tilt. The requested speed (rate-limited) scales them;
 * an analytic leg solver of its own turns the foot targets into leg angles,
 * and each arm swings with the opposite foot.
 *
 * Units: mm, mm/s, rad, rad/s; FrameInfo milliseconds. Foot targets are
 * relative to the hips: x forward, y left, z up.
 */
class ParametricGaitEngine : public ParametricGaitEngineBase
{
public:
  ParametricGaitEngine();
  ~ParametricGaitEngine() override;

  void init() override;
  void execute() override;
  void update(WalkingEngineOutput& walkingEngineOutput) override;

  /** The walk speed (x, y mm/s, rotation rad/s) within the speed ellipse of semi-axes a (x), b (y) and rotation limit c. */
  static Pose2D limitSpeed(const Pose2D& request, double a, double b, double c);

  struct LegDimensions
  {
    double footHeight;        // mm, ankle to sole
    double lengthBetweenLegs; // mm, between the hip joints
    double upperLegLength;    // mm
    double lowerLegLength;    // mm
  };
  /**
   * The six leg joint angles (yaw-pitch, roll, pitch, knee, ankle pitch,
   * ankle roll) for a foot target relative to the hips (mm); left selects the
   * side. A target out of reach straightens the knee.
   */
  static void legJoints(bool left, const Vector3<>& foot, double hipYaw, double bodyShift, double bodyTilt,
                        const LegDimensions& dimensions, double angles[6]);

private:
  void walk(unsigned now);
  void restart(unsigned now);
  void advanceSpeed(unsigned now);
  void updateBody();
  void updateAmplitudes(double& ay);
  void turn(double ay);
  void adjustForCurve();
  void setFootTargets(double ay);
  void computeJoints();
  void armJoints(bool left, double footX, double* angles) const;
  void advanceOdometry(unsigned now);

  std::unique_ptr<WalkStepParameters> walkStepParameters;
  bool valid = false; // the gait parameters passed their check

  // Read every time they are used, so a debug client can change them live.
  ConfigValue<double> footHeight, lengthBetweenLegs, upperLegLength, lowerLegLength;
  ConfigValue<double> upperArmLength, lowerArmLength, shoulderLength;
  ConfigValue<double> maxStepSizeX, maxStepSizeY, maxStepSizeRot;
  ConfigValue<double> maxSpeedChangeX, maxSpeedChangeY, maxSpeedChangeRotation;

  double jointAngles[22] = {}; // JointId order; the head (0, 1) is never computed
  Pose2D accumulatedOdometry;  // m, rad
  std::uint64_t odometryTime = 0;
  Pose2D currentSpeed;         // the speed walked, rate-limited towards the request
  Pose2D requestedSpeed;       // this cycle's request within the speed ellipse
  double phase = 0.;
  Vector3<> leftFoot, rightFoot;
  double leftHipYaw = 0., rightHipYaw = 0.;
  double leftAmplitudeX = 0., rightAmplitudeX = 0.;
  double unadjustedAmplitudeX = 0.;
  double bodyShift = 0.;
  double bodyTilt = 0.;
  double leftStepValue = 0., rightStepValue = 0.; // step trajectories at this cycle's phase
  int previousMotion = 18; // no motion: the first walking cycle restarts the gait
  std::uint32_t lastTime = 0, startTime = 0;
};
