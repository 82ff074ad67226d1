#pragma once

// Per-user configuration files "config/<name>.cfg" (below the current
// controller's folder, see Controller::filePath): lines of key "=" value.
//
// The first get of a key settles its value (command-line override, else the
// file, else the default, which is then added to the file) and binds it to a
// variable; later gets return the variable, which a debug client can watch and
// set under "config:<name>:<key>". A file to which a default was added or in
// which a value was set is rewritten sorted by key when the Config is destroyed
// (or on save()).
//
// Modules bind their values once and read the handle every cycle:
//
//   ConfigValue<double> stepHeight;                    // member
//   stepHeight = config.bindDouble("stepHeight", 0.02); // constructor or init
//   double h = stepHeight;                              // every cycle: no lookup,
//                                                       // no file, no allocation
//
// A handle is valid as long as the Config that made it. Config and handles may
// be used from several threads: the tables are guarded by the Config's lock and
// the bound numbers are atomics.
//
// A binding keeps the type of its first get. A get or set of another type
// converts through the file text (as if the value were read from the file as
// that type), so a mismatch can never write past the bound variable.

#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "framework/DebugRegistry.h"

class Config;
class ConfigData;

// What a command-line override of a key must look like beyond its type: an
// integer range, or a check of a text. `expected` completes "expected ..." in
// the message that rejects an override.
struct ConfigIntRange
{
  int minValue;
  int maxValue;
};

struct ConfigTextCheck
{
  bool (*accepts)(const std::string& text);
  const char* expected;
};

enum class ConfigType : unsigned char
{
  boolType,
  intType,
  floatType,
  doubleType,
  stringType
};

class ConfigBinding
{
public:
  ConfigBinding(ConfigType type, const std::string& debugKey, Config& owner)
      : type(type), debugKey(debugKey), owner(owner) {}

  const ConfigType type;
  const std::string debugKey; // "config:" + configuration name + ":" + key
  Config& owner;

  // The bound variable; only the member of `type` is used. The numbers are
  // atomics so that a handle can be read while another thread sets the value.
  std::atomic<bool> boolValue{false};
  std::atomic<int> intValue{0};
  std::atomic<float> floatValue{0.f};
  std::atomic<double> doubleValue{0.0};
  std::string stringValue; // guarded by the owning Config's lock

  // What a value must be beyond its type, from the bind that named it: a
  // command-line override or a debug set breaking it is refused.
  bool hasRange = false;
  ConfigIntRange range{0, 0};
  ConfigTextCheck check{nullptr, nullptr};

  // Null until the second get registers the debug value.
  std::atomic<DebugModifyEntry*> debugEntry{nullptr};
};

// Read handle of one bound key. Reading it costs a pointer read and the check
// whether a debug client watches or sets the value.
template <class T> class ConfigValue
{
public:
  ConfigValue() = default;

  T get() const;
  operator T() const { return get(); }
  bool isBound() const { return binding != nullptr; }

private:
  friend class Config;
  explicit ConfigValue(ConfigBinding* binding) : binding(binding) {}
  ConfigBinding* binding = nullptr;
};

class Config
{
public:
  explicit Config(const std::string& name);
  ~Config();
  Config(const Config&) = delete;
  Config& operator=(const Config&) = delete;

  bool getBool(const char* key, bool defaultValue);
  int getInt(const char* key, int defaultValue);
  float getFloat(const char* key, float defaultValue);
  double getDouble(const char* key, double defaultValue);
  std::string getString(const char* key, const std::string& defaultValue);

  void setBool(const char* key, bool value);
  void setInt(const char* key, int value);
  void setUnsignedLong(const char* key, unsigned long value);
  void setFloat(const char* key, float value);
  void setDouble(const char* key, double value);
  void setString(const char* key, const std::string& value);

  // Settle and bind a key as its first get would, and return its handle.
  ConfigValue<bool> bindBool(const char* key, bool defaultValue);
  ConfigValue<int> bindInt(const char* key, int defaultValue);
  ConfigValue<float> bindFloat(const char* key, float defaultValue);
  ConfigValue<double> bindDouble(const char* key, double defaultValue);
  ConfigValue<std::string> bindString(const char* key, const std::string& defaultValue);
  // As above; a command-line override outside the range or failing the check
  // is rejected (see ConfigOverrides::problems). File values are taken as they are.
  ConfigValue<int> bindInt(const char* key, int defaultValue, ConfigIntRange range);
  ConfigValue<std::string> bindString(const char* key, const std::string& defaultValue, ConfigTextCheck check);

  // Writes the file now (to a temporary file in the same folder, renamed over
  // the old one, so a crash while writing never loses the previous content).
  void save();

  const std::string& getName() const { return name; }

