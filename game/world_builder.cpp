#include "game/world_builder.h"

#include <string>
#include <utility>

#include "engine/audio/audio.h"
#include "engine/content/library.h"
#include "engine/content/scenes.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/clock.h"
#include "engine/platform/haptics.h"
#include "engine/platform/log.h"
#include "engine/platform/preference_store.h"
#include "engine/platform/url_opener.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"
#include "game/constants.h"
#include "game/defs/level_schedule.h"
#include "game/flow/dev_panel.h"
#include "game/game.h"
#include "game/services/content_access.h"
#include "game/services/level_state.h"
#include "game/services/saved_progress.h"
#include "game/settings/Settings.h"
#include "game/world_services.h"

namespace game {

namespace {

// Passes `given` through, or makes a default-constructed Twin when it is null. Both paths return a
// unique_ptr<T>, so w.add sees the interface type and not the twin's.
template <class T, class Twin>
std::unique_ptr<T> orTwin(std::unique_ptr<T> given) {
  if (given) return given;
  return std::make_unique<Twin>();
}

}  // namespace

GameWorld buildWorld(WorldBackends b) {
  GameWorld out;
  out.content = b.contentRoot.empty() ? std::make_unique<eng::ContentLibrary>()
                                      : std::make_unique<eng::ContentLibrary>(b.contentRoot);
  out.world = std::make_unique<eng::World>();
  eng::World& w = *out.world;

  w.add(orTwin<eng::PreferenceStore, eng::MemoryPreferenceStore>(std::move(b.prefs)));
  w.add(orTwin<eng::Haptics, eng::NullHaptics>(std::move(b.haptics)));
  w.add(orTwin<eng::Clock, eng::FixedClock>(std::move(b.clock)));
  w.add(orTwin<eng::UrlOpener, eng::RecordingUrlOpener>(std::move(b.urlOpener)));

  // Systems in frame order; the interface hands its overlay to the renderer before
  // the renderer draws.
  auto* input = w.emplace<eng::Input>();
  if (b.input) input->setSource(std::move(b.input));
  if (b.developerMode) {
    w.emplace<DeveloperMode>();
    if (b.devtools) b.devtools->install(w, *out.content);
  }
  auto* ui = w.emplace<eng::UiSystem>();
  w.emplace<eng::Physics>();
  w.emplace<eng::TweenSystem>();
  w.add(orTwin<eng::Audio, eng::SilentAudio>(std::move(b.audio)));
  eng::Renderer* renderer =
      w.add(orTwin<eng::Renderer, eng::HeadlessRenderer>(std::move(b.renderer)));
  renderer->setDrawableSize(static_cast<int>(b.drawableSize.x), static_cast<int>(b.drawableSize.y));
  ui->setScreenSize(
      {static_cast<float>(renderer->width()), static_cast<float>(renderer->height())});
  ui->setSink([renderer](const eng::DrawList2D& list) { renderer->submitOverlay(list); });
  // A world-space canvas (a gate's label in the room) is seen through the main camera.
  eng::World* world = &w;
  ui->setCamera({[world](eng::Vec3 p) {
                   const eng::Camera* cam = eng::Camera::main(*world);
                   return cam ? cam->worldToScreenPoint(p) : eng::Vec3(0.0f, 0.0f, -1.0f);
                 },
                 [world](eng::Vec2 s, eng::Vec3& origin, eng::Vec3& direction) {
                   const eng::Camera* cam = eng::Camera::main(*world);
                   const eng::CameraRay ray = cam ? cam->screenPointToRay(s) : eng::CameraRay{};
                   origin = ray.origin;
                   direction = ray.direction;
                 }});
  // After input and the interface: the ad network reads this frame's finger and layout.
  eng::installSdks(w, std::move(b.sdk));

  // The game's types, its services (each outlives scene loads; a new world starts them
  // fresh), then the scene list.
  registerTypes(w, *out.content);
  installContentAccess(w, *out.content);
  installServices(w);
  SavedProgress::of(w);
  Settings::install(w);
  // The level rules every level plays by: without them no level can be laid out.
  std::string why;
  auto schedule = out.content->load<LevelSchedule>(kLevelSchedulePath, &why);
  if (schedule)
    w.get<LevelState>()->setSchedule(schedule);
  else
    eng::logWarning("the level schedule does not load: {}", why);
  if (schedule && eng::installScenes(w, *out.content) && w.sceneCount() > kGameSceneIndex)
    out.firstScene = kGameSceneIndex;
  return out;
}

}  // namespace game
