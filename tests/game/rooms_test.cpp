// The level rooms on the real content: every template builds, holds the paths the
// loader looks up where the world conventions put them, keeps its geometry static on
// the "Room" layer, and holds a dropped ball inside its walls on a floor or a ledge.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/level_objects/BonusLevelHanger.h"
#include "game/level_objects/Obstacle.h"
#include "game/level_objects/PlateformTriggerScript.h"
#include "game/level_objects/diamondScript.h"
#include "tests/game/game_fixture.h"

namespace {

constexpr float kWall = 4.5f;
constexpr float kFloor = -1.85f;

const char* const kRooms[] = {"Levels/Level-1",         "Levels/Level-2",  "Levels/Level-3",
                              "Levels/Level-4",         "Levels/Level-5",  "Levels/Level-6",
                              "Levels/Level-7",         "Levels/Level-8",  "Levels/Level-9",
                              "Levels/Level-10",        "Levels/Level-11", "Levels/Level-Bonus",
                              "Levels/Level-Multiplier"};
const char* const kBonusVariants[] = {"Bonus-0", "Bonus-1", "Bonus-2", "Bonus-Hit"};

class RoomsTest : public GameFixture {
 protected:
  eng::Object* build(const std::string& path) {
    eng::ContentErrors errors;
    eng::Object* root = content->instantiate(path, *world, nullptr, &errors);
    for (const eng::ContentError& e : errors) ADD_FAILURE() << path << ": " << e.toString();
    return root;
  }
  static float worldY(eng::Object* root, const char* path) {
    eng::Object* o = root->find(path);
    return o ? o->transform().position().y : NAN;
  }

