// The game on its real content, headless: the backends a player's machine would have,
// replaced by their headless twins, and a fixed 1/60 s frame.
//
//   class MyTest : public GameFixture {};
//   TEST_F(MyTest, Something) {
//     prefs->setInt("level", 4);
//     openGame();                 // loads the game scene and runs its first frame
//     EXPECT_EQ(state().level, 4);
//   }
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/content/library.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/physics.h"
#include "engine/platform/haptics.h"
#include "engine/platform/log.h"
#include "engine/platform/preference_store.h"
#include "engine/platform/random.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/sdk/local_ads.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/flow/gameManager.h"
#include "game/game.h"
#include "game/ragdoll/Player.h"
#include "game/services/level_state.h"
#include "game/services/tunables.h"
#include "game/settings/Settings.h"
#include "game/weapons/weapon_catalogue.h"
#include "game/world_builder.h"

/// The bone table as the game defines it, written out here so tests check the code
/// against it rather than against itself.
inline const std::vector<std::string> kBoneTable = {
    "mixamorig:Hips",     "mixamorig:LeftUpLeg", "mixamorig:LeftLeg",     "mixamorig:RightUpLeg",
    "mixamorig:RightLeg", "mixamorig:Spine1",    "mixamorig:LeftArm",     "mixamorig:LeftForeArm",
    "mixamorig:Head",     "mixamorig:RightArm",  "mixamorig:RightForeArm"};

/// The id of the shipped catalogue's weapon `key` (content/Weapons/Catalogue.json), so a
/// test names the weapon it leans on and follows the catalogue's order. Stops the test
/// program when the catalogue has no such weapon.
inline int weaponId(std::string_view key) {
  static eng::ContentLibrary library;
  const eng::Document* doc = library.document("Weapons/Catalogue");
  if (doc != nullptr && doc->json.contains("weapons") && doc->json["weapons"].is_array()) {
    const auto& list = doc->json["weapons"];
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].is_object() && list[i].value("key", std::string()) == key)
        return static_cast<int>(i);
  }
  std::fprintf(stderr, "the weapon catalogue has no weapon '%.*s'\n", static_cast<int>(key.size()),
               key.data());
  std::abort();
}

class GameFixture : public ::testing::Test {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    eng::Log::get().setEcho(false);
    eng::Log::get().clear();
    eng::Random::shared().seed(12345);
    makeWorld();
  }

  void TearDown() override {
    world.reset();
    content.reset();
  }

  /// A fresh world on the headless backends, with the game installed: the world the
  /// executable builds, with a scripted finger and recording haptics. `screen` is the
  /// drawable size in pixels. The saved progress of an earlier world is dropped.
  void makeWorld(eng::Vec2 screen = {1080.0f, 1920.0f}) {
    world.reset();
    content.reset();
    game::WorldBackends backends;
    auto source = std::make_unique<eng::ScriptedInput>();
    script = source.get();
    backends.input = std::move(source);
    auto recorder = std::make_unique<eng::RecordingHaptics>();
    haptics = recorder.get();
    backends.haptics = std::move(recorder);
    backends.drawableSize = screen;
    backends.developerMode = developerMode;
    configure(backends);
    // The ad network raises its events on its own thread; each frame waits for those of
    // the frames before it, so a test repeats frame for frame.
    if (!backends.sdk.ads) backends.sdk.ads = std::make_unique<eng::LocalAdNetwork>();
    if (auto* local = dynamic_cast<eng::LocalAdNetwork*>(backends.sdk.ads.get()))
      local->settings().settleEachFrame = settleAdEvents;
    game::GameWorld built = game::buildWorld(std::move(backends));
    content = std::move(built.content);
    world = std::move(built.world);
    firstScene = built.firstScene;
    prefs = world->get<eng::PreferenceStore>();
    input = world->get<eng::Input>();
    ui = world->get<eng::UiSystem>();
    tweens = world->get<eng::TweenSystem>();
    physics = world->get<eng::Physics>();
    renderer = world->get<eng::Renderer>();
  }

  /// Lets a fixture change the backends before the world is built.
  virtual void configure(game::WorldBackends&) {}

  /// Puts a local ad network with `settings` in the backends (in configure); the world
  /// owns it, the fixture keeps the pointer to drive it.
  static eng::LocalAdNetwork* useLocalAds(game::WorldBackends& b, eng::LocalAdSettings settings) {
    auto net = std::make_unique<eng::LocalAdNetwork>(settings);
    eng::LocalAdNetwork* raw = net.get();
    b.sdk.ads = std::move(net);
    return raw;
  }

  /// Loads the game scene now and runs `frames` frames (its start-up runs in the first).
  void openGame(int frames = 1) {
    ASSERT_EQ(firstScene, 2) << "the scene list does not open the game scene";
    world->loadSceneNow(firstScene);
    step(frames);
  }

  void step(int frames = 1) { world->run(frames, kFrame); }

  /// Screen centre (pixels, y down) of an interface object.
  eng::Vec2 screenCentre(eng::Object& o) const {
    const eng::Rect r = o.getComponent<eng::RectTransform>()->screenRect();
    return (r.min + r.max) * 0.5f;
  }
  /// Press on the controlled character's spine, drag `d` world units in the screen plane, release
  /// (a fling when longer than a unit).
  void fling(eng::Vec2 d) {
    eng::Camera* cam = gm()->cam.get();
    const eng::Vec3 spine = player()->spine->transform().position();
    const eng::Vec2 from(cam->worldToScreenPoint(spine));
    const eng::Vec2 to(cam->worldToScreenPoint(spine + eng::Vec3(d, 0.0f)));
    const int64_t f = world->time().frameCount;
    script->at(f + 1).down(from);
    script->at(f + 2).move(to);
    script->at(f + 3).up(to);
    step(3);
  }
  /// A press on the next frame, its release on the one after, and a frame to act on it.
  void tap(eng::Vec2 p) {
    const int64_t f = world->time().frameCount;
    script->at(f + 1).down(p);
    script->at(f + 2).up(p);
    step(3);
  }

  /// Steps until a requested scene load has happened (at most `maxFrames`).
  void stepUntilReloaded(int maxFrames = 240) {
    eng::Ref<game::gameManager> before(gm());
    for (int i = 0; i < maxFrames && before; ++i) step();
    step();  // the new scene's start-up
  }

  /// The world's level state and tunables (a new world starts them fresh).
  game::LevelState& state() const { return *world->get<game::LevelState>(); }
  game::Tunables& tunables() const { return *world->get<game::Tunables>(); }

  game::gameManager* gm() const { return world->findObjectOfType<game::gameManager>(true); }
  game::Player* player() const { return gm() ? gm()->getPlayer() : nullptr; }

  std::unique_ptr<eng::ContentLibrary> content;
  std::unique_ptr<eng::World> world;
  eng::PreferenceStore* prefs = nullptr;
  eng::Input* input = nullptr;
  eng::ScriptedInput* script = nullptr;
  eng::UiSystem* ui = nullptr;
  eng::TweenSystem* tweens = nullptr;
  eng::Physics* physics = nullptr;
  eng::Renderer* renderer = nullptr;
  eng::RecordingHaptics* haptics = nullptr;
  /// The next makeWorld builds a developer-mode world (debug keys, developer tools).
  bool developerMode = false;
  /// The next makeWorld's ad network settles its events at each frame's start (see
  /// LocalAdSettings::settleEachFrame); off, they arrive whenever its thread raises them.
  bool settleAdEvents = true;
  int firstScene = -1;
};
