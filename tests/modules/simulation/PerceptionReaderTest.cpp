#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "modules/simulation/PerceptionHandler.h"
#include "modules/simulation/PerceptionReader.h"
#include "support/ShippedFiles.h"

namespace
{
// Writes every callback as one line of text, numbers with %g, or exactly
// (%.9g, enough for every float) when asked.
class RecordingHandler : public PerceptionHandler
{
public:
  explicit RecordingHandler(bool exact = false) : exact(exact) {}

  std::vector<std::string> events;

  void timeMsg(float now) override { add("time %g", now); }
  void unumData(int unum, const char* side) override { add("unum %d %s", unum, side); }
  void timePlayMode(double gameTime, const char* playMode) override { add("pm %g %s", gameTime, playMode); }
  void hearMsg(const char* team, float time, float direction, const char* text, bool self) override
  {
    add("hear %s %g %g %s %d", team ? team : "-", time, direction, text, self ? 1 : 0);
  }
  void gyroMsg(float x, float y, float z) override { add("gyr %g %g %g", x, y, z); }
  void accMsg(float x, float y, float z) override { add("acc %g %g %g", x, y, z); }
  void hingeJoint(const char* name, float angle) override { add("hj %s %g", name, angle); }
  void forceMsg(const char* name, float cx, float cy, float cz, float fx, float fy, float fz) override
  {
    add("frp %s %g %g %g %g %g %g", name, cx, cy, cz, fx, fy, fz);
  }
  void staticObj(const char* name, float d, float h, float v) override { add("obj %s %g %g %g", name, d, h, v); }
  void lineObj(float d1, float h1, float v1, float d2, float h2, float v2) override
  {
    add("line %g %g %g %g %g %g", d1, h1, v1, d2, h2, v2);
  }
  void robotPart(int kind, float d, float h, float v) override { add("part %d %g %g %g", kind, d, h, v); }
  void playerObj(const char* team, float id) override { add("player %s %g", team, id); }
  void ballObj(float d, float h, float v) override { add("ball %g %g %g", d, h, v); }
  void groundtruthBall(float x, float y, float z) override { add("gtball %g %g %g", x, y, z); }
  void groundtruthMyself(float x, float y, float a, float ux, float uy, float uz, float h, float fx, float fy,
                         float fz) override
  {
    add("gtme %g %g %g %g %g %g %g %g %g %g", x, y, a, ux, uy, uz, h, fx, fy, fz);
  }
  void groundtruthPlayer(const char* team, float id, float x, float y, float a) override
  {
    add("gtplayer %s %g %g %g %g", team, id, x, y, a);
  }

private:
  template <typename... Args> void add(const char* format, Args... args)
  {
    std::string formatUsed = format;
    for(std::size_t at = 0; exact && (at = formatUsed.find("%g", at)) != std::string::npos; at += 4)
      formatUsed.replace(at, 2, "%.9g");
    char line[1200];
    std::snprintf(line, sizeof(line), formatUsed.c_str(), args...);
    events.emplace_back(line);
  }

  bool exact;
};

struct ParseResult
{
  bool accepted;
  std::vector<std::string> events;
  std::string output;
};

ParseResult parse(PerceptionReader& reader, const std::string& text, bool exact = false)
{
  RecordingHandler handler(exact);
  testing::internal::CaptureStdout();
  const bool accepted = reader.parseMessage(text, handler);
  std::fflush(stdout);
  return {accepted, handler.events, testing::internal::GetCapturedStdout()};
}

const std::string head = "(time (now 1))(GS (t 0) (pm PlayOn))";

std::string errorReport(const std::string& message, const std::string& excerpt)
{
  return "Parser error: " + message + " \n Msg_Excerpt: " + excerpt + " \n";
}
} // namespace

