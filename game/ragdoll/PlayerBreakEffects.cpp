// Player: the effects of electric and fire breaks (the electrocution flicker, the electric
// and fire effects on a loose piece, the spark and fire on the body).
#include <algorithm>
#include <memory>

#include "engine/content/template.h"
#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/tween/tween.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/controlled_character.h"
#include "game/settings/Settings.h"

namespace game {

namespace {

// Each see-through flash and each return to the normal skin, scaled seconds.
constexpr float kFlashSeconds = 0.1f;
constexpr float kElectricSeconds = 2.0f;
// Body effects hold, then shrink away.
constexpr float kBodyEffectDelay = 2.0f;
constexpr float kBodyEffectShrink = 3.0f;
constexpr float kPieceFireShrink = 6.0f;
// The spine's row of the body-part records.
constexpr size_t kSpinePart = 5;

// The size of the effects on a loose piece, by character id. The rows compensate for a
// model's scale: every character of the roster is built on one rig and its loose pieces
// carry the character's scale, so the rows agree today; a model of another build gets
// its own row here.
struct SizeRow {
  int first, last;  // character ids, inclusive
  Player::EffectSize size;
};
constexpr Player::EffectSize kCreativeSize{1.0f, 1.0f};
constexpr SizeRow kSizeTable[] = {
    {0, 2, {1.0f, 1.0f}},   {3, 5, {1.0f, 1.0f}},        {6, 6, {1.0f, 1.0f}},
    {7, 8, {1.0f, 1.0f}},   {9, 9, {1.0f, 1.0f}},        {10, 20, {1.0f, 1.0f}},
    {21, 21, {1.0f, 1.0f}}, {22, 1 << 30, {1.0f, 1.0f}},
};

// The electrocution's flash at a strength below 1 (reduced flashing): instead of the
// see-through glow taking the skin's place, the skin stays and fades toward see-through
// by `strength`, tinted that far toward the glow's colour, so the picture moves that
// share of the way from the normal skin to a full flash.
std::shared_ptr<eng::Material> partialSeeThrough(const eng::Material& skin,
                                                 const eng::Material& seeThrough, float strength) {
  auto m = std::make_shared<eng::Material>(skin.name + " (flash)", skin.shader());
  m->copyPropertiesFromMaterial(skin);
  m->setShader("transparent");
  eng::Color tint = glm::mix(skin.color(), seeThrough.color(), strength);
  tint.a = skin.color().a * (1.0f - strength);
  m->setColor(tint);
  eng::Color glow = seeThrough.getColor("_RimColor") * strength;
  glow.a = 1.0f;
  m->setColor("_EmissionColor", glow);
  return m;
}

eng::Object* copyOf(eng::World& world, const std::shared_ptr<eng::Template>& effect) {
  return effect ? effect->instantiate(world) : nullptr;
}

// Scales `o` away to nothing after `delay` seconds over `seconds`, then destroys it.
void shrinkAway(eng::World& world, eng::Object& o, float delay, float seconds) {
  auto* tweens = world.get<eng::TweenSystem>();
  if (!tweens) {
    world.destroy(&o, delay + seconds);
    return;
  }
  const eng::Ref<eng::Object> ref(&o);
  eng::World* w = &world;
  tweens->scale(o.transform(), 0.0f, seconds).setDelay(delay).bind(ref).onComplete([w, ref] {
    if (ref) w->destroy(ref.get());
  });
}

}  // namespace

Player::EffectSize Player::effectSizeFor(int character) {
  if (character < 0) return kCreativeSize;
  for (const SizeRow& row : kSizeTable)
    if (character >= row.first && character <= row.last) return row.size;
  return kCreativeSize;
}

void Player::setSkin(const std::shared_ptr<eng::Material>& material) {
  if (!material) return;
  for (auto& skin : bones) {
    if (!skin) continue;
    // Hidden pieces too, so a piece shown again later wears the same look.
    skin->setMaterial(material);
    for (eng::Object* child : skin->object().children())
      if (auto* r = child->getComponent<eng::SkinnedMeshRenderer>()) r->setMaterial(material);
  }
}

eng::Object* Player::bodyEffectAnchor() const {
  if (_bodyParts.size() <= kSpinePart) return nullptr;
  const eng::Object* ref = _bodyParts[kSpinePart].bodyPartRefT.get();
  return ref ? ref->parent() : nullptr;
}

eng::Routine Player::electrocute(int electrocutCount) {
  ControlledCharacter* h = host();
  const BreakLooks looks = h ? h->breakLooks() : BreakLooks{};
  const std::shared_ptr<eng::Material> skeleton = h ? h->skeletonMaterial() : nullptr;
  if (skeleton && looks.unliteSkeletonMat) {
    skeleton->copyPropertiesFromMaterial(*looks.unliteSkeletonMat);
    skeleton->setShader(looks.unliteSkeletonMat->shader());
  }
  // Five flashes a second: with reduced flashing each way lasts at least half the
  // shortest period, a flash too soon after another one (of any effect) is skipped, and
  // each is drawn at the reduced strength.
  Settings* settings = Settings::of(world());
  const float phase = std::max(kFlashSeconds, settings ? settings->minFlashPeriod() * 0.5f : 0.0f);
  for (int i = 0; i < electrocutCount; ++i) {
    const bool show = !settings || settings->takeFlash();
    const float strength = settings ? settings->flashStrength() : 1.0f;
    if (show && strength < 1.0f && characterMaterial && looks.seeThroughMat)
      setSkin(partialSeeThrough(*characterMaterial, *looks.seeThroughMat, strength));
    else if (show)
      setSkin(looks.seeThroughMat);
    co_await eng::wait(phase);
    if (show) setSkin(characterMaterial);
    co_await eng::wait(phase);
  }
  if (skeleton && copySkeletonMat) {
    skeleton->copyPropertiesFromMaterial(*copySkeletonMat);
    skeleton->setShader(copySkeletonMat->shader());
  }
}

void Player::ElectricBoneBreak(eng::Object& t) {
  ControlledCharacter* h = host();
  if (!h) return;
  const BreakLooks looks = h->breakLooks();
  const EffectSize size = effectSizeFor(h->effectSizeCharacter());
  if (eng::Object* e = copyOf(world(), looks.electricParticle)) {
    e->setParent(&t, true);
    e->transform().setLocalPosition(eng::Vec3(0.0f));
    e->transform().setLocalScale(eng::Vec3(size.electricScale));
    e->setActive(true);
    world().destroy(e, kElectricSeconds);
  }
  if (eng::Object* spark = copyOf(world(), looks.bodySpark)) {
    spark->setParent(bodyEffectAnchor(), true);
    spark->transform().setLocalPosition(eng::Vec3(0.0f));
    spark->setActive(true);
    shrinkAway(world(), *spark, kBodyEffectDelay, kBodyEffectShrink);
  }
}

void Player::FireBoneBreak(eng::Object& t) {
  ControlledCharacter* h = host();
  if (!h) return;
  const BreakLooks looks = h->breakLooks();
  const EffectSize size = effectSizeFor(h->effectSizeCharacter());
  if (eng::Object* fire = copyOf(world(), looks.fireParticle)) {
    const eng::Vec3 own = fire->transform().localScale();
    fire->setParent(&t, true);
    fire->transform().setLocalScale(own);
    fire->transform().setLocalPosition(eng::Vec3(0.0f));
    // The flames rise from the piece's own surface.
    const auto* pieceRenderer = t.getComponent<eng::MeshRenderer>();
    for (eng::Object* child : fire->children())
      if (auto* ps = child->getComponent<eng::ParticleSystem>(); ps && pieceRenderer)
        ps->shape.mesh = pieceRenderer->mesh;
    fire->transform().setLocalScale(own * size.fireMultiplier);
    fire->setActive(true);
    shrinkAway(world(), *fire, 0.0f, kPieceFireShrink);
  }
  if (eng::Object* body = copyOf(world(), looks.bodyFire)) {
    body->setParent(bodyEffectAnchor(), true);
    body->transform().setLocalPosition(eng::Vec3(0.0f));
    body->setActive(true);
    shrinkAway(world(), *body, kBodyEffectDelay, kBodyEffectShrink);
  }
}

}  // namespace game
