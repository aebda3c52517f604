// gameManager's explosion effects: blasts, the molotov burst and the floor fire.
#include <memory>

#include "engine/audio/audio.h"
#include "engine/content/template.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "game/flow/gameManager.h"
#include "game/services/level_state.h"

namespace game {

namespace {

constexpr float kBlastSeconds = 2.0f;
constexpr float kFloorFireSeconds = 2.0f;
constexpr float kGrenadeEffectSeconds = 1.0f;

void spawnAt(eng::World& world, const std::shared_ptr<eng::Template>& effect, eng::Vec3 pos,
             float seconds) {
  if (!effect) return;
  eng::Object* copy = effect->instantiate(world);
  if (!copy) return;
  copy->transform().setPosition(pos);
  copy->setActive(true);
  world.destroy(copy, seconds);
}

}  // namespace

void gameManager::GranedExplossionFire(eng::Vec3 pos) {
  spawnAt(world(), granedExplossionFire, pos, kBlastSeconds);
}

void gameManager::NukeExplossionFire(eng::Vec3 pos) {
  spawnAt(world(), nukeExplossion, pos, kBlastSeconds);
}

void gameManager::PlayMolotovFire(eng::Vec3 pos) {
  // The fire burns on the room's floor (its top, which the level state reads from the
  // room) whatever height the blast was at; a scene without a room keeps the blast's.
  const LevelState& level = state();
  const bool roomRead = level.yBounds != eng::Vec2(0.0f);
  const float floorY = roomRead ? level.yBounds.y : pos.y;
  spawnAt(world(), molotovFire, eng::Vec3(pos.x, floorY, pos.z), kFloorFireSeconds);
}

void gameManager::MolotovExplossion(eng::Vec3 pos) {
  eng::Object* burst = molotovExplossion.get();
  if (!burst) return;
  burst->transform().setPosition(pos);
  burst->setActive(true);
  // A burst still playing starts over at the new place.
  for (eng::ParticleSystem* ps : burst->getComponentsInChildren<eng::ParticleSystem>(true)) {
    ps->stop();
    ps->play();
  }
  for (eng::AudioSource* source : burst->getComponentsInChildren<eng::AudioSource>(true))
    source->play();
}

void gameManager::GrenadeExplossion(eng::Vec3 pos) {
  spawnAt(world(), grenadeTemplate, pos, kGrenadeEffectSeconds);
}

}  // namespace game
