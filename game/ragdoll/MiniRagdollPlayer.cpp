/*
 * Flings the mini ragdoll by its spine and tests half a second later whether it got anywhere. Each
 * fling stores the spine's position and schedules the test by name, so that name must match the
 * method table.
 */
#include "game/ragdoll/MiniRagdollPlayer.h"

#include "engine/physics/rigidbody.h"

namespace game {

namespace {
constexpr size_t kSpine = 5;
constexpr float kStuckDistance = 0.2f;
constexpr float kStuckCheckSeconds = 0.5f;
}  // namespace

const eng::MethodTable* MiniRagdollPlayer::methods() const {
  static const eng::MethodTable t = {ENG_METHOD(MiniRagdollPlayer, stuckInPlateform)};
  return &t;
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

}  // namespace game
