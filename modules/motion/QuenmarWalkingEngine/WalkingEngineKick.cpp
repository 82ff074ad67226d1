#include "modules/motion/QuenmarWalkingEngine/WalkingEngineKick.h"

#include "framework/Controller.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "modules/motion/QuenmarWalkingEngine/WalkingEngineAssert.h"
#include "framework/Logging.h"

float WalkingEngineKick::ParameterValue::evaluate() const
{
  switch(index)
  {
    case 0:
      return static_cast<float>(kick.ballParameter.x);
    case 1:
      return static_cast<float>(kick.ballParameter.y);
    case 2:
      return static_cast<float>(kick.targetParameter.x);
    case 3:
      return static_cast<float>(kick.targetParameter.y);
    default:
      return 0.f;
  }
}

// ---------------------------------------------------------------------------
// Reading

/**
 * The kick-file reader: one keyword line after the other. Blanks are skipped
 * only where the grammar says so, which decides what is accepted: after a
 * product of two or more operands the next operator must follow without a
 * blank ("2 * 3 * 4" stops after "2 * 3"), and a number without a fraction
 * may be followed by anything ("2*3", "(-10)").
 */
class WalkingEngineKick::Reader
{
public:
  Reader(WalkingEngineKick& kick, const char* text) : kick(kick), p(text) {}

  // Parses every line; prints each error with its line number. True when
  // no line failed.
  bool parse(const char* path)
  {
    bool ok = true;
    for(int line = 1;; ++line)
    {
      try
      {
        parseLine();
      }
      catch(const ParseException& exception)
      {
        logging::info("%s:%d: %s\n", path, line, exception.what());
        ok = false;
        skipLine();
      }
      if(!nextLine())
        break;
    }
    return ok;
  }

private:
  static bool isBlank(char c) { return c == ' ' || c == '\t'; }
  static bool isLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }
  static bool isSeparator(char c) { return isBlank(c) || isLineEnd(c); }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  void skipBlanks()
  {
    while(isBlank(*p))
      ++p;
  }

  void skipLine()
  {
    while(!isLineEnd(*p))
      ++p;
  }

  // Consumes LF, CR or CR LF; false at the end of the text.
  bool nextLine()
  {
    if(*p == '\0')
      return false;
    if(*p == '\r' && p[1] == '\n')
      ++p;
    ++p;
    return true;
  }

  void parseLine()
  {
    skipBlanks();
    if(isLineEnd(*p) || *p == '#' || *p == ';')
    {
      skipLine();
      return;
    }

    const std::string keyword = readWord();
    if(keyword == "setType")
    {
      const std::string type = readWord();
      if(type == "standing")
        kick.standingKick = true;
      else if(type == "walking")
        kick.standingKick = false;
      else
        throw ParseException("expected 'standing' or 'walking'");
    }
    else if(keyword == "setPreStepSize")
      readStepSize(kick.preStepSize);
    else if(keyword == "setStepSize")
      readStepSize(kick.stepSize);
    else if(keyword == "setDuration")
      kick.duration = &readSumFormula();
    else if(keyword == "setRefX")
      kick.refX = &readSumFormula();
    else if(keyword == "setHead")
      readPhases(headPan, 2);
    else if(keyword == "setArms")
      readPhases(leftArm1, 8);
    else if(keyword == "setLeg")
      readPhases(kickFootX, 6);
    else if(keyword == "proceed")
      proceed(readSumFormula());
    else
      throw ParseException("expected keyword");

    skipBlanks();
    if(*p == '#' || *p == ';')
      skipLine();
    else if(!isLineEnd(*p))
      throw ParseException("expected end of line");
  }

  // Translation x, y, z, two values that are read and not used, rotation.
  void readStepSize(StepSizeFormulas& formulas)
  {
    const Value* values[6];
    for(const Value*& value : values)
      value = &readSumFormula();
    for(int i = 0; i < 3; ++i)
      formulas.translation[i] = values[i];
    formulas.rotation = values[5];
  }

  // One new phase for each of `count` tracks from `first` on.
  void readPhases(int first, int count)
  {
    const Value* values[8];
    for(int i = 0; i < count; ++i)
      values[i] = &readSumFormula();
    for(int i = 0; i < count; ++i)
    {
      Phase phase;
      phase.posValue = values[i];
      kick.tracks[first + i].push_back(phase);
    }
  }

  // The duration is added to the last phase of every track; the node is shared.
  void proceed(const Value& duration)
  {
    for(std::vector<Phase>& track : kick.tracks)
    {
      Phase& last = track.back();
      last.durationValue = last.durationValue ? &make<PlusExpression>(*last.durationValue, duration) : &duration;
    }
  }

  std::string readWord()
  {
    skipBlanks();
    const char* start = p;
    while(std::isalnum(static_cast<unsigned char>(*p)))
      ++p;
    if(p == start || !isSeparator(*p))
      throw ParseException("expected string");
    return std::string(start, p);
  }

  const Value& readSumFormula()
  {
    const Value* value = &readMultFormula();
    skipBlanks();
    while(*p == '+' || *p == '-')
    {
      const char op = *p++;
      const Value& right = readMultFormula();
      value = op == '+' ? &make<PlusExpression>(*value, right) : &make<MinusExpression>(*value, right);
    }
    return *value;
  }

  const Value& readMultFormula()
  {
    const Value* value = &readOperand();
    skipBlanks();
    while(*p == '*' || *p == '/')
    {
      const char op = *p++;
      const Value& right = readOperand();
      value = op == '*' ? &make<TimesExpression>(*value, right) : &make<DivExpression>(*value, right);
    }
    return *value;
  }

  const Value& readOperand()
  {
    skipBlanks();
    if(*p == '$')
    {
      ++p;
      return make<ParameterValue>(readInteger(), kick);
    }
    if(*p == '(')
    {
      ++p;
      const Value& value = readSumFormula();
      skipBlanks();
      if(*p != ')')
        throw ParseException("expected ')'");
      ++p;
      return value;
    }
    return make<ConstantValue>(readNumber());
  }

  int readInteger()
  {
    skipBlanks();
    const char* start = p;
    if(*p == '-')
      ++p;
    while(isDigit(*p))
      ++p;
    if(p == start || !isSeparator(*p))
      throw ParseException("expected integer");
    // Any index outside 0..3 evaluates to 0, so a huge one may saturate.
    const long value = std::strtol(std::string(start, p).c_str(), nullptr, 10);
    return static_cast<int>(std::max<long>(INT_MIN, std::min<long>(INT_MAX, value)));
  }

  float readNumber()
  {
    skipBlanks();
    const char* start = p;
    if(*p == '-')
      ++p;
    while(isDigit(*p))
      ++p;
    if(p == start)
      throw ParseException("expected float");
    if(*p == '.')
    {
      ++p;
      while(isDigit(*p))
        ++p;
      if(!isSeparator(*p))
        throw ParseException("expected float");
    }
    return static_cast<float>(std::strtod(std::string(start, p).c_str(), nullptr));
  }

  template <class Node, class... Arguments> const Value& make(Arguments&&... arguments)
  {
    kick.formulas.push_back(std::make_unique<Node>(std::forward<Arguments>(arguments)...));
    return *kick.formulas.back();
  }

  WalkingEngineKick& kick;
  const char* p;
};