// Messages that parse: which callbacks run, with which values, in which order.
TEST(PerceptionReader, RecognisedPerceptions)
{
  struct Case
  {
    std::string text;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
    {"(time (now 12.5))(GS (t 0.00) (pm PlayOn))", {"time 12.5", "pm 0 PlayOn"}},
    {"(time (now 2.300))(GS (unum 1) (team left) (sl 0) (sr 0) (t 0.000) (pm BeforeKickOff))",
     {"time 2.3", "unum 1 left", "pm 0 BeforeKickOff"}},
    // Game-state items in any order and repeated; scores are dropped.
    {"(time (now 1))(GS (t 3) (pm A1) (sl 1) (sr 2) (unum 7) (team right) (t 4) (pm A2))",
     {"time 1", "pm 3 A1", "unum 7 right", "pm 4 A2"}},
    {"(time (now 1))(GS)", {"time 1"}},
    // Blanks are spaces, tabs and line feeds; none are needed around parentheses.
    // A tab or line feed directly before a word belongs to it, though.
    {"(time (now 1))\n\t(GS(t 5)(pm \tPlayOn))\n", {"time 1", "pm 5 PlayOn"}},
    {" (time  (now 1)) \t(GS ( t 5) (pm  PlayOn) ) ", {"time 1", "pm 5 PlayOn"}},
    {head + "(HJ (n \thj1) (ax \n 1))(HJ (n hj2)\n(ax \t2))", {"time 1", "pm 0 PlayOn", "hj hj1 1", "hj hj2 2"}},
    // Body sensors; "a" and "rt" are the same token, so are "n" and "name", "ax", "ax1" and "ax2".
    {head + "(GYR (n torso) (rt 10 20 30))(ACC (name torso) (a 1 2 9.81))(HJ (n laj1) (ax 90))"
            "(HJ (n hj1) (ax2 -0.000))(UJ (n x) (ax1 1) (ax2 2))(TCH (n bumper) (val 1))"
            "(FRP (n lf) (c 0 0.08 0) (f 0 0 9.81))",
     {"time 1", "pm 0 PlayOn", "gyr 10 20 30", "acc 1 2 9.81", "hj laj1 90", "hj hj1 -0",
      "frp lf 0 0.08 0 0 0 9.81"}},
    // Numbers: integers, reals, negative exponents, nan.
    {head + "(HJ (n hj1) (ax 1e-5))(HJ (n hj2) (ax 5.))(HJ (n x) (ax -1.5e-05))(HJ (n y) (ax 5e-))"
            "(GYR (n torso) (rt nan NaN 0))",
     {"time 1", "pm 0 PlayOn", "hj hj1 1e-05", "hj hj2 5", "hj x -1.5e-05", "hj y 5", "gyr 1000 1000 0"}},
    // Vision: objects in message order; parts of a player in reverse order, before the player.
    {head + "(See (F1R (pol 10 20 -5)) (B (pol 3.5 12.25 -20)) (L (pol 4 -10 -30) (pol 6 25 -28)) "
            "(P (team X) (id 2) (head (pol 1 2 3)) (lfoot (pol 4 5 6))) (mypos 1 2 3) "
            "(P (team Y) (id 2.7)) (P (team Z) (id 3) (rlowerarm (pol 7 8 9)) (llowerarm (pol 1 1 1)) "
            "(rfoot (pol 2 2 2))))",
     {"time 1", "pm 0 PlayOn", "obj F1R 10 20 -5", "ball 3.5 12.25 -20", "line 4 -10 -30 6 25 -28",
      "part 4 4 5 6", "part 0 1 2 3", "player X 2", "player Y 2.7", "part 3 2 2 2", "part 2 1 1 1",
      "part 1 7 8 9", "player Z 3"}},
    // Hearing, all four forms.
    {head + "(hear 12.5 -90 abc)(hear 12.5 self def)(hear Other 12.5 45 ghi)(hear Ours 3 self jkl)",
     {"time 1", "pm 0 PlayOn", "hear - 12.5 -90 abc 0", "hear - 12.5 0 def 1", "hear Other 12.5 45 ghi 0",
      "hear Ours 3 0 jkl 1"}},
    // Ground truth, all three forms of the own pose.
    {head + "(GT (B (1 2 0.04)) (mypos (pose 1 2 0.5)) (mypos (pose 1 2 3) (up 0 0 1) (z 0.3)) "
            "(mypos (pose 1 2 3) (up 0 0 1) (z 0.3) (forward 1 0 0)) (P (team X) (id 4) (pose 5 6 7)))",
     {"time 1", "pm 0 PlayOn", "gtball 1 2 0.04", "gtme 1 2 0.5 0 0 0 0 0 0 0", "gtme 1 2 3 0 0 1 0.3 0 0 0",
      "gtme 1 2 3 0 0 1 0.3 1 0 0", "gtplayer X 4 5 6 7"}},
    // Integers keep their low 32 bits.
    {"(time (now 1))(GS (unum 4294967299) (team left))", {"time 1", "unum 3 left"}},
  };
  PerceptionReader reader;
  for(const Case& c : cases)
  {
    const ParseResult result = parse(reader, c.text);
    EXPECT_TRUE(result.accepted) << c.text;
    EXPECT_EQ(result.output, "") << c.text;
    EXPECT_EQ(result.events, c.events) << c.text;
  }
}

