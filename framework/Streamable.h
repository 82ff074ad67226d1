#pragma once

// Base of everything that is stored, transferred or shown to a debug client,
// and the field-declaration layer on top of it.
//
//   STREAMABLE(HearMessageEntry,
//     (float, time, 0.f),
//     (std::string, text, ""),
//     (bool, self, false))
//     // optional extra member functions
//   END_STREAMABLE
//
// declares the members with their defaults and serialises them in declaration
// order. Each field is (type, name, default); a type containing a comma needs a
// `using` alias first, a default containing a comma is written with
// parentheses, e.g. Vector2<>(1.0, 2.0). An omitted default value-initialises.
//
//   STREAMABLE_DATA(Name, fields...) ... END_STREAMABLE_DATA
//     a plain struct with serializeMembers(), for data shared by several
//     streamable classes;
//   STREAMABLE_WITH_BASE(Name, Base, fields...) ... END_STREAMABLE
//     derives from a STREAMABLE or STREAMABLE_DATA Base and serialises the
//     base's members first.
//
// Other macros that generate field lists (e.g. REPRESENTATION) build on
// VT_DECLARE_FIELDS(fields...) and VT_SERIALIZE_FIELDS(fields...); the latter
// expects `InStream* in` and `OutStream* out` in scope.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/MacroForEach.h"
#include "framework/Streams.h"

class Streamable
{
public:
  virtual ~Streamable() = default;

  // Binary format over a memory area the caller has sized; both return the
  // number of bytes moved.
  virtual int readFromBuffer(const void* buffer);
  virtual int writeToBuffer(void* buffer);

  // Exactly one of in and out is given: read every member or write every member,
  // in the same order.
  virtual void serialize(InStream* in, OutStream* out) = 0;

  // Same as above over an area of known size, for data that comes from outside
  // (a peer, a file): never reads or writes past `size`. Returns the number of
  // bytes moved, or -1 when the data ended early or did not fit (members read
  // past the end are zero).
  int readFromBufferChecked(const void* buffer, int size);
  int writeToBufferChecked(void* buffer, int size);
};

// ---------------------------------------------------------------------------
// Member-wise serialisation.
//
// streamMember writes the label and the value, or reads the value (labels are
// positional in the text format). streamValue does the same without a label;
// it is what list elements use.

void streamValue(InStream* in, OutStream* out, bool& value);
void streamValue(InStream* in, OutStream* out, char& value);
void streamValue(InStream* in, OutStream* out, signed char& value);
void streamValue(InStream* in, OutStream* out, unsigned char& value);
void streamValue(InStream* in, OutStream* out, short& value);
void streamValue(InStream* in, OutStream* out, unsigned short& value);
void streamValue(InStream* in, OutStream* out, int& value);
void streamValue(InStream* in, OutStream* out, unsigned int& value);
void streamValue(InStream* in, OutStream* out, float& value);
void streamValue(InStream* in, OutStream* out, double& value);
void streamValue(InStream* in, OutStream* out, std::string& value);

template <class T> void streamValue(InStream* in, OutStream* out, T& value);
template <class T, class A> void streamValue(InStream* in, OutStream* out, std::vector<T, A>& value);
template <class A> void streamValue(InStream* in, OutStream* out, std::vector<bool, A>& value);
template <class T, std::size_t N> void streamValue(InStream* in, OutStream* out, std::array<T, N>& value);
template <class T, std::size_t N> void streamValue(InStream* in, OutStream* out, T (&value)[N]);

template <class T> void streamMember(InStream* in, OutStream* out, const char* name, T& value)
{
  if(out)
    out->writeLabel(name);
  streamValue(in, out, value);
}

namespace vt
{
template <class T> using Identity = T;

template <class T, class = void> struct HasSerializeMembers : std::false_type {};
template <class T>
struct HasSerializeMembers<T, std::void_t<decltype(std::declval<T&>().serializeMembers(
                                std::declval<InStream*>(), std::declval<OutStream*>()))>>
    : std::true_type {};

// Lets a STREAMABLE_DATA struct travel as a nested object.
template <class T> class MembersAsObject : public Streamable
{
public:
  explicit MembersAsObject(T& data) : data(data) {}
  void serialize(InStream* in, OutStream* out) override { data.serializeMembers(in, out); }

private:
  T& data;
};

// The base a STREAMABLE_WITH_BASE class derives from: the base itself when it is
// already a Streamable, else the base with Streamable added.
template <class Base> struct DataWithStreamable : public Base, public Streamable {};
template <class Base>
using StreamableBaseOf =
    std::conditional_t<std::is_base_of_v<Streamable, Base>, Base, DataWithStreamable<Base>>;

// Guards the element count of a list read from outside: every element takes at
// least one byte (binary) or one character (text).
int limitListCount(InStream* in, int count);

// The count a list read from outside gets: checked text (a debug set) keeps
// the list's length, since its users index it by what its provider made.
int readListCount(InStream* in, int count, std::size_t current);

// Whether an enumeration has a fixed underlying type (only then may any value
// of that type be held, and so be checked against the named ones).
template <class E, class = void> struct HasFixedType : std::false_type {};
template <class E>
struct HasFixedType<E, std::void_t<decltype(E{std::underlying_type_t<E>{}})>> : std::true_type {};

// Whether `V` is a named enumerator: the compiler's function signature shows a
// named one by its name and any other value as a cast, "(Type)7".
template <auto V> constexpr bool isNamedEnumerator()
{
  constexpr std::string_view signature = __PRETTY_FUNCTION__;
  constexpr std::size_t at = signature.rfind("V = ");
  return at != std::string_view::npos && at + 4 < signature.size() && signature[at + 4] != '(';
}

constexpr int checkedEnumRange = 128; // enumerators beyond it are not looked for

template <class E, int... I> constexpr bool isEnumerator(int value, std::integer_sequence<int, I...>)
{
  constexpr bool named[] = {isNamedEnumerator<static_cast<E>(I)>()...};
  return value >= 0 && value < static_cast<int>(sizeof...(I)) && named[value];
}

// True when the value is one of the enumeration's names (or cannot be told).
template <class E> bool isEnumerator(int value)
{
  if constexpr(HasFixedType<E>::value)
    return isEnumerator<E>(value, std::make_integer_sequence<int, checkedEnumRange>());
  else
    return true;
}
} // namespace vt

