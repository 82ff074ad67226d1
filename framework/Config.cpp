/*
 * Keeps typed configuration values whose text comes from a command-line override, else the
 * configuration's file, else the caller's default. The first access loads the file, and bind
 * creates one binding per key; later gets read that binding and let a debug client watch or change
 * it. Defaults and set values also enter a text map, which save() writes out and the destructor
 * saves if it changed. A Config's mutex guards its data; the shared override table has its own,
 * which may be taken while the first is held. That table also records which keys were read or
 * declared, so that problems() can judge the overrides.
 */
#include "framework/Config.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/CStringKey.h"
#include "framework/Controller.h"

// Holds the file side as text and the program side as typed bindings. A set has to change both, or
// save() would write the old value.
class ConfigData
{
public:
  ConfigData() { bindings.max_load_factor(0.2f); }

  std::unordered_map<std::string, std::string> values; // what save() writes
  std::string name;
  // A copy taken in load(); overrides added later do not reach a loaded configuration.
  std::unordered_map<std::string, std::string> overrides; // this configuration's command-line values
  // Node based, so a binding keeps its address when the table grows; a ConfigValue is given that
  // address.
  std::unordered_map<CStringKey, ConfigBinding, CStringKeyHash> bindings;
  bool dirty = false; // a default was added or a value set; never cleared
};

ConfigOverrides configOverrides;

