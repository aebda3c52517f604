/*
 * Gathers one level's run into rec_ through the world's system hooks. sceneBuilding starts an
 * empty recording with the level's starting state, beginFrame appends a frame, fixedStep counts
 * physics steps into it, and lateUpdate makes the latest frame the release when the level's fling
 * count changes. From then on body positions are noted after each step, and lastFling copies out a
 * capped part of it all. The clock's settings are taken at the end of the previous frame, in
 * render, because beginFrame needs them as they stood when the frame began.
 */
#include "game/replay/replay_recorder.h"

#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/clock.h"
#include "engine/platform/preference_store.h"
#include "engine/platform/random.h"
#include "engine/render/renderer.h"
#include "engine/sdk/local_ads.h"
#include "engine/sdk/sdk.h"
#include "game/services/level_state.h"
#include "game/services/tunables.h"
#include "game/settings/Settings.h"
#include "game/weapons/weapon_catalogue.h"

namespace game {

// Turning it off leaves flingsSeen_ and clock_ alone: sceneBuilding sets both again, and until it
// has run, started_ keeps beginFrame from recording even if the recorder is turned back on.
void ReplayRecorder::setEnabled(bool on) {
  enabled_ = on;
  if (!on) {
    rec_ = FlingRecording{};
    started_ = false;
    releaseFrame_ = -1;
  }
}

std::shared_ptr<const FlingRecording> ReplayRecorder::lastFling() const {
  if (!hasFling()) return nullptr;
  auto out = std::make_shared<FlingRecording>();
  out->start = rec_.start;
  out->releaseFrame = releaseFrame_;
  // The frames after the release, up to the last whole frame within the cap.
  int end = releaseFrame_ + 1;
  // Only whole frames are taken, since the replay re-runs frames and cannot stop inside one: with
  // 499 steps counted, a next frame of 2 steps would reach 501 and is left out.
  int steps = 0;
  const int count = static_cast<int>(rec_.frames.size());
  while (end < count && steps + rec_.frames[static_cast<size_t>(end)].steps <= kMaxSteps) {
    steps += rec_.frames[static_cast<size_t>(end)].steps;
    ++end;
  }
  out->frames.assign(rec_.frames.begin(), rec_.frames.begin() + end);
  out->endFrame = end;
  out->steps = steps;
  // One entry more than the steps, as the first holds the positions at the release: 120 steps take
  // 121 entries.
  out->liveBodies.assign(
      rec_.liveBodies.begin(),
      rec_.liveBodies.begin() + std::min(rec_.liveBodies.size(), static_cast<size_t>(steps) + 1));
  return out;
}

void ReplayRecorder::sceneBuilding(eng::World& world) {
  if (!enabled_) return;
  rec_ = FlingRecording{};
  releaseFrame_ = -1;
  flingsSeen_ = 0;
  started_ = true;
  LevelStart& s = rec_.start;
  s.scene = world.activeSceneIndex();
  if (const auto* prefs = world.get<eng::PreferenceStore>()) s.prefs = prefs->entries();
  s.tunables = tunables(world);
  if (const Settings* settings = Settings::of(world))
    for (int i = 0; i < kSettingCount; ++i)
      s.settings[static_cast<size_t>(i)] = settings->value(static_cast<Setting>(i));
  if (const LevelState* level = levelState(world)) {
    s.isBonusLevel = level->isBonusLevel;
    s.isBonusHitLevel = level->isBonusHitLevel;
    s.isBossLevel = level->isBossLevel;
    s.isMultiplierLevel = level->isMultiplierLevel;
    s.isbreakByWeapon = level->isbreakByWeapon;
    s.isWeaponPicked = level->isWeaponPicked;
    s.fallPlayerTime = level->fallPlayerTime;
    s.thrownBreakReadyAt = level->thrownBreakReadyAt;
  }
  if (const auto* catalogue = world.get<WeaponCatalogue>())
    s.selectedWeaponeId = catalogue->selectedWeaponeId;
  s.random = eng::Random::shared().state();
  s.time = world.time();
  // No render of this level has happened yet, so its first frame gets its clock settings from
  // here.
  takeClock(world);
  s.accumulator = world.fixedAccumulator();
  if (const auto* clock = world.get<eng::Clock>()) s.clock = clock->now();
  if (const auto* input = world.get<eng::Input>()) s.pointer = input->pointerPosition();
  if (eng::Sdks* sdks = eng::Sdks::of(world))
    if (const auto* net = dynamic_cast<const eng::LocalAdNetwork*>(&sdks->ads())) {
      s.adsReady = net->initializeCalls() > 0;
      s.bannerShowing = net->bannerShowing();
    }
}

void ReplayRecorder::beginFrame(eng::World& world) {
  if (!enabled_ || !started_) return;
  RecordedFrame f;
  f.dt = world.time().unscaledDeltaTime;
  // As the frame's first step used them: a control pressed in this frame (pause) may
  // have changed them since, before this system's turn.
  f.timeScale = clock_.timeScale;
  f.fixedDeltaTime = clock_.fixedDeltaTime;
  f.paused = clock_.paused;
  if (const auto* r = world.get<eng::Renderer>())
    f.screen = eng::Vec2(static_cast<float>(r->width()), static_cast<float>(r->height()));
  if (const auto* input = world.get<eng::Input>()) f.events = input->frameEvents();
  rec_.frames.push_back(std::move(f));
}

void ReplayRecorder::fixedStep(eng::World& world, float) {
  if (!enabled_ || rec_.frames.empty()) return;
  ++rec_.frames.back().steps;
  // Stops at 501 entries, the release's own and one for each of 500 steps, so the list does not
  // grow for as long as the level goes on.
  if (releaseFrame_ >= 0 && rec_.liveBodies.size() <= static_cast<size_t>(kMaxSteps))
    recordBodies(world);
}

void ReplayRecorder::lateUpdate(eng::World& world) {
  if (!enabled_ || rec_.frames.empty()) return;
  const LevelState* level = levelState(world);
  if (level == nullptr || level->flings == flingsSeen_) return;
  flingsSeen_ = level->flings;
  releaseFrame_ = static_cast<int>(rec_.frames.size()) - 1;
  // A later fling replaces the earlier one: its body positions go, but the frames before it stay,
  // as a re-run has to begin at the level's start.
  rec_.liveBodies.clear();
  recordBodies(world);
}

void ReplayRecorder::render(eng::World& world) {
  takeClock(world);
}

void ReplayRecorder::takeClock(const eng::World& world) {
  clock_.timeScale = world.time().timeScale;
  clock_.fixedDeltaTime = world.time().fixedDeltaTime;
  clock_.paused = world.time().paused;
}

// ReplayWorld::captureStep lists the bodies in the same way and the two lists are compared
// exactly, so a change here has to be made there too.
void ReplayRecorder::recordBodies(const eng::World& world) {
  std::vector<eng::Vec3>& at = rec_.liveBodies.emplace_back();
  for (const eng::Rigidbody* rb : world.activeComponents<eng::Rigidbody>())
    at.push_back(rb->object().transform().position());
}

}  // namespace game
