// Odometry of the pendulum walking engine: how far the robot moved since the
// previous cycle, and how far it will still move until its body stands over
// the next step's support foot, in the robot frame (mm, rad).

#include "modules/motion/QuenmarWalkingEngine/QuenmarOdometry.h"

#include "math/Common.h"

namespace
{
// s: the upcoming offset is trusted until this little of the observed step is left.
constexpr float minRestOfStep = 0.04f;
} // namespace

void QuenmarOdometry::update(const Cycle& cycle, const QuenmarWalkingEngineParameters& p)
{
  if(p.odometryUseTorsoMatrix)
    updateFromTorso(cycle);
  else
    updateFromSteps(cycle);

  updateUpcoming(cycle, p);

  const Pose2D& scale = p.odometryScale;
  offsetMm.translation.x *= scale.translation.x;
  offsetMm.translation.y *= scale.translation.y;
  offsetMm.rotation *= scale.rotation;

  lastSupportLeg = cycle.observed.supportLeg;
  lastStepOffset = cycle.stepOffset;
}

void QuenmarOdometry::updateFromTorso(const Cycle& cycle)
{
  // The ground frame of this cycle in that of the previous one, through the
  // torso's motion over the support foot. The first active cycle only
  // remembers the pose.
  if(lastTorsoPose.translation.z != 0.)
  {
    const Pose3D moved = lastTorsoPose * cycle.torsoOffset * cycle.torsoPose.inverse();
    offsetMm = Pose2D(moved.rotation.getZAngle(), moved.translation.x, moved.translation.y);
  }
  lastTorsoPose = cycle.torsoPose;
}

void QuenmarOdometry::updateFromSteps(const Cycle& cycle)
{
  // Half of the swinging foot's change, and at a change of the support leg
  // the whole step that was just completed.
  const PendulumParameters::StepSize& s = cycle.observed.s;
  const PendulumParameters::StepSize& d = cycle.stepOffset;
  const bool sameLeg = cycle.observed.supportLeg == lastSupportLeg;
  const double factor = sameLeg ? 0. : 2.;
  offsetMm = Pose2D(static_cast<float>((factor * s.rotation + d.rotation - lastStepOffset.rotation) * 0.5f),
                    (factor * s.translation.x + d.translation.x - lastStepOffset.translation.x) / 2.,
                    (factor * s.translation.y + d.translation.y - lastStepOffset.translation.y) / 2.);
}

void QuenmarOdometry::updateUpcoming(const Cycle& cycle, const QuenmarWalkingEngineParameters& p)
{
  // The way from here until the body stands over the next step's support
  // foot: the step planner aims its steps with the same quantity. The body
  // lies half the swinging foot's offset ahead of the support foot.
  const PendulumPlayer& observed = cycle.observed;
  const PendulumParameters::StepSize& n = observed.next.s;
  const PendulumParameters::StepSize& d = cycle.stepOffset;
  const Vector2<> way(n.translation.x - d.translation.x / 2., n.translation.y - d.translation.y / 2.);
  const double a = normalizeAngle(static_cast<double>(n.rotation - d.rotation / 2.f));
  const double sign = observed.supportLeg == SupportLeg::right ? 1. : -1.;
  const Pose2D& offset = p.odometryUpcomingOffset;
  upcomingOffsetMm.translation = way + Vector2<>(offset.translation.x, sign * offset.translation.y).rotate(a);
  upcomingOffsetMm.rotation = normalizeAngle(a + sign * offset.rotation);

  const PendulumPlayer& executed = cycle.executed;
  if(observed.supportLeg == executed.supportLeg)
    upcomingOffsetValid = observed.te - observed.t > minRestOfStep;
  else
  {
    // The executed player has already switched: its next step comes on top.
    upcomingOffsetValid = false;
    const PendulumParameters::StepSize& ahead = executed.next.s;
    upcomingOffsetMm.translation +=
        Vector2<>(ahead.translation.x, ahead.translation.y).rotate(upcomingOffsetMm.rotation);
    upcomingOffsetMm.rotation = normalizeAngle(upcomingOffsetMm.rotation + ahead.rotation);
  }

  const Pose2D& upcomingScale = p.odometryUpcomingScale;
  upcomingOffsetMm.translation.x *= upcomingScale.translation.x;
  upcomingOffsetMm.translation.y *= upcomingScale.translation.y;
  upcomingOffsetMm.rotation *= upcomingScale.rotation;
}
