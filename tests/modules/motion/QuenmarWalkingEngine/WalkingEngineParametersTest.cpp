// The walking engine's parameter record: defaults, text form, derived
// constants, the reader's tolerance, the check of records set from outside;
// and the small support types (running sums, PID controller).

#include "framework/Streams.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarPIDCorrector.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngineParameters.h"
#include "modules/motion/QuenmarWalkingEngine/SummingRing.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Parameters = QuenmarWalkingEngineParameters;

// Takes a non-const record, so tests that hold a const one pass a copy.
std::string toText(Parameters& parameters)
{
  std::string text;
  StringStream stream(text);
  OutStream out(stream, false);
  out.writeObject(parameters);
  return text;
}

// The stream works on a local copy because the text is const. Reading also fills in the derived
// constants, so the result can differ from a default record even where the text holds only
// defaults.
Parameters fromText(const std::string& text)
{
  Parameters parameters;
  std::string copy = text;
  StringStream stream(copy);
  InStream in(stream, false);
  in.readObject(parameters);
  return parameters;
}

// Changes only the first occurrence. A pattern that is not found fails the test but returns the
// text unchanged, so the caller still runs on.
std::string replace(std::string text, const std::string& what, const std::string& with)
{
  const std::size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if(at != std::string::npos)
    text.replace(at, what.size(), with);
  return text;
}
} // namespace

TEST(WalkingEngineParametersTest, DefaultTextFormBeginsAndEndsAsStored)
{
  Parameters parameters;
  const std::string text = toText(parameters);
  // Position 0 ties this piece to the start of the text, while the pieces below may stand
  // anywhere. The closing brace of a sub-record is followed directly by the next label, without a
  // space.
  EXPECT_EQ(0u, text.find("{[standBikeRefX] 20.000000 [standStandbyRefX] 3.000000 [standComPosition] {[x] 3.500000 "
                          "[y] 50.000000 [z] 258.000000 }[standBodyTilt] 0.000000 "))
    << text;
  EXPECT_NE(std::string::npos, text.find("[walkMovePhase] {[start] 0.000000 [duration] 1.000000 }")) << text;
  EXPECT_NE(std::string::npos, text.find("[observerProcessDeviation] {[0] 0.100000 [1] 0.100000 [2] 3.000000 "
                                         "[3] 3.000000 }"))
    << text;
  EXPECT_NE(std::string::npos, text.find("[balanceBodyRotation] {[x] {[p] 0.000000 [i] 0.000000 [d] 0.000000 "
                                         "[max] 30.000000 }[y] {"))
    << text;
  EXPECT_NE(std::string::npos, text.find("[balance] true [balanceMinError]")) << text;
  EXPECT_NE(std::string::npos, text.find("[stabilizerDelay] 200 [odometryUseTorsoMatrix] true ")) << text;
  const std::string end = "[odometryUpcomingOffset] {[rotation] 0.000000 [x] 0.000000 [y] 0.000000 }}";
  // Stops the test on a text that is too short; otherwise the unsigned subtraction below would
  // wrap round and substr would throw.
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
  // One line, so it fits one key of the configuration file.
  EXPECT_EQ(std::string::npos, text.find('\n'));
}

TEST(WalkingEngineParametersTest, SingleFloatDefaultsAreWidened)
{
  const Parameters parameters;
  // The expected value is the float literal widened to double, not the double literal: 1.2f
  // becomes about 1.20000005, which an exact comparison with 1.2 would reject.
  EXPECT_EQ(parameters.balanceStepSize.x, static_cast<double>(0.08f));
  EXPECT_EQ(parameters.odometryScale.translation.x, static_cast<double>(1.2f));
  EXPECT_EQ(parameters.speedMax.rotation, static_cast<double>(0.8f));
  EXPECT_EQ(parameters.standComPosition.x, 3.5);
  // Constants before the first computation.
  EXPECT_EQ(parameters.walkK.x, 0.);
  EXPECT_EQ(parameters.te, 0.f);
}

TEST(WalkingEngineParametersTest, DerivedConstantsOfTheDefaults)
{
  Parameters parameters;
  parameters.computeConstants();
  EXPECT_NEAR(parameters.walkK.x, 6.1652, 1e-4);
  EXPECT_NEAR(parameters.walkK.y, 5.7174, 1e-4);
  EXPECT_EQ(parameters.kickK.x, parameters.walkK.x);
  // 0.125 is exact in binary and can be compared exactly; 0.12 and 0.11 are not, so the next two
  // allow for float rounding.
  EXPECT_EQ(parameters.te, 0.125f);
  EXPECT_FLOAT_EQ(parameters.teAtFullSpeedX, 0.12f);
  EXPECT_FLOAT_EQ(parameters.teAtFullSpeedY, 0.11f);
  EXPECT_EQ(parameters.standBodyRotation, RotationMatrix());

  parameters.standBodyTilt = 0.1f;
  // Assigning the tilt does not touch the rotation matrix derived from it; that follows only with
  // this second computation.
  parameters.computeConstants();
  EXPECT_NEAR(parameters.standBodyRotation.getYAngle(), 0.1, 1e-7);
}

