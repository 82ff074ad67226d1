/*
 * Chooses a formation position for the player and publishes that position's target pose. The
 * execute step refreshes tables of last known robots and handles loading and saving of the agent's
 * weights; the update step picks the role from a fixed line-up, a ball claim for the goalie, the
 * learning agent, or a cost-based assignment with a vote over recent cycles. The agent is asked
 * once per decision interval, its role is held in between, and the player found closest to the
 * ball becomes striker whatever the agent chose. While learning, rewards add up between decisions
 * and a goal ends the episode.
 */
#include "modules/behavior2/FormationRoleLearner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "framework/Logging.h"
#include "modules/behavior2/GoalieBallClaim.h"

namespace
{
constexpr int maxPlayerNumber = 11;
constexpr int goalieNumber = 1; // the goalie keeps its place and takes no formation role
constexpr double lyingUprightZ = 0.15;
constexpr double nearTarget = 0.8;        // m: lying this close to a target costs more
constexpr double lyingNearPenalty = 5.0;  // cost units (about metres)
constexpr double lyingFarPenalty = 3.0;
constexpr double rulesDistanceWeight = 0.95;
constexpr double rulesBearingWeight = 0.05;
constexpr double trackDistanceWeight = 0.9;
constexpr double trackHeadingWeight = 0.1;
constexpr double ballDistancePenaltyScale = 10.0; // reward -1 per 10 m of ball from the centre, per cycle
constexpr double crowdingDistance = 1.0;          // m
constexpr double crowdingPenalty = 8.0;           // per upright teammate that close, per cycle
constexpr double goalReward = 100.0;
constexpr double firstTimedSaveStart = 290.0;  // s of game time, open interval
constexpr double firstTimedSaveEnd = 295.0;
constexpr double secondTimedSaveStart = 590.0;
constexpr double secondTimedSaveEnd = 595.0;
constexpr double noPlayerX = -8.0; // m: player 0 stands somewhere on the own half

// Fixed line-up of set plays by player number 0..11.
constexpr std::array<int, 12> lineUp = {
  FormationRole::OO, FormationRole::GK, FormationRole::SK, FormationRole::FL, FormationRole::FR, FormationRole::ST,
  FormationRole::WL, FormationRole::WR, FormationRole::WM, FormationRole::BR, FormationRole::BL, FormationRole::EX1R};

bool lying(const OtherRobotsData::Robot& robot)
{
  return robot.upright.z < lyingUprightZ;
}

// Extra cost for a robot on the ground, zero for an upright one. Lying 0.5 m from the target adds
// 5, lying 2 m away adds 3, and exactly 0.8 m counts as far.
double lyingPenalty(const OtherRobotsData::Robot& robot, double distance)
{
  if(!lying(robot))
    return 0.0;
  return distance < nearTarget ? lyingNearPenalty : lyingFarPenalty;
}

// Brings a configured value into [low, high] and says so when it was outside.
int clampConfigured(const char* key, int value, int low, int high, const char* why)
{
  if(value >= low && value <= high)
    return value;
  const int clamped = std::clamp(value, low, high);
  logging::error("FormationRoleLearner: config/FormationRoleLearner.cfg key %s=%d is outside %d..%d (%s); using %d\n",
                 key, value, low, high, why, clamped);
  return clamped;
}
} // namespace

// Sets the flag and returns its previous value through a single Access, so the first caller gets
// false and later ones true. The save code relies on this to run once per flag, however many
// cycles its condition holds.
bool FormationRoleLearner::setMark(bool ProcessFlags::*mark)
{
  const SharedState::Access<ProcessFlags> flags = sharedState().access<ProcessFlags>();
  const bool before = (*flags).*mark;
  (*flags).*mark = true;
  return before;
}

// Yields -1 for numbers outside 0..11; callers then keep the role they had already set.
int FormationRoleLearner::positionByNumber(int playerNumber)
{
  if(playerNumber < 0 || playerNumber >= static_cast<int>(lineUp.size()))
    return -1;
  return lineUp[static_cast<std::size_t>(playerNumber)];
}

