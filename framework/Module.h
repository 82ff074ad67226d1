#pragma once

// Modules: the units of work of a process. A module declares what it reads and
// writes in one block in its header; the order matters, because it is the
// order in which the declarations register and so the order the execution
// order and its failure report follow.
//
//   MODULE(GroundContactDetector)
//     REQUIRES(FSRData)                         // scheduled after its provider
//     REQUIRES_IF_PROVIDED(JointCalibration)    // waits only when some module provides it
//     USES(WalkingEngineOutput)                 // read without waiting: last cycle's value when
//                                               // its provider runs later in the cycle
//     PROVIDES(GroundContactState)              // adds a pure update(GroundContactState&)
//   END_MODULE
//
//   class GroundContactDetector : public GroundContactDetectorBase
//   {
//   public:
//     GroundContactDetector();                        // may read config, never representations
//     void init() override;                           // once, before the first execute
//     void execute() override;                        // every cycle
//     void update(GroundContactState& state) override; // every cycle, after execute
//   };
//
//   // GroundContactDetector.cpp ends with
//   MAKE_MODULE(GroundContactDetector)
//
// Inside the module a required representation R is read through the generated
// `const R* getR()` (getFSRData() above). It returns null when R is absent: a
// REQUIRES_IF_PROVIDED or USES representation without provider in the
// process, or a copy from another process that no transfer has filled yet.
// The block is the whole list of what a module reads: the process reports a
// module that reads a representation it has not declared (Process.h). Reading one in
// the constructor ends the program; read them in init, execute and update.
//
// MODULE(X) generates XBase (derived from Module) with, per declaration and in
// declaration order: an access cache and a RegisterRequirement /
// RegisterRequirementIfProvided / RegisterUse member, or a RegisterProvider member with the
// static _updateR and the pure update(R&). Members are constructed in
// declaration order, which is the registration order.

#include <string>

#include "framework/Config.h"
#include "framework/Controller.h"
#include "framework/Log.h"
#include "framework/ModuleRegistry.h"
#include "framework/ObjectLoader.h"
#include "framework/Representation.h"

class DebugContext;

/** The part of a module that the plugins fill. */
class PluginModuleBase
{
public:
  /** Debug context of the module's process; null without debug plugin. */
  DebugContext* debugContext = nullptr;
};

class Module : public PluginModuleBase
{
public:
  explicit Module(const std::string& name);
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  /** Destroys the log, then the configuration, which writes its file back when a value was added or set. */
  virtual ~Module();

  /** The module's class name (for transfer modules, the name given by their loader). */
  virtual const char* getName() const = 0;
  /** Called once in the process's thread before the first execute. */
  virtual void init() {}
  /** Called every cycle. */
  virtual void execute() {}

protected:
  /** State shared with the modules of the program's other processes (the controller's that made the module). */
  SharedState& sharedState() const { return *shared; }

  Config config; // "config/<module name>.cfg"
  Log log;       // named after the module

private:
  SharedState* shared;
};

/** The static loader of a module class; registers itself in the module registry before main. */
template <const char* (*getNameStatic)(), class M>
class ModuleLoaderTemplate : public ObjectLoaderTemplate<getNameStatic, Module, M>
{
public:
  ModuleLoaderTemplate() { registerModuleLoader(this); }
};

/** A loader of representation R, named after it. */
template <const char* (*getRepresentationName)(), class R>
class RepresentationLoaderTemplate : public ObjectLoaderTemplate<getRepresentationName, Representation, R>
{
public:
  RepresentationLoaderTemplate() = default;
  /** A representation owned by a registrar goes with the module that holds the registrar. */
  ~RepresentationLoaderTemplate() override { this->destroy(); }

  std::unique_ptr<ObjectLoader<Representation>> clone() const override
  {
    return std::make_unique<RepresentationLoaderTemplate<getRepresentationName, R>>();
  }
};

/** Member of a generated module base: the module requires R. */
template <const char* (*getModuleName)(), const char* (*getRepresentationName)(), class R>
class RegisterRequirement : public RepresentationLoaderTemplate<getRepresentationName, R>
{
public:
  RegisterRequirement() { Controller::registerRequirement(this, getModuleName()); }
};

