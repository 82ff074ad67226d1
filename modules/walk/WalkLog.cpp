/*
 * Collects running statistics of the walk and prints them as one line. While the engine steps,
 * execute adds one value per cycle to the load and torso rings, and logStep adds the values that
 * depend on the walk action. At the first cycle of a step logStep also compares the state reached
 * with the end state stored when the previous step began. haveStep tells whether such a stored
 * state exists, so it is dropped whenever stepping stops.
 */
#include "modules/walk/WalkLog.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/Logging.h"
#include "tools/files/TraceFile.h"

namespace
{
  constexpr int printPeriodFrames = 500;
  enum : int
  {
    leftLegFirst = 11, leftLegLast = 15, leftKnee = 13,
    rightLegFirst = 17, rightLegLast = 21, rightKnee = 19
  };

  // The two trailing members of a joint entry carry single-precision values.
  double fourth(const JointValue& joint)
  {
    // Copying the bytes reads the member as a float without breaking the aliasing rules.
    float value;
    std::memcpy(&value, &joint.reserved1, sizeof(value));
    return value;
  }
  double fifth(const JointValue& joint)
  {
    float value;
    std::memcpy(&value, &joint.reserved2, sizeof(value));
    return value;
  }
}

void WalkLog::init()
{
  if(std::FILE* f = openTraceFile(fileName, true))
  {
    std::fputs("-------------------------------\n", f);
    std::fclose(f);
  }
}

void WalkLog::resetStatistics()
{
  // Two loops are needed because rings of different capacity are different types and cannot share
  // one initialiser list.
  for(auto* ring : {&leftLegSum, &rightLegSum, &leftKneeValue, &rightKneeValue, &torsoRoll, &torsoPitch, &weightSums,
                    &stepDurations, &targetShiftX, &targetShiftY})
    ring->clear();
  for(auto* ring : {&endErrorX, &endErrorY, &endErrorVx, &endErrorVy, &absEndErrorX, &absEndErrorY, &absEndErrorVx,
                    &absEndErrorVy})
    ring->clear();
}

void WalkLog::execute()
{
  const WalkingEngineOutput& engine = *getWalkingEngineOutput();
  // Standing keeps the statistics and drops only the pending prediction, so the first step after a
  // pause is not compared with an outdated one. An inactive engine clears the rings as well.
  if(!engine.active || engine.standing)
  {
    haveStep = false;
    if(!engine.active)
      resetStatistics();
    return;
  }
  const JointValues& joints = getJointData()->joints;
  double left = 0., right = 0.;
  for(int i = leftLegFirst; i <= leftLegLast; ++i)
    left += fifth(joints[i]);
  for(int i = rightLegFirst; i <= rightLegLast; ++i)
    right += fifth(joints[i]);
  leftLegSum.add(left);
  rightLegSum.add(right);
  leftKneeValue.add(fifth(joints[leftKnee]));
  rightKneeValue.add(fifth(joints[rightKnee]));
  torsoRoll.add(getTorsoAngles()->angleX);
  torsoPitch.add(getTorsoAngles()->angleY);
  leftKneeFourth = fourth(joints[leftKnee]);
  rightKneeFourth = fourth(joints[rightKnee]);

  // These three inputs are optional, and logStep dereferences them without checking.
  if(getWalkStatePercept() && getCurrentWalkState() && getCurrentWalkAction())
    logStep();

  const FrameInfo& frame = *getFrameInfo();
  // A line needs 500 logged cycles and, if walk states are provided, 30 compared steps. It then
  // waits for the next frame number divisible by 500.
  if(leftLegSum.isFull() && (endErrorX.isFull() || !getCurrentWalkState()) &&
     frame.frameNumber % printPeriodFrames == 0)
  {
    char line[512];
    formatLine(line, sizeof(line));
    logging::info("%s\n", line);
    if(std::FILE* f = openTraceFile(fileName, true))
    {
      std::fprintf(f, "%d %s\n", frame.timeMs, line);
      std::fclose(f);
    }
  }
}

