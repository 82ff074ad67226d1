#include "modules/motion/ArmMotionPlayer.h"

void ArmMotionPlayer::step(int now, JointValues& joints, const RobotDimensions& dimensions,
                           const JointCalibration& calibration)
{
  double x = 0.0;
  if(index < 0)
  {
    index = 0;
    segmentStart = now;
    segmentDuration = frames[1].duration;
    running = true;
  }
  else
  {
    x = static_cast<double>(now - segmentStart) / segmentDuration;
    if(x >= 1.0)
    {
      if(index + 2 < static_cast<int>(frames.size()))
      {
        const int overrun = static_cast<int>((x - 1.0) * segmentDuration);
        ++index;
        segmentDuration = frames[index + 1].duration;
        segmentStart = now - overrun;
        x = static_cast<double>(overrun) / segmentDuration;
      }
      else
      {
        running = false;
        x = 1.0;
      }
    }
  }
  // An overrun longer than the next segment, or a clock that went back, would
  // extrapolate the pose beyond its keyframes.
  if(x > 1.0)
    x = 1.0;
  else if(!(x >= 0.0))
    x = 0.0;

  const ArmKeyFrame& a = frames[index];
  const ArmKeyFrame& b = frames[index + 1];
  switch(b.interpolation)
  {
    case ArmKeyFrame::handPoses:
      ArmKeyFrame::interpolate(a, b, x).solve(joints, dimensions, calibration);
      break;
    case ArmKeyFrame::jointAngles:
    {
      // An unreachable keyframe keeps the current joints in its copy.
      JointValues from = joints;
      JointValues to = joints;
      a.solve(from, dimensions, calibration);
      b.solve(to, dimensions, calibration);
      joints = JointValues::interpolate(from, to, x);
      break;
    }
    default:
      break;
  }
}
