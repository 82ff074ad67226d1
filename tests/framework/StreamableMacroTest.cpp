/*
 * Instantiates the field macros without fields, with fields lacking a default, and with a base, so
 * a broken expansion already fails the build; the tests then check some defaults and that unbound
 * config values read as zero or empty.
 */
#include <gtest/gtest.h>

#include "framework/Config.h"
#include "framework/Streamable.h"

STREAMABLE(HeaderSample,
  (float, time, 0.f),
  (std::string, text, ""),
  (std::vector<int>, list),
  (bool, self, false))
END_STREAMABLE

STREAMABLE(EmptySample)
END_STREAMABLE

STREAMABLE_DATA(SampleData, (double, validity, 1.0))
END_STREAMABLE_DATA

STREAMABLE_WITH_BASE(DerivedSample, SampleData, (int, n, 3))
END_STREAMABLE

TEST(StreamableMacros, Compile)
{
  HeaderSample s;
  EXPECT_EQ(s.time, 0.f);
  DerivedSample d;
  EXPECT_EQ(d.n, 3);
  EXPECT_EQ(d.validity, 1.0);
}

TEST(StreamableMacros, ConfigHandleCompiles)
{
  ConfigValue<double> unbound;
  EXPECT_EQ(unbound.get(), 0.0);
  ConfigValue<std::string> text;
  EXPECT_EQ(std::string(text), "");
}