TEST(WalkingEngineParametersTest, TextRoundTripKeepsEveryFieldAndComputesConstants)
{
  // The changes cover different kinds of field: floats, vectors, a phase, an array element, a
  // flag, a nested gain, integers and a pose.
  Parameters changed;
  changed.walkRefX = 12.5f;
  changed.walkHeight = Vector2<>(250., 280.);
  changed.walkLiftPhase = QuenmarPhaseParameters(0.1f, 0.8f);
  changed.observerProcessDeviation[3] = 4.f;
  changed.balance = false;
  changed.balanceCom.y.i = 0.25f;
  changed.stabilizerDelay = 350;
  changed.walkFadeInShapeInt = 1;
  changed.odometryUpcomingOffset = Pose2D(0.5, 1., -2.);
  const std::string text = toText(changed);

  const Parameters read = fromText(text);
  Parameters copy = read;
  // Compares the texts rather than the fields. With six decimals, a double default widened from
  // 0.08f is written as 0.080000 and read back as plain 0.08, so a field may shift slightly while
  // its text stays the same.
  EXPECT_EQ(toText(copy), text);
  EXPECT_EQ(read.walkRefX, 12.5f);
  EXPECT_FALSE(read.balance);
  EXPECT_EQ(read.balanceCom.y.i, 0.25f);
  EXPECT_EQ(read.stabilizerDelay, 350);
  // Reading computed the constants of the read heights.
  Parameters expected = read;
  expected.computeConstants();
  EXPECT_EQ(read.walkK, expected.walkK);
  // A fresh record holds 0 here and this test never computes the constants of the record it read,
  // so a nonzero value must come from the reader.
  EXPECT_NE(read.walkK.x, 0.);
  EXPECT_EQ(read.te, 0.125f);
}

TEST(WalkingEngineParametersTest, ReaderTakesValuesByPosition)
{
  Parameters defaults;
  const std::string text = toText(defaults);

  // Misspelt labels are skipped.
  const std::string misspelt =
      replace(replace(text, "[standStandbyRefX] 3.000000", "[standStandbyRefXX] 4.000000"), "[x] 3.500000", "[xx] 3.250000");
  // The values were changed along with the labels, so finding 4 and 3.25 shows that they were
  // really read and are not just the defaults.
  const Parameters fromMisspelt = fromText(misspelt);
  EXPECT_EQ(fromMisspelt.standStandbyRefX, 4.f);
  EXPECT_EQ(fromMisspelt.standComPosition.x, 3.25);
  EXPECT_EQ(fromMisspelt.standBodyTilt, 0.f);

  // An extra value inside a sub-record is skipped when the sub-record is left.
  const std::string extra = replace(text, "[z] 258.000000 }", "[z] 258.000000 [w] 99.000000 }");
  // If the 99 were not skipped, it would land in standBodyTilt, the next field after the
  // sub-record.
  const Parameters fromExtra = fromText(extra);
  EXPECT_EQ(fromExtra.standBodyTilt, 0.f);
  EXPECT_EQ(fromExtra.standArmJointAngles.x, 0.2); // the six decimals of the text, read as a double
  Parameters copy = fromExtra;
  // An identical full text shows that no later field was shifted by the extra value either.
  EXPECT_EQ(toText(copy), text);
}