void WalkLog::logStep()
{
  const CurrentWalkAction& current = *getCurrentWalkAction();
  weightSums.add(getWalkStatePercept()->weightSum);
  stepDurations.add(current.walkAction.duration);
  int sup = current.walkAction.supportLeg;
  Vector2<> target = current.walkAction.swingTarget;
  // Support value 2 names no single foot. Using 0 keeps 1 - sup a valid index into the two feet.
  if(sup >= 2)
  {
    logging::info("WalkLog  sup >= 2. Bug?\n");
    sup = 0;
    target = Vector2<>();
  }
  // Right-support steps are mirrored so that left and right steps add up.
  const double m = sup == 1 ? -1. : 1.;
  if(current.timeActionRunning == 0.)
  {
    startTarget = target;
    if(haveStep)
    {
      // When the legs alternate, the foot about to swing is the one that carried the previous
      // step. Errors are expected minus reached.
      const int swing = 1 - sup;
      const WalkState& reached = getCurrentWalkState()->walkState();
      const double ex = expectedEnd.feet[swing].translation.x - reached.feet[swing].translation.x;
      const double ey = (expectedEnd.feet[swing].translation.y - reached.feet[swing].translation.y) * m;
      const double evx = expectedEnd.comVelocity.x - reached.comVelocity.x;
      const double evy = (expectedEnd.comVelocity.y - reached.comVelocity.y) * m;
      endErrorX.add(ex);
      endErrorY.add(ey);
      endErrorVx.add(evx);
      endErrorVy.add(evy);
      // Signed errors show a bias, absolute ones the size: +0.01 and -0.01 average to 0 signed but
      // to 0.01 here.
      absEndErrorX.add(std::fabs(ex));
      absEndErrorY.add(std::fabs(ey));
      absEndErrorVx.add(std::fabs(evx));
      absEndErrorVy.add(std::fabs(evy));
    }
    expectedEnd = current.endState;
    haveStep = true;
  }
  // Millimetres the target has moved since the step began: from 0.050 to 0.052 counts as 2. The
  // first cycle of each step adds a 0.
  targetShiftX.add((target.x - startTarget.x) * 1000.);
  targetShiftY.add((target.y - startTarget.y) * 1000. * m);
}

void WalkLog::formatLine(char* buffer, std::size_t size) const
{
  // Arguments must stay in the order of the format. The two knee values before the torso block are
  // those of the latest cycle, not means; end errors are scaled to mm and mm/s.
  std::snprintf(buffer, size,
                "WalkLog %4.2lf %4.2lf %4.2lf %4.2lf  %2.0lf %2.0lf torso x %6.3lf %6.3lf y %6.3lf %6.3lf w %4.1lf step t "
                "%6.4lf %6.4lf x %4.1lf %3.1lf y %4.1lf %3.1lf pred %4.1lf %4.1lf %4.1lf %4.1lf %4.1lf %4.1lf | %3.0lf "
                "%3.0lf %2.0lf %3.0lf %3.0lf %2.0lf",
                leftLegSum.mean(), rightLegSum.mean(), leftKneeValue.mean(), rightKneeValue.mean(), leftKneeFourth,
                rightKneeFourth, torsoRoll.mean(), torsoRoll.standardDeviation(), torsoPitch.mean(),
                torsoPitch.standardDeviation(), weightSums.mean(), stepDurations.mean(),
                stepDurations.standardDeviation(), targetShiftX.mean(), targetShiftX.standardDeviation(),
                targetShiftY.mean(), targetShiftY.standardDeviation(), endErrorX.mean() * 1000.,
                endErrorX.standardDeviation() * 1000., absEndErrorX.mean() * 1000., endErrorY.mean() * 1000.,
                endErrorY.standardDeviation() * 1000., absEndErrorY.mean() * 1000., endErrorVx.mean() * 1000.,
                endErrorVx.standardDeviation() * 1000., absEndErrorVx.mean() * 1000., endErrorVy.mean() * 1000.,
                endErrorVy.standardDeviation() * 1000., absEndErrorVy.mean() * 1000.);
}

MAKE_MODULE(WalkLog)