// Malformed messages: the exact report, the callbacks that ran before the error
// and, where the grammar recovers, the callbacks after it.
TEST(PerceptionReader, SyntaxErrors)
{
  struct Case
  {
    std::string text;
    std::string message;
    std::vector<std::string> events;
    bool recovered = false; // the grammar skipped the bad perception and accepted the rest
  };
  const std::vector<Case> cases = {
    {"", "syntax error, unexpected $end, expecting OBR", {}},
    {"(GS (t 0) (pm PlayOn))", "syntax error, unexpected GAMESTATE, expecting TIME", {}},
    {"(time (now 1))(GS (unum 1.0) (team left))", "syntax error, unexpected _FLOAT, expecting _INT", {"time 1"}},
    // A heard text of several words is dropped and the parse goes on.
    {head + "(hear 12.5 -30 hello world)(HJ (n hj1) (ax 5))", "syntax error, unexpected STR, expecting CBR",
     {"time 1", "pm 0 PlayOn", "hj hj1 5"}, true},
    // "a" is a keyword, so it cannot be a heard text.
    {head + "(hear 12.5 -30 a)(HJ (n hj1) (ax 5))", "syntax error, unexpected RATE, expecting STR",
     {"time 1", "pm 0 PlayOn", "hj hj1 5"}, true},
    // With a team name there is no recovery.
    {head + "(hear T 12.5 -30 hello world)(HJ (n hj1) (ax 5))", "syntax error, unexpected STR, expecting CBR",
     {"time 1", "pm 0 PlayOn"}},
    // A number with a positive exponent is a word.
    {head + "(HJ (n hj1) (ax 1e5))", "syntax error, unexpected STR, expecting _INT or _FLOAT",
     {"time 1", "pm 0 PlayOn"}},
    // A tab right after a number makes it a word.
    {head + "(HJ (n hj1) (ax 1\t))", "syntax error, unexpected STR, expecting _INT or _FLOAT",
     {"time 1", "pm 0 PlayOn"}},
    // A keyword with a tab or line feed right after it is a different word.
    {head + "(HJ (n\thj1) (ax 1))", "syntax error, unexpected STR, expecting NAME", {"time 1", "pm 0 PlayOn"}},
    {head + "(HJ (n hj1) ( ax 1\n))", "syntax error, unexpected STR, expecting _INT or _FLOAT", {"time 1", "pm 0 PlayOn"}},
    {head + "(HJ (n hj1) (ax 5)) extra", "syntax error, unexpected STR, expecting $end",
     {"time 1", "pm 0 PlayOn", "hj hj1 5"}},
    {head + "(See (B (pol 1 2 3)) (F1L (pol 4 5 6))", "syntax error, unexpected $end, expecting CBR",
     {"time 1", "pm 0 PlayOn", "ball 1 2 3", "obj F1L 4 5 6"}},
    // Parts of an unfinished player never reach a playerObj.
    {head + "(See (P (team X) (id 1) (head (pol 1 2 3)) (nose (pol 1 2 3))))",
     // Five tokens would fit there, too many to list.
     "syntax error, unexpected STR",
     {"time 1", "pm 0 PlayOn"}},
  };
  PerceptionReader reader;
  for(const Case& c : cases)
  {
    const ParseResult result = parse(reader, c.text);
    EXPECT_EQ(result.accepted, c.recovered) << c.text;
    // The message is the first line of the report.
    EXPECT_EQ(result.output.substr(0, result.output.find(" \n")), "Parser error: " + c.message) << c.text;
    EXPECT_EQ(result.events, c.events) << c.text;
  }
}