TEST(WalkingEngineParametersTest, FindFaultNamesTheFieldThatCannotDriveTheEngine)
{
  // One change to a default record and the message expected for it; a null fault means the record
  // must be accepted. The changes are lambdas without captures, so they convert to plain function
  // pointers.
  struct Case
  {
    const char* name;
    void (*change)(Parameters&);
    const char* fault;
  };
  // The NaN case matters because NaN compares false with every number: a check written as "value
  // <= 0" would let it pass. The negative walkRefY shows that this field is only barred from being
  // 0.
  const Case cases[] = {
    {"defaults", [](Parameters&) {}, nullptr},
    {"walk height 0", [](Parameters& p) { p.walkHeight.y = 0.; }, "walkHeight must be positive"},
    {"kick height negative", [](Parameters& p) { p.kickHeight.x = -1.; }, "kickHeight must be positive"},
    {"step duration 0", [](Parameters& p) { p.walkStepDurationAtFullSpeedY = 0.f; }, "step durations must be positive"},
    {"step duration NaN", [](Parameters& p) { p.walkStepDuration = std::nanf(""); }, "step durations must be positive"},
    {"speedMax x 0", [](Parameters& p) { p.speedMax.translation.x = 0.; }, "speedMax must be positive"},
    {"speedMax rotation negative", [](Parameters& p) { p.speedMax.rotation = -0.1; }, "speedMax must be positive"},
    {"walkRefY 0", [](Parameters& p) { p.walkRefY = 0.f; }, "walkRefY must not be 0"},
    {"walkRefY negative is fine", [](Parameters& p) { p.walkRefY = -50.f; }, nullptr},
    {"process deviation 0", [](Parameters& p) { p.observerProcessDeviation[2] = 0.f; },
     "observerProcessDeviation must be positive"},
    {"measurement deviation negative", [](Parameters& p) { p.observerMeasurementDeviationWhenInstable[1] = -1.f; },
     "observer measurement deviations must be positive"},
  };
  for(const Case& c : cases)
  {
    // A fresh record for each case, so that one case's bad value cannot cause the fault reported
    // for the next.
    Parameters parameters;
    c.change(parameters);
    const char* fault = parameters.findFault();
    if(c.fault)
    {
      ASSERT_NE(fault, nullptr) << c.name;
      EXPECT_STREQ(fault, c.fault) << c.name;
    }
    else
      EXPECT_EQ(fault, nullptr) << c.name << ": " << fault;
  }
}

TEST(WalkingEngineSupportTest, SummingRingKeepsTheLastValues)
{
  SummingRing<100> ring;
  // An empty ring averages to 0 instead of dividing by a count of 0.
  EXPECT_EQ(ring.average(), 0.f);
  ring.add(7.f);
  EXPECT_EQ(ring.average(), 7.f);
  EXPECT_EQ(ring.getCount(), 1);

  float lastHundred = 0.f;
  // With the 7 from above this makes 150 values for 100 places, so the 7 and 1 to 49 drop out.
  // What remains is 50 to 149, with the sum 9950 and the average 99.5.
  for(int i = 1; i < 150; ++i)
    ring.add(static_cast<float>(i));
  for(int i = 50; i < 150; ++i)
    lastHundred += static_cast<float>(i);
  EXPECT_EQ(ring.getCount(), 100);
  EXPECT_NEAR(ring.getSum(), lastHundred, 1e-2f);
  EXPECT_NEAR(ring.average(), 99.5f, 1e-4f);
  EXPECT_EQ(ring.newest(), 149.f);
}

TEST(WalkingEngineSupportTest, PidCorrectorSumsLimitsAndSurvivesAZeroTimeStep)
{
  const QuenmarPIDCorrector::Parameters gains(2.f, 10.f, 0.5f, 5.f);
  QuenmarPIDCorrector pid;
  // p*e + sum + d*(e - last)/dt = 2 + 0.1 + 0.5 * 1 / 0.01 = 52.1 -> cut to 5.
  EXPECT_EQ(pid.update(1.f, 0.01f, gains), 5.f);
  // The limit cuts the returned value, not the sum, which keeps i*e*dt = 10 * 1 * 0.01.
  EXPECT_FLOAT_EQ(pid.sum, 0.1f);
  EXPECT_EQ(pid.lastError, 1.f);
  // Same error again: no derivative; 2 + 0.2.
  EXPECT_FLOAT_EQ(pid.update(1.f, 0.01f, gains), 2.2f);
  // -20 from p, a sum of 0.2 - 1 = -0.8 and 0.5 * (-11) / 0.01 = -550 from d give -570.8, which is
  // cut at the negative limit.
  EXPECT_EQ(pid.update(-10.f, 0.01f, gains), -5.f);

  // All gains 0 (the defaults of the centre-of-mass balance): no correction.
  QuenmarPIDCorrector idle;
  EXPECT_EQ(idle.update(8.f, 0.01f, QuenmarPIDCorrector::Parameters()), 0.f);

  // A zero time step neither divides by zero nor integrates.
  QuenmarPIDCorrector still;
  // The limit of 100 is far above the proportional part of 1, so a derivative blown up by the
  // division would show as 100 instead of being hidden by the cut.
  const float result = still.update(1.f, 0.f, QuenmarPIDCorrector::Parameters(1.f, 1.f, 1.f, 100.f));
  EXPECT_EQ(result, 1.f);
  EXPECT_EQ(still.sum, 0.f);
}