/** Member of a generated module base: the module waits for R only when R has a provider in its process. */
template <const char* (*getModuleName)(), const char* (*getRepresentationName)(), class R>
class RegisterRequirementIfProvided : public RepresentationLoaderTemplate<getRepresentationName, R>
{
public:
  RegisterRequirementIfProvided() { Controller::registerRequirementIfProvided(this, getModuleName()); }
};

/** Member of a generated module base: the module reads R without being ordered after its provider. */
template <const char* (*getModuleName)(), const char* (*getRepresentationName)(), class R>
class RegisterUse : public RepresentationLoaderTemplate<getRepresentationName, R>
{
public:
  RegisterUse() { Controller::registerUse(this, getModuleName()); }
};

/** Member of a generated module base: the module can provide R through `update`. */
template <const char* (*getModuleName)(), const char* (*getRepresentationName)(), class R,
          UpdateFunction update>
class RegisterProvider : public RepresentationLoaderTemplate<getRepresentationName, R>
{
public:
  RegisterProvider() { Controller::registerProvider(this, getModuleName(), update); }
};

namespace vt
{
/**
 * The access cache of one declared representation: looks it up by name at the
 * first read and keeps the pointer, also a null one. A transferred copy that
 * has never been filled counts as absent and is asked for again next time.
 */
template <class R>
class AccessCache
{
public:
  const R* get(const char* representationName, const char* moduleName) const
  {
    if(cached)
      return pointer;
    Representation* representation = Controller::getRepresentation(representationName, moduleName);
    if(representation && representation->transferred &&
       representation->updateCounter.load(std::memory_order_relaxed) == 0)
      return nullptr;
    cached = true;
    pointer = static_cast<const R*>(representation);
    return pointer;
  }

private:
  mutable bool cached = false;
  mutable const R* pointer = nullptr;
};
} // namespace vt

#define MODULE(X) \
  class X; \
  class X##Base : public ::Module \
  { \
    using VtModuleBase = X##Base; \
  \
  public: \
    static const char* getNameStatic() { return #X; } \
    const char* getName() const override { return #X; } \
  \
  protected: \
    X##Base() : ::Module(#X) {}

#define REQUIRES(R) \
  private: \
    ::vt::AccessCache<R> _cache##R; \
    ::RegisterRequirement<&VtModuleBase::getNameStatic, &R##Base::getNameStatic, R> _require##R; \
  \
  protected: \
    const R* get##R() const { return _cache##R.get(#R, getNameStatic()); }

#define REQUIRES_IF_PROVIDED(R) \
  private: \
    ::vt::AccessCache<R> _cache##R; \
    ::RegisterRequirementIfProvided<&VtModuleBase::getNameStatic, &R##Base::getNameStatic, R> _require##R; \
  \
  protected: \
    const R* get##R() const { return _cache##R.get(#R, getNameStatic()); }

#define USES(R) \
  private: \
    ::vt::AccessCache<R> _cache##R; \
    ::RegisterUse<&VtModuleBase::getNameStatic, &R##Base::getNameStatic, R> _use##R; \
  \
  protected: \
    const R* get##R() const { return _cache##R.get(#R, getNameStatic()); }

#define PROVIDES(R) \
  public: \
    virtual void update(R& representation) = 0; \
    static void _update##R(::Module* module, ::Representation* representation) \
    { \
      static_cast<VtModuleBase*>(module)->update(*static_cast<R*>(representation)); \
    } \
  \
  private: \
    ::RegisterProvider<&VtModuleBase::getNameStatic, &R##Base::getNameStatic, R, &VtModuleBase::_update##R> \
      _provide##R; \
  \
  protected:

#define END_MODULE };

/** In the module's source file: registers the module class before main. */
#define MAKE_MODULE(X) \
  namespace \
  { \
  ::ModuleLoaderTemplate<&X##Base::getNameStatic, X> vtModuleLoader##X; \
  }
