#include "game/ragdoll/MiniRagdollPlayer.h"

#include <string_view>

#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "game/services/level_state.h"

namespace game {

namespace {
constexpr size_t kRoot = 0;
constexpr size_t kSpine = 5;
constexpr float kStuckDistance = 0.2f;
constexpr float kStuckCheckSeconds = 0.5f;
// A copy is small for the body's masses it keeps (so a fling throws it as far as the
// character): its little limbs never quite stop trembling at their joints and contacts,
// and would keep it awake for good. Lying still means its spine staying this near one
// place for that long; then it sleeps until something wakes it.
constexpr float kRestDrift = 0.2f;
constexpr float kRestSeconds = 1.0f;
// The material a copy's skeleton meshes are drawn with (a renderer's own copy of it is
// "skeleton (Instance)").
constexpr std::string_view kSkeletonMaterial = "skeleton";

bool isSkeleton(const eng::MeshRenderer& r) {
  const auto m = r.sharedMaterial();
  if (!m) return false;
  const std::string_view name = m->name;
  return name == kSkeletonMaterial || name == "skeleton (Instance)";
}
}  // namespace

const eng::MethodTable* MiniRagdollPlayer::methods() const {
  static const eng::MethodTable t = {ENG_METHOD(MiniRagdollPlayer, stuckInPlateform)};
  return &t;
}

void MiniRagdollPlayer::start() {
  for (auto& b : bons)
    if (auto* rb = b ? b->getComponent<eng::Rigidbody>() : nullptr)
      rb->collisionDetection = eng::CollisionDetection::Continuous;
}

void MiniRagdollPlayer::update() {
  settle();
  if (!isAlive || bons.size() <= kRoot || !bons[kRoot]) return;
  const LevelState* level = levelState(world());
  if (!level || !level->hasRoom()) return;
  const eng::Vec3 p = bons[kRoot]->transform().position();
  // Each bound passed is a hit of its own, every frame, so a copy that left the room
  // dies within three frames.
  const bool outside[] = {p.x<level->xBounds.x, p.x> level->xBounds.y, p.y > level->yBounds.x,
                          p.y < level->yBounds.y};
  for (bool out : outside) {
    if (!out) continue;
    isDestroyable = true;
    death();
  }
}

void MiniRagdollPlayer::settle() {
  if (bons.size() <= kSpine || !bons[kSpine]) return;
  const auto* spineBody = bons[kSpine]->getComponent<eng::Rigidbody>();
  if (!spineBody || spineBody->isKinematic || spineBody->isSleeping()) {
    stillFor_ = 0.0f;
    return;
  }
  const eng::Vec3 at = bons[kSpine]->transform().position();
  if (stillFor_ == 0.0f || glm::distance(at, restAt_) > kRestDrift) {
    restAt_ = at;
    stillFor_ = world().time().deltaTime;
    return;
  }
  stillFor_ += world().time().deltaTime;
  if (stillFor_ < kRestSeconds) return;
  stillFor_ = 0.0f;
  for (const auto& b : bons)
    if (auto* rb = b ? b->getComponent<eng::Rigidbody>() : nullptr) rb->sleep();
}

void MiniRagdollPlayer::ApplyForceToMiniPlayer(eng::Vec3 dirForce) {
  if (bons.size() <= kSpine || !bons[kSpine]) return;
  eng::Object& spine = *bons[kSpine];
  forceTimePos = spine.transform().position();
  if (auto* rb = spine.getComponent<eng::Rigidbody>())
    rb->addForce(dirForce, eng::ForceMode::Impulse);
  // A second fling inside the 0.5 s restarts the wait, so the test runs once, against the newest
  // start position.
  if (isInvoking("stuckInPlateform")) cancelInvoke("stuckInPlateform");
  invoke("stuckInPlateform", kStuckCheckSeconds);
}

void MiniRagdollPlayer::struckByWeapon(float upImpulse) {
  isDestroyable = true;
  if (bons.size() > kSpine && bons[kSpine])
    if (auto* rb = bons[kSpine]->getComponent<eng::Rigidbody>())
      rb->addForce(eng::Vec3(0.0f, upImpulse, 0.0f), eng::ForceMode::Impulse);
  death();
}

void MiniRagdollPlayer::stuckInPlateform() {
  if (bons.size() <= kSpine || !bons[kSpine]) return;
  // Only the two end points are compared.
  if (glm::distance(forceTimePos, bons[kSpine]->transform().position()) <= kStuckDistance) death();
}

void MiniRagdollPlayer::death() {
  // A dead copy is off the list already; a further hit has nothing left to do (the
  // last bone's break completes the level if this was the last copy).
  if (!isDestroyable || !isAlive) return;
  if (--hitToDeath > 0) return;
  isAlive = false;
  showSkeleton();
  if (isInvoking("stuckInPlateform")) cancelInvoke("stuckInPlateform");
  if (LevelState* level = levelState(world())) level->removeMiniPlayer(this);
}

void MiniRagdollPlayer::showSkeleton() {
  for (eng::MeshRenderer* r : object().getComponentsInChildren<eng::MeshRenderer>(true)) {
    if (!r->object().activeInHierarchy()) continue;
    r->setEnabled(isSkeleton(*r));
  }
}

void MiniRagdollPlayer::SetBons(const std::vector<eng::Ref<eng::Object>>& _bons) {
  for (size_t i = 0; i < _bons.size() && i < bons.size(); ++i) {
    if (!_bons[i] || !bons[i]) continue;
    bons[i]->transform().setLocalPosition(_bons[i]->transform().localPosition());
    bons[i]->transform().setLocalRotation(_bons[i]->transform().localRotation());
  }
}

eng::Vec3 MiniRagdollPlayer::aimPoint() const {
  if (bons.size() > kSpine && bons[kSpine]) return bons[kSpine]->transform().position();
  return transform().position();
}

}  // namespace game
