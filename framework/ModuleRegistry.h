#pragma once

#include <deque>
#include <vector>

#include "framework/ObjectLoader.h"

class Module;
class Representation;

/** The static update function of a provider: calls module->update(R&) with the representation cast to R. */
using UpdateFunction = void (*)(Module*, Representation*);

/** One representation a module can provide: its index in the process's representation list and its update. */
struct ProvidedRepresentation
{
  int index;
  UpdateFunction update;
};

/**
 * One registered module class. The loader is registered before main; the
 * index lists are filled while the controller constructs the module (one
 * entry per registrar member, in member order) and cleared when the
 * controller stops.
 */
struct ModuleRegistryEntry
{
  ObjectLoader<Module>* loader = nullptr;
  std::vector<int> required;
  std::vector<int> requiredIfProvided;
  /** Read without ordering: last cycle's value when the provider runs later, or whatever it holds now. */
  std::vector<int> used;
  std::vector<ProvidedRepresentation> provided;
};

/**
 * The module-loader registry, created on first use so that registrations from
 * the static initialisation of any translation unit find it. A deque, so that
 * pointers to entries stay valid when run-time loaders are appended.
 */
std::deque<ModuleRegistryEntry>& moduleRegistry();

/** Appends an entry for a loader; no check for duplicates. */
void registerModuleLoader(ObjectLoader<Module>* loader);