  // Keys a module reads only later (at its first use in a cycle) are declared
  // while the module is made, so that a command-line override of them counts
  // as known. A module's base sets the Config being made for its thread;
  // declareKey names a key of it (nothing when none is being made).
  static void setConfigBeingMade(Config* config);
  static void declareKey(const char* key);
  void declare(const char* key);

  // The bound value's debug handling, used by ConfigValue when a client watches
  // or sets it, and at the second get of a key.
  template <class T> static T readSlow(ConfigBinding& binding);

private:
  void load();
  template <class T>
  ConfigBinding& bind(const char* key, const T& defaultValue, bool& firstGet, const ConfigIntRange* range = nullptr,
                      const ConfigTextCheck* check = nullptr);
  template <class T> void set(const char* key, const T& value);

  const std::string directory; // fixed when made: a file never moves between folders
  const std::string name;
  std::mutex mutex; // guards everything below and the bound string values
  bool loaded = false;
  std::unique_ptr<ConfigData> data;
};

// Process-wide table of command-line overrides: configuration name -> key ->
// value text. Filled from the command line before the processes start; a
// later entry for the same configuration and key replaces the earlier one.
//
// The first get of an overridden key checks the text against the key's type
// (and range or check, where the binding names one); once every module is
// made, problems() lists what was wrong, and what no configuration knows.
class ConfigOverrides
{
public:
  void add(const std::string& configName, const std::string& key, const std::string& value);
  // The overrides of one configuration (a copy; empty when there are none).
  std::unordered_map<std::string, std::string> get(const std::string& configName) const;
  void clear();

  // Called by the first get of an overridden key; an empty `expected` when the text is fine.
  void noteUse(const std::string& configName, const std::string& key, const std::string& expected);
  // Called when a configuration reads its file, whether or not the file exists.
  void noteLoaded(const std::string& configName);
  // A key that a module will read later (Config::declare).
  void noteDeclared(const std::string& configName, const std::string& key);

  // One line per override that is not a value of its key's type and range, or
  // names a configuration or key unknown to the program. A key no module has
  // read yet is known when the configuration's file "<directory>/<name>.cfg" lists it.
  // Any key is taken for a configuration for which `unverifiable` is true (a
  // module the program has but this module configuration does not run).
  std::vector<std::string> problems(const std::string& directory = "config",
                                    bool (*unverifiable)(const std::string& configName) = nullptr) const;

private:
  struct Table;
  Table& table() const;
};

extern ConfigOverrides configOverrides;

// Names keys that code reads at its first use (e.g. in a module's init) and
// that no module has bound yet when the command line is checked:
//
//   const ConfigKeyDeclaration splKeys("SPLTeamCom", {"port", "useMulticast"});  // namespace scope
struct ConfigKeyDeclaration
{
  ConfigKeyDeclaration(const char* configName, std::initializer_list<const char*> keys);
};

// Adds one override (configuration name, key, value text) to configOverrides.
void addConfigOverride(const std::string& configName, const std::string& key, const std::string& value);

namespace vt
{
template <class T> struct ConfigTypeOf;
template <> struct ConfigTypeOf<bool>
{
  static constexpr ConfigType type = ConfigType::boolType;
  static const std::atomic<bool>& slot(const ConfigBinding& b) { return b.boolValue; }
};
template <> struct ConfigTypeOf<int>
{
  static constexpr ConfigType type = ConfigType::intType;
  static const std::atomic<int>& slot(const ConfigBinding& b) { return b.intValue; }
};
template <> struct ConfigTypeOf<float>
{
  static constexpr ConfigType type = ConfigType::floatType;
  static const std::atomic<float>& slot(const ConfigBinding& b) { return b.floatValue; }
};
template <> struct ConfigTypeOf<double>
{
  static constexpr ConfigType type = ConfigType::doubleType;
  static const std::atomic<double>& slot(const ConfigBinding& b) { return b.doubleValue; }
};
template <> struct ConfigTypeOf<std::string>
{
  static constexpr ConfigType type = ConfigType::stringType;
};
} // namespace vt

template <class T> T ConfigValue<T>::get() const
{
  if(!binding)
    return T();
  if constexpr(!std::is_same_v<T, std::string>)
  {
    // Fast path: the key is registered for debugging, nobody watches or sets it,
    // and the handle has the binding's type.
    const DebugModifyEntry* entry = binding->debugEntry.load(std::memory_order_acquire);
    if(entry && binding->type == vt::ConfigTypeOf<T>::type &&
       entry->watchCount.load(std::memory_order_relaxed) <= 0 &&
       entry->setMode.load(std::memory_order_relaxed) == 0)
      return vt::ConfigTypeOf<T>::slot(*binding).load(std::memory_order_relaxed);
  }
  return Config::readSlow<T>(*binding);
}
