#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "modules/simulation/PerceptionHandler.h"
#include "modules/simulation/PerceptionReader.h"
#include "support/ShippedFiles.h"

namespace
{
// Checks what every callback may rely on: words are zero-terminated within the
// word-length bound, part kinds are known.
class CheckingHandler : public PerceptionHandler
{
public:
  std::size_t calls = 0;
  std::size_t badWords = 0;
  std::size_t badKinds = 0;

  void unumData(int, const char* side) override { word(side); }
  void timePlayMode(double, const char* playMode) override { word(playMode); }
  void hearMsg(const char* team, float, float, const char* text, bool) override
  {
    if(team)
      word(team);
    word(text);
  }
  void hingeJoint(const char* name, float) override { word(name); }
  void forceMsg(const char* name, float, float, float, float, float, float) override { word(name); }
  void staticObj(const char* name, float, float, float) override { word(name); }
  void playerObj(const char* team, float) override { word(team); }
  void groundtruthPlayer(const char* team, float, float, float, float) override { word(team); }
  void robotPart(int kind, float, float, float) override
  {
    ++calls;
    badKinds += kind < 0 || kind > 4;
  }

private:
  void word(const char* text)
  {
    ++calls;
    badWords += text == nullptr || strnlen(text, PerceptionReader::maxWordLength + 1) > PerceptionReader::maxWordLength;
  }
};

std::vector<std::string> readMessages()
{
  std::vector<std::string> messages = testsupport::recordedPerceptions();
  // A few hand-made ones for the perceptions the recording lacks.
  const std::string head = "(time (now 1))(GS (unum 2) (team right) (t 3) (pm PlayOn))";
  messages.push_back(head + "(hear 1 -30 abc)(hear T 1 self x)(hear 1 2 a b)(GT (B (1 2 3)) "
                            "(mypos (pose 1 2 3) (up 0 0 1) (z 0.3) (forward 1 0 0)) (P (team X) (id 4) (pose 5 6 7)))");
  messages.push_back(head + "(See (P (team X) (id 2) (head (pol 1 2 3)) (lfoot (pol 4 5 6)) (rfoot (pol 1 1 1))) "
                            "(mypos 1 2 3))(UJ (n x) (ax1 1) (ax2 2))(TCH (n b) (val 1))");
  // Items the standard server does not send, as some forks add them.
  messages.push_back("(time (now 1))(GS (unum 2) (team right) (t 3) (pm PlayOn) (k left) "
                     "(ti ((1 penalty_none 0.000)) ()))(AgentState (temp 40) (battery 75))"
                     "(See (F1L (pol 1 2 3)) (fork (x ((y))) 1) (B (pol 4 5 6)))(HJ (n hj1) (ax 1))");
  return messages;
}

// The bytes that change the structure of a message the most.
const char interesting[] = "()  \t\n0123456789.-eanNsSPBLHJfc\0";
} // namespace

// Bounded random mutation of real messages: truncations, byte changes,
// insertions, deletions, duplicated ranges, splices and random bytes. The
// reader must neither crash nor hang, must keep its invariants, and must parse
// a good message correctly afterwards.
TEST(PerceptionFuzz, MutatedMessagesAreReadSafely)
{
  const std::vector<std::string> messages = readMessages();
  ASSERT_GT(messages.size(), 300u);

  std::mt19937 random(20240611u);
  auto below = [&random](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };
  auto randomByte = [&]() -> char {
    return below(2) ? interesting[below(sizeof(interesting) - 1)] : static_cast<char>(below(256));
  };

  PerceptionReader reader;
  CheckingHandler handler;
  testing::internal::CaptureStdout(); // the error reports
  const int iterations = 100000;
  for(int i = 0; i < iterations; ++i)
  {
    std::string text = messages[below(messages.size())];
    const int mutations = 1 + static_cast<int>(below(4));
    for(int m = 0; m < mutations; ++m)
    {
      switch(below(7))
      {
        case 0: // truncate
          text.resize(below(text.size() + 1));
          break;
        case 1: // change bytes
          for(std::size_t n = 1 + below(8); n > 0 && !text.empty(); --n)
            text[below(text.size())] = randomByte();
          break;
        case 2: // insert bytes
          for(std::size_t n = 1 + below(8); n > 0; --n)
            text.insert(text.begin() + static_cast<std::ptrdiff_t>(below(text.size() + 1)), randomByte());
          break;
        case 3: // delete a range
        {
          const std::size_t at = below(text.size() + 1);
          text.erase(at, below(64));
          break;
        }
        case 4: // duplicate a range, which nests or repeats perceptions
        {
          const std::size_t at = below(text.size() + 1);
          const std::string range = text.substr(at, below(200));
          for(std::size_t n = 1 + below(20); n > 0; --n)
            text.insert(at, range);
          break;
        }
        case 5: // splice with another message
        {
          const std::string& other = messages[below(messages.size())];
          text = text.substr(0, below(text.size() + 1)) + other.substr(below(other.size() + 1));
          break;
        }
        default: // random bytes
          text.assign(below(600), 0);
          for(char& c : text)
            c = randomByte();
          break;
      }
    }
    reader.parseMessage(text, handler);
  }
  const std::string reports = testing::internal::GetCapturedStdout();

  EXPECT_GT(handler.calls, 0u);
  EXPECT_EQ(handler.badWords, 0u);
  EXPECT_EQ(handler.badKinds, 0u);
  EXPECT_NE(reports.find("Parser error: syntax error"), std::string::npos);

  // Nothing of the mutated messages is left over.
  struct JointCounter : PerceptionHandler
  {
    int joints = 0;
    void hingeJoint(const char*, float) override { ++joints; }
  } counter;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(reader.parseMessage(messages[0], counter));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(counter.joints, 22);
}

// A huge nesting of robot parts: the stack limit ends the parse, memory stays bounded.
TEST(PerceptionFuzz, DeepNestingHitsTheStackLimit)
{
  std::string text = "(time (now 1))(GS)(See (P (team X) (id 1) ";
  for(int i = 0; i < 5000; ++i)
    text += "(head (pol 1 2 3))";
  text += "))";
  PerceptionReader reader;
  CheckingHandler handler;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(reader.parseMessage(text, handler));
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(output.compare(0, 30, "Parser error: memory exhausted"), 0) << output.substr(0, 200);
  EXPECT_EQ(handler.calls, 0u); // the parts only run once the chain is complete
}
