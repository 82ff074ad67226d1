#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/Module.h"
#include "framework/Streams.h"

namespace testsupport
{
/**
 * The values a test feeds to its modules in place of their real providers,
 * one per representation, kept by the ModuleHarness (see its set<R>()).
 * Every cycle the StandIn module copies each value into the blackboard.
 */
class StandInValues
{
public:
  struct Entry
  {
    std::shared_ptr<void> value; // an R
    std::function<std::unique_ptr<ObjectLoader<Representation>>()> makeRegistrar;
    UpdateFunction update = nullptr;
  };

  template <class R>
  R& set(const R& value)
  {
    Entry& entry = entries[R::getNameStatic()];
    if(!entry.value)
    {
      entry.value = std::make_shared<R>();
      entry.makeRegistrar = [] { return std::make_unique<RepresentationLoaderTemplate<&R::getNameStatic, R>>(); };
      entry.update = &update<R>;
    }
    R& fed = *static_cast<R*>(entry.value.get());
    copy(value, fed);
    return fed;
  }

  /**
   * A representation that cannot be assigned (one holding pointers into its
   * own arrays, such as FKModel) travels member-wise, as it does between
   * processes.
   */
  template <class R>
  static void copy(const R& from, R& to)
  {
    if constexpr(std::is_copy_assignable_v<R>)
      to = from;
    else
    {
      std::string bytes;
      StringStream written(bytes);
      OutStream out(written, true);
      const_cast<R&>(from).serialize(nullptr, &out);
      StringStream read(bytes);
      InStream in(read, true);
      to.serialize(&in, nullptr);
    }
  }

  /** The fed value of R; null when the test has not set it. */
  template <class R>
  R* find() const
  {
    const auto found = entries.find(R::getNameStatic());
    return found == entries.end() ? nullptr : static_cast<R*>(found->second.value.get());
  }

  const std::map<std::string, Entry, std::less<>>& all() const { return entries; }

private:
  template <class R>
  static void update(Module* module, Representation* representation);

  std::map<std::string, Entry, std::less<>> entries;
};

MODULE(StandIn)
END_MODULE

/**
 * Provides every representation of the fed values (StandInValues) of the
 * harness that is being initialised; it declares them as it is made, so the
 * scheduler orders it before every module that requires one of them.
 */
class StandIn : public StandInBase
{
public:
  /** The values the next StandIn made reads; the harness hands over its own before init. */
  static void feedFrom(StandInValues* values);

  StandIn();

  const StandInValues& fed() const { return *values; }

private:
  StandInValues* values;
  std::vector<std::unique_ptr<ObjectLoader<Representation>>> registrars;
};

template <class R>
void StandInValues::update(Module* module, Representation* representation)
{
  const StandInValues& values = static_cast<StandIn*>(module)->fed();
  StandInValues::copy(*values.find<R>(), *static_cast<R*>(representation));
}
} // namespace testsupport
