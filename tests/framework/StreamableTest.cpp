/*
 * Declares sample types with the field macros and checks the defaults, the exact text layout, the
 * round trips and the tolerance for foreign or broken text. filledPercept sets each field to
 * something other than its default, and expectSame compares two such objects, so a field lost on
 * the way is noticed. Binary data goes through writeToBuffer and readFromBuffer, which return byte
 * counts, while text goes through toText and fromText. The raw struct is the one field that
 * survives only in binary, so the text round trip compares without it.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "framework/Streamable.h"
#include "support/RoundTrip.h"

// Field macros: declaration with defaults, member-wise serialisation in both
// formats, nesting, lists and bases.

using testsupport::fromText;
using testsupport::toText;

namespace
{
// The text form holds the number of an enumerator, not its name: left appears as 0. The gap up to
// 7 keeps values distinct from positions in the list.
enum class Side
{
  left,
  right = 7
};

// Types with a comma go through an alias.
using IntPair = std::array<int, 2>;

// Has no serialisation of its own and is therefore streamed as a block of its four bytes, which
// the text format replaces by a placeholder.
struct RawPair
{
  short a;
  short b;
};

STREAMABLE(Point,
  (double, x, 0.0),
  (double, y, 0.0))
  Point() = default;
  // The macro leaves the class body open until its END counterpart, so members can follow the
  // field list. Because this constructor suppresses the implicit default one, that one has to be
  // declared as well.
  Point(double x, double y) : x(x), y(y) {}
  // Exact comparison is enough here since the samples use values that survive both formats
  // unchanged. EXPECT_EQ on points and on vectors of points relies on it.
  bool operator==(const Point& other) const { return x == other.x && y == other.y; }
END_STREAMABLE

STREAMABLE_DATA(PoseData,
  (Point, position, Point(1.0, 2.0)),
  (double, validity, 0.5))
END_STREAMABLE_DATA

STREAMABLE(Percept,
  (int, count, 3),
  (std::vector<Point>, pos),
  (std::vector<float>, weights, std::vector<float>(2, 0.25f)),
  (std::vector<bool>, flags),
  (std::string, name, "goal post"),
  (Side, side, Side::right),
  (PoseData, pose),
  (IntPair, pair, IntPair{{4, 5}}),
  (int[3], triple, {7, 8, 9}),
  (RawPair, raw, RawPair{1, 2}),
  (bool, self, false))
  int extra() const { return count * 2; }
END_STREAMABLE

STREAMABLE_WITH_BASE(RobotPoseSample, PoseData,
  (float, confidence, 0.75f))
END_STREAMABLE

STREAMABLE_WITH_BASE(LabeledPoint, Point,
  (std::string, label, "p"))
END_STREAMABLE

STREAMABLE(Empty)
END_STREAMABLE

STREAMABLE(Hundred,
  (int, f1, 1),
  (int, f2, 2),
  (int, f3, 3),
  (int, f4, 4),
  (int, f5, 5),
  (int, f6, 6),
  (int, f7, 7),
  (int, f8, 8),
  (int, f9, 9),
  (int, f10, 10),
  (int, f11, 11),
  (int, f12, 12),
  (int, f13, 13),
  (int, f14, 14),
  (int, f15, 15),
  (int, f16, 16),
  (int, f17, 17),
  (int, f18, 18),
  (int, f19, 19),
  (int, f20, 20),
  (int, f21, 21),
  (int, f22, 22),
  (int, f23, 23),
  (int, f24, 24),
  (int, f25, 25),
  (int, f26, 26),
  (int, f27, 27),
  (int, f28, 28),
  (int, f29, 29),
  (int, f30, 30),
  (int, f31, 31),
  (int, f32, 32),
  (int, f33, 33),
  (int, f34, 34),
  (int, f35, 35),
  (int, f36, 36),
  (int, f37, 37),
  (int, f38, 38),
  (int, f39, 39),
  (int, f40, 40),
  (int, f41, 41),
  (int, f42, 42),
  (int, f43, 43),
  (int, f44, 44),
  (int, f45, 45),
  (int, f46, 46),
  (int, f47, 47),
  (int, f48, 48),
  (int, f49, 49),
  (int, f50, 50),
  (int, f51, 51),
  (int, f52, 52),
  (int, f53, 53),
  (int, f54, 54),
  (int, f55, 55),
  (int, f56, 56),
  (int, f57, 57),
  (int, f58, 58),
  (int, f59, 59),
  (int, f60, 60),
  (int, f61, 61),
  (int, f62, 62),
  (int, f63, 63),
  (int, f64, 64),
  (int, f65, 65),
  (int, f66, 66),
  (int, f67, 67),
  (int, f68, 68),
  (int, f69, 69),
  (int, f70, 70),
  (int, f71, 71),
  (int, f72, 72),
  (int, f73, 73),
  (int, f74, 74),
  (int, f75, 75),
  (int, f76, 76),
  (int, f77, 77),
  (int, f78, 78),
  (int, f79, 79),
  (int, f80, 80),
  (int, f81, 81),
  (int, f82, 82),
  (int, f83, 83),
  (int, f84, 84),
  (int, f85, 85),
  (int, f86, 86),
  (int, f87, 87),
  (int, f88, 88),
  (int, f89, 89),
  (int, f90, 90),
  (int, f91, 91),
  (int, f92, 92),
  (int, f93, 93),
  (int, f94, 94),
  (int, f95, 95),
  (int, f96, 96),
  (int, f97, 97),
  (int, f98, 98),
  (int, f99, 99),
  (int, f100, 100))
END_STREAMABLE

Percept filledPercept()
{
  // The fractions, such as 0.125 and 4.25, are exact in binary and need at most six decimals, so
  // text gives them back without rounding. Use only such values when adding fields, or the exact
  // comparisons fail.
  Percept p;
  p.count = -1;
  p.pos = {Point(1.5, -2.0), Point(3.0, 4.25)};
  p.weights = {0.5f};
  p.flags = {true, false, true};
  p.name = "near post";
  p.side = Side::left;
  p.pose.position = Point(-1.0, 0.125);
  p.pose.validity = 0.875;
  p.pair = {{10, 11}};
  p.triple[0] = 1;
  p.triple[1] = 2;
  p.triple[2] = 3;
  p.raw = RawPair{-3, 4};
  p.self = true;
  return p;
}

// Pass false for withRaw when the object came from text, since the raw block is not restored from
// there.
void expectSame(const Percept& a, const Percept& b, bool withRaw)
{
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(a.pos, b.pos);
  EXPECT_EQ(a.weights, b.weights);
  EXPECT_EQ(a.flags, b.flags);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.side, b.side);
  EXPECT_EQ(a.pose.position, b.pose.position);
  EXPECT_EQ(a.pose.validity, b.pose.validity);
  EXPECT_EQ(a.pair, b.pair);
  EXPECT_EQ(a.triple[0], b.triple[0]);
  EXPECT_EQ(a.triple[2], b.triple[2]);
  if(withRaw)
  {
    EXPECT_EQ(a.raw.a, b.raw.a);
    EXPECT_EQ(a.raw.b, b.raw.b);
  }
  EXPECT_EQ(a.self, b.self);
}
} // namespace

TEST(StreamableMacros, DefaultsAndExtraMembers)
{
  Percept p;
  EXPECT_EQ(p.count, 3);
  EXPECT_TRUE(p.pos.empty());
  EXPECT_EQ(p.weights, std::vector<float>(2, 0.25f));
  EXPECT_EQ(p.name, "goal post");
  EXPECT_EQ(p.side, Side::right);
  EXPECT_EQ(p.pose.position, Point(1.0, 2.0));
  EXPECT_EQ(p.triple[1], 8);
  // Members written after the field list see the fields as usual: 3 * 2 = 6.
  EXPECT_EQ(p.extra(), 6);

  // validity comes from the base's field list and confidence from the derived one, so both sets of
  // defaults must be applied.
  RobotPoseSample r;
  EXPECT_EQ(r.validity, 0.5);
  EXPECT_EQ(r.confidence, 0.75f);
  Hundred h;
  EXPECT_EQ(h.f1, 1);
  EXPECT_EQ(h.f100, 100);
}

TEST(StreamableMacros, TextLayout)
{
  Point point(1.0, 2.0);
  // A plain field is its label in brackets, a blank, the value and a closing blank; doubles get
  // six decimals.
  EXPECT_EQ(toText(point), "[x] 1.000000 [y] 2.000000 ");

  Percept p = filledPercept();
  // A vector starts with its element count, while the fixed-size pair and triple have none.
  // Objects stand in braces, and no blank follows the closing one, so the next label comes
  // directly after it. The name is quoted because it contains a blank.
  EXPECT_EQ(toText(p),
            "[count] -1 "
            "[pos] 2 {[x] 1.500000 [y] -2.000000 }{[x] 3.000000 [y] 4.250000 }"
            "[weights] 1 0.500000 "
            "[flags] 3 true false true "
            "[name] \"near post\" "
            "[side] 0 "
            "[pose] {[position] {[x] -1.000000 [y] 0.125000 }[validity] 0.875000 }"
            "[pair] 10 11 "
            "[triple] 1 2 3 "
            "[raw]  \"<binary size=4>\""
            "[self] true ");

  LabeledPoint labeled;
  // The fields of the base come first and stand at the same level as the derived ones, without
  // braces around them.
  EXPECT_EQ(toText(labeled), "[x] 0.000000 [y] 0.000000 [label] p ");
  Empty empty;
  EXPECT_EQ(toText(empty), "");
}

TEST(StreamableMacros, RoundTripInBothFormats)
{
  Percept source = filledPercept();

  char buffer[1024];
  const int written = source.writeToBuffer(buffer);
  Percept binary;
  // Reading must consume exactly what was written; a field handled in one direction only would
  // make the two counts differ.
  EXPECT_EQ(binary.readFromBuffer(buffer), written);
  expectSame(binary, source, true);

  Percept text;
  fromText(toText(source), text);
  expectSame(text, source, false);
  // The text format does not carry raw blocks: the target keeps its bytes.
  EXPECT_EQ(text.raw.a, 1);

  RobotPoseSample base;
  base.position = Point(5.0, 6.0);
  base.confidence = 0.25f;
  RobotPoseSample copy;
  // position belongs to the base and confidence to the derived type, so both parts have to pass
  // through the text.
  fromText(toText(base), copy);
  EXPECT_EQ(copy.position, base.position);
  EXPECT_EQ(copy.confidence, 0.25f);

  Hundred hundred;
  // A fresh copy already holds 50 and 100 here, so changed values are needed to prove that the
  // middle and the last field were really read.
  hundred.f50 = -50;
  hundred.f100 = -100;
  // One hundred ints of four bytes each: the binary form adds no labels, counts or padding.
  EXPECT_EQ(hundred.writeToBuffer(buffer), 400);
  Hundred hundredCopy;
  EXPECT_EQ(hundredCopy.readFromBuffer(buffer), 400);
  EXPECT_EQ(hundredCopy.f50, -50);
  EXPECT_EQ(hundredCopy.f100, -100);
}

TEST(StreamableMacros, TextFromOlderAndNewerWriters)
{
  // A newer writer appended a plain member and a nested object to pose: skipped.
  Percept newer;
  // After its last known member an object skips to its own closing brace, counting nested ones: in
  // pos, `[z] 3 {[deep] 1 }` is passed over and reading resumes at weights.
  fromText("[count] 4 [pos] 1 {[x] 1 [y] 2 [z] 3 {[deep] 1 }} [weights] 0 [flags] 0 [name] n [side] 7 "
           "[pose] {[position] {[x] 9 [y] 8 }[validity] 0.5 [extra] {[a] 1 } } [pair] 1 2 [triple] 1 2 3 "
           "[raw] x [self] true",
           newer);
  EXPECT_EQ(newer.count, 4);
  EXPECT_EQ(newer.pos, std::vector<Point>{Point(1.0, 2.0)});
  EXPECT_EQ(newer.pose.position, Point(9.0, 8.0));
  EXPECT_EQ(newer.pose.validity, 0.5);
  EXPECT_EQ(newer.pair[1], 2);
  EXPECT_TRUE(newer.self);

  // An older writer without the last members of a nested object: they read empty.
  RobotPoseSample older;
  // The brace after x ends the object, so y becomes 0 and does not take the 0.25 that belongs to
  // validity.
  fromText("[position] {[x] 3 } [validity] 0.25 [confidence] 0.5", older);
  EXPECT_EQ(older.position, Point(3.0, 0.0));
  EXPECT_EQ(older.validity, 0.25);
  EXPECT_EQ(older.confidence, 0.5f);

  // Input that ends early sets the remaining members to zero.
  Percept early = filledPercept();
  // Starting from a filled object matters: a fresh one already has an empty pos and a false self,
  // which would hide fields that were left alone.
  fromText("[count] 9", early);
  EXPECT_EQ(early.count, 9);
  EXPECT_TRUE(early.pos.empty());
  EXPECT_EQ(early.name, "");
  EXPECT_FALSE(early.self);
}

TEST(StreamableMacros, MalformedTextEnds)
{
  const char* texts[] = {
      "}}}} [count] 1",          // closing braces where an object should open
      "[count] 1 [pos] 1 {{{{",  // opening braces that never close
      "[cou{nt] 1 [pos] 2 {",   // a brace inside a label
      "[pos] 99999999 ",         // a count far beyond the input
      "\"unterminated",
  };
  for(const char* text : texts)
  {
    // That fromText returns at all is half of the check, since a reader searching for a missing
    // brace could loop forever. The other half is the bound on pos: the announced 99999999
    // elements must not be created.
    Percept p;
    fromText(text, p);
    EXPECT_LE(p.pos.size(), 20u) << text;
  }
}
