#pragma once

// Blackboard entries exchanged between modules.
//
//   REPRESENTATION(GroundContactState,
//     (bool, contact, false),
//     (float, contactTime, 0.f))
//     // optional extra member functions, e.g. void draw() override;
//   END_REPRESENTATION
//
// declares GroundContactStateBase (name and size) and the class
// GroundContactState with the fields, their defaults and a member-wise
// serialize() in declaration order. Fields are (type, name, default) as for
// STREAMABLE: a type with a comma needs a `using` alias, a default with a comma
// is written with parentheses, never braces.
//
//   REPRESENTATION_OF(RobotPose, RobotPoseData) END_REPRESENTATION
//     the fields of a STREAMABLE_DATA struct, serialised member-wise. A plain
//     struct without serializeMembers() travels as one raw block of bytes; that
//     only compiles when the struct is trivially copyable, because raw bytes of
//     strings, lists or pointers would be meaningless in another process.
//
//   REPRESENTATION_WITH_BASE(WalkingEngineOutput, MotionOutputData,
//     (float, speed, 0.f)) END_REPRESENTATION
//     the base data's members first, then the listed fields.
//
// A representation that needs its own serialisation starts from the base alone:
//
//   REPRESENTATION_BASE(ServerMessage)
//   class ServerMessage : public ServerMessageBase { ... void serialize(InStream*, OutStream*) override; };
//
// Representations can be copied: a copy gets the fields only (new mutex,
// update counter 0), and assigning to one keeps its bookkeeping.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>

#include "framework/Streamable.h"

class DebugContext;

/** Hooks of the debugging tools; drawings of representations have no effect in this program. */
class PluginRepresentationBase
{
public:
  virtual ~PluginRepresentationBase() = default;
  virtual void draw() {}
};

class Representation : public Streamable, public PluginRepresentationBase
{
public:
  /** Debug context of the process the module configuration names for this representation; null without debug plugin. */
  DebugContext* debugContext = nullptr;
  /** Set when this instance is a copy filled from another process. */
  bool transferred = false;
  /** True only while an update step runs; lets readers in other threads detect a torn copy. */
  std::atomic<bool> updating{false};
  /** Incremented after every completed update step. */
  std::atomic<std::int32_t> updateCounter{0};
  /** Held by the update step for the whole update and by the first copy a transfer makes. */
  std::mutex mutex;

  explicit Representation(const char* name);
  Representation(const Representation& other);
  Representation& operator=(const Representation& other);
  ~Representation() override;

  /** The class name. */
  virtual const char* getName() const = 0;
  /** sizeof the concrete class. */
  virtual int getSize() const = 0;
};

template <class R>
class RepresentationTemplate : public Representation
{
public:
  using Representation::Representation;
  int getSize() const override { return static_cast<int>(sizeof(R)); }
};

namespace vt
{
/**
 * Serialises the data part of a representation: member-wise when the data
 * declares its members with the field macros, otherwise as one raw block,
 * which is only allowed for trivially copyable data.
 */
template <class Data>
void serializeRepresentationData(Data& data, InStream* in, OutStream* out)
{
  static_assert(!std::is_base_of_v<Streamable, Data>,
                "representation data must be a STREAMABLE_DATA or a plain struct, not a Streamable");
  if constexpr(HasSerializeMembers<Data>::value)
    data.serializeMembers(in, out);
  else
  {
    static_assert(std::is_trivially_copyable_v<Data>,
                  "a representation whose data is not trivially copyable (strings, lists, pointers) "
                  "must declare its fields with REPRESENTATION or STREAMABLE_DATA");
    if(out)
      out->writeData(&data, static_cast<int>(sizeof(Data)));
    else
      in->reader->readBlock(&data, static_cast<int>(sizeof(Data)), *in->stream);
  }
}
} // namespace vt

/** Declares NameBase: the representation's name (getNameStatic, getName) and size. */
#define REPRESENTATION_BASE(Name) \
  class Name; \
  class Name##Base : public ::RepresentationTemplate<Name> \
  { \
  public: \
    static const char* getNameStatic() { return #Name; } \
    const char* getName() const override { return #Name; } \
  \
  protected: \
    Name##Base() : ::RepresentationTemplate<Name>(#Name) {} \
  };

#define REPRESENTATION(Name, ...) \
  REPRESENTATION_BASE(Name) \
  class Name : public Name##Base \
  { \
  public: \
    VT_DECLARE_FIELDS(__VA_ARGS__) \
    void serializeMembers([[maybe_unused]] InStream* in, [[maybe_unused]] OutStream* out) \
    { \
      VT_SERIALIZE_FIELDS(__VA_ARGS__) \
    } \
    void serialize(InStream* in, OutStream* out) override { serializeMembers(in, out); }

#define REPRESENTATION_OF(Name, Data) \
  REPRESENTATION_BASE(Name) \
  class Name : public Name##Base, public Data \
  { \
  public: \
    void serialize(InStream* in, OutStream* out) override \
    { \
      ::vt::serializeRepresentationData<Data>(*this, in, out); \
    }

#define REPRESENTATION_WITH_BASE(Name, BaseData, ...) \
  REPRESENTATION_BASE(Name) \
  class Name : public Name##Base, public BaseData \
  { \
  public: \
    VT_DECLARE_FIELDS(__VA_ARGS__) \
    void serializeMembers(InStream* in, OutStream* out) \
    { \
      ::vt::serializeRepresentationData<BaseData>(*this, in, out); \
      VT_SERIALIZE_FIELDS(__VA_ARGS__) \
    } \
    void serialize(InStream* in, OutStream* out) override { serializeMembers(in, out); }

#define END_REPRESENTATION };
