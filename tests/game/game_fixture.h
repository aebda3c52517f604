// The game on its real content, headless: the backends a player's machine would have,
// replaced by their headless twins, and a fixed 1/60 s frame.
//
//   class MyTest : public GameFixture {};
//   TEST_F(MyTest, Something) {
//     prefs->setInt("level", 4);
//     openGame();                 // loads the game scene and runs its first frame
//     EXPECT_EQ(gm()->level, 4);
//   }
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/content/library.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/platform/preference_store.h"
#include "engine/platform/random.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"
#include "game/flow/gameManager.h"
#include "game/game.h"
#include "game/ragdoll/Player.h"

/// The bone table as the game defines it, written out here so tests check the code
/// against it rather than against itself.
inline const std::vector<std::string> kBoneTable = {
    "mixamorig:Hips",     "mixamorig:LeftUpLeg", "mixamorig:LeftLeg",     "mixamorig:RightUpLeg",
    "mixamorig:RightLeg", "mixamorig:Spine1",    "mixamorig:LeftArm",     "mixamorig:LeftForeArm",
    "mixamorig:Head",     "mixamorig:RightArm",  "mixamorig:RightForeArm"};

class GameFixture : public ::testing::Test {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    eng::Log::get().setEcho(false);
    eng::Log::get().clear();
    eng::Random::shared().seed(12345);
    // Tunables live for the process; each test starts from their defaults.
    game::gameManager::clearLevelKinds();
    game::gameManager::isUaBuild = false;
    game::gameManager::showBlood = true;
    makeWorld();
  }

  void TearDown() override {
    world.reset();
    content.reset();
  }

  /// A fresh world on the headless backends, with the game installed. `screen` is the
  /// drawable size in pixels. The saved progress of an earlier world is dropped.
  void makeWorld(eng::Vec2 screen = {1080.0f, 1920.0f}) {
    world.reset();
    content = std::make_unique<eng::ContentLibrary>();
    world = std::make_unique<eng::World>();
    prefs = world->add<eng::PreferenceStore>(std::make_unique<eng::MemoryPreferenceStore>());
    input = world->emplace<eng::Input>();
    auto source = std::make_unique<eng::ScriptedInput>();
    script = source.get();
    input->setSource(std::move(source));
    ui = world->emplace<eng::UiSystem>();
    tweens = world->emplace<eng::TweenSystem>();
    physics = world->emplace<eng::Physics>();
    eng::Audio::install(*world, std::make_unique<eng::SilentAudio>());
    renderer = eng::addRenderer(*world, std::make_unique<eng::HeadlessRenderer>());
    renderer->setDrawableSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
    ui->setScreenSize(screen);
    ui->setSink([r = renderer](const eng::DrawList2D& list) { r->submitOverlay(list); });
    firstScene = game::install(*world, *content);
  }

  /// Loads the game scene now and runs `frames` frames (its start-up runs in the first).
  void openGame(int frames = 1) {
    ASSERT_EQ(firstScene, 2) << "the scene list does not open the game scene";
    world->loadSceneNow(firstScene);
    step(frames);
  }

  void step(int frames = 1) { world->run(frames, kFrame); }

  /// Steps until a requested scene load has happened (at most `maxFrames`).
  void stepUntilReloaded(int maxFrames = 240) {
    eng::Ref<game::gameManager> before(gm());
    for (int i = 0; i < maxFrames && before; ++i) step();
    step();  // the new scene's start-up
  }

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
  int firstScene = -1;
};
