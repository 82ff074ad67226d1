// Odometry of the pendulum walking engine: how far the robot moved since the
// previous cycle, and how far it will still move until the end of the next
// step, in the robot frame (mm, rad).

#include "math/Common.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngine.h"
#include "modules/motion/representations/MotionId.h"

void QuenmarWalkingEngine::updateOdometryOffsets()
{
  const Parameters& p = parameters;
  const PendulumPlayer& observed = observedPendulumPlayer;
  const StepSize& s = observed.s;
  const StepSize& n = observed.next.s;
  const StepSize& d = stepOffset;

  // This cycle.
  if(p.odometryUseTorsoMatrix)
  {
    // The ground frame of this cycle in that of the previous one, through the
    // torso's motion over the support foot. The first active cycle only
    // remembers the pose.
    if(lastTorsoPose.translation.z != 0.)
    {
      const Pose3D moved = lastTorsoPose * torsoPoseMm.offset * torsoPoseMm.pose.inverse();
      odometryOffsetMm = Pose2D(moved.rotation.getZAngle(), moved.translation.x, moved.translation.y);
    }
    lastTorsoPose = torsoPoseMm.pose;
  }
  else
  {
    // From the swinging foot's progress: half of its change, and at a change
    // of the support leg the whole step that was just completed.
    const bool sameLeg = observed.supportLeg == lastSupportLeg;
    const double factor = sameLeg ? 0. : 2.;
    odometryOffsetMm = Pose2D(static_cast<float>((factor * s.rotation + d.rotation - lastStepOffset.rotation) * 0.5f),
                              (factor * s.translation.x + d.translation.x - lastStepOffset.translation.x) / 2.,
                              (factor * s.translation.y + d.translation.y - lastStepOffset.translation.y) / 2.);
  }

  // Still to come: the rest of this step pair's motion, in the frame the
  // robot will have turned into.
  const double x = n.translation.x - d.translation.x / 2. - (n.translation.x + s.translation.x) / 2.;
  const double y = n.translation.y - d.translation.y / 2. - (n.translation.y + s.translation.y) / 2.;
  const float r = n.rotation - d.rotation / 2.f;
  const float m = (n.rotation + s.rotation) / 2.f;
  const double a = normalizeAngle(static_cast<double>(r - m));
  const Vector2<> rotated = Vector2<>(x, y).rotate(-m);
  const double sign = observed.supportLeg == SupportLeg::right ? 1. : -1.;
  const Pose2D& offset = p.odometryUpcomingOffset;
  upcomingOdometryOffsetMm.translation =
      rotated + Vector2<>(offset.translation.x, sign * offset.translation.y).rotate(a);
  upcomingOdometryOffsetMm.rotation = normalizeAngle(a + sign * offset.rotation);

  if(observed.supportLeg == pendulumPlayer.supportLeg)
    upcomingOdometryOffsetValid = observed.te - observed.t > 0.04f;
  else
  {
    // The executed player has already switched: its next step comes on top.
    upcomingOdometryOffsetValid = false;
    const StepSize& ahead = pendulumPlayer.next.s;
    upcomingOdometryOffsetMm.translation +=
        Vector2<>(ahead.translation.x, ahead.translation.y).rotate(upcomingOdometryOffsetMm.rotation);
    upcomingOdometryOffsetMm.rotation = normalizeAngle(upcomingOdometryOffsetMm.rotation + ahead.rotation);
  }

  const Pose2D& upcomingScale = p.odometryUpcomingScale;
  upcomingOdometryOffsetMm.translation.x *= upcomingScale.translation.x;
  upcomingOdometryOffsetMm.translation.y *= upcomingScale.translation.y;
  upcomingOdometryOffsetMm.rotation *= upcomingScale.rotation;
  const Pose2D& scale = p.odometryScale;
  odometryOffsetMm.translation.x *= scale.translation.x;
  odometryOffsetMm.translation.y *= scale.translation.y;
  odometryOffsetMm.rotation *= scale.rotation;

  lastSupportLeg = observed.supportLeg;
  lastStepOffset = d;

  plot(plotUpcomingOdometryOffsetX, upcomingOdometryOffsetMm.translation.x);
  plot(plotUpcomingOdometryOffsetY, upcomingOdometryOffsetMm.translation.y);
  plot(plotUpcomingOdometryOffsetR, upcomingOdometryOffsetMm.rotation);

  // In target mode the target stays relative to the moved robot.
  const MotionRequest& motionRequest = *getMotionRequest();
  if(motionRequest.complexWalkRequest.mode == WalkRequest::targetMode)
    requestedWalk -= odometryOffsetMm;
}
