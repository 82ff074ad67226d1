/*
 * Runs the parser as a module inside a test harness, with a scripted module feeding it, and checks
 * what it publishes after each cycle. A test hands its messages to ParserRun, which puts them into
 * static members of the scripted provider and then initialises the harness. Each run(1) delivers
 * the next message, lets the parser work on it and returns the printed text. The tests then read
 * the representations through get and compare values, including what is kept or cleared when a
 * later message leaves an item out. Because the script is static, no two ParserRun objects are in
 * use at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "framework/Module.h"
#include "modules/simulation/Parser.h"
#include "modules/simulation/representations/JointId.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"
#include "support/ShippedFiles.h"

// Stands in for the server connection: delivers one scripted message per cycle
// (the last one again once the script is used up).
MODULE(ScriptedServerMessage)
  PROVIDES(ServerMessage)
END_MODULE

class ScriptedServerMessage : public ScriptedServerMessageBase
{
public:
  // Static, so that a test can set them without holding the module instance. ParserRun fills them
  // before the harness is initialised, and the next ParserRun overwrites them.
  static std::vector<std::string> script;
  static std::string teamname;
  static int unum;

  void update(ServerMessage& serverMessage) override
  {
    serverMessage.teamname = teamname;
    serverMessage.unum = unum;
    // Past the end of the script the message is not assigned, so the representation still holds
    // the text of the cycle before.
    if(next < script.size())
      serverMessage.message = script[next++];
  }

private:
  // Belongs to the instance, unlike the script, so a newly created module starts again at the
  // first message.
  std::size_t next = 0;
};
std::vector<std::string> ScriptedServerMessage::script;
std::string ScriptedServerMessage::teamname = "Veltrunes";
int ScriptedServerMessage::unum = 0;
MAKE_MODULE(ScriptedServerMessage)

namespace
{
// The newline before parserModules keeps the first appended line apart from the provider entry.
const std::string moduleConfiguration = "[main]\nScriptedServerMessage ServerMessage\n" + testsupport::parserModules;

// Start of a message for tests about other items. It names neither player number nor side, so
// repeating it leaves the side set by an earlier message in place.
const std::string head = "(time (now 1))(GS (t 0) (pm PlayOn))";

// A harness running the parser over a script of messages.
class ParserRun
{
public:
  // The default team name and number stand for tests that do not care about them. Tests with
  // robots or heard team messages pass "Ours", because the parser compares that name with the one
  // in the message.
  explicit ParserRun(std::vector<std::string> messages, const std::string& teamname = "Veltrunes", int unum = 0)
    : harness(moduleConfiguration)
  {
    // The statics must be filled before the harness runs its first cycle, since the provider reads
    // them in update.
    ScriptedServerMessage::script = std::move(messages);
    ScriptedServerMessage::teamname = teamname;
    ScriptedServerMessage::unum = unum;
    harness.enableLog();
    // Kept in a member because ASSERT macros return from a void function and cannot be used in a
    // constructor. Each test asserts it before running cycles.
    initialized = harness.init();
  }

  // Runs cycles and returns what was printed.
  std::string run(int cycles)
  {
    return testsupport::ModuleHarness::captureOutput([&] { harness.runCycles(cycles); });
  }

  // Returns a reference into the harness, not a copy. Several tests take it once and see the new
  // values through it after further run calls.
  template <class R> const R& get() const { return *harness.get<R>(); }

  testsupport::ModuleHarness harness;
  bool initialized = false;
};
} // namespace

// Checks the values a reader finds in default-constructed representations, before any message has
// been parsed.
TEST(ParserModule, RepresentationsBeforeTheFirstUpdate)
{
  EXPECT_EQ(FrameInfo().time, -1.0);
  EXPECT_EQ(FrameInfo().cycleTime, 0.02); // the simulator's step per message, which the walk's clock advances by
  EXPECT_EQ(Gamestate().playmodeInt, noPlayMode);
  EXPECT_FALSE(PlayerInfo().isValid);
  // The mapping starts as the identity, so number 11 maps to 11.
  EXPECT_EQ(PlayerInfo().unumMapping[11], 11);
  const JointData jointData;
  // Entry 22 starts at -90 degrees in radians, not at 0. JointsSensorsAndFootForces checks that
  // parsing the 22 joints leaves this default alone.
  EXPECT_FLOAT_EQ(jointData.joints[22].angle, -1.5707964f);
  EXPECT_FLOAT_EQ(jointData.joints[21].hardness, 1.f);
}

// The same play mode text is sent to a right and a left player. KickOff_Right is the own kick-off
// for the first and the opponent's for the second, so the result depends on the side in the same
// message.
TEST(ParserModule, TimePlayerAndGameState)
{
  struct Case
  {
    std::string message;
    int teamInt;
    int playMode;
    // Chooses which of the two kick-off times the last check reads.
    bool ownKickOff;
  };
  const std::vector<Case> cases = {
    {"(time (now 12.5))(GS (unum 3) (team right) (t 0.00) (pm KickOff_Right))", 1, ownKickOff, true},
    {"(time (now 12.5))(GS (unum 3) (team left) (t 0.00) (pm KickOff_Right))", 0, oppKickOff, false},
  };
  for(const Case& c : cases)
  {
    ParserRun run({c.message});
    ASSERT_TRUE(run.initialized);
    const std::string output = run.run(1);
    EXPECT_NE(output.find("[Parser] received unum: 3\n"), std::string::npos) << output;
    const FrameInfo& frameInfo = run.get<FrameInfo>();
    EXPECT_EQ(frameInfo.time, 12.5);
    // The time in whole milliseconds: 12.5 s gives 12500.
    EXPECT_EQ(frameInfo.timeMs, 12500);
    EXPECT_EQ(frameInfo.frameNumber, 1);
    const PlayerInfo& playerInfo = run.get<PlayerInfo>();
    EXPECT_TRUE(playerInfo.isValid);
    EXPECT_EQ(playerInfo.unum, 3);
    EXPECT_EQ(playerInfo.teamInt, c.teamInt);
    EXPECT_EQ(playerInfo.teamname, "Veltrunes");
    const Gamestate& gamestate = run.get<Gamestate>();
    EXPECT_EQ(gamestate.playmodeInt, c.playMode);
    EXPECT_EQ(gamestate.gametime, 0.0);
    // The kick-off is stamped with the frame time of 12500 ms, not with the game time, which is 0
    // here.
    EXPECT_EQ(c.ownKickOff ? gamestate.ownKickOffTime : gamestate.oppKickOffTime, 12500);
  }
}

// Five messages in one run show what survives from cycle to cycle. The server clock goes 10.0,
// 10.02, 5.0, unreadable, 5.02, and the published time goes 10.0, 10.02, 10.02, unchecked, 10.04.
TEST(ParserModule, StateKeptAcrossMessagesAndFailedMessagesCount)
{
  ParserRun run({"(time (now 10.0))(GS (t 3.5) (pm PlayOn))", "(time (now 10.02))(GS (unum 4) (team left))",
                 "(time (now 5.0))(GS)", "garbage", "(time (now 5.02))(GS (t 4) (pm playon))"},
                "Ours", 7);
  ASSERT_TRUE(run.initialized);
  run.run(1);
  // Until the server says otherwise: the init message's number, left side.
  EXPECT_EQ(run.get<PlayerInfo>().unum, 7);
  EXPECT_EQ(run.get<PlayerInfo>().teamInt, 0);
  EXPECT_EQ(run.get<PlayerInfo>().teamname, "Ours");
  EXPECT_EQ(run.get<Gamestate>().playmodeInt, playOn);
  EXPECT_EQ(run.get<Gamestate>().gametime, 3.5);
  run.run(1);
  // The second message brings a number, which replaces the 7 from the start, but no play mode, so
  // playOn stays.
  EXPECT_EQ(run.get<PlayerInfo>().unum, 4);
  EXPECT_EQ(run.get<Gamestate>().playmodeInt, playOn); // kept
  EXPECT_NEAR(run.get<FrameInfo>().time, 10.02, 1e-5);
  run.run(1);
  // The server clock has jumped back from 10.02 to 5.0. The published time does not follow it
  // down; 5.0 only becomes the new reference.
  EXPECT_NEAR(run.get<FrameInfo>().time, 10.02, 1e-5);
  const std::string output = run.run(1);
  // The word garbage is read as a STR token where the grammar wants OBR, so the whole message
  // fails.
  EXPECT_NE(output.find("Parser error: syntax error, unexpected STR, expecting OBR"), std::string::npos);
  // The failed message still counts as a frame, so the number matches the cycles run and not the
  // messages understood.
  EXPECT_EQ(run.get<FrameInfo>().frameNumber, 4);
  run.run(1);
  // The step is measured from 5.0, the last time read before the failed message: 10.02 + (5.02 -
  // 5.0) = 10.04.
  EXPECT_NEAR(run.get<FrameInfo>().time, 10.04, 1e-5);
  EXPECT_EQ(run.get<FrameInfo>().frameNumber, 5);
  // Here a play mode is present but unknown, because the case of playon does not match. That
  // overwrites the earlier playOn, while a missing play mode would have kept it.
  EXPECT_EQ(run.get<Gamestate>().playmodeInt, unknownPlayMode);
  EXPECT_EQ(run.get<Gamestate>().gametime, 4.0);
}

// A robot with toes (type 4) reports them after its other joints; they land in
// the toe entries, and an unknown joint name is still reported.
TEST(ParserModule, ToeJointsOfARobotWithToes)
{
  // The first three names are known joints. The name llj8 is not, and its angle of 5 degrees makes
  // the parser print a warning.
  const std::string joints = "(HJ (n llj6) (ax 3))(HJ (n llj7) (ax 20))(HJ (n rlj7) (ax -10))(HJ (n llj8) (ax 5))";
  ParserRun run({head + joints});
  ASSERT_TRUE(run.initialized);
  const std::string logged = run.run(1);
  const JointData& jointData = run.get<JointData>();
  // Angles arrive in degrees and are published in radians, so 20 becomes about 0.349.
  EXPECT_FLOAT_EQ(jointData.joints[lToePitch].angle, static_cast<float>(20 * 3.141592653589793 / 180.0));
  EXPECT_FLOAT_EQ(jointData.joints[rToePitch].angle, static_cast<float>(-10 * 3.141592653589793 / 180.0));
  EXPECT_FLOAT_EQ(jointData.joints[lAnkleRoll].angle, static_cast<float>(3 * 3.141592653589793 / 180.0));
  // The log must not mention llj7, which shows that the toe joint was recognised and not just
  // stored next to a warning.
  EXPECT_EQ(logged.find("llj7"), std::string::npos) << logged;
  EXPECT_NE(logged.find("WARNING: llj8 joint angle"), std::string::npos) << logged;
}

// Three messages in a row check unit and axis conversion, rejection of values out of range, and
// which values outlive the message that brought them.
TEST(ParserModule, JointsSensorsAndFootForces)
{
  // All 22 joints, in an order unlike JointId's; joint i at i * 1.5 degrees.
  std::string joints;
  // Takes the odd indices from 21 down to 1; the loop after it takes the even ones from 20 down to
  // 0. A parser that went by position instead of by name would put the angles into the wrong
  // entries.
  for(int i = numOfJoints - 1; i >= 0; i -= 2)
    joints += "(HJ (n " + std::string(jointPerceptorNames[i]) + ") (ax " + std::to_string(i * 1.5) + "))";
  for(int i = numOfJoints - 2; i >= 0; i -= 2)
    joints += "(HJ (n " + std::string(jointPerceptorNames[i]) + ") (ax " + std::to_string(i * 1.5) + "))";
  // The second message repeats all the angles to provoke the warning about equal angles. The third
  // has no joints and no feet, only an accelerometer with an unreadable z.
  ParserRun run({head + joints + "(GYR (n torso) (rt 10 20 30))(ACC (n torso) (a 20000 2 9.81))"
                                 "(FRP (n lf) (c 0 0.08 0) (f 0 0 9.81))",
                 head + joints + "(FRP (n lf) (c 0 0 0) (f 0 0 98.1))(FRP (n rf) (c 0.01 0 0) (f 0 0 0))",
                 head + "(ACC (n torso) (a 1 2 nan))"});
  ASSERT_TRUE(run.initialized);
  EXPECT_EQ(run.run(1).find("Same joint angles"), std::string::npos);
  const JointData& jointData = run.get<JointData>();
  // The comparison is exact, so the expected value repeats the rounding steps: the degrees become
  // a float first, are then scaled in double, and the result is narrowed to float again.
  for(int i = 0; i < numOfJoints; ++i)
    EXPECT_EQ(jointData.joints[i].angle, static_cast<float>(static_cast<float>(i * 1.5) * 3.141592653589793 / 180.0))
      << i;
  // Entries 22 and 23 are not among the joints sent, so they must still hold their defaults.
  EXPECT_FLOAT_EQ(jointData.joints[22].angle, -1.5707964f);
  EXPECT_FLOAT_EQ(jointData.joints[23].hardness, 0.3f);

  const SensorData& sensorData = run.get<SensorData>();
  // The axes are turned on the way: x is the server's y (20 degrees), y is minus the server's x
  // (-10 degrees), and z stays 30 degrees, all in radians.
  EXPECT_NEAR(sensorData.gyro.x, 0.349066, 1e-6);
  EXPECT_NEAR(sensorData.gyro.y, -0.174533, 1e-6);
  EXPECT_NEAR(sensorData.gyro.z, 0.523599, 1e-6);
  // The same turn applies here, so x is the server's 2. The rejected y does not take x or z with
  // it.
  EXPECT_EQ(sensorData.acc.x, 2.0);
  EXPECT_EQ(sensorData.acc.y, 0.0); // -20000 is out of range
  EXPECT_NEAR(sensorData.acc.z, 9.81, 1e-6);

  const FSRData& fsr = run.get<FSRData>();
  // A force of 9.81 counts as 1 in total. The contact point at y = 0.08 moves weight to LFL and
  // LFR: twice 0.4024 there and twice 0.0976 on the other two, with left and right equal because x
  // is 0.
  EXPECT_NEAR(fsr.LFL, 0.40240, 1e-5);
  EXPECT_NEAR(fsr.LFR, 0.40240, 1e-5);
  EXPECT_NEAR(fsr.LBL, 0.09760, 1e-5);
  EXPECT_NEAR(fsr.LBR, 0.09760, 1e-5);
  EXPECT_NEAR(fsr.LFL + fsr.LFR + fsr.LBL + fsr.LBR, 1.0, 1e-6);
  // The first message has no report for the right foot, so its four values are 0.
  EXPECT_EQ(fsr.RFL + fsr.RFR + fsr.RBL + fsr.RBR, 0.f);
  const ForceData& force = run.get<ForceData>();
  EXPECT_TRUE(force.updatedLeft);
  EXPECT_FALSE(force.updatedRight);
  EXPECT_NEAR(force.contactLeft.y, 0.08, 1e-7);
  EXPECT_NEAR(force.vectorLeft.z, 9.81, 1e-6);

  // Same angles again: a warning; the broken accelerometer value stays 0.
  EXPECT_NE(run.run(1).find("[Parser] WARNING: Same joint angles received!\n"), std::string::npos);
  EXPECT_EQ(sensorData.acc.y, 0.0);
  // With the contact point in the centre the weight splits evenly: 98.1 / 9.81 = 10, and 10 / 4 =
  // 2.5 for each corner.
  EXPECT_FLOAT_EQ(fsr.LFL, 2.5f);
  EXPECT_FLOAT_EQ(fsr.LBR, 2.5f);
  EXPECT_EQ(fsr.RFL + fsr.RFR + fsr.RBL + fsr.RBR, 0.f); // a zero force weighs nothing
  // The flag says that a report arrived, not that the foot carries weight; the force in this
  // report is zero.
  EXPECT_TRUE(force.updatedRight);
  EXPECT_NEAR(force.contactRight.x, 0.01, 1e-7);

  // "nan" reads 1000, which is a valid value.
  run.run(1);
  EXPECT_EQ(sensorData.acc.x, 2.0);
  // Minus the server's x of 1. It is in range this time, so it replaces the 0 left from before.
  EXPECT_EQ(sensorData.acc.y, -1.0);
  EXPECT_EQ(sensorData.acc.z, 1000.0);
  EXPECT_FALSE(force.updatedLeft);
  EXPECT_NEAR(force.vectorLeft.z, 98.1, 1e-5); // kept
  // Unlike the force vector, the corner weights are not kept: a message without a foot report sets
  // them to 0.
  EXPECT_EQ(fsr.LFL, 0.f);
}

// One message with many kinds of seen and heard items is parsed for both sides, followed by one
// without them. It includes a repeated flag, an unknown landmark X9, a fractional player id and a
// heard message of another team.
TEST(ParserModule, SeenObjectsAndHearing)
{
  const std::string vision =
    "(See (F1R (pol 10 20 -5)) (F1R (pol 11 21 -6)) (F2L (pol 12 22 -7)) (G2L (pol 5 -30 2)) (X9 (pol 1 1 1))"
    " (B (pol 3.5 12.25 -20)) (L (pol 4 -10 -30) (pol 6 25 -28))"
    " (P (team Ours) (id 3) (head (pol 2 10 5)) (rfoot (pol 2.3 12 -20)))"
    " (P (team Theirs) (id 2.7) (lfoot (pol 1 2 3))))"
    "(hear 12.5 -90 abc)(hear 12.5 self def)(hear Other 12.5 45 ghi)(hear Ours 12.6 0 jkl)";
  for(const char* side : {"left", "right"})
  {
    // The side comes in the same message as the vision, so the landmark ids already have to use it
    // in this cycle.
    ParserRun run({"(time (now 1))(GS (unum 2) (team " + std::string(side) + "))" + vision, head}, "Ours");
    ASSERT_TRUE(run.initialized);
    run.run(1);
    const bool right = std::string(side) == "right";

    const BallPerceptPolar& ball = run.get<BallPerceptPolar>();
    EXPECT_TRUE(ball.seen);
    EXPECT_FLOAT_EQ(ball.distance, 3.5f);
    EXPECT_FLOAT_EQ(ball.horizontalAngle, 12.25f);
    EXPECT_FLOAT_EQ(ball.verticalAngle, -20.f);

    const FlagPercept& flags = run.get<FlagPercept>();
    // Three flag reports give two entries, since F1R appears twice; X9 adds none.
    ASSERT_EQ(flags.flags.size(), 2u) << side;
    // Ids run from 0 to 3, and the right side sees them mirrored as 3 - id. F1R is 0 for a left
    // player and 3 for a right one; F2L is the reverse.
    const int f1r = right ? 3 : 0;
    const int f2l = right ? 0 : 3;
    ASSERT_EQ(flags.flags.count(f1r), 1u);
    EXPECT_FLOAT_EQ(flags.flags.at(f1r).distance, 10.f); // first report
    EXPECT_FLOAT_EQ(flags.flags.at(f1r).verticalAngle, -5.f);
    ASSERT_EQ(flags.flags.count(f2l), 1u);
    EXPECT_FLOAT_EQ(flags.flags.at(f2l).distance, 12.f);

    const GoalPercept& goals = run.get<GoalPercept>();
    ASSERT_EQ(goals.polarPosts.size(), 1u);
    EXPECT_EQ(goals.polarPosts.begin()->first, right ? 0 : 3);
    EXPECT_FLOAT_EQ(goals.polarPosts.begin()->second.horizontalAngle, -30.f);
    // The parser publishes posts as polar values only, so pos stays empty.
    EXPECT_TRUE(goals.pos.empty());

    const SimSparkLinePercept& lines = run.get<SimSparkLinePercept>();
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_FLOAT_EQ(lines.lines[0].start.distance, 4.f);
    EXPECT_FLOAT_EQ(lines.lines[0].end.horizontalAngle, 25.f);

    const RobotPartPercept& parts = run.get<RobotPartPercept>();
    ASSERT_EQ(parts.teammates.size(), 2u);
    // The parts of one robot come out in reverse message order: the foot was sent after the head
    // and is listed first.
    EXPECT_EQ(parts.teammates[0].kind, RobotPartPercept::Part::rightFoot);
    EXPECT_EQ(parts.teammates[1].kind, RobotPartPercept::Part::head);
    EXPECT_EQ(parts.teammates[1].playerId, 3);
    EXPECT_FLOAT_EQ(parts.teammates[1].distance, 2.f);
    ASSERT_EQ(parts.opponents.size(), 1u);
    // The id 2.7 in the message is cut to 2.
    EXPECT_EQ(parts.opponents[0].playerId, 2);

    const HearMessage& hear = run.get<HearMessage>();
    // Four messages are sent, and the one from team Other is dropped. Messages without a team name
    // are accepted.
    ASSERT_EQ(hear.messages.size(), 3u);
    EXPECT_EQ(hear.messages[0].text, "abc");
    EXPECT_FLOAT_EQ(hear.messages[0].direction, -1.5707964f);
    EXPECT_FALSE(hear.messages[0].self);
    EXPECT_EQ(hear.messages[1].text, "def");
    EXPECT_TRUE(hear.messages[1].self);
    EXPECT_EQ(hear.messages[2].text, "jkl");
    EXPECT_FLOAT_EQ(hear.messages[2].time, 12.6f);

    // The next message has no vision and no hearing.
    run.run(1);
    EXPECT_FALSE(ball.seen);
    // Only the seen flag is cleared; the last ball position stays readable, so a reader has to
    // check seen.
    EXPECT_FLOAT_EQ(ball.distance, 3.5f);
    EXPECT_TRUE(flags.flags.empty());
    EXPECT_TRUE(goals.polarPosts.empty());
    EXPECT_TRUE(lines.lines.empty());
    EXPECT_TRUE(parts.teammates.empty());
    EXPECT_TRUE(parts.opponents.empty());
    EXPECT_TRUE(hear.messages.empty());
  }
}

// Landmarks and heard messages that come and go from message to message: each
// cycle publishes exactly the current message's entries with their values, on
// the left side (ids as seen) and the right side (ids mirrored).
TEST(ParserModule, ChangingViewAndHearing)
{
  struct Step
  {
    std::string items;                       // vision and hearing of the message
    std::vector<std::pair<int, float>> flags; // left-side id, distance
    std::vector<std::pair<int, float>> posts;
    std::vector<std::string> heard;
  };
  // The entries grow, shrink, vanish and return with other ids. In the first slot a text of 20
  // characters is followed by the shorter hello, so leftovers of a longer text would show.
  const std::vector<Step> steps = {
    {"(See (F1R (pol 1 0 0)) (G1R (pol 9 0 0)))(hear 1 0 firstmessagetwentych)", {{0, 1.f}}, {{0, 9.f}},
     {"firstmessagetwentych"}},
    {"(See (F1R (pol 2 0 0)) (F2R (pol 3 0 0)) (F1L (pol 4 0 0)) (F2L (pol 5 0 0)) (G2L (pol 8 0 0)))"
     "(hear 1 0 hello)(hear 1 self bbbbbbbbbbbbbbbbbbbb)(hear 1 10 ok3)",
     {{0, 2.f}, {1, 3.f}, {2, 4.f}, {3, 5.f}}, {{3, 8.f}}, {"hello", "bbbbbbbbbbbbbbbbbbbb", "ok3"}},
    {"(See (F2L (pol 6 0 0)))", {{3, 6.f}}, {}, {}},
    {"(See (F2R (pol 7 0 0)) (G1L (pol 1 0 0)) (G2R (pol 2 0 0)))(hear 2 0 anothermessage20char)",
     {{1, 7.f}}, {{1, 2.f}, {2, 1.f}}, {"anothermessage20char"}},
    {"", {}, {}, {}},
    {"(See (F1L (pol 3 0 0)) (F1R (pol 4 0 0)))(hear 3 0 zz9)(hear 3 0 yy)", {{0, 4.f}, {2, 3.f}}, {},
     {"zz9", "yy"}},
  };
  for(const char* side : {"left", "right"})
  {
    const bool right = std::string(side) == "right";
    // Only this first message names the side. The steps start with head, so they also rely on the
    // side being kept.
    std::vector<std::string> script{"(time (now 1))(GS (unum 2) (team " + std::string(side) + "))"};
    for(const Step& step : steps)
      script.push_back(head + step.items);
    // Twice through, so that the second pass reuses what the first one left.
    for(const Step& step : steps)
      script.push_back(head + step.items);
    ParserRun run(script, "Ours");
    ASSERT_TRUE(run.initialized);
    // Consumes the message that sets the side, so that the loop below starts at step 0.
    run.run(1);
    const FlagPercept& flags = run.get<FlagPercept>();
    const GoalPercept& goals = run.get<GoalPercept>();
    const HearMessage& hear = run.get<HearMessage>();
    for(int pass = 0; pass < 2; ++pass)
      for(std::size_t i = 0; i < steps.size(); ++i)
      {
        run.run(1);
        const std::string where = std::string(side) + " step " + std::to_string(i) + " pass " + std::to_string(pass);
        // An ASSERT inside this lambda leaves only the lambda, so the remaining checks of the step
        // still run.
        const auto expect = [&](const std::map<int, PolarObservation>& published,
                                const std::vector<std::pair<int, float>>& expected) {
          // Equal size together with each expected id being present rules out entries left over
          // from an earlier step.
          ASSERT_EQ(published.size(), expected.size()) << where;
          for(const auto& [leftId, distance] : expected)
          {
            // The table is written for the left side. For the right side id 0 becomes 3 and id 1
            // becomes 2.
            const int id = right ? 3 - leftId : leftId;
            ASSERT_EQ(published.count(id), 1u) << where << " id " << id;
            EXPECT_FLOAT_EQ(published.at(id).distance, distance) << where << " id " << id;
          }
        };
        expect(flags.flags, steps[i].flags);
        expect(goals.polarPosts, steps[i].posts);
        ASSERT_EQ(hear.messages.size(), steps[i].heard.size()) << where;
        for(std::size_t k = 0; k < steps[i].heard.size(); ++k)
          EXPECT_EQ(hear.messages[k].text, steps[i].heard[k]) << where;
      }
  }
}

// Items of a server fork, wherever they stand, cost nothing of the message:
// time, game state, sensors, joints and vision all come through.
TEST(ParserModule, ForkItemsAnywhereLeaveTheKnownValues)
{
  const std::string time = "(time (now 12.34))";
  const std::string sensors = "(GYR (n torso) (rt 10 20 30))(HJ (n hj1) (ax 12.5))(HJ (n llj4) (ax -30))";
  const std::string vision = "(See (F1L (pol 4 5 6)) (B (pol 3.5 12.25 -20)))";
  // The unknown items stand at the end of GS, at its start and middle, between top-level items,
  // inside See, and deeply nested. The last message also hides known items in unknown ones, such
  // as a ball at distance 9 and hj1 at 0 degrees; these must not replace the real values.
  const std::vector<std::string> messages = {
    // As the fork sends them.
    time + "(GS (unum 1) (team left) (t 5.50) (pm PlayOn) (k left) (ti ((1 penalty_none 0.000)) ()))" + sensors +
      vision,
    time + "(GS (k left) (unum 1) (team left) (ti ((1 penalty_none 0.000)) ()) (t 5.50) (pm PlayOn))" + sensors +
      vision,
    time + "(GS (unum 1) (team left) (t 5.50) (pm PlayOn))(k left)" + sensors +
      "(ti ((1 penalty_none 0.000)) ())" + vision + "(ti ((2 penalty_kick 1.5) (3 penalty_none 0)) (x))",
    time + "(GS (unum 1) (team left) (t 5.50) (pm PlayOn))" + sensors +
      "(See (k left) (F1L (pol 4 5 6)) (ti ((1 penalty_none 0.000)) ()) (B (pol 3.5 12.25 -20)) (k right))",
    time + "(GS (unum 1) (team left) (t 5.50) (pm PlayOn) (deep ((((((((((k left) (B (pol 1 1 1)))))))))))))" +
      sensors + "(deep (See (B (pol 9 9 9))) ((((((((((HJ (n hj1) (ax 0))))))))))))" + vision,
  };
  for(const std::string& message : messages)
  {
    ParserRun run({message}, "Ours");
    ASSERT_TRUE(run.initialized);
    const std::string output = run.run(1);
    EXPECT_EQ(output.find("Parser error"), std::string::npos) << output;
    EXPECT_NE(output.find("[Parser] received unum: 1\n"), std::string::npos) << message;

    EXPECT_NEAR(run.get<FrameInfo>().time, 12.34, 1e-5) << message;
    const Gamestate& gamestate = run.get<Gamestate>();
    EXPECT_EQ(gamestate.playmodeInt, playOn) << message;
    EXPECT_EQ(gamestate.gametime, 5.5) << message;
    const JointData& joints = run.get<JointData>();
    EXPECT_FLOAT_EQ(joints.joints[headYaw].angle, static_cast<float>(12.5 * 3.141592653589793 / 180)) << message;
    EXPECT_FLOAT_EQ(joints.joints[lKneePitch].angle, static_cast<float>(-30 * 3.141592653589793 / 180)) << message;
    EXPECT_NEAR(run.get<SensorData>().gyro.x, 0.349066, 1e-6) << message;
    EXPECT_NEAR(run.get<SensorData>().gyro.z, 0.523599, 1e-6) << message;
    const BallPerceptPolar& ball = run.get<BallPerceptPolar>();
    EXPECT_TRUE(ball.seen) << message;
    EXPECT_FLOAT_EQ(ball.distance, 3.5f) << message;
    EXPECT_FLOAT_EQ(ball.horizontalAngle, 12.25f) << message;
    // F1L is the only flag outside the unknown items.
    EXPECT_EQ(run.get<FlagPercept>().flags.size(), 1u) << message;
  }
}

// The recorded messages of the real server, cycle by cycle.
TEST(ParserModule, RealServerMessages)
{
  std::vector<std::string> messages = testsupport::recordedPerceptions();
  ASSERT_EQ(messages.size(), 300u);
  ParserRun run(messages);
  ASSERT_TRUE(run.initialized);
  int visionCycles = 0;
  int ballCycles = 0;
  int footCycles = 0;
  double lastTime = 0.0;
  for(std::size_t i = 0; i < messages.size(); ++i)
  {
    const std::string output = run.run(1);
    EXPECT_EQ(output.find("Parser error"), std::string::npos) << output;
    const FrameInfo& frameInfo = run.get<FrameInfo>();
    EXPECT_EQ(frameInfo.frameNumber, static_cast<int>(i + 1));
    // Equal times are allowed, but the published clock must not run backwards.
    EXPECT_GE(frameInfo.time, lastTime);
    lastTime = frameInfo.time;
    // Vision is detected in the raw text, independently of the parser. In this recording each
    // message with vision also shows at least one line, so the two can be compared directly.
    const bool vision = messages[i].find("(See") != std::string::npos;
    visionCycles += vision;
    EXPECT_EQ(run.get<SimSparkLinePercept>().lines.empty(), !vision);
    ballCycles += run.get<BallPerceptPolar>().seen;
    footCycles += run.get<ForceData>().updatedLeft && run.get<ForceData>().updatedRight;
    // The third message of the recording is where the server's player number is expected in the
    // output.
    if(i == 2)
    {
      EXPECT_NE(output.find("[Parser] received unum: 1\n"), std::string::npos);
    }
  }
  // Vision comes with 100 of the 300 messages, and the ball is seen equally often.
  EXPECT_EQ(visionCycles, 100);
  EXPECT_EQ(ballCycles, 100);
  EXPECT_GT(footCycles, 250);
  EXPECT_EQ(run.get<PlayerInfo>().unum, 1);
  EXPECT_EQ(run.get<PlayerInfo>().teamInt, 0);
  EXPECT_EQ(run.get<Gamestate>().playmodeInt, playOn);
  // The first message's time (2.26 s) starts the clock; afterwards it follows the server.
  EXPECT_NEAR(run.get<FrameInfo>().time, std::stod(messages.back().substr(11)), 1e-4);
  // Standing robot: both feet carry about the whole body (4.6 kg).
  const FSRData& fsr = run.get<FSRData>();
  const double total = fsr.LFL + fsr.LFR + fsr.LBL + fsr.LBR + fsr.RFL + fsr.RFR + fsr.RBL + fsr.RBR;
  EXPECT_GT(total, 1.0);
}

// A 60 KB server message is parsed whole, and writing it to a log as one line
// (as the server connection does) neither overflows nor loses the cycle.
TEST(ParserModule, SixtyKilobyteMessage)
{
  std::string message = head;
  // Appends whole items only, so the text stays well formed and ends a little above 60 * 1024
  // characters.
  while(message.size() < 60 * 1024)
    message += "(HJ (n llj3) (ax 12.5))(FRP (n lf) (c 0 0 0) (f 0 0 98.1))";
  // This joint appears nowhere else in the message. Finding its angle later proves that the parser
  // reached the very end.
  message += "(HJ (n llj4) (ax -30))";
  ParserRun run({message});
  ASSERT_TRUE(run.initialized);
  const std::string output = testsupport::ModuleHarness::captureOutput([&] {
    run.harness.runCycles(1);
    Log log("SimSparkConnection");
    log << message << std::endl;
  });
  EXPECT_EQ(output.find("Parser error"), std::string::npos);
  EXPECT_FLOAT_EQ(run.get<JointData>().joints[lKneePitch].angle, static_cast<float>(-30 * 3.141592653589793 / 180));
  // The many equal foot reports are not added up: one force of 98.1 gives 10, or 2.5 for each
  // corner.
  EXPECT_FLOAT_EQ(run.get<FSRData>().LFL, 2.5f);
  const std::size_t line = output.find("[SimSparkConnection] (time (now 1))");
  ASSERT_NE(line, std::string::npos);
  const std::size_t end = output.find('\n', line);
  ASSERT_NE(end, std::string::npos);
  // The length is measured from the bracketed name at the start of the line, so the limit leaves
  // 64 characters beyond the buffer size for such additions.
  EXPECT_LE(end - line, Log::bufferSize + 64); // cut to the log's line buffer
}