// Items some server forks add, named by words that are no keywords: each is
// skipped with all it contains, and the perceptions around it are read as if
// it were not there.
TEST(PerceptionReader, UnknownItemsCostOnlyThemselves)
{
  struct Case
  {
    std::string text;
    std::vector<std::string> events;
  };
  const std::string forkItems = "(k left) (ti ((1 penalty_none 0.000)) ())";
  const std::vector<Case> cases = {
    // The fork's game state, as it sends it.
    {"(time (now 12.34))(GS (unum 1) (team left) (t 0.00) (pm BeforeKickOff) " + forkItems +
       ")(GYR (n torso) (rt 0.01 0.07 0.46))(HJ (n hj1) (ax 1.5))",
     {"time 12.34", "unum 1 left", "pm 0 BeforeKickOff", "gyr 0.01 0.07 0.46", "hj hj1 1.5"}},
    // Before, between and after the game-state items; alone.
    {"(time (now 1))(GS " + forkItems + " (unum 2) (team right) (k x)(sl 1) (sr 2)(ti ()) (t 7.5) (pm PlayOn) " +
       forkItems + ")(HJ (n hj2) (ax 3))",
     {"time 1", "unum 2 right", "pm 7.5 PlayOn", "hj hj2 3"}},
    {"(time (now 1))(GS (k left))(HJ (n hj2) (ax 3))", {"time 1", "hj hj2 3"}},
    // Among the perceptions: first, between, last; an unknown item may repeat
    // known names and items inside, which are not read.
    {head + "(AGENTSTATE (temp 1))(HJ (n hj1) (ax 5))(AGENTSTATE (temp 1) (battery 75))(HJ (n hj2) (ax 6))" +
       "(meta (HJ (n hj3) (ax 7)) (See (B (pol 1 2 3))) GS ax 1e5 nan -2.5 ((())))(GYR (n torso) (rt 1 2 3))(x)",
     {"time 1", "pm 0 PlayOn", "hj hj1 5", "hj hj2 6", "gyr 1 2 3"}},
    // A keyword with a tab before it is a word, so the item it names is unknown.
    {head + "(\tHJ (n hj1) (ax 1))(HJx (n hj1) (ax 2))(HJ (n hj1) (ax 3))", {"time 1", "pm 0 PlayOn", "hj hj1 3"}},
    // Deeply nested, with the closing parentheses run together.
    {head + "(ti " + std::string(100, '(') + "1 penalty_none 0.000" + std::string(100, ')') + ")(HJ (n hj1) (ax 4))",
     {"time 1", "pm 0 PlayOn", "hj hj1 4"}},
    // Among seen objects: any item named by a word whose content does not
    // start with "(pol"; the landmarks, lines, robots and the ball around them.
    {head + "(See (B (pol 1 2 3)) (rl 1 2) (F1L (pol 4 5 6)) (X) (Y (z 1) (pol 1 2 3)) (Z pol 1 2 3) (Q () 1) "
            "(W ((pol 1 2 3))) (L (pol 1 1 1) (pol 2 2 2)) (V ((k left)) (x)) (P (team T) (id 1) (head (pol 7 8 9))) "
            "(U))(HJ (n hj1) (ax 5))",
     {"time 1", "pm 0 PlayOn", "ball 1 2 3", "obj F1L 4 5 6", "line 1 1 1 2 2 2", "part 0 7 8 9", "player T 1",
      "hj hj1 5"}},
    // Vision without field lines, as the fork sends it, and empty vision.
    {head + "(See (G1R (pol 9.5 -10 1)) (B (pol 3.5 12.25 -20)) (P (team T) (id 2) (lfoot (pol 1 2 3))))(See)",
     {"time 1", "pm 0 PlayOn", "obj G1R 9.5 -10 1", "ball 3.5 12.25 -20", "part 4 1 2 3", "player T 2"}},
  };
  PerceptionReader reader;
  for(const Case& c : cases)
  {
    const ParseResult result = parse(reader, c.text);
    EXPECT_TRUE(result.accepted) << c.text;
    EXPECT_EQ(result.output, "") << c.text;
    EXPECT_EQ(result.events, c.events) << c.text;
  }
}