// Saves under the number that execute last stored, because saveWeights refuses to write while that
// number is still 0. The flush comes after the save and needs the agent, which still exists while
// this body runs.
FormationRoleLearner::~FormationRoleLearner()
{
  if(!program)
    return;
  logging::info("@@ saving in the ~FormationRoleLearner\n");
  saveWeights(knownPlayerNumber);
  if(weightFiles)
    weightFiles->flush(*program);
}

void FormationRoleLearner::init()
{
  const FieldDimensions& field = *getFieldDimensions();
  // Every number gets an entry before any robot has been seen, so computeState can fill all its
  // teammate and opponent values from the first cycle on.
  for(int v = 1; v <= maxPlayerNumber; ++v)
  {
    Robot mate;
    mate.unum = v;
    mate.pose = Pose2D(0.0, -field.halfFieldLength, -field.halfFieldWidth);
    mateTable[v] = mate;
    Robot opponent;
    opponent.unum = v;
    // x is the half field width too: where an unseen opponent is assumed.
    opponent.pose = Pose2D(0.0, field.halfFieldWidth, field.halfFieldWidth);
    opponentTable[v] = opponent;
  }
  trackedPositions = {FormationRole::SK};
  // Must have one entry per tracked position: trackClosestPlayers writes both lists by the same
  // index, and the step methods read entry 0 as the player closest to the ball.
  closestPlayers.assign(1, 0);
  opponentDistances.reserve(64);

  nbLearningTeamMates = config.bindInt("nbLearningTeamMates", 5);
  nbObservableOpponents = config.bindInt("nbObservableOpponents", 5);
  nbRoles = config.bindInt("nbRoles", 12);
  learningPhase = config.bindBool("learningPhase", true);
  runningPhase = config.bindBool("runningPhase", false);
  decisionInterval = static_cast<long>(static_cast<int>(config.bindInt("approximateTimeStep", 100)));
  // Has to run before the agent is built, since the state size and the number of actions come from
  // the values limited here.
  validateConfiguration();

  // The agent takes about 200 MB; only a player that learns or plays with it needs one.
  if(learningPhase || runningPhase)
  {
    // Six values describe ball and player, three each of the m - 1 teammates and two each of the o
    // opponents: 6 + 3(m - 1) + 2o = 3m + 2o + 3. The defaults m = 5 and o = 5 give 6 + 12 + 10 =
    // 28. computeState must write exactly this many.
    const int numStateVars = 3 * nbLearningTeamMates + 2 * nbObservableOpponents + 3;
    program = std::make_unique<FormationRLProgram>(numStateVars, nbRoles);
    if(learningPhase)
      weightFiles = std::make_unique<FormationWeightFiles>(FormationProjector::numFeatures);
  }

  firstDecision = true;
  cycleCounter = 0;
  rewardSum = 0.0;
  logging::info("learning=%d running=%d supOptionDuration=%ld\n", learningPhase ? 1 : 0, runningPhase ? 1 : 0,
                decisionInterval);
}

void FormationRoleLearner::validateConfiguration()
{
  // The state holds m - 1 teammates other than this player out of the 11 of a team,
  // and the o nearest of the (at least) 11 opponents of the opponent table.
  nbLearningTeamMates = clampConfigured("nbLearningTeamMates", nbLearningTeamMates, 2, maxPlayerNumber,
                                        "the state needs one teammate at least and holds at most ten");
  nbObservableOpponents = clampConfigured("nbObservableOpponents", nbObservableOpponents, 0, maxPlayerNumber,
                                          "a team has eleven players");
  nbRoles = clampConfigured("nbRoles", nbRoles, 1, numPositions - FormationRole::FL,
                            "positions 4..15 are the ones to choose from");
  // The lower limit of 1 matters because the step methods take the cycle counter modulo this
  // value.
  decisionInterval = clampConfigured("approximateTimeStep", static_cast<int>(decisionInterval), 1,
                                     std::numeric_limits<int>::max(), "cycles between two decisions");
}

int FormationRoleLearner::ownNumber() const
{
  return getPlayerInfo()->unum;
}

