// The obstacles and traps of every room, and the room restyling, on the real content.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "game/flow/dev_panel.h"
#include "game/level_objects/FireTrapObstacle.h"
#include "game/level_objects/LevelScript.h"
#include "game/level_objects/NailTrapObstacle.h"
#include "game/level_objects/Obstacle.h"
#include "game/level_objects/movers.h"
#include "tests/game/game_fixture.h"

namespace {

// One row of the table that both room tests loop over; `path` is the prefab to instantiate, and
// `environment` becomes the N in the asset paths the room's four materials are expected to have.
struct Room {
  const char* path;
  int environment;  // the Rooms/Env-N copies it draws with
};
// Order matters: the danger check goes by row index and treats the first eleven rows as the normal
// rooms in playing order. A new special room belongs after them.
const Room kRooms[] = {
    {"Levels/Level-1", 1},         {"Levels/Level-2", 1},  {"Levels/Level-3", 1},
    {"Levels/Level-4", 1},         {"Levels/Level-5", 1},  {"Levels/Level-6", 2},
    {"Levels/Level-7", 2},         {"Levels/Level-8", 2},  {"Levels/Level-9", 2},
    {"Levels/Level-10", 2},        {"Levels/Level-11", 3}, {"Levels/Level-Bonus", 4},
    {"Levels/Level-Multiplier", 5}};

class ObstacleRooms : public GameFixture {
 protected:
  // Puts one room into the fixture's world without loading the game scene. Each content error
  // becomes a non-fatal failure, so a room with errors is still examined; the root can be null,
  // which callers must assert. The caller also destroys the root when done with the room.
  eng::Object* build(const std::string& path) {
    eng::ContentErrors errors;
    eng::Object* root = content->instantiate(path, *world, nullptr, &errors);
    for (const eng::ContentError& e : errors) ADD_FAILURE() << path << ": " << e.toString();
    return root;
  }
  // Walks from the object itself up through its parents and lets the nearest rigidbody decide. A
  // non-kinematic body therefore gives false even below a kinematic one, and so does having no
  // body at all.
  static bool kinematicBody(const eng::Object& o) {
    for (const eng::Object* p = &o; p != nullptr; p = p->parent())
      if (auto* rb = p->getComponent<eng::Rigidbody>()) return rb->isKinematic;
    return false;
  }
  std::string colorOf(const std::shared_ptr<eng::Material>& m) const {
    const eng::Color c = m->color();
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  }
};

TEST_F(ObstacleRooms, EveryRoomHoldsReadableArmedObstaclesAndItsRestyler) {
  std::map<std::string, int> kinds;  // breakBy -> rooms
  int nailRooms = 0, fireRooms = 0, movingRooms = 0;
  int previous = 0;
  for (const Room& r : kRooms) {
    SCOPED_TRACE(r.path);
    eng::Object* root = build(r.path);
    ASSERT_NE(root, nullptr);
    auto* script = root->getComponent<game::LevelScript>();
    ASSERT_NE(script, nullptr);
    const std::string env = "Rooms/Env-" + std::to_string(r.environment);
    EXPECT_EQ(content->assetPath(script->Wall.get()), env + "/LowPolyInterior_MAIN Wall");
    EXPECT_EQ(content->assetPath(script->Ceil.get()), env + "/LowPolyInterior_MAIN CEIL");
    EXPECT_EQ(content->assetPath(script->Floor.get()), env + "/LowPolyInterior_MAIN Floor");
    EXPECT_EQ(content->assetPath(script->Plateform.get()), env + "/plateform");

    eng::Object* hazards = root->find("obstacles");
    ASSERT_NE(hazards, nullptr);
    const float ceiling = root->find("room/CEIL-Floor_07")->transform().position().y;
    // A set, so a kind counts once per room however many obstacles share it; `kinds` then holds
    // numbers of rooms, not of obstacles.
    std::set<std::string> roomKinds;
    const auto obstacles = hazards->getComponentsInChildren<game::Obstacle>(true);
    EXPECT_GE(obstacles.size(), 4u);
    for (game::Obstacle* ob : obstacles) {
      SCOPED_TRACE(ob->object().path());
      ASSERT_TRUE(ob->obstacleCollider);
      // The collider it switches off is its own, so a disarmed obstacle hears nothing.
      EXPECT_EQ(&ob->obstacleCollider->object(), &ob->object());
      EXPECT_TRUE(ob->isDisableCollider);
      EXPECT_EQ(ob->object().tag(), "obstacle");
      EXPECT_FALSE(ob->obstacleCollider->isTrigger);
      roomKinds.insert(ob->breakBy);
      const eng::Vec3 p = ob->transform().position();
      EXPECT_LE(std::abs(p.x), 4.5f);
      EXPECT_GE(p.y, -1.85f);
      EXPECT_LE(p.y, ceiling);
      // The character stands in the floor's middle.
      EXPECT_FALSE(std::abs(p.x) < 1.5f && p.y < 0.5f);
    }
    for (const std::string& k : roomKinds) ++kinds[k];
    nailRooms += hazards->getComponentsInChildren<game::NailTrapObstacle>(true).empty() ? 0 : 1;
    fireRooms += hazards->getComponentsInChildren<game::FireTrapObstacle>(true).empty() ? 0 : 1;
    // A mover with a kinematic body adds 1 and one without adds 100, so a single bad one pushes
    // the sum over the limit: three good and one bad give 103. This holds while a room has fewer
    // than 100 movers.
    int moving = 0;
    for (eng::Component* m : hazards->getComponentsInChildren<game::Spinner>(true))
      moving += kinematicBody(m->object()) ? 1 : 100;
    for (eng::Component* m : hazards->getComponentsInChildren<game::Pendulum>(true))
      moving += kinematicBody(m->object()) ? 1 : 100;
    for (eng::Component* m : hazards->getComponentsInChildren<game::Crusher>(true))
      moving += kinematicBody(m->object()) ? 1 : 100;
    EXPECT_LT(moving, 100) << "a moving obstacle without a kinematic body";
    movingRooms += moving > 0 ? 1 : 0;
    // Over the normal rooms 1 to 11 there is never less danger than in the room before.
    const int danger = static_cast<int>(obstacles.size());
    // `r` must stay a reference into `kRooms`, because its address gives the row index. Indexes 0
    // to 10 are Level-1 to Level-11; the bonus and multiplier rooms are left out. Equal counts
    // pass, and `previous` starts at 0 so the first room does too.
    if (&r - kRooms < 11) {
      EXPECT_GE(danger, previous);
      previous = danger;
    }
    // Removed before the next room is built, so that two rooms never stand in the same place.
    world->destroyImmediate(root);
  }
  // Indexing the map yields 0 for a kind no room has, so a missing kind fails as a count.
  EXPECT_GE(kinds["electric"], 8);
  EXPECT_GE(kinds["fire"], 6);
  EXPECT_GE(nailRooms, 5);
  EXPECT_GE(fireRooms, 4);
  EXPECT_GE(movingRooms, 10);
}

TEST_F(ObstacleRooms, MovingObstaclesMoveAndKeepClearOfTheSurfacesBelow) {
  // Limits the rays below to the Room layer, so they measure to the room's surfaces and not to
  // another obstacle or the mover's own collider.
  const int roomMask = 1 << world->layerFromName("Room");
  for (const Room& r : kRooms) {
    SCOPED_TRACE(r.path);
    eng::Object* root = build(r.path);
    ASSERT_NE(root, nullptr);
    eng::Object* hazards = root->find("obstacles");
    ASSERT_NE(hazards, nullptr);
    // Hurting colliders of pendulums and crushers, with how far they reach below
    // their centre.
    std::vector<std::pair<eng::Collider*, float>> swinging;
    for (auto* p : hazards->getComponentsInChildren<game::Pendulum>(true))
      for (auto* s : p->object().getComponentsInChildren<eng::SphereCollider>(true))
        swinging.emplace_back(s, s->radius);
    // Distance from the object's origin down to the box's underside: a height of 1.0 with its
    // centre at y -0.2 gives 0.5 + 0.2 = 0.7.
    for (auto* c : hazards->getComponentsInChildren<game::Crusher>(true))
      if (auto* b = c->object().getComponent<eng::BoxCollider>())
        swinging.emplace_back(b, b->size.y * 0.5f - b->center.y);
    std::vector<eng::Vec3> start;
    for (auto& [c, reach] : swinging) start.push_back(c->transform().position());
    // Starts above anything a 30 unit ray can report, so the first hit replaces it. A ray that
    // hits nothing leaves it unchanged.
    float closest = 100.0f;
    std::vector<float> travelled(swinging.size(), 0.0f);
    // Four seconds of game time at the fixture's 1/60 s frame.
    for (int f = 0; f < 4 * 60; ++f) {
      step();
      for (size_t i = 0; i < swinging.size(); ++i) {
        const eng::Vec3 p = swinging[i].first->transform().position();
        // Keeps the farthest distance from the start, since a swinging or returning mover may be
        // back where it began on the last frame.
        travelled[i] = std::max(travelled[i], glm::distance(p, start[i]));
        eng::RaycastHit hit;
        // The ray starts at the object's origin, so the reach is taken off: a hit at 1.4 with a
        // reach of 0.5 leaves a gap of 0.9.
        if (physics->raycast(p, {0, -1, 0}, 30.0f, roomMask, hit))
          closest = std::min(closest, hit.distance - swinging[i].second);
      }
    }
    for (float t : travelled) EXPECT_GT(t, 0.5f);
    // Room for a limp character underneath: nothing pins it to a floor or a ledge.
    if (!swinging.empty()) {
      EXPECT_GE(closest, 0.6f);
    }
    for (auto* s : hazards->getComponentsInChildren<game::Spinner>(true)) {
      const eng::Quat before = s->transform().localRotation();
      step(3);
      // For unit quaternions the dot product is the cosine of half the angle between them, 1 when
      // nothing turned. The 1e-5 margin asks for roughly half a degree over the three frames.
      EXPECT_GT(std::abs(glm::dot(before, s->transform().localRotation()) - 1.0f), 1e-5f)
          << s->object().path();
    }
    world->destroyImmediate(root);
  }
}

class Restyling : public GameFixture {
 protected:
  // Null until the game scene has a manager with a spawned level.
  game::LevelScript* script() const {
    return gm() && gm()->spawnedLevel ? gm()->spawnedLevel->getComponent<game::LevelScript>()
                                      : nullptr;
  }
  std::shared_ptr<eng::Material> original(int env, const char* suffix) {
    return content->load<eng::Material>(std::to_string(env) + suffix);
  }
  // Down and up go in on separate frames, so every call is a complete press and the next one
  // counts as new. Each call advances the game by two frames.
  void pressSpace() {
    eng::InputEvent down;
    down.type = eng::InputEvent::Type::KeyDown;
    down.key = eng::Key::Space;
    input->push(down);
    step();
    eng::InputEvent up = down;
    up.type = eng::InputEvent::Type::KeyUp;
    input->push(up);
    step();
  }
  // Compares colour, emission and shader rather than asset paths, because the room keeps its own
  // material objects and only their look has to match.
  void expectEnvironment(int env) {
    game::LevelScript* s = script();
    ASSERT_NE(s, nullptr);
    const std::pair<std::shared_ptr<eng::Material>, const char*> pairs[] = {
        {s->Wall, game::kWallSuffix},
        {s->Ceil, game::kCeilSuffix},
        {s->Floor, game::kFloorSuffix},
        {s->Plateform, game::kPlateformSuffix}};
    for (const auto& [shared, suffix] : pairs) {
      auto want = original(env, suffix);
      ASSERT_NE(want, nullptr) << env << suffix;
      EXPECT_EQ(shared->color(), want->color()) << env << suffix;
      EXPECT_EQ(shared->getColor("_EmissionColor"), want->getColor("_EmissionColor"));
      EXPECT_EQ(shared->shader(), want->shader());
    }
  }
};

TEST_F(Restyling, TheFirstFrameDressesTheRoomInTheLevelsEnvironment) {
  // Level 16 is in the fourth group of five: environment 4, in a room drawn with 1 or 2.
  prefs->setInt("level", 16);
  openGame(3);
  // Zero-based, while the material names count from 1: (16 - 1) / 5 = 3 stands for environment 4.
  ASSERT_EQ(state().curEnvtIndex, 3);
  expectEnvironment(4);
  // The originals stay as they were.
  EXPECT_NE(original(1, game::kWallSuffix)->color(), original(4, game::kWallSuffix)->color());
}

TEST_F(Restyling, SpaceCyclesEnvironmentsFromOneAndStopsChangingPastTheLast) {
  // Only `makeWorld` reads this flag, so the world from `SetUp` has to be rebuilt. The level is
  // set afterwards because the rebuild drops the earlier preferences.
  developerMode = true;
  makeWorld();
  prefs->setInt("level", 7);
  openGame(3);
  for (int env = 1; env <= 6; ++env) {
    SCOPED_TRACE(env);
    pressSpace();
    expectEnvironment(env);
    // The index is already one ahead, naming the environment the next press will apply.
    EXPECT_EQ(script()->index, env + 1);
  }
  pressSpace();  // no environment 7: the room keeps environment 6
  expectEnvironment(6);
  // The index still advances on a press that changes nothing, from 7 to 8.
  EXPECT_EQ(script()->index, 8);
}

}  // namespace