// Items as the server writes them are read whole, in one go; written with
// two spaces wherever the server writes one, they are read token by token.
// Both readings agree to the bit, on the values, the order of the callbacks,
// the outcome and the error, for well-formed items and for texts that only
// look like them.
TEST(PerceptionReader, WholeItemsReadLikeTheirTokens)
{
  const std::vector<std::string> perceptions = {
    // Joints: names, keywords as names, number forms.
    "(HJ (n hj1) (ax -0.000))(HJ (n raj12) (ax 12))(HJ (n LLJ6) (ax -60.214))",
    "(HJ (n ax1) (ax 1))(HJ (n ax2) (ax 1))(HJ (n ax3) (ax 1))(HJ (n hj) (ax 1))(HJ (n 12) (ax 1))",
    "(HJ (n hj1) (ax 12345678901234567890))(HJ (n hj1) (ax 4294967297))(HJ (n hj1) (ax 0.1234567890123456789))",
    "(HJ (n hj1) (ax 1.5e-3))(HJ (n hj1) (ax 1.e-))(HJ (n hj1) (ax 7e-))(HJ (n hj1) (ax 1e-99999))",
    "(HJ (n hj1) (ax nan))(HJ (n hj1) (ax NaN))(HJ (n hj1) (ax -5))(HJ (n hj1) (ax 5.))",
    "(HJ (n hj1) (ax 1e5))", "(HJ (n hj1) (ax -nan))", "(HJ (n hj1) (ax Nan))", "(HJ (n hj1) (ax -))",
    "(HJ (n hj1) (ax .5))", "(HJ (n hj1) (ax 1.5x))", "(HJ (n hj1) (ax 1)", "(HJ (n hj1) (ax 1) )",
    "(HJ (n hj1) (rt 1))", "(HJ (n hj-1) (ax 1))",
    // Gyroscope and accelerometer: names that are keywords or numbers.
    "(GYR (n torso) (rt 0.198 -0.000 -0.000))(ACC (n torso) (a -0.000 -0.000 9.818))",
    "(GYR (n a) (rt 1 2 3))", "(ACC (n 12) (a 1 2 3))", "(ACC (n 1e5) (a 1 2 3))", "(ACC (n nan) (a 1 2 3))",
    "(GYR (n torso) (a 1 2 3))", "(GYR (n torso) (rt 1 2 3)", "(ACC (n torso) (a 1 2 x))",
    // Vision: landmarks, the ball, lines and robots.
    "(See (G2R (pol 20.074 -11.213 0.611)) (B (pol 5.049 -8.419 -5.618)) (L (pol 8.137 -60.002 -3.862) (pol 11.180 "
    "54.885 -2.741)))",
    "(See (P (team Veltrunes) (id 2) (head (pol 1.512 -21.347 -3.281)) (rlowerarm (pol 1.498 -20.983 -4.756)) "
    "(llowerarm (pol 1.531 -22.106 -4.702)) (rfoot (pol 1.601 -21.224 -7.915)) (lfoot (pol 1.588 -21.760 -7.863))))",
    "(See (P (team T) (id 1)) (P (team T) (id 2) (lfoot (pol 1 2 3)) (head (pol 4 5 6))))",
    // More parts than a whole robot holds, a part read token by token among whole ones.
    "(See (P (team T) (id 1) (head (pol 1 2 3)) (head (pol 1 2 3)) (head (pol 1 2 3)) (head (pol 1 2 3)) "
    "(head (pol 1 2 3)) (head (pol 1 2 3))))",
    "(See (P (team T) (id 1) (head (pol 1 2 3)) (rfoot (pol 1 2 3) ) (lfoot (pol 1 2 3))))",
    // Team names that are keywords or numbers; parts and ids that are no such.
    "(See (P (team pol) (id 1)))", "(See (P (team 12) (id 1)))", "(See (P (team x1e5) (id 1.5)))",
    "(See (P (team T) (id x)))", "(See (P (team T) (id 1) (nose (pol 1 2 3))))",
    "(See (P (team T) (id 1) (head (pol 1 2 3))", "(See (P (team T) (id 1) (head (pol 1 2))))",
    "(See (L (pol 1 2 3)))", "(See (L (pol 1 2 3) (pol 4 5 6) (pol 7 8 9)))", "(See (B (pol 1 2 3 4)))",
    "(See (X (pol 1 2 3) (pol 4 5 6)))", "(See (pol 1 2 3))", "(See (F1L (pol 1 2 3) x))",
    // Whole items where no perception of theirs may stand, and inside unknown items.
    "(pol 1 2 3)", "(head (pol 1 2 3))", "(L (pol 1 2 3) (pol 4 5 6))",
    "(k (pol 1 2 3) (HJ (n hj1) (ax 1)) (head (pol 1 2 3)) (L (pol 1 2 3) (pol 1 2 3)) (GYR (n a1) (rt 1 2 3)) "
    "(P (team T) (id 1) (head (pol 1 2 3))))",
    "(See (X (HJ (n hj1) (ax 1))) (Y (P (team T) (id 1))))",
    // An error in a heard text is recovered from, among whole items.
    "(HJ (n hj1) (ax 1))(hear 1 2 hello world)(HJ (n hj2) (ax 2))",
  };
  PerceptionReader reader;
  for(const std::string& perception : perceptions)
  {
    const std::string whole = head + perception;
    std::string byTokens = whole;
    for(std::size_t at = 0; (at = byTokens.find(' ', at)) != std::string::npos; at += 2)
      byTokens.insert(at, " ");
    const ParseResult wholeResult = parse(reader, whole, true);
    const ParseResult tokenResult = parse(reader, byTokens, true);
    EXPECT_EQ(wholeResult.accepted, tokenResult.accepted) << whole;
    EXPECT_EQ(wholeResult.events, tokenResult.events) << whole;
    // The first line of the report; the excerpts differ with the text.
    EXPECT_EQ(wholeResult.output.substr(0, wholeResult.output.find(" \n")),
              tokenResult.output.substr(0, tokenResult.output.find(" \n")))
      << whole;
  }
}