void FormationRoleLearner::execute()
{
  updateTeamTable();
  const int unum = ownNumber();
  if((learningPhase || runningPhase) && unum >= 2 && program)
  {
    // Loading comes before the timed saves, as both use the same path: a save falling due in the
    // first cycle would otherwise write out weights that had not yet been read from the file.
    initFA();
    stopFA();
    updateMatesAndOpponents();
  }
  if(unum >= 2)
    knownPlayerNumber = unum;
  if(weightFiles && program)
    weightFiles->poll(*program);
}

// Entries are overwritten but not removed, so a teammate absent from this cycle's list keeps its
// last known pose. The player's own entry is written last and wins over a listed teammate with the
// same number.
void FormationRoleLearner::updateTeamTable()
{
  for(const Robot& mate : getOtherRobots()->teammates)
    teamTable[mate.unum] = mate;
  ownEntry.unum = ownNumber();
  ownEntry.pose = getRobotPose()->pose;
  ownEntry.upright = getUprightVec()->vec;
  teamTable[ownEntry.unum] = ownEntry;
}

void FormationRoleLearner::updateMatesAndOpponents()
{
  for(const Robot& mate : getOtherRobots()->teammates)
    mateTable[mate.unum] = mate;
  for(const Robot& opponent : getOtherRobots()->opponents)
    opponentTable[opponent.unum] = opponent;
}

// The role starts as striker, which is what remains when no branch below assigns another. The pose
// is looked up at the end, once the role is final.
void FormationRoleLearner::update(FormationRole& formationRole)
{
  const int playMode = getGamestate()->playmodeInt;
  const int unum = ownNumber();
  formationRole.role = FormationRole::SK;

  if(playMode == beforeKickOff || playMode == oppKickOff || playMode == ownScored || playMode == oppScored)
  {
    // The terminal update must precede setting firstDecision below, because it returns at once
    // when that flag is set. The same flag makes it act only in the first cycle of a goal mode
    // that lasts longer.
    if((playMode == ownScored || playMode == oppScored) && learningPhase && unum >= 2 && program)
      updateRLTerminalProgram();
    const int position = positionByNumber(unum);
    if(position >= 0)
      formationRole.role = position;
    firstDecision = true;
  }
  else if(unum == 1)
  {
    // At the own kick-off the goalie does not claim the ball, whatever the distances.
    if(playMode == ownKickOff)
      formationRole.closestToBall = false;
    else
      formationRole.closestToBall =
        GoalieBallClaim::claims(getBallPos()->absPos, getRobotPose()->pose.translation,
                                getFieldDimensions()->halfFieldLength, getOtherRobots()->teammates,
                                getOtherRobots()->opponents);
    formationRole.role = formationRole.closestToBall ? FormationRole::GKSK : FormationRole::GK;
  }
  else if(unum >= 2)
    fieldPlayerRole(formationRole, playMode, unum);

  if(unum == 0)
  {
    // The random x lies between -8 and 0, for instance -2 when drand48 gives 0.25. It lasts only
    // if the formation has no target for this role, as publishPose otherwise replaces the pose.
    formationRole.role = FormationRole::OO;
    formationRole.pose = Pose2D(0.0, noPlayerX * drand48(), 0.0);
  }
  publishPose(formationRole);
}

void FormationRoleLearner::fieldPlayerRole(FormationRole& formationRole, int playMode, int unum)
{
  // Runs ahead of the step methods because they read closestPlayers to decide who plays striker in
  // this same cycle.
  if((learningPhase || runningPhase) && program)
    trackClosestPlayers();
  if(playMode == gameOver)
  {
    const int position = positionByNumber(unum);
    if(position >= 0)
      formationRole.role = position;
    // The mode persists over many cycles, and the mark limits the save to the first of them.
    if(!setMark(&ProcessFlags::gameOverSave))
      saveWeights(unum);
  }
  else if(learningPhase && program)
  {
    // The new state has to be in place before the step, which learns from it and picks the next
    // action for it.
    computeState();
    learningStep(formationRole);
  }
  else if(runningPhase && program)
  {
    computeState();
    runningStep(formationRole);
  }
  else
  {
    // As striker the player keeps the role preset by update and records only itself. Otherwise
    // assignByRules fills this cycle's slot for all the positions it handles. The index moves on
    // after either path, so one slot stands for one cycle.
    if(findStriker() == unum)
      assignmentHistory[FormationRole::SK][static_cast<std::size_t>(historyIndex)] = unum;
    else
      formationRole.role = assignByRules();
    historyIndex = (historyIndex + 1) % historyLength;
  }
}

