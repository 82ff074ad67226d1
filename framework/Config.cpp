#include "framework/Config.h"
class ConfigData {};
ConfigOverrides configOverrides;
Config::Config(const std::string& name) : name(name) {}
Config::~Config() {}
bool Config::getBool(const char*, bool d) { return d; }
int Config::getInt(const char*, int d) { return d; }
float Config::getFloat(const char*, float d) { return d; }
double Config::getDouble(const char*, double d) { return d; }
std::string Config::getString(const char*, const std::string& d) { return d; }
void Config::setBool(const char*, bool) {}
void Config::setInt(const char*, int) {}
void Config::setUnsignedLong(const char*, unsigned long) {}
void Config::setFloat(const char*, float) {}
void Config::setDouble(const char*, double) {}
void Config::setString(const char*, const std::string&) {}
ConfigValue<bool> Config::bindBool(const char*, bool) { return {}; }
ConfigValue<int> Config::bindInt(const char*, int) { return {}; }
ConfigValue<float> Config::bindFloat(const char*, float) { return {}; }
ConfigValue<double> Config::bindDouble(const char*, double) { return {}; }
ConfigValue<std::string> Config::bindString(const char*, const std::string&) { return {}; }
void Config::save() {}
template <class T> T Config::readSlow(ConfigBinding&) { return T(); }
template bool Config::readSlow<bool>(ConfigBinding&);
template int Config::readSlow<int>(ConfigBinding&);
template float Config::readSlow<float>(ConfigBinding&);
template double Config::readSlow<double>(ConfigBinding&);
template std::string Config::readSlow<std::string>(ConfigBinding&);
struct ConfigOverrides::Table {};
void ConfigOverrides::add(const std::string&, const std::string&, const std::string&) {}
std::unordered_map<std::string, std::string> ConfigOverrides::get(const std::string&) const { return {}; }
void ConfigOverrides::clear() {}
void addConfigOverride(const std::string&, const std::string&, const std::string&) {}