// Malformed messages with unknown items stay errors: parentheses that do not
// balance, items named by numbers or by keywords that are no item there, and
// malformed landmarks.
TEST(PerceptionReader, MalformedUnknownItemsAreErrors)
{
  struct Case
  {
    std::string text;
    std::string message;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
    // One parenthesis short: the item takes the rest of the message along, or
    // closes the game state in its place.
    {head + "(ti ((1 penalty_none 0.000) ())(HJ (n hj1) (ax 1))", "syntax error, unexpected $end",
     {"time 1", "pm 0 PlayOn"}},
    {"(time (now 1))(GS (t 0) (pm PlayOn) (ti ((1 penalty_none 0.000) ()))(HJ (n hj1) (ax 1))",
     "syntax error, unexpected H_JOINT, expecting SCORELEFT or G_TIME or UNUM or STR", {"time 1", "pm 0 PlayOn"}},
    {"(time (now 1))(GS (t 0) (pm PlayOn) (k left)", "syntax error, unexpected $end, expecting CBR",
     {"time 1", "pm 0 PlayOn"}},
    // One too many: the message ends early.
    {head + "(ti ((1 penalty_none 0.000))))(HJ (n hj1) (ax 1))", "syntax error, unexpected CBR, expecting $end",
     {"time 1", "pm 0 PlayOn"}},
    {head + "(k", "syntax error, unexpected $end", {"time 1", "pm 0 PlayOn"}},
    {head + "(1 2 3)(HJ (n hj1) (ax 1))", "syntax error, unexpected _INT", {"time 1", "pm 0 PlayOn"}},
    {head + "(()(HJ (n hj1) (ax 1))", "syntax error, unexpected OBR", {"time 1", "pm 0 PlayOn"}},
    {"(time (now 1))(GS (t 0) (pm PlayOn) (n 1))",
     "syntax error, unexpected NAME, expecting SCORELEFT or G_TIME or UNUM or STR", {"time 1", "pm 0 PlayOn"}},
    // Before the game state there is no room for other items.
    {"(time (now 1))(k left)(GS (t 0) (pm PlayOn))", "syntax error, unexpected STR, expecting GAMESTATE", {"time 1"}},
    // A seen item whose content starts with "(pol" is a landmark and must be one.
    {head + "(See (F1L (pol 1 2)) (B (pol 1 2 3)))", "syntax error, unexpected CBR, expecting _INT or _FLOAT",
     {"time 1", "pm 0 PlayOn"}},
    {head + "(See (F1L (pol 1 2 3) (x)) (B (pol 1 2 3)))", "syntax error, unexpected OBR, expecting CBR",
     {"time 1", "pm 0 PlayOn"}},
    {head + "(See (B (pol 1 2 3)) (k (left)", "syntax error, unexpected $end", {"time 1", "pm 0 PlayOn", "ball 1 2 3"}},
  };
  PerceptionReader reader;
  for(const Case& c : cases)
  {
    const ParseResult result = parse(reader, c.text);
    EXPECT_FALSE(result.accepted) << c.text;
    EXPECT_EQ(result.output.substr(0, result.output.find(" \n")), "Parser error: " + c.message) << c.text;
    EXPECT_EQ(result.events, c.events) << c.text;
  }
}

