#pragma once

#include <exception>
#include <memory>
#include <vector>

#include "math/Vector2.h"
#include "math/Vector3.h"

/**
 * One in-walk kick, read from a kick file: 16 tracks of phases whose target
 * values are formulas, and formulas for the sizes of the step before the kick
 * (pre-step) and of the kicking step, that step's duration (ms) and its
 * reference x (mm). Formulas may use $0..$3: the ball position (x, y) and the
 * kick target (x, y) relative to the robot, in mm.
 *
 * While a kick plays, every track yields an offset per cycle that the walking
 * engine adds to its target stance: head angles, arm angles and a pose of the
 * kicking foot in its own frame (mm, rotation vector in rad). The phases are
 * joined by cubic Hermite curves; the first and the last phase of every track
 * stand for the caller's current value, so a kick starts and ends where the
 * walk is.
 *
 * Loading allocates the formula nodes and the phase lists; playback does not
 * allocate.
 */
class WalkingEngineKick
{
public:
  enum Track : int
  {
    headPan,
    headTilt,
    leftArm1, leftArm2, leftArm3, leftArm4,
    rightArm1, rightArm2, rightArm3, rightArm4,
    kickFootX, kickFootY, kickFootZ,
    kickFootRotationX, kickFootRotationY, kickFootRotationZ,
    numOfTracks
  };

  // A formula node; every node of a description is owned by its node list.
  class Value
  {
  public:
    virtual ~Value() = default;
    virtual float evaluate() const = 0;
  };

  class ConstantValue : public Value
  {
  public:
    explicit ConstantValue(float value) : value(value) {}
    float evaluate() const override { return value; }

  private:
    float value;
  };

  // $0, $1: ball x, y; $2, $3: target x, y; any other index 0.
  class ParameterValue : public Value
  {
  public:
    ParameterValue(int index, const WalkingEngineKick& kick) : index(index), kick(kick) {}
    float evaluate() const override;

  private:
    int index;
    const WalkingEngineKick& kick;
  };

  class BinaryExpression : public Value
  {
  public:
    BinaryExpression(const Value& left, const Value& right) : left(left), right(right) {}

  protected:
    const Value& left;
    const Value& right;
  };

  class PlusExpression : public BinaryExpression
  {
  public:
    using BinaryExpression::BinaryExpression;
    float evaluate() const override { return left.evaluate() + right.evaluate(); }
  };

  class MinusExpression : public BinaryExpression
  {
  public:
    using BinaryExpression::BinaryExpression;
    float evaluate() const override { return left.evaluate() - right.evaluate(); }
  };

  class TimesExpression : public BinaryExpression
  {
  public:
    using BinaryExpression::BinaryExpression;
    float evaluate() const override { return left.evaluate() * right.evaluate(); }
  };

  class DivExpression : public BinaryExpression
  {
  public:
    using BinaryExpression::BinaryExpression;
    float evaluate() const override { return left.evaluate() / right.evaluate(); }
  };

  // A parse error; the message is one of the reader's fixed texts.
  class ParseException : public std::exception
  {
  public:
    explicit ParseException(const char* message) : message(message) {}
    const char* what() const noexcept override { return message; }

  private:
    const char* message;
  };

  // One entry of a track: ms for times, the track's unit for values.
  struct Phase
  {
    const Value* posValue = nullptr;      // none: the caller's current value
    const Value* durationValue = nullptr; // none: duration 0
    float value = 0.f;
    float velocity = 0.f; // tangent per ms
    float start = 0.f;
    float end = 0.f;
    float duration = 0.f;
  };

  WalkingEngineKick() = default;
  WalkingEngineKick(const WalkingEngineKick&) = delete;
  WalkingEngineKick& operator=(const WalkingEngineKick&) = delete;

  // Reads the file whole and parses it; false without a message when it
  // cannot be opened, false after the reader's messages when it is faulty.
  bool loadDescription(const char* path);
  // Resets the tracks and fills the description from the text; `path` is only
  // used in messages ("<path>:<line>: <message>", then "<path>: : failed to
  // load file" after any error, which leaves the description without phases).
  bool parseDescription(const char* path, const char* text);

  // A description without phases (missing or failed file) cannot be played.
  bool hasPhases() const { return !tracks[0].empty(); }

  void setFormulaParameters(const Vector2<>& ballPosition, const Vector2<>& target);
  void startPlayback();
  // Advances the kick time by dt seconds; false once the kick is over (or was
  // never started). Track 0 is the kick's clock.
  bool advanceTime(float dt);
  // The track's value at the kick time; `currentValue` stands in for the
  // phases without a position formula.
  float getValue(int track, float currentValue);

  // Each component is its formula's value, 0 without one (mm, rad).
  void evaluatePreStepSize(float& rotation, Vector3<>& translation) const;
  void evaluateStepSize(float& rotation, Vector3<>& translation) const;
  // The kicking step's duration in s; 0 without a formula.
  float evaluateDuration() const;
  float evaluateRefX(float defaultValue) const;

  bool started = false;
  bool standingKick = false;
  float kickTime = 0.f;    // ms since the start
  float kickLength = -1.f; // ms; the largest end of a walking kick, -1 for a standing kick

  Vector2<> ballParameter;
  Vector2<> targetParameter;

  std::vector<Phase> tracks[numOfTracks];
  int currentPhase[numOfTracks] = {};

private:
  class Reader;

  // x, y, z of the translation and the rotation.
  struct StepSizeFormulas
  {
    const Value* translation[3] = {};
    const Value* rotation = nullptr;
  };

  static void evaluate(const StepSizeFormulas& formulas, float& rotation, Vector3<>& translation);
  // Start, duration and end of the phase from its predecessor's end.
  static void timePhase(std::vector<Phase>& phases, int index);
  static void evaluatePhase(Phase& phase, float currentValue);
  // The tangent of phase `index` from the slopes on both sides; a phase of
  // zero duration contributes no slope.
  static void computeVelocity(std::vector<Phase>& phases, int index);
  // The steps of getValue.
  void prepareFirstPhases(std::vector<Phase>& phases, float currentValue) const;
  bool advancePhase(std::vector<Phase>& phases, int& phase, float currentValue) const;
  static float hermite(const Phase& from, const Phase& to, float s);

  std::vector<std::unique_ptr<Value>> formulas; // every node, in creation order
  StepSizeFormulas preStepSize;
  StepSizeFormulas stepSize;
  const Value* duration = nullptr; // ms
  const Value* refX = nullptr;     // mm
};