namespace
{
// Made once and kept for the whole run, so that reals are read with "." as the decimal point
// whatever locale the program sets.
locale_t cLocale()
{
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Independent of the locale, and usable for negative char values, which std::isspace does not
// accept.
bool isSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// ---------------------------------------------------------------------------
// File or override text to value (standard stream extraction in the C locale).

// Leading white space, an optional sign, the longest run of decimal digits; the
// rest is ignored. Saturates at the limits of long long.
long long parseInteger(const std::string& text, bool& hasDigits)
{
  // "  -42abc" gives -42; text without digits gives 0 with hasDigits false.
  std::size_t i = 0;
  while(i < text.size() && isSpace(text[i]))
    ++i;
  bool negative = false;
  if(i < text.size() && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  hasDigits = false;
  unsigned long long magnitude = 0;
  // The negative side reaches one further, to 9223372036854775808, the magnitude of LLONG_MIN.
  const unsigned long long limit = negative ? static_cast<unsigned long long>(LLONG_MAX) + 1ULL : LLONG_MAX;
  for(; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
  {
    hasDigits = true;
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    // Tested before multiplying, so the product cannot wrap: after 922337203685477580 a 7 still
    // fits the positive limit, while an 8 gives the limit itself. Once there, further digits leave
    // it unchanged.
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  // The magnitude of LLONG_MIN does not fit a positive long long, so that case is returned
  // directly and not negated.
  if(negative)
    return magnitude > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MIN : -static_cast<long long>(magnitude);
  return static_cast<long long>(magnitude);
}

int intFromText(const std::string& text)
{
  bool hasDigits;
  const long long value = parseInteger(text, hasDigits);
  // Text beyond the range goes to the nearest int: "3000000000" becomes INT_MAX and does not wrap
  // to a negative number.
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Read as an integer: any number other than 0 is true, text without a number false.
bool boolFromText(const std::string& text)
{
  bool hasDigits;
  // Parsing stops at the first character that is no digit, so "true" and "0.5" are false while
  // "-1" is true.
  return parseInteger(text, hasDigits) != 0;
}

// The prefix a stream extraction of a real takes: sign, digits, one decimal
// point, and an exponent (with its sign) once a digit has been seen.
std::string realPrefix(const std::string& text)
{
  // " 1.5e+3kg" gives "1.5e+3". "inf" gives an empty prefix and "0x10" gives "0", so these forms,
  // which strtod would take, do not reach it.
  std::size_t i = 0;
  while(i < text.size() && isSpace(text[i]))
    ++i;
  std::string prefix;
  if(i < text.size() && (text[i] == '+' || text[i] == '-'))
    prefix += text[i++];
  bool digits = false;
  bool point = false;
  for(; i < text.size(); ++i)
  {
    const char c = text[i];
    if(c >= '0' && c <= '9')
      digits = true;
    else if(c == '.' && !point)
      point = true;
    else
      break;
    prefix += c;
  }
  if(digits && i < text.size() && (text[i] == 'e' || text[i] == 'E'))
  {
    prefix += text[i++];
    if(i < text.size() && (text[i] == '+' || text[i] == '-'))
      prefix += text[i++];
    for(; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      prefix += text[i];
  }
  return prefix;
}

// An incomplete prefix ("", ".", "1e", "-") gives 0; beyond the range the largest
// value with its sign.
template <class T> T realFromText(const std::string& text)
{
  const std::string prefix = realPrefix(text);
  if(prefix.empty())
    return 0;
  char* end = nullptr;
  T value;
  if constexpr(std::is_same_v<T, float>)
  {
    value = strtof_l(prefix.c_str(), &end, cLocale());
    // The prefix must be consumed whole: in "1e" the parser stops after the "1", and this
    // comparison turns the result into 0.
    if(end != prefix.c_str() + prefix.size())
      return 0;
    // "1e99" overflows a float to infinity and is brought back to FLT_MAX, "-1e99" to -FLT_MAX.
    if(std::isinf(value))
      value = std::copysign(FLT_MAX, value);
  }
  else
  {
    value = strtod_l(prefix.c_str(), &end, cLocale());
    if(end != prefix.c_str() + prefix.size())
      return 0;
    if(std::isinf(value))
      value = std::copysign(DBL_MAX, value);
  }
  return value;
}

template <class T> T fromFileText(const std::string& text)
{
  if constexpr(std::is_same_v<T, bool>)
    return boolFromText(text);
  else if constexpr(std::is_same_v<T, int>)
    return intFromText(text);
  else if constexpr(std::is_same_v<T, float> || std::is_same_v<T, double>)
    return realFromText<T>(text);
  else
    return text;
}

// ---------------------------------------------------------------------------
// Value to file text (standard stream insertion, default flags: reals as %g).

std::string fileText(bool value)
{
  return value ? "1" : "0";
}

template <class T> std::string integerText(T value)
{
  char buffer[32];
  // to_chars writes no terminator, so the returned pointer marks the end. A 64-bit number needs at
  // most 20 characters.
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
}

std::string fileText(int value)
{
  return integerText(value);
}

std::string fileText(unsigned long value)
{
  return integerText(value);
}

std::string fileText(double value)
{
  char buffer[64];
  // Six significant digits: 0.1 is written as "0.1" but 1234567.0 as "1.23457e+06", so a real read
  // back from the file may differ from the one set.
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6).ptr);
}

std::string fileText(float value)
{
  return fileText(static_cast<double>(value));
}

std::string fileText(const std::string& value)
{
  return value;
}

// ---------------------------------------------------------------------------
// Conversions between the type of a binding and the type of a get or set that
// does not match it. Numbers convert as numbers (saturating, NaN as 0 for
// integers), strings through the file text.

template <class To, class From> To convert(const From& value)
{
  // The order of the branches matters: equal types and strings go first, so the numeric branches
  // below see numbers on both sides. A number becomes a bool by comparison with 0, so 0.5 is true
  // here but false when it arrives as text.
  if constexpr(std::is_same_v<To, From>)
    return value;
  else if constexpr(std::is_same_v<To, std::string>)
    return fileText(value);
  else if constexpr(std::is_same_v<From, std::string>)
    return fromFileText<To>(value);
  else if constexpr(std::is_same_v<To, bool>)
    return value != 0;
  else if constexpr(std::is_same_v<To, int>)
  {
    // Casting a real outside the range of int is undefined, hence the tests before the cast. As a
    // float INT_MAX rounds up to 2147483648, which >= catches as well. The rest is cut toward
    // zero: -2.9 gives -2.
    if constexpr(std::is_floating_point_v<From>)
    {
      if(std::isnan(value))
        return 0;
      if(value >= static_cast<From>(INT_MAX))
        return INT_MAX;
      if(value <= static_cast<From>(INT_MIN))
        return INT_MIN;
      return static_cast<int>(value);
    }
    else if constexpr(std::is_same_v<From, unsigned long>)
      return value > static_cast<unsigned long>(INT_MAX) ? INT_MAX : static_cast<int>(value);
    else
      return static_cast<int>(value);
  }
  else if constexpr(std::is_same_v<To, float>)
  {
    const double number = static_cast<double>(value);
    // A finite number beyond FLT_MAX, such as 1e300, must not reach the cast and becomes FLT_MAX
    // with its sign; infinities and NaN pass through.
    if(std::isfinite(number) && std::fabs(number) > FLT_MAX)
      return std::copysign(FLT_MAX, static_cast<float>(number > 0 ? 1 : -1));
    return static_cast<float>(number);
  }
  else
    return static_cast<double>(value);
}

// The bound variable as T.
template <class T> T loadAs(const ConfigBinding& binding)
{
  // The numbers are read through load() but the text directly, so the caller needs the Config's
  // lock.
  switch(binding.type)
  {
    case ConfigType::boolType:
      return convert<T>(binding.boolValue.load());
    case ConfigType::intType:
      return convert<T>(binding.intValue.load());
    case ConfigType::floatType:
      return convert<T>(binding.floatValue.load());
    case ConfigType::doubleType:
      return convert<T>(binding.doubleValue.load());
    case ConfigType::stringType:
    default:
      return convert<T>(binding.stringValue);
  }
}

// Stores a value of any type into the bound variable, converted to its type.
template <class T> void storeAs(ConfigBinding& binding, const T& value)
{
  // File and override texts arrive here as strings, so convert parses them according to the
  // binding's type.
  switch(binding.type)
  {
    case ConfigType::boolType:
      binding.boolValue = convert<bool>(value);
      break;
    case ConfigType::intType:
      binding.intValue = convert<int>(value);
      break;
    case ConfigType::floatType:
      binding.floatValue = convert<float>(value);
      break;
    case ConfigType::doubleType:
      binding.doubleValue = convert<double>(value);
      break;
    case ConfigType::stringType:
      binding.stringValue = convert<std::string>(value);
      break;
  }
}

std::string rangeText(const ConfigIntRange& range)
{
  return "an integer from " + std::to_string(range.minValue) + " to " + std::to_string(range.maxValue);
}

// Why a debug set text breaks a key's range or text check; empty when it does
// not (a text that is no value of the type is the type's reader's to refuse).
std::string debugSetProblem(ConfigType type, bool hasRange, ConfigIntRange range, ConfigTextCheck check,
                            const std::string& text)
{
  // An empty result of readDebugText means that the text was read. Both limits belong to the
  // range: with 1 to 10, "10" passes and "11" gives "11: expected an integer from 1 to 10".
  if(type == ConfigType::intType && hasRange)
  {
    int value = 0;
    if(vt::readDebugText(text, value).empty() && (value < range.minValue || value > range.maxValue))
      return std::to_string(value) + ": expected " + rangeText(range);
  }
  else if(type == ConfigType::stringType && check.accepts)
  {
    std::string value;
    if(vt::readDebugText(text, value).empty() && !check.accepts(value))
      return "\"" + value + "\": expected " + check.expected;
  }
  return std::string();
}

// The debug side of a bound key: a client's set text is read with the text
// reader as one value of the binding's type, the watched text is written with
// the text writer.
template <class T> void applyDebug(ConfigBinding& binding, DebugModifyEntry& entry)
{
  // A pending set is held against the key's range or text check before applyDebugModify can put it
  // into the value.
  if(entry.setMode.load() != 0)
  {
    const std::string problem =
        debugSetProblem(binding.type, binding.hasRange, binding.range, binding.check, entry.setValue);
    if(!problem.empty())
      entry.refuseSet(problem);
  }
  // The debug entry works on a local copy; storing it back is what carries a client's set into the
  // binding and so to later gets.
  T value = loadAs<T>(binding);
  applyDebugModify(entry, value);
  storeAs(binding, value);
}

void applyDebug(ConfigBinding& binding, DebugModifyEntry& entry)
{
  switch(binding.type)
  {
    case ConfigType::boolType:
      applyDebug<bool>(binding, entry);
      break;
    case ConfigType::intType:
      applyDebug<int>(binding, entry);
      break;
    case ConfigType::floatType:
      applyDebug<float>(binding, entry);
      break;
    case ConfigType::doubleType:
      applyDebug<double>(binding, entry);
      break;
    case ConfigType::stringType:
      applyDebug<std::string>(binding, entry);
      break;
  }
}

// Every get after the first: the debug value is registered at the first of
// these, and a client's watch or set takes effect at each. The caller holds the
// Config's lock.
template <class T> T laterGet(ConfigBinding& binding)
{
  // Pairs with the release store below: a thread that sees the pointer also sees the entry as it
  // was prepared before that store.
  DebugModifyEntry* entry = binding.debugEntry.load(std::memory_order_acquire);
  if(!entry)
  {
    entry = registerDebugModify(binding.debugKey.c_str());
    if(binding.hasRange || binding.check.accepts)
    {
      // The entry outlives the binding: the rules are copied.
      DebugLock lock;
      // The same test as in applyDebug, so both places give the same answer and wording.
      entry->checkSet = [type = binding.type, hasRange = binding.hasRange, range = binding.range,
                         check = binding.check](const std::string& text) {
        return debugSetProblem(type, hasRange, range, check, text);
      };
    }
    binding.debugEntry.store(entry, std::memory_order_release);
  }
  {
    DebugLock lock;
    if(entry->watchCount.load() > 0 || entry->setMode.load() != 0)
    {
      ++entry->accessCount;
      applyDebug(binding, *entry);
    }
  }
  // Loaded after the debug step, so a client's set shows in this very get.
  return loadAs<T>(binding);
}

// Keeps temporary names apart when several Configs of one process save at the same time.
std::atomic<unsigned> temporaryFileCounter{0};

// ---------------------------------------------------------------------------
// Strict reading of override texts: the file reader takes the longest number
// prefix and ignores the rest, which would turn "-c Name.port=abc" into port 0.

bool isWholeInteger(const std::string& text, long long& value)
{
  // An optional sign and digits, nothing else: "+42" passes, " 42" and "42x" are refused.
  std::size_t i = 0;
  if(i < text.size() && (text[i] == '+' || text[i] == '-'))
    ++i;
  if(i == text.size())
    return false;
  for(std::size_t j = i; j < text.size(); ++j)
    if(text[j] < '0' || text[j] > '9')
      return false;
  // 18 digits make at most 999999999999999999, which fits long long, so the parse below cannot
  // saturate and pass off another number. Leading zeros count as digits too.
  if(text.size() - i > 18)
    return false;
  bool hasDigits;
  value = parseInteger(text, hasDigits);
  return hasDigits;
}

bool isWholeReal(const std::string& text)
{
  // strtod skips leading blanks by itself, so they have to be refused before the call.
  if(text.empty() || isSpace(text[0]))
    return false;
  char* end = nullptr;
  const double value = strtod_l(text.c_str(), &end, cLocale());
  // The end test refuses "1.5x"; isfinite refuses "inf", "nan" and an overflow such as "1e999".
  return end == text.c_str() + text.size() && std::isfinite(value);
}

// What an override text for a key of type T lacks: empty when it is fine.
template <class T>
std::string overrideExpectation(const std::string& text, const ConfigIntRange* range, const ConfigTextCheck* check)
{
  // Stricter than the file reader: a bool must be "0" or "1", although "2" in a file counts as
  // true. The answer feeds the report of problems(); bind uses a non-empty text even when it is
  // found wanting.
  long long integer = 0;
  if constexpr(std::is_same_v<T, bool>)
    return text == "0" || text == "1" ? std::string() : std::string("0 or 1");
  else if constexpr(std::is_same_v<T, int>)
  {
    if(range)
      return isWholeInteger(text, integer) && integer >= range->minValue && integer <= range->maxValue
                 ? std::string()
                 : rangeText(*range);
    return isWholeInteger(text, integer) && integer >= INT_MIN && integer <= INT_MAX ? std::string()
                                                                                     : std::string("an integer");
  }
  else if constexpr(std::is_same_v<T, float> || std::is_same_v<T, double>)
    return isWholeReal(text) ? std::string() : std::string("a number");
  else
    return !check || check->accepts(text) ? std::string() : std::string(check->expected);
}
} // namespace

// ---------------------------------------------------------------------------

namespace
{
// Held per thread, so keys declared on one thread do not land in a Config that another is making.
// While it is null, declareKey does nothing.
thread_local Config* configBeingMade = nullptr;
}

Config::Config(const std::string& name) : directory(Controller::filePath("config")), name(name)
{
  // Reads no file yet. Noting the name lets problems() tell a wrong key from an unknown
  // configuration.
  configOverrides.noteLoaded(name);
}

void Config::setConfigBeingMade(Config* config) { configBeingMade = config; }

void Config::declareKey(const char* key)
{
  if(configBeingMade)
    configBeingMade->declare(key);
}

void Config::declare(const char* key) { configOverrides.noteDeclared(name, key); }

Config::~Config()
{
  // A Config that learned no default and had no value set leaves its file untouched. save() takes
  // the mutex itself, so it must not be held here.
  if(loaded && data && data->dirty)
    save();
}

void Config::load()
{
  // Set first, so that a missing file is not looked for again at the next access. The caller holds
  // the mutex.
  loaded = true;
  data = std::make_unique<ConfigData>();
  data->name = name;
  data->overrides = configOverrides.get(name);
  configOverrides.noteLoaded(name);

  const std::string path = directory + "/" + name + ".cfg";
  FILE* file = std::fopen(path.c_str(), "r");
  if(!file)
    return;
  // Lines longer than 9998 characters are taken in pieces, each as a line.
  char line[10000];
  while(std::fgets(line, 9999, file))
  {
    std::size_t length = std::strlen(line);
    if(length > 0 && line[length - 1] == '\n')
      line[--length] = 0;
    // save() writes back none of the lines skipped here or below.
    if(line[0] == '#')
      continue;
    // The first "=" splits the line: "a=b=c" is key "a" with the value "b=c".
    const char* equals = std::strchr(line, '=');
    if(!equals)
      continue;
    // Nothing is trimmed: blanks around "=" belong to key and value. The first
    // occurrence of a key wins.
    data->values.emplace(std::string(line, static_cast<std::size_t>(equals - line)), std::string(equals + 1));
  }
  std::fclose(file);
}

// Finds or creates the binding of a key; the caller holds the mutex. The first call fixes its
// type, default, range and check. Later calls get the same binding and their other arguments are
// ignored, so a getInt on a key first read as a double converts from the double.
template <class T>
ConfigBinding& Config::bind(const char* key, const T& defaultValue, bool& firstGet, const ConfigIntRange* range,
                            const ConfigTextCheck* check)
{
  if(!loaded)
    load();
  auto found = data->bindings.find(CStringKey(key));
  firstGet = found == data->bindings.end();
  if(!firstGet)
    return found->second;

  // A named const key makes emplace use the copy constructor, which duplicates the text. A
  // temporary would be moved, and the table would keep a view of the caller's string.
  const CStringKey view(key);
  ConfigBinding& binding = data->bindings
                               .emplace(std::piecewise_construct, std::forward_as_tuple(view),
                                        std::forward_as_tuple(vt::ConfigTypeOf<T>::type, "config:" + name + ":" + key, *this))
                               .first->second;
  if(range)
  {
    binding.hasRange = true;
    binding.range = *range;
  }
  if(check)
    binding.check = *check;

  // Override, else file; an empty text counts as missing.
  const std::string* text = nullptr;
  auto override = data->overrides.find(key);
  if(override != data->overrides.end())
  {
    // Noted for an empty text too, which then falls through to the file. A wrong text is reported,
    // not refused: "abc" for an int key is stored as 0.
    configOverrides.noteUse(name, key, overrideExpectation<T>(override->second, range, check));
    if(!override->second.empty())
      text = &override->second;
  }
  if(!text)
  {
    auto value = data->values.find(key);
    if(value != data->values.end() && !value->second.empty())
      text = &value->second;
  }
  // With an override in force the file keeps its own text for the key, and a key that the file
  // lacks does not get its default written.
  if(text)
    storeAs(binding, *text); // not written back, also when it is no valid number
  else
  {
    storeAs(binding, defaultValue);
    // The binding has the default itself, the map its text: 0.1234567 is saved as 0.123457, which
    // the next run then reads.
    data->values[key] = fileText(defaultValue);
    data->dirty = true;
  }
  return binding;
}

template <class T> T Config::readSlow(ConfigBinding& binding)
{
  // laterGet expects the mutex of the binding's Config to be held; owner leads to it, so that
  // Config must still exist.
  std::lock_guard<std::mutex> lock(binding.owner.mutex);
  return laterGet<T>(binding);
}

// The template's body is in this file, so the types that other files use are instantiated here.
template bool Config::readSlow<bool>(ConfigBinding&);
template int Config::readSlow<int>(ConfigBinding&);
template float Config::readSlow<float>(ConfigBinding&);
template double Config::readSlow<double>(ConfigBinding&);
template std::string Config::readSlow<std::string>(ConfigBinding&);

// Defines the get and bind methods of one type. The first get returns the value straight from the
// new binding; later ones go through laterGet, which brings in the debug entry. A ConfigValue
// points into this Config's data and must not be used after the Config is gone.
#define VT_CONFIG_GET(Type, Parameter, getName, bindName) \
  Type Config::getName(const char* key, Parameter defaultValue) \
  { \
    std::lock_guard<std::mutex> lock(mutex); \
    bool firstGet = false; \
    ConfigBinding& binding = bind<Type>(key, defaultValue, firstGet); \
    return firstGet ? loadAs<Type>(binding) : laterGet<Type>(binding); \
  } \
  ConfigValue<Type> Config::bindName(const char* key, Parameter defaultValue) \
  { \
    std::lock_guard<std::mutex> lock(mutex); \
    bool firstGet = false; \
    return ConfigValue<Type>(&bind<Type>(key, defaultValue, firstGet)); \
  }

VT_CONFIG_GET(bool, bool, getBool, bindBool)
VT_CONFIG_GET(int, int, getInt, bindInt)
VT_CONFIG_GET(float, float, getFloat, bindFloat)
VT_CONFIG_GET(double, double, getDouble, bindDouble)
VT_CONFIG_GET(std::string, const std::string&, getString, bindString)

ConfigValue<int> Config::bindInt(const char* key, int defaultValue, ConfigIntRange range)
{
  std::lock_guard<std::mutex> lock(mutex);
  bool firstGet = false;
  // bind copies the range, so the address of a parameter will do. The range does not clamp: a
  // default, file value or setInt outside it is stored as it is.
  return ConfigValue<int>(&bind<int>(key, defaultValue, firstGet, &range));
}

ConfigValue<std::string> Config::bindString(const char* key, const std::string& defaultValue, ConfigTextCheck check)
{
  std::lock_guard<std::mutex> lock(mutex);
  bool firstGet = false;
  return ConfigValue<std::string>(&bind<std::string>(key, defaultValue, firstGet, nullptr, &check));
}

// Before a key's first get a set changes the text alone, so an override still wins at that get.
// Afterwards the binding changes too, in its own type: setString with "abc" on an int key stores 0
// there, while the text to be saved stays "abc".
template <class T> void Config::set(const char* key, const T& value)
{
  std::lock_guard<std::mutex> lock(mutex);
  if(!loaded)
    load();
  auto found = data->bindings.find(CStringKey(key));
  if(found != data->bindings.end())
    storeAs(found->second, value);
  data->values[key] = fileText(value);
  data->dirty = true;
}

void Config::setBool(const char* key, bool value) { set(key, value); }
void Config::setInt(const char* key, int value) { set(key, value); }
// An int binding saturates at INT_MAX, while the text to be saved keeps the full number.
void Config::setUnsignedLong(const char* key, unsigned long value) { set(key, value); }
void Config::setFloat(const char* key, float value) { set(key, value); }
void Config::setDouble(const char* key, double value) { set(key, value); }
void Config::setString(const char* key, const std::string& value) { set(key, value); }

// Takes the mutex, so it must not be called from code that holds it, such as bind or set. The
// caller is not told of a failure.
void Config::save()
{
  std::lock_guard<std::mutex> lock(mutex);
  if(!loaded || !data)
    return; // never accessed: nothing to write

  // Pointers into the map stay valid because the mutex is held to the end. Sorting makes equal
  // values give an equal file, whatever the hash order.
  std::vector<const std::pair<const std::string, std::string>*> sorted;
  sorted.reserve(data->values.size());
  for(const auto& pair : data->values)
    sorted.push_back(&pair);
  std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });

  // Written next to the old file and renamed over it: a crash or a full disk
  // while writing leaves the previous file (and its learned values) intact.
  const std::string path = directory + "/" + name + ".cfg";
  std::string temporary;
  int fd = -1;
  // O_EXCL refuses a name already in use, perhaps left by an earlier process with the same id, and
  // the counter then gives the next one.
  for(int attempt = 0; attempt < 100 && fd < 0; ++attempt)
  {
    temporary = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(temporaryFileCounter++);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if(fd < 0 && errno != EEXIST)
      return; // e.g. no config directory: silently not saved
  }
  if(fd < 0)
    return;
  // The new file takes over the permission bits of the one it replaces. fchmod is not subject to
  // the umask, unlike the mode given to open.
  struct stat old;
  if(::stat(path.c_str(), &old) == 0)
    ::fchmod(fd, old.st_mode & 07777);

  FILE* file = ::fdopen(fd, "w");
  if(!file)
  {
    ::close(fd);
    ::unlink(temporary.c_str());
    return;
  }
  // Each step stands to the left of "&& ok" and so runs even after a failure; fclose must, or the
  // stream would leak.
  bool ok = true;
  for(const auto* pair : sorted)
    ok = std::fprintf(file, "%s=%s\n", pair->first.c_str(), pair->second.c_str()) >= 0 && ok;
  ok = std::fflush(file) == 0 && ok;
  // The data has to reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  ok = ::fsync(::fileno(file)) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if(!ok || std::rename(temporary.c_str(), path.c_str()) != 0)
    ::unlink(temporary.c_str());
}

// ---------------------------------------------------------------------------

struct ConfigOverrides::Table
{
  // Guards the four maps below. bind and load lock it while they hold a Config's mutex, so code
  // that holds it must not wait for a Config.
  std::mutex mutex;
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> entries;
  // configuration name -> key -> what its text lacks ("" when fine); only keys read so far
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> used;
  // Used as a set, like the inner maps of declared: problems() looks at presence, not at the bool.
  std::unordered_map<std::string, bool> loaded;
  std::unordered_map<std::string, std::unordered_map<std::string, bool>> declared;
};

ConfigOverrides::Table& ConfigOverrides::table() const
{
  // Built at first use, so it is ready for declarations made during the static initialisation of
  // other files.
  static Table instance;
  return instance;
}

void ConfigOverrides::add(const std::string& configName, const std::string& key, const std::string& value)
{
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  // A repeated override replaces the earlier text. It has to arrive before the Config loads, which
  // takes its copy then.
  t.entries[configName][key] = value;
}

std::unordered_map<std::string, std::string> ConfigOverrides::get(const std::string& configName) const
{
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto found = t.entries.find(configName);
  return found == t.entries.end() ? std::unordered_map<std::string, std::string>() : found->second;
}

void ConfigOverrides::clear()
{
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  // Configs already loaded keep the overrides they copied.
  t.entries.clear();
  t.used.clear();
  t.loaded.clear();
  t.declared.clear();
}

void ConfigOverrides::noteDeclared(const std::string& configName, const std::string& key)
{
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.declared[configName][key] = true;
}

void ConfigOverrides::noteUse(const std::string& configName, const std::string& key, const std::string& expected)
{
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  // bind calls this at the first get of an overridden key, so presence here means that the key was
  // read.
  t.used[configName][key] = expected;
}

void ConfigOverrides::noteLoaded(const std::string& configName)
{
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.loaded[configName] = true;
}

namespace
{
// The keys a configuration file lists (empty when there is no such file).
std::vector<std::string> fileKeys(const std::string& path, bool& exists)
{
  std::vector<std::string> keys;
  FILE* file = std::fopen(path.c_str(), "r");
  // Reported apart from the keys, because a file without keys still proves that the configuration
  // exists.
  exists = file != nullptr;
  if(!file)
    return keys;
  char line[10000];
  while(std::fgets(line, sizeof(line), file))
  {
    // Cuts at the first "=" without trimming, as load() does, so that both agree on the key names.
    const char* equals = std::strchr(line, '=');
    if(line[0] != '#' && equals)
      keys.emplace_back(line, static_cast<std::size_t>(equals - line));
  }
  std::fclose(file);
  return keys;
}
} // namespace

// Judges each override by what is known of its key. A key that was read has a recorded verdict;
// another passes if its configuration is unverifiable, the key is declared or the file lists it.
// The rest are reported as unknown. A wrong value shows up only after the key's first get, so an
// earlier call can miss it.
std::vector<std::string> ConfigOverrides::problems(const std::string& directory,
                                                   bool (*unverifiable)(const std::string& configName)) const
{
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  std::vector<std::string> lines;
  for(const auto& [configName, keys] : t.entries)
    for(const auto& [key, value] : keys)
    {
      const std::string subject = "-c " + configName + "." + key + "=" + value + ": ";
      auto usedConfig = t.used.find(configName);
      if(usedConfig != t.used.end())
      {
        auto usedKey = usedConfig->second.find(key);
        if(usedKey != usedConfig->second.end())
        {
          if(!usedKey->second.empty())
            lines.push_back(subject + "expected " + usedKey->second);
          continue;
        }
      }
      // The callback runs with the table locked, so it must not call methods of configOverrides
      // that lock the same mutex.
      if(unverifiable && unverifiable(configName))
        continue;
      auto declaredConfig = t.declared.find(configName);
      if(declaredConfig != t.declared.end() && declaredConfig->second.count(key))
        continue;
      bool fileExists = false;
      const std::vector<std::string> listed = fileKeys(directory + "/" + configName + ".cfg", fileExists);
      if(std::find(listed.begin(), listed.end(), key) != listed.end())
        continue;
      // A file, a constructed Config or a declaration shows that the configuration exists, which
      // leaves the key at fault; without them the name is.
      if(fileExists || t.loaded.count(configName) || declaredConfig != t.declared.end())
        lines.push_back(subject + "configuration " + configName + " has no key \"" + key + "\"");
      else
        lines.push_back(subject + "no configuration is named \"" + configName + "\"");
    }
  // The maps have no fixed order, so sorting keeps the report the same from run to run.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Makes keys known without loading a Config, so an override of a key not yet read is not reported
// as unknown.
ConfigKeyDeclaration::ConfigKeyDeclaration(const char* configName, std::initializer_list<const char*> keys)
{
  for(const char* key : keys)
    configOverrides.noteDeclared(configName, key);
}

void addConfigOverride(const std::string& configName, const std::string& key, const std::string& value)
{
  configOverrides.add(configName, key, value);
}