bool WalkingEngineKick::loadDescription(const char* path)
{
  std::FILE* file = std::fopen(Controller::filePath(path).c_str(), "rb");
  if(!file)
    return false;
  std::string text;
  char chunk[4096];
  std::size_t n;
  while((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
    text.append(chunk, n);
  const bool readFailed = std::ferror(file) != 0; // e.g. a directory of that name
  std::fclose(file);
  if(readFailed)
    return false;
  return parseDescription(path, text.c_str());
}

bool WalkingEngineKick::parseDescription(const char* path, const char* text)
{
  started = false;
  for(std::vector<Phase>& track : tracks)
  {
    track.clear();
    track.push_back(Phase());
  }

  if(!Reader(*this, text).parse(path))
  {
    for(std::vector<Phase>& track : tracks)
      track.clear();
    logging::info("%s: : failed to load file\n", path);
    return false;
  }
  for(std::vector<Phase>& track : tracks)
    track.push_back(Phase());
  return true;
}

// ---------------------------------------------------------------------------
// Playback

void WalkingEngineKick::setFormulaParameters(const Vector2<>& ballPosition, const Vector2<>& target)
{
  ballParameter = ballPosition;
  targetParameter = target;
}

void WalkingEngineKick::timePhase(std::vector<Phase>& phases, int index)
{
  Phase& phase = phases[index];
  phase.start = index == 0 ? 0.f : phases[index - 1].end;
  phase.duration = phase.durationValue ? phase.durationValue->evaluate() : 0.f;
  phase.end = phase.start + phase.duration;
}

void WalkingEngineKick::evaluatePhase(Phase& phase, float currentValue)
{
  phase.value = phase.posValue ? phase.posValue->evaluate() : currentValue;
}

void WalkingEngineKick::computeVelocity(std::vector<Phase>& phases, int index)
{
  const auto slope = [&](int from) {
    const Phase& a = phases[from];
    return a.duration != 0.f ? (phases[from + 1].value - a.value) / a.duration : 0.f;
  };
  phases[index].velocity = (slope(index - 1) + slope(index)) * 0.5f;
}

void WalkingEngineKick::startPlayback()
{
  // A walking kick is timed now; a standing kick is timed while it plays,
  // two phases ahead, so its durations may follow the parameters.
  kickLength = -1.f;
  for(int track = 0; track < numOfTracks; ++track)
  {
    currentPhase[track] = -1;
    std::vector<Phase>& phases = tracks[track];
    if(standingKick || phases.empty())
      continue;
    for(int i = 0; i < static_cast<int>(phases.size()); ++i)
      timePhase(phases, i);
    kickLength = std::max(kickLength, phases.back().end);
  }
  kickTime = 0.f;
  started = true;
}

bool WalkingEngineKick::advanceTime(float dt)
{
  if(!started)
    return false;
  kickTime += dt * 1000.f;
  const std::vector<Phase>& clock = tracks[headPan];
  if(clock.empty())
    return false;
  if(currentPhase[headPan] < static_cast<int>(clock.size()) - 2)
    return true;
  return kickTime < clock.back().start;
}

float WalkingEngineKick::getValue(int track, float currentValue)
{
  std::vector<Phase>& phases = tracks[track];
  const int phasesSize = static_cast<int>(phases.size());
  int& phase = currentPhase[track];

  const bool first = phase < 0;
  if(first)
    phase = 0;
  WALKING_ENGINE_ASSERT(phase < phasesSize - 1);
  if(phase >= phasesSize - 1)
    return currentValue;

  if(first)
    prepareFirstPhases(phases, currentValue);
  if(!advancePhase(phases, phase, currentValue))
    return currentValue;

  Phase& from = phases[phase];
  Phase& to = phases[phase + 1];
  if(!from.posValue)
    from.value = currentValue;
  if(!to.posValue)
    to.value = currentValue;
  return hermite(from, to, (kickTime - from.start) / from.duration);
}

void WalkingEngineKick::prepareFirstPhases(std::vector<Phase>& phases, float currentValue) const
{
  // The first two phases, and the third with the tangent it gives the second.
  const bool standing = kickLength < 0.f;
  if(standing)
  {
    timePhase(phases, 0);
    timePhase(phases, 1);
  }
  evaluatePhase(phases[0], currentValue);
  evaluatePhase(phases[1], currentValue);
  if(phases.size() > 2)
  {
    if(standing)
      timePhase(phases, 2);
    evaluatePhase(phases[2], currentValue);
    computeVelocity(phases, 1);
  }
}

bool WalkingEngineKick::advancePhase(std::vector<Phase>& phases, int& phase, float currentValue) const
{
  // On to the phase that holds the kick time, preparing the one after the
  // next on the way; false once the track is over.
  const bool standing = kickLength < 0.f;
  const int phasesSize = static_cast<int>(phases.size());
  while(kickTime >= phases[phase].end)
  {
    if(phase + 2 >= phasesSize)
    {
      const Phase* nextPhase = &phases[phase + 1];
      WALKING_ENGINE_ASSERT(nextPhase->posValue == 0);
      return false;
    }
    ++phase;
    if(phase + 2 < phasesSize)
    {
      if(standing)
        timePhase(phases, phase + 2);
      evaluatePhase(phases[phase + 2], currentValue);
      computeVelocity(phases, phase + 1);
    }
  }
  return true;
}

float WalkingEngineKick::hermite(const Phase& from, const Phase& to, float s)
{
  // Cubic Hermite curve from P to Q with the end tangents M and N per unit
  // of s (the tangents are slopes per ms, unscaled by the duration, so over
  // phases of some hundred ms the curve is close to a smooth step).
  const float P = from.value;
  const float Q = to.value;
  const float M = from.velocity;
  const float N = to.velocity;
  const float D = Q - M - P;
  const float A = -2.f * D + (N - M);
  return P + M * s + (D - A) * s * s + A * s * s * s;
}

void WalkingEngineKick::evaluate(const StepSizeFormulas& formulas, float& rotation, Vector3<>& translation)
{
  for(int i = 0; i < 3; ++i)
    translation[i] = formulas.translation[i] ? formulas.translation[i]->evaluate() : 0.f;
  rotation = formulas.rotation ? formulas.rotation->evaluate() : 0.f;
}

void WalkingEngineKick::evaluatePreStepSize(float& rotation, Vector3<>& translation) const
{
  evaluate(preStepSize, rotation, translation);
}

void WalkingEngineKick::evaluateStepSize(float& rotation, Vector3<>& translation) const
{
  evaluate(stepSize, rotation, translation);
}

float WalkingEngineKick::evaluateDuration() const
{
  return duration ? duration->evaluate() * 0.001f : 0.f;
}

float WalkingEngineKick::evaluateRefX(float defaultValue) const
{
  return refX ? refX->evaluate() : defaultValue;
}
