/*
 * Pins the random generator down from outside: exact integers for one known state, replay from a
 * seed or a saved state, then the limits and spread of ranges and geometric draws. The sampling
 * tests seed with constants, so a failure repeats on every run. Float and geometric limits are
 * asserted on each draw, while uniformity is judged from counts or sums over thousands of draws
 * against a tolerance.
 */
#include "engine/platform/random.h"

#include <climits>
#include <map>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

namespace eng {
namespace {

TEST(RandomTest, FollowsTheXorshift128Sequence) {
  // The reference state and first outputs of the published xorshift128 generator.
  Random r;
  r.setState({123456789u, 362436069u, 521288629u, 88675123u});
  EXPECT_EQ(r.next(), 3701687786u);
  EXPECT_EQ(r.next(), 458299110u);
  EXPECT_EQ(r.next(), 2500872618u);
}

TEST(RandomTest, SameSeedSameDrawsDifferentSeedsDiffer) {
  Random a(12), b(12), c(13);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    int x = a.range(0, 1000);
    EXPECT_EQ(x, b.range(0, 1000));
    differs |= x != c.range(0, 1000);
  }
  EXPECT_TRUE(differs);
  // Every seed, 0 and negatives included, gives a working generator.
  for (int seed : {0, -1, INT_MIN, INT_MAX}) {
    Random r(seed);
    uint32_t any = 0;
    // Four successive xorshift128 outputs make up its whole state, so a nonzero state cannot give
    // four zeros, although a single draw may be 0.
    for (int i = 0; i < 4; ++i) any |= r.next();
    EXPECT_NE(any, 0u) << seed;
  }
}

TEST(RandomTest, SaveSeedDrawRestoreLeavesTheSequenceUndisturbed) {
  Random undisturbed(99), r(99);
  for (int i = 0; i < 10; ++i) {
    // Ten steps move both generators off their seeded state, so restoring has to bring back a
    // position in mid-sequence and not merely the seed 99.
    undisturbed.next();
    r.next();
  }
  Random::State saved = r.state();
  r.seed(15);
  int room = r.range(3, 11);
  r.setState(saved);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(r.next(), undisturbed.next());

  // The seeded draw is repeatable whatever came before it.
  Random other(1234);
  other.seed(15);
  EXPECT_EQ(other.range(3, 11), room);

  // An all-zero state would stick at zero forever; it is replaced.
  r.setState({});
  EXPECT_NE(r.state(), Random::State{});
  EXPECT_NE(r.next() | r.next(), 0u);
}

TEST(RandomTest, IntRangeExcludesTheUpperEndAndCoversTheRest) {
  struct Case {
    int min, max;
  };
  for (Case c : {Case{3, 5}, Case{-2, 2}, Case{0, 1}, Case{0, 12}, Case{-100, -95}}) {
    Random r(7);
    std::map<int, int> seen;
    for (int i = 0; i < 2000; ++i) ++seen[r.range(c.min, c.max)];
    // The key count together with the lowest and highest key proves full coverage: {3, 5} must
    // give exactly the keys 3 and 4.
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.max - c.min)) << c.min << ".." << c.max;
    EXPECT_EQ(seen.begin()->first, c.min);
    EXPECT_EQ(seen.rbegin()->first, c.max - 1);
  }
  Random r(7);
  EXPECT_EQ(r.range(5, 5), 5);
  // An empty or reversed int range yields its first argument, here 5 and not the smaller 3.
  EXPECT_EQ(r.range(5, 3), 5);
  for (int i = 0; i < 1000; ++i) {
    // The width of this range is 4294967295, which an int cannot hold, so a signed max - min would
    // overflow.
    int v = r.range(INT_MIN, INT_MAX);
    EXPECT_LT(v, INT_MAX);
  }
}

TEST(RandomTest, IntRangeIsUniform) {
  Random r(2024);
  constexpr int kDraws = 100000;
  int counts[10] = {};
  for (int i = 0; i < kDraws; ++i) ++counts[r.range(0, 10)];
  for (int count : counts) {
    // Each bucket expects 10000 draws and may be off by 500, over five standard deviations (about
    // 95).
    EXPECT_NEAR(count, kDraws / 10, kDraws / 10 * 0.05);
  }
}

TEST(RandomTest, FloatRangesIncludeBothEnds) {
  Random r(5);
  float lowest = 2.0f, highest = -1.0f;
  double sum = 0;
  constexpr int kDraws = 20000;
  for (int i = 0; i < kDraws; ++i) {
    float v = r.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
    sum += v;
    float w = r.range(-3.5f, 2.0f);
    ASSERT_GE(w, -3.5f);
    ASSERT_LE(w, 2.0f);
    // Reversed float ends still span the interval between them, unlike the int overload.
    float reversed = r.range(2.0f, -3.5f);
    ASSERT_GE(reversed, -3.5f);
    ASSERT_LE(reversed, 2.0f);
  }
  EXPECT_LT(lowest, 0.001f);
  EXPECT_GT(highest, 0.999f);
  EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
  EXPECT_EQ(r.range(1.25f, 1.25f), 1.25f);
}

TEST(RandomTest, GeometricDrawsStayInShapeAndFillIt) {
  Random r(77);
  glm::vec3 sphereSum(0.0f), surfaceSum(0.0f);
  glm::vec2 circleSum(0.0f);
  int outerShell = 0;
  constexpr int kDraws = 20000;
  for (int i = 0; i < kDraws; ++i) {
    glm::vec3 inside = r.insideUnitSphere();
    ASSERT_LE(glm::length(inside), 1.0f + 1e-6f);
    // Uniform by volume: the shell past radius 0.8 holds 1 - 0.8^3 = 48.8 % of points.
    outerShell += glm::length(inside) > 0.8f;
    sphereSum += inside;
    glm::vec3 on = r.onUnitSphere();
    ASSERT_NEAR(glm::length(on), 1.0f, 1e-5f);
    surfaceSum += on;
    glm::vec2 disc = r.insideUnitCircle();
    ASSERT_LE(glm::length(disc), 1.0f + 1e-6f);
    circleSum += disc;
  }
  EXPECT_NEAR(static_cast<double>(outerShell) / kDraws, 0.488, 0.02);
  EXPECT_LT(glm::length(sphereSum / float(kDraws)), 0.02f);
  EXPECT_LT(glm::length(surfaceSum / float(kDraws)), 0.03f);
  EXPECT_LT(glm::length(circleSum / float(kDraws)), 0.02f);
}

}  // namespace
}  // namespace eng