// Copies the target of the chosen role. When the formation has none, the pose stays as it was and
// the gap is logged.
void FormationRoleLearner::publishPose(FormationRole& formationRole)
{
  const Pose2D* target = getFormationOutput()->positions.find(formationRole.role);
  if(target)
  {
    formationRole.pose = *target;
    return;
  }
  logging::info("%d\n%s\n", getFormationOutput()->positions.size(), FormationRole::getPositionName(formationRole.role));
  logging::error("@@ >> role not found\n");
}

Vector2<> FormationRoleLearner::formationTarget(int position) const
{
  // The formation is expected to hold positions 3..12; a missing one counts as the field centre.
  const Pose2D* target = getFormationOutput()->positions.find(position);
  return target ? target->translation : Vector2<>();
}

// Mostly distance, with a small signed share for the bearing. A robot at the origin with rotation
// 0 and a target at (3, 4) costs 0.95 * 5 + 0.05 * 0.927, about 4.80; lying down it would cost
// 7.80.
double FormationRoleLearner::assignmentCost(const Robot& robot, const Vector2<>& t)
{
  const Vector2<>& r = robot.pose.translation;
  const double d = (t - r).abs();
  // The bearing difference is used unwrapped, as the players compare it alike.
  const double cost = rulesDistanceWeight * d + rulesBearingWeight * (std::atan2(t.y - r.y, t.x - r.x) - robot.pose.rotation);
  return cost + lyingPenalty(robot, d);
}

// Picks the cheapest robot for the striker's formation target, which need not be the ball
// position. On equal cost the first in table order stays, and the player's own number is returned
// when there is no candidate.
int FormationRoleLearner::findStriker() const
{
  const Vector2<> t = formationTarget(FormationRole::SK);
  int best = ownNumber();
  double bestCost = std::numeric_limits<double>::max();
  for(const auto& [number, robot] : teamTable)
  {
    if(number == 1) // the goalkeeper is never a field player's candidate
      continue;
    const double cost = assignmentCost(robot, t);
    if(cost < bestCost)
    {
      best = number;
      bestCost = cost;
    }
  }
  return best;
}

// Greedy assignment in position order: each position takes the cheapest robot still free, so
// earlier positions have first choice. Every player works this out for the whole team from its own
// table, then looks up how often it was itself chosen. The vote keeps one noisy cycle from
// switching the role.
int FormationRoleLearner::assignByRules()
{
  const int unum = ownNumber();
  std::array<bool, 64> assigned{}; // by player number; numbers beyond count as never assigned
  const auto isAssigned = [&](int number) {
    return number >= 0 && number < static_cast<int>(assigned.size()) && assigned[static_cast<std::size_t>(number)];
  };
  for(int q = FormationRole::SK; q <= FormationRole::BR; ++q)
  {
    const Vector2<> t = formationTarget(q);
    // The own number is the starting value, so it is also the result when no candidate is left for
    // a position.
    int best = unum;
    double bestCost = std::numeric_limits<double>::max();
    for(const auto& [number, robot] : teamTable)
    {
      if(number == goalieNumber || isAssigned(number))
        continue;
      const double cost = assignmentCost(robot, t);
      if(cost < bestCost)
      {
        best = number;
        bestCost = cost;
      }
    }
    assignmentHistory[static_cast<std::size_t>(q)][static_cast<std::size_t>(historyIndex)] = best;
    if(best >= 0 && best < static_cast<int>(assigned.size()))
      assigned[static_cast<std::size_t>(best)] = true;
  }

  // Vote over the last cycles; "SK" takes no part, so a player on no other position is the striker.
  int winner = FormationRole::SK;
  int winnerCount = 0;
  for(int q = FormationRole::FL; q <= FormationRole::BR; ++q)
  {
    const auto& slots = assignmentHistory[static_cast<std::size_t>(q)];
    const int count = static_cast<int>(std::count(slots.begin(), slots.end(), unum));
    // The strict comparison lets the earlier position win a tie: with 4 votes for position 5 and 4
    // for position 7, the result is 5.
    if(count > winnerCount)
    {
      winner = q;
      winnerCount = count;
    }
  }
  return winner;
}