template <class T> void streamValue(InStream* in, OutStream* out, T& value)
{
  if constexpr(std::is_base_of_v<Streamable, T>)
  {
    if(out)
      out->writeObject(value);
    else
      in->readObject(value);
  }
  else if constexpr(vt::HasSerializeMembers<T>::value)
  {
    vt::MembersAsObject<T> object(value);
    if(out)
      out->writeObject(object);
    else
      in->readObject(object);
  }
  else if constexpr(std::is_enum_v<T>)
  {
    int number = static_cast<int>(value);
    streamValue(in, out, number);
    if(in && in->isChecked() && !vt::isEnumerator<T>(number))
      in->reject(std::to_string(number) + " is no value of the enumeration");
    else if(in)
      value = static_cast<T>(number);
  }
  else
  {
    static_assert(std::is_trivially_copyable_v<T>,
                  "not streamable: declare it with STREAMABLE or give it a serialize()");
    if(out)
      out->writeData(&value, static_cast<int>(sizeof(T)));
    else
      in->reader->readBlock(&value, static_cast<int>(sizeof(T)), *in->stream);
  }
}

// A list is its element count (an int) followed by the elements without labels.
template <class T, class A> void streamValue(InStream* in, OutStream* out, std::vector<T, A>& value)
{
  int count = static_cast<int>(value.size());
  streamValue(in, out, count);
  if(in)
    value.resize(static_cast<std::size_t>(vt::readListCount(in, count, value.size())));
  for(T& element : value)
    streamValue(in, out, element);
}

template <class A> void streamValue(InStream* in, OutStream* out, std::vector<bool, A>& value)
{
  int count = static_cast<int>(value.size());
  streamValue(in, out, count);
  if(in)
    value.resize(static_cast<std::size_t>(vt::readListCount(in, count, value.size())));
  for(std::size_t i = 0; i < value.size(); ++i)
  {
    bool element = value[i];
    streamValue(in, out, element);
    value[i] = element;
  }
}

// Fixed-size arrays carry no count: both sides know it from the type.
template <class T, std::size_t N> void streamValue(InStream* in, OutStream* out, std::array<T, N>& value)
{
  for(T& element : value)
    streamValue(in, out, element);
}

template <class T, std::size_t N> void streamValue(InStream* in, OutStream* out, T (&value)[N])
{
  for(T& element : value)
    streamValue(in, out, element);
}

// ---------------------------------------------------------------------------
// Field-list macros.

#define VT_FIELD_INIT(...) __VA_OPT__(= __VA_ARGS__) VT_FIELD_INIT_EMPTY(__VA_OPT__(, ) {}, )
#define VT_FIELD_INIT_EMPTY(first, ...) first
#define VT_DECLARE_FIELD_I(type, name, ...) ::vt::Identity<type> name VT_FIELD_INIT(__VA_ARGS__);
#define VT_DECLARE_FIELD(field) VT_DECLARE_FIELD_I field
#define VT_SERIALIZE_FIELD_I(type, name, ...) streamMember(in, out, #name, name);
#define VT_SERIALIZE_FIELD(field) VT_SERIALIZE_FIELD_I field

// Member declarations with defaults, in order.
#define VT_DECLARE_FIELDS(...) VT_FOR_EACH(VT_DECLARE_FIELD, __VA_ARGS__)
// streamMember calls for every field, in order; needs `in` and `out` in scope.
#define VT_SERIALIZE_FIELDS(...) VT_FOR_EACH(VT_SERIALIZE_FIELD, __VA_ARGS__)

#define STREAMABLE(Name, ...) \
  class Name : public Streamable \
  { \
  public: \
    VT_DECLARE_FIELDS(__VA_ARGS__) \
    void serializeMembers([[maybe_unused]] InStream* in, [[maybe_unused]] OutStream* out) \
    { \
      VT_SERIALIZE_FIELDS(__VA_ARGS__) \
    } \
    void serialize(InStream* in, OutStream* out) override { serializeMembers(in, out); }

#define STREAMABLE_WITH_BASE(Name, Base, ...) \
  class Name : public ::vt::StreamableBaseOf<Base> \
  { \
  public: \
    VT_DECLARE_FIELDS(__VA_ARGS__) \
    void serializeMembers(InStream* in, OutStream* out) \
    { \
      Base::serializeMembers(in, out); \
      VT_SERIALIZE_FIELDS(__VA_ARGS__) \
    } \
    void serialize(InStream* in, OutStream* out) override { serializeMembers(in, out); }

#define END_STREAMABLE };

#define STREAMABLE_DATA(Name, ...) \
  struct Name \
  { \
    VT_DECLARE_FIELDS(__VA_ARGS__) \
    void serializeMembers([[maybe_unused]] InStream* in, [[maybe_unused]] OutStream* out) \
    { \
      VT_SERIALIZE_FIELDS(__VA_ARGS__) \
    }

#define END_STREAMABLE_DATA };