  // Drops a ball at each x from just under the ceiling and lets it settle. Every
  // physics step it must be inside the walls; at the end it rests on a floor or a
  // ledge of the room (a short ray down meets the "Room" layer).
  void dropBalls(eng::Object* root, const std::string& label) {
    // The room's own surfaces: the level's obstacles (tested in obstacles_*) are off.
    if (eng::Object* hazards = root->find("obstacles")) hazards->setActive(false);
    const float ceiling = worldY(root, "room/CEIL-Floor_07");
    const float r = 0.25f;
    std::vector<eng::Ref<eng::Rigidbody>> balls;
    for (float x : {-4.0f, -2.6f, -1.2f, 0.0f, 1.2f, 2.6f, 4.0f}) {
      eng::Object* ball = world->createObject("ball");
      ball->transform().setPosition({x, ceiling - 0.6f, 0.0f});
      ball->addComponent<eng::SphereCollider>()->radius = r;
      auto* rb = ball->addComponent<eng::Rigidbody>();
      rb->angularDrag = 2.0f;  // a ball on a flat floor would otherwise roll for minutes
      rb->drag = 0.3f;
      rb->collisionDetection = eng::CollisionDetection::Continuous;
      balls.emplace_back(rb);
    }
    for (int frame = 0; frame < 600; ++frame) {
      step();
      for (auto& b : balls) {
        eng::Vec3 p = b->transform().position();
        ASSERT_GT(p.x, -kWall) << label << " frame " << frame;
        ASSERT_LT(p.x, kWall) << label << " frame " << frame;
        ASSERT_GT(p.y, kFloor) << label << " frame " << frame;
        ASSERT_LT(p.y, ceiling) << label << " frame " << frame;
        ASSERT_LT(std::fabs(p.z), 2.0f) << label << " frame " << frame;
      }
    }
    const int roomMask = 1 << world->layerFromName("Room");
    for (auto& b : balls) {
      eng::Vec3 p = b->transform().position();
      eng::RaycastHit hit;
      EXPECT_TRUE(physics->raycast(p, {0, -1, 0}, r + 0.1f, roomMask, hit))
          << label << ": a ball came to rest off the room's surfaces at " << p.x << ", " << p.y;
      EXPECT_LT(glm::length(b->velocity()), 0.3f) << label << ": still moving at " << p.x;
      world->destroy(&b->object());
    }
    step();
  }
};

TEST_F(RoomsTest, EveryRoomHasTheLoaderPathsWhereTheConventionsPutThem) {
  for (const char* path : kRooms) {
    SCOPED_TRACE(path);
    eng::Object* root = build(path);
    ASSERT_NE(root, nullptr);
    for (const char* p : {"room", "room/wall-Left", "room/wall-right", "room/CEIL-Floor_07",
                          "room/Floor-Plateform", "room/wall-Back", "minCameraY", "maxCameraY"})
      EXPECT_NE(root->find(p), nullptr) << p;
    EXPECT_FLOAT_EQ(root->find("room/wall-Left")->transform().position().x, -kWall);
    EXPECT_FLOAT_EQ(root->find("room/wall-right")->transform().position().x, kWall);
    EXPECT_FLOAT_EQ(worldY(root, "room/Floor-Plateform"), kFloor);
    const float ceiling = worldY(root, "room/CEIL-Floor_07");
    EXPECT_GE(ceiling, 10.0f);
    EXPECT_LE(ceiling, 14.0f);
    const float minY = worldY(root, "minCameraY"), maxY = worldY(root, "maxCameraY");
    EXPECT_NEAR(minY, 2.0f, 0.5f);
    EXPECT_GE(maxY, minY);
    EXPECT_NEAR(maxY, std::max(minY, ceiling - 6.0f), 0.5f);

    // The faces the markers name are the real surfaces: a ray from the middle of the
    // room meets each one exactly there.
    step();  // colliders join the physics world at the next step
    const int roomMask = 1 << world->layerFromName("Room");
    eng::RaycastHit hit;
    const eng::Vec3 probe{0.0f, 0.0f, 1.7f};  // behind the play plane, clear of ledges
    ASSERT_TRUE(physics->raycast(probe, {-1, 0, 0}, 20, roomMask, hit));
    EXPECT_NEAR(hit.point.x, -kWall, 1e-3f);
    ASSERT_TRUE(physics->raycast(probe, {1, 0, 0}, 20, roomMask, hit));
    EXPECT_NEAR(hit.point.x, kWall, 1e-3f);
    ASSERT_TRUE(physics->raycast(probe, {0, -1, 0}, 20, roomMask, hit));
    EXPECT_NEAR(hit.point.y, kFloor, 1e-3f);
    ASSERT_TRUE(physics->raycast(probe, {0, 1, 0}, 20, roomMask, hit));
    EXPECT_NEAR(hit.point.y, ceiling, 1e-3f);
    ASSERT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, 20, roomMask, hit));
    EXPECT_NEAR(hit.point.z, 2.0f, 1e-3f);
    world->destroyImmediate(root);
  }
}