TEST(PerceptionReader, ErrorExcerptShowsThirtyCharactersBeforeTheTokenUpToItsEnd)
{
  PerceptionReader reader;
  EXPECT_EQ(parse(reader, "").output, errorReport("syntax error, unexpected $end, expecting OBR", ""));
  EXPECT_EQ(parse(reader, "(time (now 1))(GS (unum 1.0) (team left))").output,
            errorReport("syntax error, unexpected _FLOAT, expecting _INT", "(time (now 1))(GS (unum 1.0"));
  EXPECT_EQ(parse(reader, "(time (now 1))(GS (unum 1) (team left)) (HJ (n hj1) (ax 1e5))").output,
            errorReport("syntax error, unexpected STR, expecting _INT or _FLOAT",
                        " (team left)) (HJ (n hj1) (ax 1e5"));
  // At the end of the text: its last 30 characters.
  EXPECT_EQ(parse(reader, head + "(See (B (pol 1 2 3))").output,
            errorReport("syntax error, unexpected $end, expecting CBR", "m PlayOn))(See (B (pol 1 2 3))"));
  // A short text at its end: all of it.
  EXPECT_EQ(parse(reader, "(time").output,
            errorReport("syntax error, unexpected $end, expecting OBR", "(time"));
}

TEST(PerceptionReader, ErrorsRightAfterARecovery)
{
  auto reports = [](const std::string& output) {
    std::size_t count = 0;
    for(std::size_t at = output.find("Parser error"); at != std::string::npos; at = output.find("Parser error", at + 1))
      ++count;
    return count;
  };
  PerceptionReader reader;
  // Once three tokens after the recovered hear perception have been accepted,
  // the next error is reported and recovered again.
  ParseResult result = parse(reader, head + "(hear 1 2 a b)(hear 1 2 c d)(HJ (n hj1) (ax 5))");
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.events, (std::vector<std::string>{"time 1", "pm 0 PlayOn", "hj hj1 5"}));
  EXPECT_EQ(reports(result.output), 2u) << result.output;

  // An error within those three tokens, outside a hear perception, ends the
  // parse without a second report.
  result = parse(reader, head + "(hear 1 2 a b))(HJ (n hj1) (ax 5))");
  EXPECT_FALSE(result.accepted);
  EXPECT_EQ(result.events, (std::vector<std::string>{"time 1", "pm 0 PlayOn"}));
  EXPECT_EQ(reports(result.output), 1u) << result.output;

  // Inside the hear perception, tokens up to the next ")" are dropped.
  result = parse(reader, head + "(hear 1 2 a ( b c)(HJ (n hj1) (ax 5))");
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.events, (std::vector<std::string>{"time 1", "pm 0 PlayOn", "hj hj1 5"}));
  EXPECT_EQ(reports(result.output), 1u) << result.output;
}

TEST(PerceptionReader, LongWordsAreCutTo512Characters)
{
  PerceptionReader reader;
  const std::string name(600, 'x');
  const ParseResult result = parse(reader, head + "(HJ (n " + name + ") (ax 5))");
  EXPECT_TRUE(result.accepted);
  ASSERT_EQ(result.events.size(), 3u);
  EXPECT_EQ(result.events[2], "hj " + name.substr(0, 512) + " 5");
}

