// A small room with one character in it, for the ragdoll tests: a box room on the
// "Room" layer (inner faces at x = +-4.5, floor top at y = -1.85, ceiling at 12,
// back and front at z = +-2), a main camera in front of it, the character, and (unless
// asked not to) an inactive gameManager standing as the level's host: its start-up
// never runs, but the character gets its speech bubble and interface gates.
#pragma once

#include <string>

#include "engine/physics/physics.h"
#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "game/flow/gameManager.h"
#include "game/ragdoll/Player.h"
#include "tests/game/game_fixture.h"

namespace game::test {

inline constexpr float kFrame = GameFixture::kFrame;

inline constexpr float kRoomHalfWidth = 4.5f;
inline constexpr float kFloorY = -1.85f;
inline constexpr float kCeilingY = 12.0f;
inline constexpr float kRoomHalfDepth = 2.0f;

class RagdollRoom : public GameFixture {
 public:
  /// Builds the room and instantiates `character` ("Characters/Character-0" ...). Without
  /// `withHost` the room holds no gameManager: the character plays on the level state
  /// alone.
  void build(const std::string& character = "Characters/Character-0", bool withHost = true) {
    // The layer table may not be there yet; the room needs its names either way.
    const char* names[] = {"Default", "",     "",       "",       "",         "UI",       "",
                           "",        "Room", "Player", "Weapon", "Obstacle", "Skeleton", "Bone"};
    for (int i = 0; i < 14; ++i)
      if (names[i][0] && world->layerFromName(names[i]) < 0) world->setLayerName(i, names[i]);
    physics->setSolverIterations(20);

    const float w = kRoomHalfWidth, d = kRoomHalfDepth;
    wall("floor", {0, kFloorY - 0.5f, 0}, {2 * w + 2, 1, 2 * d + 2});
    wall("ceiling", {0, kCeilingY + 0.5f, 0}, {2 * w + 2, 1, 2 * d + 2});
    wall("wall-Left", {-w - 0.5f, 5, 0}, {1, 20, 2 * d + 2});
    wall("wall-Right", {w + 0.5f, 5, 0}, {1, 20, 2 * d + 2});
    wall("wall-Back", {0, 5, d + 0.5f}, {2 * w + 2, 20, 1});
    wall("wall-Front", {0, 5, -d - 0.5f}, {2 * w + 2, 20, 1});

    eng::Object* camObj = world->createObject("Main Camera");
    camObj->setTag("MainCamera");
    camObj->transform().setPosition({0.0f, 2.0f, -14.0f});
    // Tilted down a little, so points at one depth differ in z as well.
    camObj->transform().setLocalEulerAngles({8.0f, 0.0f, 0.0f});
    cam = camObj->addComponent<eng::Camera>();

    state().gameStarted = true;
    state().level = 5;
    if (withHost) {
      eng::Object* gmObj = world->createObject("gameManager");
      gmObj->setActive(false);
      gm = gmObj->addComponent<gameManager>();
      gm->chatObject = content->instantiate("Props/SpeechBubble", *world, gmObj);
      gm->playRoles();
    }

    eng::ContentErrors errors;
    root = content->instantiate(character, *world, nullptr, &errors);
    for (const auto& e : errors) ADD_FAILURE() << e.toString();
    ASSERT_NE(root, nullptr);
    player = root->getComponent<Player>();
    ASSERT_NE(player, nullptr);
    if (gm) gm->player_list = {eng::Ref<Player>(player)};
  }

  eng::Object* wall(const std::string& name, eng::Vec3 centre, eng::Vec3 size) {
    eng::Object* o = world->createObject(name);
    o->setLayer(world->layerFromName("Room"));
    o->transform().setPosition(centre);
    o->addComponent<eng::BoxCollider>()->size = size;
    return o;
  }

  /// Runs whole frames for about `seconds`.
  void run(float seconds) { step(static_cast<int>(seconds / kFrame + 0.5f)); }
  void frame() { step(); }

  /// The screen point of the world point `v` units (camera right, camera up) away from
  /// the character's position, in the plane the character's input uses.
  eng::Vec2 screenAt(eng::Vec2 v) const {
    const eng::Vec3 base = root->transform().position();
    const eng::Transform& ct = cam->transform();
    return eng::Vec2(cam->worldToScreenPoint(base + ct.right() * v.x + ct.up() * v.y));
  }
  /// The world offset of a drag of `v` (camera right, camera up) in that plane.
  eng::Vec3 worldDrag(eng::Vec2 v) const {
    const eng::Transform& ct = cam->transform();
    return ct.right() * v.x + ct.up() * v.y;
  }

  void press(eng::Vec2 screen) { input->push({eng::InputEvent::Type::PointerDown, screen, {}}); }
  void moveTo(eng::Vec2 screen) { input->push({eng::InputEvent::Type::PointerMove, screen, {}}); }
  void release(eng::Vec2 screen) { input->push({eng::InputEvent::Type::PointerUp, screen, {}}); }

  /// Press at the character, drag by `v` over two frames, release there.
  void drag(eng::Vec2 v) {
    press(screenAt({0, 0}));
    frame();
    moveTo(screenAt(v));
    frame();
    release(screenAt(v));
    frame();
  }

  /// Sum of mass times velocity over the ragdoll's bodies.
  eng::Vec3 momentum() const {
    eng::Vec3 p(0.0f);
    for (auto& j : player->configureJoints)
      if (auto* rb = j->object().getComponent<eng::Rigidbody>()) p += rb->mass * rb->velocity();
    return p;
  }
  float fastestBody() const {
    float v = 0.0f;
    for (auto& j : player->configureJoints)
      if (auto* rb = j->object().getComponent<eng::Rigidbody>())
        v = std::max(v, glm::length(rb->velocity()));
    return v;
  }
  int puppetState() const { return player->puppet ? player->puppet->state : -1; }

  eng::Camera* cam = nullptr;
  gameManager* gm = nullptr;
  eng::Object* root = nullptr;
  Player* player = nullptr;
};

}  // namespace game::test