TEST_F(RoomsTest, RoomGeometryIsStaticOnTheRoomLayerAndDrawsWithRestylableCopies) {
  const int roomLayer = world->layerFromName("Room");
  ASSERT_EQ(roomLayer, 8);
  for (const char* path : kRooms) {
    SCOPED_TRACE(path);
    eng::Object* root = build(path);
    ASSERT_NE(root, nullptr);
    eng::Object* room = root->find("room");
    EXPECT_EQ(room->layer(), roomLayer);
    // The level's obstacles (moving ones are kinematic bodies), a multiplier room's gates
    // (triggers) and the level's objects (gems, the hanger, anti-stuck triggers) are not
    // room geometry.
    const eng::Object* hazards = root->find("obstacles");
    const eng::Object* gates = root->find("gates");
    const auto under = [](const eng::Component* c, const eng::Object* group) {
      return group != nullptr && (&c->object() == group || c->object().isChildOf(group));
    };
    const auto isHazard = [&](const eng::Component* c) {
      if (under(c, hazards) || under(c, gates)) return true;
      for (const eng::Object* o = &c->object(); o != nullptr; o = o->parent())
        if (o->getComponent<game::Obstacle>() || o->getComponent<game::diamondScript>() ||
            o->getComponent<game::BonusLevelHanger>() ||
            o->getComponent<game::PlateformTriggerScript>())
          return true;
      return false;
    };
    for (eng::Rigidbody* rb : root->getComponentsInChildren<eng::Rigidbody>(true))
      EXPECT_TRUE(isHazard(rb)) << rb->object().name();
    int solid = 0;
    for (eng::Collider* c : root->getComponentsInChildren<eng::Collider>(true)) {
      if (isHazard(c)) continue;
      EXPECT_FALSE(c->isTrigger) << c->object().name();
      if (c->object().layer() == roomLayer)
        ++solid;
      else
        EXPECT_EQ(c->object().name(), "glass-Front");  // the one invisible pane
    }
    EXPECT_GE(solid, 8);
    std::set<std::string> wallMaterials;
    for (const char* wall : {"room/wall-Left", "room/wall-right", "room/wall-Back"})
      for (auto* mr : root->find(wall)->getComponentsInChildren<eng::MeshRenderer>())
        if (mr->sharedMaterial())
          wallMaterials.insert(content->assetPath(mr->sharedMaterial().get()));
    // Restyling changes the shared material a room draws with; those must be the room
    // copies, never the environment originals it copies from.
    for (const std::string& m : wallMaterials) EXPECT_EQ(m.rfind("Rooms/Env-", 0), 0u) << m;
    EXPECT_EQ(wallMaterials.size(), 2u);  // wall and trim
    world->destroyImmediate(root);
  }
}

TEST_F(RoomsTest, EnvironmentMaterialsExistForEveryNumberAndDiffer) {
  std::set<std::string> palettes;
  for (int n = 1; n <= 6; ++n) {
    std::string palette;
    for (const char* suffix : {"/LowPolyInterior_MAIN Wall", "/LowPolyInterior_MAIN CEIL",
                               "/LowPolyInterior_MAIN Floor", "/plateform"}) {
      std::string why;
      auto m = content->load<eng::Material>(std::to_string(n) + suffix, &why);
      ASSERT_NE(m, nullptr) << n << suffix << ": " << why;
      eng::Color c = m->color();
      palette += std::to_string(c.r) + std::to_string(c.g) + std::to_string(c.b) + ";";
    }
    palettes.insert(palette);
  }
  EXPECT_EQ(palettes.size(), 6u);
}

TEST_F(RoomsTest, BonusRoomHoldsFourInactiveDistinctLayouts) {
  eng::Object* root = build("Levels/Level-Bonus");
  ASSERT_NE(root, nullptr);
  std::set<std::vector<float>> layouts;
  for (const char* name : kBonusVariants) {
    eng::Object* v = root->find(name);
    ASSERT_NE(v, nullptr) << name;
    EXPECT_EQ(v->parent(), root) << name;
    EXPECT_FALSE(v->activeSelf()) << name;
    std::vector<float> shape;
    for (eng::Collider* c : v->getComponentsInChildren<eng::Collider>(true)) {
      eng::Vec3 p = c->transform().position();
      shape.insert(shape.end(), {p.x, p.y});
    }
    EXPECT_GE(shape.size(), 4u) << name;
    layouts.insert(shape);
  }
  EXPECT_EQ(layouts.size(), 4u);
}

TEST_F(RoomsTest, BallsDroppedInEveryRoomLandInsideOnAFloorOrLedge) {
  for (const char* path : kRooms) {
    eng::Object* root = build(path);
    ASSERT_NE(root, nullptr);
    dropBalls(root, path);
    if (HasFatalFailure()) return;
    world->destroyImmediate(root);
  }
  for (const char* variant : kBonusVariants) {
    eng::Object* root = build("Levels/Level-Bonus");
    ASSERT_NE(root, nullptr);
    root->find(variant)->setActive(true);
    dropBalls(root, std::string("Level-Bonus/") + variant);
    if (HasFatalFailure()) return;
    world->destroyImmediate(root);
  }
}

}  // namespace
