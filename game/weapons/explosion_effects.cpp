#include "game/weapons/explosion_effects.h"

#include <memory>

#include "engine/audio/audio.h"
#include "engine/content/template.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "game/services/level_state.h"

namespace game {

namespace {

constexpr float kBlastSeconds = 2.0f;
constexpr float kFloorFireSeconds = 2.0f;
constexpr float kGrenadeEffectSeconds = 1.0f;

void spawnAt(eng::World* world, const std::shared_ptr<eng::Template>& effect, eng::Vec3 pos,
             float seconds) {
  if (!effect || world == nullptr) return;
  eng::Object* copy = effect->instantiate(*world);
  if (!copy) return;
  copy->transform().setPosition(pos);
  copy->setActive(true);
  world->destroy(copy, seconds);
}

}  // namespace

void ExplosionEffects::GranedExplossionFire(eng::Vec3 pos) {
  spawnAt(world_, granedExplossionFire, pos, kBlastSeconds);
}

void ExplosionEffects::NukeExplossionFire(eng::Vec3 pos) {
  spawnAt(world_, nukeExplossion, pos, kBlastSeconds);
}

void ExplosionEffects::PlayMolotovFire(eng::Vec3 pos) {
  // The fire burns on the room's floor (its top, which the level state reads from the
  // room) whatever height the blast was at; a scene without a room keeps the blast's.
  const LevelState* level = world_ != nullptr ? levelState(*world_) : nullptr;
  const bool roomRead = level != nullptr && level->yBounds != eng::Vec2(0.0f);
  const float floorY = roomRead ? level->yBounds.y : pos.y;
  spawnAt(world_, molotovFire, eng::Vec3(pos.x, floorY, pos.z), kFloorFireSeconds);
}

void ExplosionEffects::MolotovExplossion(eng::Vec3 pos) {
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

void ExplosionEffects::GrenadeExplossion(eng::Vec3 pos) {
  spawnAt(world_, grenadeTemplate, pos, kGrenadeEffectSeconds);
}

}  // namespace game
