/*
 * Keeps the score of each trial: execute() resets the sums on the first cycle, then adds up errors
 * and collects joints frame by frame, and scores the trial once, at its last frame or when the
 * error grows too large. A new best is written as a motion file and entered in a results table,
 * and each scored trial adds a line to an errors log. The cycle time measured along the way
 * becomes the time step of the saved motion.
 */
#include "modules/motionlearn/MoLeLog.h"

#include "framework/Controller.h"

#include <cstdio>
#include <ctime>
#include <fstream>

#include "modules/motionlearn/representations/MotionFrame.h"

namespace
{
constexpr double abortError = 1.5;    // rad^2: the rest of such a trial is not worth playing
constexpr std::size_t nameLimit = 254; // characters of a file name

std::tm localNow()
{
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}
} // namespace

MoLeLog::MoLeLog() : runStamp(localRunStamp()) {}

void MoLeLog::init()
{
  trials = 0;
  bestError = bestJointError = bestTorsoError = -1.0;
  startTime = getFrameInfo()->timeMs;
  errorsLogStart = true;
  evaluated = true;
}

// The arguments are always motion file, mapping name and run stamp; a format with two %s ignores
// the stamp, giving a name that runs share. Longer names are cut at 254 characters.
std::string MoLeLog::fileName(const char* format) const
{
  char name[nameLimit + 1];
  std::snprintf(name, sizeof(name), format, getMoLeAngleInput()->fileName.c_str(),
                getMoLeJointOutput()->mappingName.c_str(), runStamp.c_str());
  return name;
}

void MoLeLog::execute()
{
  const int now = getFrameInfo()->timeMs;
  const MoLeState& trial = *getMoLeState();
  if(!trial.trialRunning)
  {
    // Kept current between trials, or the first interval measured would span the whole pause.
    previousTime = now;
    return;
  }
  if(trial.newTrial)
  {
    aborted = evaluated = false;
    jointSum = torsoSum = 0.0;
    summed = 0;
    recordedJoints.clear();
    recordedJoints.reserve(getMoLeAngleInput()->frames.size()); // no growth during the trial
    ++trials;
    previousTime = now;
    return;
  }
  if(aborted)
    return;
  const int n = int(getMoLeAngleInput()->frames.size());
  accumulate(*getMoLePerformance(), trial.frame, n, trial.extraFrames);
  // With n = 100 and 50 extra frames the trial ends at frame 149; an aborted one is scored in the
  // same cycle.
  if((trial.frame == n - 1 + trial.extraFrames || aborted) && !evaluated)
    score();
  if(trial.frame < n)
    recordedJoints.push_back(getMoLeJointOutput()->joints);
  estimateTimeStep(now);
  previousTime = now;
}

void MoLeLog::accumulate(const MoLePerformance& p, int frame, int n, int extraFrames)
{
  if(p.error > abortError)
  {
    // The frames left to play count with this error, so a trial that goes
    // wrong early scores worse than one that goes wrong late.
    aborted = true;
    // For n = 100 and 50 extra frames, an error of 2.0 at frame 49, after 48 frames at 0.1, leaves
    // 100 frames: (4.8 + 200) / 148 = 1.38. At frame 129 it leaves 20: (12.8 + 40) / 148 = 0.36.
    const int left = n + extraFrames - 1 - frame;
    if(left > 0)
    {
      jointSum += left * p.jointError;
      torsoSum += left * p.torsoError;
      summed += left;
    }
  }
  else
  {
    jointSum += p.jointError;
    torsoSum += p.torsoError;
    ++summed;
  }
}

void MoLeLog::score()
{
  evaluated = true;
  const double joints = summed > 0 ? jointSum / summed : 0.0;
  const double torso = summed > 0 ? torsoSum / summed : 0.0;
  // A negative bestError means no best yet. A mean of exactly 0 is never taken as best, as a trial
  // with nothing summed gives it too.
  if((bestError < 0.0 || bestError > joints + torso) && torso > 0.0 && joints > 0.0)
  {
    bestJointError = joints;
    bestTorsoError = torso;
    bestError = joints + torso;
    saveResult();
    log << "Found new minimum, motion file saved!" << std::endl;
  }
  logErrors(joints, torso);
}

void MoLeLog::estimateTimeStep(int now)
{
  const float interval = float(now - previousTime);
  // Once the ring is full, the next slot holds the oldest interval, which leaves the sum before
  // being overwritten.
  ringIndex = (ringIndex + 1) % ringSize;
  if(intervalCount < ringSize)
  {
    ++intervalCount;
    intervalSum += interval;
  }
  else
    intervalSum = intervalSum - intervals[ringIndex] + interval;
  intervals[ringIndex] = interval;
  const float mean = intervalSum / intervalCount;
  const int estimate = int(mean + 0.5);
  if(estimate != timeStepEstimate)
    log << "WARNING: timestep varying, changed from " << timeStepEstimate << " to " << estimate << std::endl;
  timeStepEstimate = estimate;
}

void MoLeLog::saveResult()
{
  const std::string resultName = fileName("%s_%s_result_%s");
  if(!writeMotionFile(resultName, timeStepEstimate, recordedJoints))
    log << "Could not write " << resultName << std::endl;

  const std::string resultsName = fileName("%s_%s_results.log");
  // The old lines are read before the file is opened for writing, which empties it. This run's
  // earlier line is dropped by its name, so a run keeps one line, its latest best.
  std::vector<std::string> kept;
  {
    std::ifstream in(Controller::filePath(resultsName));
    std::string line;
    while(std::getline(in, line))
      if(line.compare(0, resultName.size(), resultName) != 0)
        kept.push_back(line);
  }
  FILE* file = std::fopen(Controller::filePath(resultsName).c_str(), "w");
  if(!file)
  {
    log << "Could not write " << resultsName << std::endl;
    return;
  }
  for(const std::string& line : kept)
    std::fprintf(file, "%s\n", line.c_str());
  std::fprintf(file, "%s  MSE %1.4f (torso %1.4f, joints %1.4f)  trials: %d  minutes: %ld\n", resultName.c_str(),
               bestError, bestTorsoError, bestJointError, trials, long(getFrameInfo()->timeMs - startTime) / 60000);
  std::fclose(file);
}

void MoLeLog::logErrors(double jointError, double torsoError)
{
  const std::string name = fileName("%s_%s_errors.log");
  FILE* file = std::fopen(Controller::filePath(name).c_str(), "a");
  if(!file)
  {
    log << "Could not write " << name << std::endl;
    return;
  }
  if(errorsLogStart)
  {
    std::fputs("\n", file);
    // Cleared only once the file is open, so a failed open does not lose the blank line between
    // runs.
    errorsLogStart = false;
  }
  const std::tm t = localNow();
  // tm_mon counts from 0 and tm_year from 1900.
  std::fprintf(file, "%s  [%02i/%02i/%04i_%02i:%02i:%02i]    %ld  %f %f  %f %f\n", runStamp.c_str(), t.tm_mon + 1,
               t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, long(getFrameInfo()->timeMs - startTime),
               jointError, torsoError, bestJointError, bestTorsoError);
  std::fclose(file);
}

MAKE_MODULE(MoLeLog)
