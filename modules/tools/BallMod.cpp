/*
 * Appends lines to two text files: the ball as seen, modelled and true together with the true
 * robot pose, and the estimated pose beside the true one. The seen ball is first brought from
 * robot to field coordinates, so that all three balls can be compared directly.
 */
#include "modules/tools/BallMod.h"

#include <cmath>

#include "tools/files/TraceFile.h"

namespace
{
constexpr double maxBallX = 15.0; // m: a ball further out (off the field) is not recorded
}

void BallMod::execute()
{
  const Pose2D& pose = getRobotPose()->pose;
  const Vector3<>& percept = getBallPercept()->pos;
  const double c = std::cos(pose.rotation), s = std::sin(pose.rotation);
  // A robot at (1, 2) turned by 90 degrees that sees the ball at (3, 0) gets (1, 5).
  const double perceptX = pose.translation.x + c * percept.x - s * percept.y;
  const double perceptY = pose.translation.y + s * percept.x + c * percept.y;
  const Vector2<>& ball = getBallPos()->absPos;
  const Groundtruth& truth = *getGroundtruth();

  // A file that cannot be opened skips its line for this cycle.
  if(std::FILE* file = openTraceFile(ballFile, true))
  {
    // A skipped ball still leaves a pose line below, so equal line numbers in the two files need
    // not mean the same cycle.
    if(truth.ball.x <= maxBallX)
      std::fprintf(file, " %lf %lf  %lf %lf  %lf %lf  %lf %lf %lf \n", perceptX, perceptY, ball.x, ball.y,
                   truth.ball.x, truth.ball.y, truth.myself.translation.x, truth.myself.translation.y,
                   truth.myself.rotation);
    std::fclose(file);
  }
  if(std::FILE* file = openTraceFile(poseFile, true))
  {
    std::fprintf(file, "%lf %lf %lf %lf %lf %lf\n", pose.translation.x, pose.translation.y, pose.rotation,
                 truth.myself.translation.x, truth.myself.translation.y, truth.myself.rotation);
    std::fclose(file);
  }
}

MAKE_MODULE(BallMod)