TEST(PerceptionReader, TwoWordsOfOneRuleStayValidTogether)
{
  // The heard text and the team name are both words of one rule; a third word
  // in the next perception must not clobber them before the action runs.
  PerceptionReader reader;
  const ParseResult result = parse(reader, head + "(hear Ours 1 2 message)(HJ (n joint) (ax 1))");
  EXPECT_EQ(result.events[2], "hear Ours 1 2 message 0");
  EXPECT_EQ(result.events[3], "hj joint 1");
}

TEST(PerceptionReader, DeepMessagesGrowTheStackUpToItsLimit)
{
  PerceptionReader reader;
  std::string joints;
  for(int i = 0; i < 1000; ++i)
    joints += "(HJ (n hj1) (ax 1))";
  ParseResult result = parse(reader, head + joints);
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.events.size(), 1002u);

  // Every perception of a message stays on the parser stack until the message
  // ends, so 10000 perceptions exceed its bound of 10000 entries.
  for(int i = 0; i < 9000; ++i)
    joints += "(HJ (n hj1) (ax 1))";
  result = parse(reader, head + joints);
  EXPECT_FALSE(result.accepted);
  EXPECT_EQ(result.output.substr(0, 39), "Parser error: memory exhausted \n Msg_Ex");

  // The reader is usable afterwards.
  result = parse(reader, head);
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.output, "");
}

TEST(PerceptionReader, NestingOfUnknownItemsIsBoundedByTheStack)
{
  auto nested = [](int depth) {
    return head + "(ti " + std::string(static_cast<std::size_t>(depth), '(') + "x" +
           std::string(static_cast<std::size_t>(depth), ')') + ")(HJ (n hj1) (ax 1))";
  };
  PerceptionReader reader;
  ParseResult result = parse(reader, nested(1000));
  EXPECT_TRUE(result.accepted) << result.output.substr(0, 200);
  EXPECT_EQ(result.events, (std::vector<std::string>{"time 1", "pm 0 PlayOn", "hj hj1 1"}));

  // Each level holds two entries of the parser stack (10000 entries).
  result = parse(reader, nested(5000));
  EXPECT_FALSE(result.accepted);
  EXPECT_EQ(result.output.substr(0, 39), "Parser error: memory exhausted \n Msg_Ex");
  EXPECT_EQ(result.events, (std::vector<std::string>{"time 1", "pm 0 PlayOn"}));

  result = parse(reader, head);
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.output, "");
}

TEST(PerceptionReader, AbandonedParseLeavesNothingForTheNextMessage)
{
  PerceptionReader reader;
  ParseResult result = parse(reader, head + "(See (B (pol 1 2 3)) (HJ (n hj1) (ax 1)) tail tail tail");
  EXPECT_FALSE(result.accepted);
  result = parse(reader, "(time (now 2))(GS (t 1) (pm PlayOn))(HJ (n hj2) (ax 2))");
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.events, (std::vector<std::string>{"time 2", "pm 1 PlayOn", "hj hj2 2"}));
}

TEST(PerceptionReader, ZeroBytesAreWordCharacters)
{
  PerceptionReader reader;
  const std::string text = head + std::string("(HJ (n a\0b) (ax 1))", 19);
  const ParseResult result = parse(reader, text);
  EXPECT_TRUE(result.accepted);
  ASSERT_EQ(result.events.size(), 3u);
  EXPECT_EQ(result.events[2], "hj a 1"); // the word is passed as a C string
}

TEST(PerceptionReader, RealServerMessagesParseCleanly)
{
  const std::vector<std::string> recorded = testsupport::recordedPerceptions();
  ASSERT_FALSE(recorded.empty());
  PerceptionReader reader;
  int messages = 0;
  std::size_t joints = 0;
  for(const std::string& text : recorded)
  {
    const ParseResult result = parse(reader, text);
    EXPECT_TRUE(result.accepted) << result.output;
    EXPECT_EQ(result.output, "");
    for(const std::string& event : result.events)
      joints += event.compare(0, 3, "hj ") == 0;
    ++messages;
  }
  EXPECT_EQ(messages, 300);
  EXPECT_EQ(joints, 300u * 22u);
}
