/*
 * Chooses one pose per cycle and rebuilds the ball around it, then pairs up seen and reported
 * robots. execute stores the choice in chosenPose, which the pose and ball updates dereference, so
 * it has to run before them. Whichever ball wins, one of its two positions is recomputed from that
 * pose, so field and robot coordinates agree. The robot lists do not use the pose.
 */
#include "modules/teamcom/BeliefCombinator.h"

#include <algorithm>

void BeliefCombinator::execute()
{
  const LocalRobotPose& local = *getLocalRobotPose();
  const TeamRobotPose* team = getTeamRobotPose();
  // A confidence that compares neither way (not a number) takes the team's.
  if(team && !(local.confidence >= team->confidence))
    chosenPose = team;
  else
    chosenPose = &local;
}

void BeliefCombinator::update(RobotPose& robotPose)
{
  robotPose.pose = chosenPose->pose;
  robotPose.validity = chosenPose->validity;
  robotPose.confidence = chosenPose->confidence;
}

void BeliefCombinator::update(BallPos& ballPos)
{
  const LocalBallPos& local = *getLocalBallPos();
  const TeamBallPos* team = getTeamBallPos();
  const bool seenClose = local.confidence > 0.01 && local.relativePos.abs() < 0.5;
  if(team && local.confidence <= 0.1 && team->confidence >= 0.01 && !seenClose)
  {
    static_cast<BallPosData&>(ballPos) = *team;
    ballPos.relativePos = (team->absPos - chosenPose->pose.translation).rotate(-chosenPose->pose.rotation);
    // The relative position is only as good as the pose behind it: a team ball of 0.8 with a pose
    // of 0.5 gets 0.5.
    ballPos.confidence = std::min(ballPos.confidence, chosenPose->confidence);
  }
  else
  {
    static_cast<BallPosData&>(ballPos) = local;
    ballPos.absPos = chosenPose->pose * local.relativePos;
  }
}

void BeliefCombinator::update(OtherRobots& otherRobots)
{
  otherRobots.teammates.clear();
  otherRobots.opponents.clear();
  table.fill(nullptr);

  const auto merge = [&](const std::vector<Robot>& robots, bool teammates, bool local) {
    std::vector<Robot>& list = teammates ? otherRobots.teammates : otherRobots.opponents;
    for(const Robot& robot : robots)
    {
      // Numbers come from the server's texts and teammates' messages.
      if(static_cast<unsigned>(robot.unum) >= static_cast<unsigned>(numOfPlayers))
      {
        log << "bad unum (" << robot.unum << ")!" << std::endl;
        continue;
      }
      // A reference to the pointer, so clearing it below marks the robot as already written and
      // the final loop skips it. Own robots must be merged first, because only they are parked
      // here for a report to meet.
      const Robot*& entry = table[static_cast<std::size_t>(robot.unum + (teammates ? 0 : numOfPlayers))];
      if(entry)
      {
        list.push_back(robot.confidence > entry->confidence ? robot : *entry);
        entry = nullptr;
      }
      else if(local)
        entry = &robot;
      else
        list.push_back(robot);
    }
  };
  merge(getLocalOtherRobots()->teammates, true, true);
  merge(getLocalOtherRobots()->opponents, false, true);
  merge(getTeamOtherRobots()->teammates, true, false);
  merge(getTeamOtherRobots()->opponents, false, false);

  // What is still parked was seen by this robot but reported by nobody.
  for(int i = 0; i < numOfEntries; ++i)
    if(const Robot* robot = table[static_cast<std::size_t>(i)])
      (i < numOfPlayers ? otherRobots.teammates : otherRobots.opponents).push_back(*robot);
}

MAKE_MODULE(BeliefCombinator)
