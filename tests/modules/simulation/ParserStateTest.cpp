/*
 * Tests the reader and the parser state directly, without the module and its harness. The helper
 * feed resets the per-message part of the state, parses one text and returns what was printed.
 * Feeding several texts to the same state shows which values last, such as number, side, clock,
 * sensors and last ball, and which are only valid for one message, such as foot flags, seen
 * objects and the heard count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "modules/simulation/ParserState.h"
#include "modules/simulation/PerceptionReader.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/JointId.h"

namespace
{
// Overrides the hook for received player numbers and notes each call, so that tests can see how
// often it was called as well as with what.
class RecordingState : public ParserState
{
public:
  std::vector<int> playerNumbers;

protected:
  void playerNumberReceived(int number) override { playerNumbers.push_back(number); }
};

const std::string head = "(time (now 1))(GS (t 0) (pm PlayOn))";

// Runs one message as the parser module does: reset, parse. Returns what was printed.
std::string feed(PerceptionReader& reader, ParserState& state, const std::string& text)
{
  // Has to come before parsing. Without the reset, flags, lists and the heard count of the last
  // message would mix with the new ones.
  state.startMessage();
  testing::internal::CaptureStdout();
  reader.parseMessage(text, state);
  // Pushes buffered output into the capture before it is read.
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}
} // namespace

TEST(ParserState, TimeOnlyGrowsWithTheServerClock)
{
  struct Case
  {
    std::vector<const char*> nows;
    double expected;
  };
  // The first time received starts the clock, and repeating it adds nothing. A start at 0 is valid
  // too.
  const std::vector<Case> cases = {
    {{"12.5"}, 12.5},
    {{"10.0", "10.0", "10.0"}, 10.0},
    {{"0", "0"}, 0.0},
  };
  for(const Case& c : cases)
  {
    PerceptionReader reader;
    RecordingState state;
    for(const char* now : c.nows)
      feed(reader, state, std::string("(time (now ") + now + "))(GS)");
    EXPECT_NEAR(state.time, c.expected, 1e-9) << c.nows.back();
  }
  // A clock that stands still or jumps back is followed again from its new value.
  PerceptionReader reader;
  RecordingState state;
  const char* nows[] = {"10.0", "10.02", "5.0", "5.02"};
  // The jump from 10.02 to 5.0 adds nothing but moves the reference, so the next step adds 5.02 -
  // 5.0 and gives 10.04.
  const double expected[] = {10.0, 10.02, 10.02, 10.04};
  for(int i = 0; i < 4; ++i)
  {
    feed(reader, state, std::string("(time (now ") + nows[i] + "))(GS)");
    EXPECT_NEAR(state.time, expected[i], 1e-5);
  }
}

TEST(ParserState, PlayerNumberSideAndPlayMode)
{
  struct Case
  {
    const char* gameState;
    int unum;
    // 0 is left, 1 is right and 2 is a side that was not recognised.
    int side;
    int playMode;
  };
  const std::vector<Case> cases = {
    {"(unum 3) (team right) (t 0.00) (pm KickOff_Right)", 3, 1, ownKickOff},
    {"(unum 3) (team left) (t 0.00) (pm KickOff_Right)", 3, 0, oppKickOff},
    {"(unum 4) (team middle) (t 0.00) (pm KickOff_Left)", 4, 2, ownKickOff}, // unknown side: left table
    {"(unum 5) (team left) (t 0.00) (pm playon)", 5, 0, unknownPlayMode},    // case matters
    {"(unum 6) (team right) (t 0.00) (pm goal_kick_left)", 6, 1, oppGoalKick},
    {"(unum 7) (team right)", 7, 1, unknownPlayMode}, // no play mode received yet
  };
  for(const Case& c : cases)
  {
    PerceptionReader reader;
    RecordingState state;
    // The number in the message has to replace this one.
    state.unum = 9; // from the init message
    feed(reader, state, std::string("(time (now 1))(GS ") + c.gameState + ")");
    EXPECT_EQ(state.unum, c.unum) << c.gameState;
    EXPECT_EQ(state.side, c.side) << c.gameState;
    // The state keeps the play mode as text and translates it on request with the current side.
    // Text that was never received translates to unknownPlayMode.
    EXPECT_EQ(state.playModeOf(state.playModeText.c_str()), c.playMode) << c.gameState;
    // The hook is called exactly once for a message with a number.
    EXPECT_EQ(state.playerNumbers, std::vector<int>{c.unum});
  }

  // Every text of both tables.
  const char* left[] = {"BeforeKickOff", "PlayOn", "GameOver", "KickOff_Left", "KickOff_Right", "KickIn_Left",
                        "KickIn_Right", "Goal_Left", "Goal_Right", "goal_kick_left", "goal_kick_right",
                        "corner_kick_left", "corner_kick_right", "offside_left", "offside_right",
                        "free_kick_left", "free_kick_right"};
  RecordingState state;
  for(int mode = 0; mode <= oppFreeKick; ++mode)
  {
    state.side = 0;
    EXPECT_EQ(state.playModeOf(left[mode]), mode) << left[mode];
    state.side = 1;
    // The first three modes, 0 to 2, belong to no side. After them each own mode has an odd number
    // and the opponent's mode follows it, so seen from the right 3 becomes 4 and 4 becomes 3.
    const int mirrored = mode <= gameOver ? mode : (mode % 2 == 1 ? mode + 1 : mode - 1);
    EXPECT_EQ(state.playModeOf(left[mode]), mirrored) << left[mode];
  }
  EXPECT_EQ(state.playModeOf(""), unknownPlayMode);

  // A message without (unum ...) and (team ...) keeps what was there.
  PerceptionReader reader;
  state.unum = 2;
  state.side = 0;
  feed(reader, state, "(time (now 1))(GS (t 1) (pm PlayOn))");
  EXPECT_EQ(state.unum, 2);
  EXPECT_EQ(state.side, 0);
  // Without a number in the message the hook is not called, even though unum still holds a value.
  EXPECT_TRUE(state.playerNumbers.empty());
}

TEST(ParserState, BodySensors)
{
  PerceptionReader reader;
  RecordingState state;
  // Nothing may be printed here: the unknown foot xx is ignored silently, and so is the unknown
  // joint xyz, because its angle is close to zero.
  EXPECT_EQ(feed(reader, state,
                 head + "(HJ (n laj1) (ax 90))(HJ (n rlj6) (ax -45))(GYR (n torso) (rt 10 20 30))"
                        "(ACC (n torso) (a 1 2 9.81))(FRP (n lf) (c 0 0.08 0) (f 0 0 9.81))"
                        "(FRP (n xx) (c 1 1 1) (f 1 1 1))(HJ (n xyz) (ax 0.0005))"),
            "");
  EXPECT_FLOAT_EQ(state.joints[lShoulderPitch].angle, 1.5707964f);
  EXPECT_FLOAT_EQ(state.joints[rAnkleRoll].angle, -0.78539819f);
  // The unknown joint must not end up in the first entries; headYaw was not sent and stays 0.
  EXPECT_FLOAT_EQ(state.joints[headYaw].angle, 0.f);
  // Robot axes: x = server y, y = -server x.
  EXPECT_NEAR(state.gyro.x, 0.349066, 1e-6);
  EXPECT_NEAR(state.gyro.y, -0.174533, 1e-6);
  EXPECT_NEAR(state.gyro.z, 0.523599, 1e-6);
  EXPECT_DOUBLE_EQ(state.acc.x, 2.0);
  EXPECT_DOUBLE_EQ(state.acc.y, -1.0);
  EXPECT_NEAR(state.acc.z, 9.81, 1e-6);
  EXPECT_TRUE(state.updatedLeft);
  EXPECT_FALSE(state.updatedRight);
  EXPECT_NEAR(state.contactLeft.y, 0.08, 1e-7);
  EXPECT_NEAR(state.vectorLeft.z, 9.81, 1e-6);
  // The report for foot xx is dropped and not taken for the right foot.
  EXPECT_EQ(state.contactRight, Vector3<>());

  // An unknown joint with a real angle is reported; the known ones are untouched.
  EXPECT_EQ(feed(reader, state, head + "(HJ (n xyz) (ax 5))(GYR (n torso) (rt nan NaN 0))"),
            "WARNING: xyz joint angle 5.000000\n");
  EXPECT_FLOAT_EQ(state.joints[lShoulderPitch].angle, 1.5707964f);
  // Both spellings of nan read as 1000. With the axes turned and degrees scaled by pi / 180, x
  // becomes about 17.45 and y about -17.45.
  EXPECT_NEAR(state.gyro.x, 1000.0 * 0.017453292519943295, 1e-9);
  EXPECT_NEAR(state.gyro.y, -1000.0 * 0.017453292519943295, 1e-9);
  // Values kept across messages; only the foot flags are per message.
  EXPECT_FALSE(state.updatedLeft);
  EXPECT_NEAR(state.acc.z, 9.81, 1e-6);
  EXPECT_NEAR(state.vectorLeft.z, 9.81, 1e-6);
}

TEST(ParserState, SeenObjects)
{
  PerceptionReader reader;
  RecordingState state;
  // Decides between teammates and opponents, so it has to be set before the message is parsed.
  state.ownTeamName = "Ours";
  feed(reader, state,
       head + "(See (F1R (pol 10 20 -5)) (F1R (pol 11 21 -6)) (G2L (pol 5 -30 2)) (X9 (pol 1 1 1)) (F1 (pol 1 1 1))"
              " (B (pol 3.5 12.25 -20)) (L (pol 4 -10 -30) (pol 6 25 -28)) (L (pol 1 2 3) (pol 4 5 6))"
              " (P (team Ours) (id 3) (head (pol 2 10 5)) (rfoot (pol 2.3 12 -20)))"
              " (P (team Theirs) (id 2.7) (lfoot (pol 1 2 3))) (P (team Ours) (id 5)))");
  // Goes over all landmarks, so the unknown names X9 and F1 must not have set a neighbouring one.
  for(int i = 0; i < ParserState::numOfLandmarks; ++i)
    EXPECT_EQ(state.landmarkSeen[i], i == ParserState::F1R || i == ParserState::G2L) << i;
  EXPECT_FLOAT_EQ(state.landmarks[ParserState::F1R].distance, 10.f); // the first report counts
  EXPECT_FLOAT_EQ(state.landmarks[ParserState::F1R].verticalAngle, -5.f);
  EXPECT_FLOAT_EQ(state.landmarks[ParserState::G2L].horizontalAngle, -30.f);
  EXPECT_TRUE(state.ballSeen);
  EXPECT_FLOAT_EQ(state.ball.horizontalAngle, 12.25f);
  ASSERT_EQ(state.lines.size(), 2u);
  EXPECT_FLOAT_EQ(state.lines[0].start.distance, 4.f);
  EXPECT_FLOAT_EQ(state.lines[0].end.verticalAngle, -28.f);
  EXPECT_FLOAT_EQ(state.lines[1].end.distance, 4.f);

  // Parts of one robot in reverse message order, with the robot's number.
  ASSERT_EQ(state.teammateParts.size(), 2u);
  EXPECT_EQ(state.teammateParts[0].kind, RobotPartPercept::Part::rightFoot);
  EXPECT_EQ(state.teammateParts[1].kind, RobotPartPercept::Part::head);
  EXPECT_EQ(state.teammateParts[0].playerId, 3);
  EXPECT_EQ(state.teammateParts[1].playerId, 3);
  EXPECT_FLOAT_EQ(state.teammateParts[0].distance, 2.3f);
  ASSERT_EQ(state.opponentParts.size(), 1u);
  // The id is a whole number in the state, so 2.7 becomes 2.
  EXPECT_EQ(state.opponentParts[0].playerId, 2);
  EXPECT_EQ(state.opponentParts[0].kind, RobotPartPercept::Part::leftFoot);
  // Parts wait in this list until their robot is complete; nothing may be left once it has been
  // handed over.
  EXPECT_TRUE(state.pendingParts.empty());

  // The next message without vision: empty lists, ball not seen, last ball kept.
  feed(reader, state, head);
  EXPECT_FALSE(state.ballSeen);
  EXPECT_FLOAT_EQ(state.ball.distance, 3.5f);
  EXPECT_TRUE(state.lines.empty());
  EXPECT_TRUE(state.teammateParts.empty());
  EXPECT_TRUE(state.opponentParts.empty());
  for(bool seen : state.landmarkSeen)
    EXPECT_FALSE(seen);

  // Parts of a robot cut off by a syntax error stay pending until the next message.
  feed(reader, state, head + "(See (P (team Ours) (id 1) (head (pol 1 2 3)) (head (pol 1 2 3)) x))");
  EXPECT_TRUE(state.teammateParts.empty());
}

TEST(ParserState, Hearing)
{
  PerceptionReader reader;
  RecordingState state;
  state.ownTeamName = "Ours";
  feed(reader, state,
       head + "(hear 12.5 -90 abc)(hear 12.5 self def)(hear Other 12.5 45 ghi)(hear Ours 13 180 averylongmessage20ch)");
  // Four were sent and the one from team Other is not counted. Only the first heardCount entries
  // are valid.
  ASSERT_EQ(state.heardCount, 3u);
  EXPECT_FLOAT_EQ(state.heardMessages[0].time, 12.5f);
  EXPECT_FLOAT_EQ(state.heardMessages[0].direction, -1.5707964f);
  EXPECT_EQ(state.heardMessages[0].text, "abc");
  EXPECT_FALSE(state.heardMessages[0].self);
  // An own message has no direction in the text, so it gets 0.
  EXPECT_FLOAT_EQ(state.heardMessages[1].direction, 0.f);
  EXPECT_EQ(state.heardMessages[1].text, "def");
  EXPECT_TRUE(state.heardMessages[1].self);
  EXPECT_EQ(state.heardMessages[2].text, "averylongmessage20ch");
  EXPECT_FLOAT_EQ(state.heardMessages[2].direction, 3.1415927f);

  // Entries are reused: nothing of the longer earlier texts or flags shows through.
  feed(reader, state, head + "(hear 14 self x)");
  ASSERT_EQ(state.heardCount, 1u);
  EXPECT_EQ(state.heardMessages[0].text, "x");
  // This entry held a message from someone else before, so the flag has to be written anew each
  // time.
  EXPECT_TRUE(state.heardMessages[0].self);
  feed(reader, state, head);
  // A message without hearing resets the count, whatever the entries still hold.
  EXPECT_EQ(state.heardCount, 0u);
}
