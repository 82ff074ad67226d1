#pragma once

#include <type_traits>

#include "framework/Config.h"

/**
 * A configuration value bound on its first read, for keys a module reads only
 * in the cycles that need them: the default is added to the module's file only
 * once the key has been used, and every later read goes through the bound
 * handle (no lookup by name, no allocation).
 *
 *   LazyConfigValue<float> maxSpeed{"max_walk_speed", 1000.f};   // member
 *   const float s = maxSpeed(config);                             // in update
 */
template <class T>
class LazyConfigValue
{
public:
  LazyConfigValue(const char* key, T defaultValue) : key(key), defaultValue(defaultValue) { Config::declareKey(key); }

  T operator()(Config& config)
  {
    if(!handle.isBound())
    {
      if constexpr(std::is_same_v<T, bool>)
        handle = config.bindBool(key, defaultValue);
      else if constexpr(std::is_same_v<T, int>)
        handle = config.bindInt(key, defaultValue);
      else if constexpr(std::is_same_v<T, float>)
        handle = config.bindFloat(key, defaultValue);
      else
      {
        static_assert(std::is_same_v<T, double>, "bool, int, float or double");
        handle = config.bindDouble(key, defaultValue);
      }
    }
    return handle.get();
  }

private:
  const char* key; // a string literal
  T defaultValue;
  ConfigValue<T> handle;
};
