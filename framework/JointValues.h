#pragma once

#include <cassert>
#include <cstdint>
#include <type_traits>

// One joint entry. Angle in rad, speed in rad/s, hardness (stiffness) from 0
// (unpowered) to 1 (full). The two integers travel with the entry but mean
// nothing to the joint operations.
struct JointValue
{
  float angle = 0.f;
  float speed = 0.f;
  float hardness = 1.f;
  std::int32_t reserved1 = 0;
  std::int32_t reserved2 = 0;

  // angle, speed and hardness scaled; the integers copied.
  JointValue operator*(float factor) const
  {
    JointValue result = *this;
    result.angle *= factor;
    result.speed *= factor;
    result.hardness *= factor;
    return result;
  }

  // angle, speed and hardness summed; the integers of the left operand.
  JointValue operator+(const JointValue& other) const
  {
    JointValue result = *this;
    result.angle += other.angle;
    result.speed += other.speed;
    result.hardness += other.hardness;
    return result;
  }
};

// The joint array passed between sensors, motion generators and the effector
// side: entries 0..21 are the joints in JointId order, 22..25 four extra
// entries with their own defaults. It is a plain record: representations that
// hold one move it as its raw 520 bytes.
class JointValues
{
public:
  static constexpr int numOfEntries = 26;

  JointValue values[numOfEntries];

  JointValues();

  JointValue& operator[](int index)
  {
    assert(index >= 0 && index < numOfEntries);
    return values[index];
  }
  const JointValue& operator[](int index) const
  {
    assert(index >= 0 && index < numOfEntries);
    return values[index];
  }
  JointValue& get(int index) { return (*this)[index]; }
  const JointValue& get(int index) const { return (*this)[index]; }

  // a + (b - a) * t for angle, speed and hardness of every entry (t is not
  // clamped, so it extrapolates outside [0, 1]); the integers are 0. The
  // difference is formed in single precision, product and sum in double.
  static JointValues interpolate(const JointValues& a, const JointValues& b, double t);

  // Adds angle, speed and hardness; the integers stay as they are.
  JointValues& operator+=(const JointValues& other)
  {
    for(int i = 0; i < numOfEntries; ++i)
    {
      values[i].angle += other.values[i].angle;
      values[i].speed += other.values[i].speed;
      values[i].hardness += other.values[i].hardness;
    }
    return *this;
  }

  // A copy (integers included) with angle, speed and hardness scaled. Blending
  // scales the hardness with the same weight as the angles.
  JointValues operator*(float factor) const
  {
    JointValues result = *this;
    for(JointValue& value : result.values)
      value = value * factor;
    return result;
  }

  // A copy of the left operand (its integers kept) with the other's angle,
  // speed and hardness subtracted.
  JointValues operator-(const JointValues& other) const
  {
    JointValues result = *this;
    for(int i = 0; i < numOfEntries; ++i)
    {
      result.values[i].angle -= other.values[i].angle;
      result.values[i].speed -= other.values[i].speed;
      result.values[i].hardness -= other.values[i].hardness;
    }
    return result;
  }
};

// The binary form of representations and the transfer between programs rely
// on this exact layout.
static_assert(sizeof(JointValue) == 20 && std::is_standard_layout_v<JointValue>);
static_assert(sizeof(JointValues) == 520 && std::is_trivially_copyable_v<JointValues>);