// Angle from a to b in radians, positive counterclockwise: (1, 0) to (0, 1) gives pi/2, the
// reverse gives -pi/2, and opposite vectors give +pi. A zero vector is left unscaled, which makes
// both products 0 and the result pi/2 instead of a NaN.
double FormationRoleLearner::signedAngle(Vector2<> a, Vector2<> b)
{
  const double aLength = a.abs();
  const double bLength = b.abs();
  if(aLength != 0.0)
    a = a * (1.0 / aLength);
  if(bLength != 0.0)
    b = b * (1.0 / bLength);
  // Clamped: unit vectors can have a dot product just past 1, and a NaN here
  // would become an undefined feature index.
  const double angle = std::acos(std::clamp(a * b, -1.0, 1.0));
  return a.x * b.y - a.y * b.x >= 0.0 ? angle : -angle;
}

// Finds the best placed robot for each tracked position, with the ball itself as the striker's
// target. Unlike in findStriker, number 1 competes here too. A robot already taken by an earlier
// position is passed over.
void FormationRoleLearner::trackClosestPlayers()
{
  std::array<bool, 64> assigned{};
  const Vector2<>& ball = getBallPos()->absPos;
  for(std::size_t i = 0; i < trackedPositions.size(); ++i)
  {
    const int p = trackedPositions[i];
    const Vector2<> t = p == FormationRole::SK ? ball : formationTarget(p);
    int best = ownNumber();
    double bestCost = std::numeric_limits<double>::max();
    for(const auto& [number, robot] : teamTable)
    {
      if(number >= 0 && number < static_cast<int>(assigned.size()) && assigned[static_cast<std::size_t>(number)])
        continue;
      const Vector2<> toTarget = t - robot.pose.translation;
      const double d = toTarget.abs();
      const Vector2<> heading(std::cos(robot.pose.rotation), std::sin(robot.pose.rotation));
      // A robot standing exactly on the target has no direction to it; the test avoids dividing by
      // zero.
      const double facing = d == 0.0 ? 0.0 : heading * (toTarget * (1.0 / d));
      const double cost = trackDistanceWeight * d + trackHeadingWeight * facing + lyingPenalty(robot, d);
      if(cost < bestCost)
      {
        best = number;
        bestCost = cost;
      }
    }
    closestPlayers[i] = best;
    if(best >= 0 && best < static_cast<int>(assigned.size()))
      assigned[static_cast<std::size_t>(best)] = true;
  }
}

