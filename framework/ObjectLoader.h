#pragma once

#include <memory>

/**
 * Creates and destroys one object of a class by name. A loader owns at most one
 * instance, the one it created. Modules are created through their static
 * ModuleLoaderTemplate, representations through the registrar members of the
 * modules that declare them (see Module.h).
 */
template <class T>
class ObjectLoader
{
public:
  T* instance = nullptr;

  ObjectLoader() = default;
  ObjectLoader(const ObjectLoader&) = delete;
  ObjectLoader& operator=(const ObjectLoader&) = delete;
  virtual ~ObjectLoader() = default;

  /** A fresh loader of the same class without instance; null when the loader cannot be cloned. */
  virtual std::unique_ptr<ObjectLoader<T>> clone() const { return nullptr; }

  /** Constructs the object, stores it in `instance` and returns it. */
  virtual T* create() = 0;

  /** Deletes the instance, if any. */
  virtual void destroy()
  {
    if(instance)
    {
      T* object = instance;
      instance = nullptr;
      delete object;
    }
  }

  /** The class name of the objects this loader creates. */
  virtual const char* getName() const = 0;
};

/** The loader of class C (a T) whose name comes from the static function getNameStatic. */
template <const char* (*getNameStatic)(), class T, class C>
class ObjectLoaderTemplate : public ObjectLoader<T>
{
public:
  std::unique_ptr<ObjectLoader<T>> clone() const override
  {
    return std::make_unique<ObjectLoaderTemplate<getNameStatic, T, C>>();
  }

  T* create() override
  {
    this->destroy();
    this->instance = new C;
    return this->instance;
  }

  const char* getName() const override { return getNameStatic(); }
};
