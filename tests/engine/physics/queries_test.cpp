// Ray casts, sweeps and overlaps.
#include <algorithm>

#include "tests/engine/physics/physics_fixture.h"

namespace eng::test {
namespace {

// The boxes have no bodies, so they stay where they are placed and distances can be worked out by
// hand. One step runs before the first query.
class QueryTest : public PhysicsTest {
 protected:
  // Three boxes on the x axis at 3, 6 and 9, one off to the side, one on layer 8.
  void SetUp() override {
    for (int i = 1; i <= 3; ++i)
      row.push_back(staticBox("row" + std::to_string(i), Vec3(3.0f * i, 0, 0), Vec3(1)));
    staticBox("aside", Vec3(6, 5, 0), Vec3(1));
    Object* masked = staticBox("masked", Vec3(12, 0, 0), Vec3(1));
    masked->setLayer(8);
    steps(1);
  }
  // Keeps the order of the hits, so comparing the result checks the order as well as the set.
  static std::vector<std::string> names(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> out;
    for (auto& h : hits) out.push_back(h.object()->name());
    return out;
  }
  std::vector<Object*> row;
};

TEST_F(QueryTest, SphereSweepReturnsEveryColliderItPassesInOrder) {
  // Clearing bit 8 leaves out the box on layer 8. With radius 0.5 and row1's near face at 2.5, the
  // centre travels 2.0, which is the 3 * 1 - 1 checked below.
  auto hits =
      physics->sphereCastAll(Vec3(0, 0, 0), 0.5f, Vec3(1, 0, 0), 100.0f, kAllLayers & ~(1u << 8));
  EXPECT_EQ(names(hits), (std::vector<std::string>{"row1", "row2", "row3"}));
  ASSERT_EQ(hits.size(), 3u);
  // The sphere's surface meets each box's near face at x = 3i - 0.5.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(hits[i].distance, 3.0f * (i + 1) - 1.0f, 0.05f) << i;
  EXPECT_LT(hits[0].normal.x, -0.9f);
  EXPECT_NEAR(hits[0].point.x, 2.5f, 0.05f);

  // Including the masked layer adds it; a short sweep stops early; a wide one catches "aside".
  EXPECT_EQ(physics->sphereCastAll(Vec3(0), 0.5f, Vec3(1, 0, 0), 100.0f, kAllLayers).size(), 4u);
  EXPECT_EQ(physics->sphereCastAll(Vec3(0), 0.5f, Vec3(1, 0, 0), 4.0f, kAllLayers).size(), 1u);
  // The underside of "aside" is at y = 4.5, within the radius of 5.
  EXPECT_EQ(physics->sphereCastAll(Vec3(0), 5.0f, Vec3(1, 0, 0), 20.0f, kAllLayers).size(), 5u);
}

TEST_F(QueryTest, SweepsIncludeCollidersOverlappingAtTheStart) {
  // Straight up from inside row2, like a blast column: row2 at 0, aside above it.
  auto hits = physics->sphereCastAll(Vec3(6, 0, 0), 1.0f, Vec3(0, 1, 0), kMaxQueryDistance * 10);
  // row1 and row3 have faces 2.5 away from x = 6, out of reach of radius 1. The underside of
  // "aside" at y = 4.5 is met after 4.5 - 1 = 3.5.
  EXPECT_EQ(names(hits), (std::vector<std::string>{"row2", "aside"}));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_FLOAT_EQ(hits[0].distance, 0.0f);
  EXPECT_NEAR(hits[1].distance, 3.5f, 0.05f);
}

TEST_F(QueryTest, BoxSweepAlongADirection) {
  auto hits = physics->boxCastAll(Vec3(0, 0, 0), Vec3(0.2f), Vec3(1, 0, 0), quatIdentity(), 1e30f);
  EXPECT_EQ(names(hits), (std::vector<std::string>{"row1", "row2", "row3", "masked"}));
  // The second argument holds half extents. Turned 90 degrees about z, the long side lies along x
  // and the box spans y from 2.8 to 3.2, between row2's top at 0.5 and the underside of "aside" at
  // 4.5.
  auto rotated = physics->boxCastAll(Vec3(6, 3, 0), Vec3(0.2f, 1.5f, 0.2f), Vec3(0, 0, 1),
                                     angleAxis(90, Vec3(0, 0, 1)), 10.0f);
  EXPECT_TRUE(rotated.empty()) << "lying flat it passes between row2 and aside";
  auto upright = physics->boxCastAll(Vec3(6, 2.5f, -5), Vec3(0.2f, 2.5f, 0.2f), Vec3(0, 0, 1),
                                     quatIdentity(), 10.0f);
  // Both boxes are met after 4.3 (from z = -4.8 to -0.5), so their order is a tie and the names
  // are sorted first.
  auto un = names(upright);
  std::sort(un.begin(), un.end());
  EXPECT_EQ(un, (std::vector<std::string>{"aside", "row2"}));
  ASSERT_EQ(upright.size(), 2u);
  EXPECT_NEAR(upright[0].distance, 4.3f, 0.05f);
}

TEST_F(QueryTest, RaycastClosestAndAll) {
  RaycastHit hit;
  // The direction has length 2, yet the distance is in world units: 2.5, not 1.25.
  ASSERT_TRUE(physics->raycast(Vec3(0, 0, 0), Vec3(2, 0, 0), 100.0f, kDefaultRaycastLayers, hit));
  EXPECT_EQ(hit.object()->name(), "row1");
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
  EXPECT_NEAR(hit.point.x, 2.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
  EXPECT_EQ(names(physics->raycastAll(Vec3(0), Vec3(1, 0, 0), 100.0f, kAllLayers)),
            (std::vector<std::string>{"row1", "row2", "row3", "masked"}));
  EXPECT_FALSE(physics->raycast(Vec3(0), Vec3(1, 0, 0), 2.0f, kAllLayers, hit));
  row[0]->setLayer(kIgnoreRaycastLayer);
  steps(1);
  ASSERT_TRUE(physics->raycast(Vec3(0), Vec3(1, 0, 0), 100.0f, kDefaultRaycastLayers, hit));
  EXPECT_EQ(hit.object()->name(), "row2");
}

TEST_F(QueryTest, OverlapSphereFindsTouchingColliders) {
  // The gaps to row1's face at 3.5 and row2's at 5.5 are both 1.0, so 1.1 reaches both and 0.9
  // neither.
  auto found = physics->overlapSphere(Vec3(4.5f, 0, 0), 1.1f);
  std::vector<std::string> n;
  for (Collider* c : found) n.push_back(c->object().name());
  std::sort(n.begin(), n.end());
  EXPECT_EQ(n, (std::vector<std::string>{"row1", "row2"}));
  EXPECT_TRUE(physics->overlapSphere(Vec3(4.5f, 0, 0), 0.9f).empty());
  // A disabled collider is out of the world.
  row[0]->getComponent<BoxCollider>()->setEnabled(false);
  // No step runs in between: disabling must already show in the next query.
  EXPECT_EQ(physics->overlapSphere(Vec3(4.5f, 0, 0), 1.1f).size(), 1u);
}

}  // namespace
}  // namespace eng::test