void FormationRoleLearner::computeState()
{
  const int playMode = getGamestate()->playmodeInt;
  if(playMode == ownScored || playMode == oppScored)
    return;
  const double half = getFieldDimensions()->halfFieldLength;
  const Vector2<> ownGoal(-half, 0.0);
  const Vector2<> oppGoal(half, 0.0);
  const Vector2<> ref(half, 0.0);
  const Vector2<>& b = getBallPos()->absPos;
  const Pose2D& g = getRobotPose()->pose;
  const Vector2<> heading(std::cos(g.rotation), std::sin(g.rotation));
  Tavrel::PVector<double>& x = program->nextState();
  int k = 0;
  // The projector cuts each entry to its integer part, so a distance of 7.9 m reaches the agent as
  // 7 and an angle of -0.6 rad as 0.
  x[k++] = (b - ownGoal).abs();
  x[k++] = (b - oppGoal).abs();
  x[k++] = signedAngle(oppGoal - b, ownGoal - b);
  x[k++] = getBallPos()->relativePos.abs();
  x[k++] = signedAngle(b - g.translation, heading);
  x[k++] = signedAngle(ref, g.translation - b);

  int mates = 0;
  for(const auto& [number, mate] : mateTable)
  {
    // Takes the first m - 1 teammates in table order, not the nearest. The table holds at least
    // eleven numbers, so ten remain without the player itself, enough for the largest permitted m.
    if(mates == nbLearningTeamMates - 1)
      break;
    if(number == ownNumber())
      continue;
    const Vector2<>& q = mate.pose.translation;
    x[k++] = (b - q).abs();
    x[k++] = signedAngle(b - q, Vector2<>(std::cos(mate.pose.rotation), std::sin(mate.pose.rotation)));
    x[k++] = signedAngle(ref, q - b);
    ++mates;
  }

  opponentDistances.clear();
  for(const auto& [number, opponent] : opponentTable)
    opponentDistances.emplace_back(static_cast<float>((opponent.pose.translation - b).abs()), opponent.pose.translation);
  const std::size_t taken = std::min(opponentDistances.size(), static_cast<std::size_t>(nbObservableOpponents));
  // Only the nearest entries need sorting. The limits on the configuration and the eleven preset
  // opponents ensure that as many are taken as the state has room for.
  std::partial_sort(opponentDistances.begin(), opponentDistances.begin() + static_cast<std::ptrdiff_t>(taken),
                    opponentDistances.end(),
                    [](const auto& l, const auto& r) { return l.first < r.first; });
  for(std::size_t i = 0; i < taken; ++i)
  {
    const Vector2<>& q = opponentDistances[i].second;
    x[k++] = (b - q).abs();
    x[k++] = signedAngle(ref, q - b);
  }
}

// Per-cycle part of the reward. With the ball 5 m from the centre and one upright teammate within
// 1 m, a cycle costs 0.5 + 8 = 8.5. A fallen player is spared the ball term but not the crowding
// term.
void FormationRoleLearner::addFrameReward()
{
  const Vector2<>& b = getBallPos()->absPos;
  if(!getFallState()->fallen)
    rewardSum -= b.abs() / ballDistancePenaltyScale;
  const Vector2<>& g = getRobotPose()->pose.translation;
  for(const auto& [number, mate] : mateTable)
    if(number != ownNumber() && !lying(mate) && (mate.pose.translation - g).abs() < crowdingDistance)
      rewardSum -= crowdingPenalty;
}

// Opens the sum for a new decision with the formation's displacement for the chosen role, and
// notes the ball position against which the next decision measures progress.
void FormationRoleLearner::startRewardSum(int role)
{
  rewardSum = getFormationOutput()->displacement(role);
  lastBallPosition = getBallPos()->absPos;
}

// Storing the role after the override is what later tells learningStep whether the last decision
// was the agent's or the striker rule's.
void FormationRoleLearner::overrideStriker(FormationRole& formationRole)
{
  if(closestPlayers[0] == ownNumber())
    formationRole.role = FormationRole::SK;
  lastRole = formationRole.role;
}

void FormationRoleLearner::learningStep(FormationRole& formationRole)
{
  if(firstDecision)
  {
    program->initialize();
    formationRole.role = program->currentActionId() + FormationRole::FL;
    firstDecision = false;
    startRewardSum(formationRole.role);
    overrideStriker(formationRole);
    return;
  }
  addFrameReward();
  if(++cycleCounter % decisionInterval != 0)
  {
    // Between decisions the striker rule still applies every cycle, but lastRole is left alone, so
    // the player returns to the decided role once another is closer to the ball.
    formationRole.role = closestPlayers[0] == ownNumber() ? static_cast<int>(FormationRole::SK) : lastRole;
    return;
  }
  rewardSum += getBallPos()->absPos.x - lastBallPosition.x; // the ball's progress towards the opponent goal
  program->setReward(static_cast<float>(rewardSum));
  // A decision taken as striker was not the agent's: nothing to learn from it.
  if(lastRole != FormationRole::SK)
    program->step();
  // Action 0 stands for FL, and higher ids for the positions after it. If the learning step was
  // skipped, the id is still that of the agent's previous action.
  formationRole.role = program->currentActionId() + FormationRole::FL;
  cycleCounter = 0;
  // Called before the striker override, so the displacement belongs to the agent's choice.
  startRewardSum(formationRole.role);
  overrideStriker(formationRole);
}

