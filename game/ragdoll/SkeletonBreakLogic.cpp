#include "game/ragdoll/SkeletonBreakLogic.h"

#include <functional>
#include <utility>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/random.h"
#include "engine/render/render_tweens.h"
#include "engine/tween/tween.h"
#include "game/ragdoll/controlled_character.h"
#include "game/ragdoll/hit_reactions.h"
#include "game/services/developer_mode.h"
#include "game/services/level_state.h"
#include "game/services/roles.h"
#include "game/settings/Settings.h"

namespace game {

namespace {

// The camera starts rolled by one of these (degrees about its view axis) and turns to
// kRollEnd over kRollSeconds of game time; the shot lasts that long.
constexpr float kRolls[3] = {90.0f, 180.0f, 270.0f};
constexpr float kRollEnd = 20.0f;
constexpr float kRollSeconds = 0.2f;
// The last bone narrows the x-ray view by this much, for good.
constexpr float kLastBoneNarrowing = 10.0f;
constexpr float kLastBoneNarrowSeconds = 0.5f;
// The dip.
constexpr float kDipScale = 0.1f;
constexpr float kDipHoldSeconds = 0.05f;
constexpr float kDipRampSeconds = 0.5f;
constexpr const char* kDipId = "slowMotionDip";

}  // namespace

void SkeletonBreakLogic::reflect(eng::FieldVisitor& v) {
  eng::field(v, "bons", bons);
  eng::field(v, "skeletonCamera", skeletonCamera);
  eng::field(v, "skeletonUI", skeletonUI);
  eng::field(v, "audioSrc", audioSrc);
}

void SkeletonBreakLogic::start() {
  if (skeletonCamera) defaultView = skeletonCamera->fieldOfView;
}

void SkeletonBreakLogic::update() {
  eng::Input* input = world().get<eng::Input>();
  if (!input || !developerMode(world()) || !input->keyPressed(eng::Key::S)) return;
  if (index < 0 || index >= static_cast<int>(bons.size())) return;
  eng::Object* marker = bons[static_cast<size_t>(index)].get();
  if (skeletonCamera && marker)
    skeletonCamera->transform().setPosition(marker->transform().position());
  ++index;
}

void SkeletonBreakLogic::playSlowMotion(eng::World& world, std::function<void()> onRampComplete) {
  auto* tweens = world.get<eng::TweenSystem>();
  if (!tweens) return;
  eng::World* w = &world;
  // Slow motion switched off: the break shot keeps its timing on the real clock, and
  // game time runs on at full speed.
  const Settings* settings = Settings::of(world);
  const bool dip = settings == nullptr || settings->slowMotion();
  const auto setScale = [w, dip](const float& scale) {
    if (!dip) return;
    w->time().timeScale = scale;
    w->time().fixedDeltaTime = scale * kPhysicsStep;
  };
  // A new dip takes over a running one: two ramps writing the one time scale would
  // throw it up and down within a frame. The old one ends (its callback runs) and
  // the new one is at the bottom at once, not after a frame at full speed.
  if (tweens->kill(kDipId, true) > 0) setScale(kDipScale);
  eng::TweenHandle ramp = tweens->fromTo<float>(setScale, kDipScale, 1.0f, kDipRampSeconds);
  if (onRampComplete) ramp.onComplete(std::move(onRampComplete));
  // The sequence clock drives its tweens, so the whole dip runs on real time: at the
  // bottom game time barely moves.
  tweens->sequence()
      .append(tweens->fromTo<float>(setScale, 1.0f, kDipScale, 0.0f))
      .appendInterval(kDipHoldSeconds)
      .append(ramp)
      .setUnscaled()
      .setId(kDipId);
}

void SkeletonBreakLogic::RendereBreakBone(const std::string& boneName, const std::string& breakBy) {
  (void)breakBy;
  if (isRendering) return;
  isRendering = true;

  // The level's roles are looked up for each shot: the skeleton models are one template
  // for the whole roster and cannot point at the level themselves.
  const RoleSlot<BreakShotCamera> rig = roleSlot<BreakShotCamera>(world());
  if (const ControlledCharacter* h = role<ControlledCharacter>(world());
      h && audioSrc && !h->boneBreakClips().empty()) {
    const auto& clips = h->boneBreakClips();
    const int n = static_cast<int>(clips.size());
    audioSrc->playOneShot(clips[static_cast<size_t>(eng::Random::shared().range(0, n))]);
  }

  eng::Object* marker = nullptr;
  for (auto& b : bons)
    if (b && b->name() == boneName) {
      marker = b.get();
      break;
    }
  if (!marker || !skeletonCamera) return;

  const LevelState* level = levelState(world());
  const bool lastBone = level && level->BoneCount() == 1;
  if (BreakShotCamera* c = rig.get(); lastBone && c) c->followInX(true);

  eng::Transform& cam = skeletonCamera->transform();
  const float roll = kRolls[eng::Random::shared().range(0, 3)];
  cam.setLocalRotation(eng::eulerDegrees(0.0f, 0.0f, roll));
  cam.setLocalPosition(marker->transform().localPosition());
  skeletonCamera->object().setActive(true);
  if (skeletonUI) skeletonUI->setActive(true);

  auto* tweens = world().get<eng::TweenSystem>();
  if (!tweens) return;
  const eng::Ref<SkeletonBreakLogic> self(this);
  tweens->rotateLocal(cam, eng::Vec3(0.0f, 0.0f, kRollEnd), kRollSeconds)
      .bind(eng::Ref<eng::Component>(this))
      .onComplete([self] {
        if (!self) return;
        if (self->skeletonCamera) self->skeletonCamera->object().setActive(false);
        if (self->skeletonUI) self->skeletonUI->setActive(false);
        self->isRendering = false;
      });

  if (lastBone) {
    eng::Camera* camera = skeletonCamera.get();
    tweens
        ->fromTo<float>([camera](const float& fov) { camera->fieldOfView = fov; }, defaultView,
                        defaultView - kLastBoneNarrowing, kLastBoneNarrowSeconds)
        .bind(eng::Ref<eng::Component>(camera));
    if (BreakShotCamera* c = rig.get()) c->zoomInCamera();
    // The slot copy empties with its level, so a scene load during the dip leaves the
    // next level's camera alone.
    playSlowMotion(world(), [rig] {
      if (BreakShotCamera* c = rig.get()) c->followInX(false);
    });
  } else if (!level || (!level->isbreakByWeapon && !level->isWeaponPicked)) {
    playSlowMotion(world());
  }
}

}  // namespace game