// Same rhythm as learningStep, but without rewards or weight changes. The first action comes from
// initialize and therefore from the behaviour policy; later ones come from the target policy.
void FormationRoleLearner::runningStep(FormationRole& formationRole)
{
  if(firstDecision)
  {
    program->initialize();
    formationRole.role = program->currentActionId() + FormationRole::FL;
    firstDecision = false;
    overrideStriker(formationRole);
    return;
  }
  if(++cycleCounter % decisionInterval != 0)
  {
    formationRole.role = closestPlayers[0] == ownNumber() ? static_cast<int>(FormationRole::SK) : lastRole;
    return;
  }
  cycleCounter = 0;
  program->proposeAction();
  formationRole.role = program->currentActionId() + FormationRole::FL;
  overrideStriker(formationRole);
}

// Closes the episode after a goal with 100 added or taken away. A running sum of -30 after this
// cycle's share becomes 70 for a goal scored and -130 for one conceded. Without a decision since
// the last restart there is nothing to close.
void FormationRoleLearner::updateRLTerminalProgram()
{
  if(firstDecision)
    return;
  logging::info("@@ updateRLTerminalProgram() unum=%d\n", ownNumber());
  addFrameReward();
  if(getGamestate()->playmodeInt == oppScored)
    rewardSum -= goalReward;
  else
    rewardSum += goalReward;
  program->setReward(static_cast<float>(rewardSum));
  if(lastRole != FormationRole::SK)
    program->step(); // from the last state before the goal
  // Makes further calls for the same goal return early and the next cycle of play start a new
  // episode.
  firstDecision = true;
  rewardSum = 0.0;
  cycleCounter = 0;
  lastBallPosition = Vector2<>();
}

void FormationRoleLearner::initFA()
{
  if(ownNumber() < 2 || sharedState().access<ProcessFlags>()->loaded)
    return;
  const std::string base = FormationWeightFiles::basePath(ownNumber(), nbLearningTeamMates, nbObservableOpponents);
  if(FormationWeightFiles::criticExists(base))
  {
    logging::info("@@ initFA from file=%s\n@@ player unum=%d\n", base.c_str(), ownNumber());
    FormationWeightFiles::load(*program, base);
  }
  // Set even when no file was found, so the player carries on with its initial weights and the
  // search is not repeated every cycle.
  sharedState().access<ProcessFlags>()->loaded = true;
}

void FormationRoleLearner::stopFA()
{
  if(ownNumber() < 2 || !learningPhase)
    return;
  const double t = getGamestate()->gametime;
  const bool over = getGamestate()->playmodeInt == gameOver;
  const auto timedSave = [&](double start, double end, bool ProcessFlags::*done) {
    // The mark is tested last, so it is not used up outside the time window. At 292 s the first
    // save fires, at exactly 290 s it does not; game over triggers whichever of the two has not
    // yet been done.
    if(((t > start && t < end) || over) && !setMark(done))
    {
      logging::info("@@ stopFA to save file at=%g\n", t);
      saveWeights(ownNumber());
    }
  };
  timedSave(firstTimedSaveStart, firstTimedSaveEnd, &ProcessFlags::firstTimedSave);
  timedSave(secondTimedSaveStart, secondTimedSaveEnd, &ProcessFlags::secondTimedSave);
}

void FormationRoleLearner::saveWeights(int unum)
{
  if(knownPlayerNumber == 0 || !learningPhase || !program || !weightFiles)
    return;
  // The path depends on the player number and both state sizes. initFA builds it with the same
  // call, so a change here must be made there as well or saved weights will not be found again.
  weightFiles->save(*program, FormationWeightFiles::basePath(unum, nbLearningTeamMates, nbObservableOpponents));
}

MAKE_MODULE(FormationRoleLearner)
