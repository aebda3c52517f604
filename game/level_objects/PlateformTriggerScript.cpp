#include "game/level_objects/PlateformTriggerScript.h"

#include <fmt/format.h>

#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/log.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "game/ragdoll/Player.h"
#include "game/services/level_state.h"

namespace game {

namespace {

// The body a push would move: none when it is held kinematic (a frozen ragdoll), which a
// set velocity does not move. The piece stays solid for it then, so the stuck watchdog,
// which looks for bodies inside the solid pieces, still finds it.
eng::Rigidbody* pushable(eng::Object* bone) {
  auto* rb = bone ? bone->getComponent<eng::Rigidbody>() : nullptr;
  return rb != nullptr && !rb->isKinematic && rb->enabled() ? rb : nullptr;
}

}  // namespace

void PlateformTriggerScript::reflect(eng::FieldVisitor& v) {
  eng::field(v, "col", col);
  eng::field(v, "forceDirection", forceDirection);
}

std::string PlateformTriggerScript::stuckLine(const std::string& piece, const std::string& stuck,
                                              eng::Vec3 dir) {
  // The engine's default vector text: one decimal, parenthesised.
  return fmt::format("{}------Stuck:{}F:({:.1f}, {:.1f}, {:.1f})", piece, stuck, dir.x, dir.y,
                     dir.z);
}

void PlateformTriggerScript::start() {
  eng::Object* parent = object().parent();
  if (parent == nullptr) return;
  if (parent->name() == "wall-back" || parent->name() == "wall-Front") {
    world().destroy(&object());
    return;
  }
  if (!col) col = eng::Ref<eng::Collider>(parent->getComponent<eng::Collider>());
}

void PlateformTriggerScript::onTriggerStay(eng::Collider& other) {
  const LevelState* level = levelState(world());
  if (level == nullptr || !level->gameStarted) return;
  const std::string piece = object().parent() ? object().parent()->name() : object().name();

  // The stuck body's own root: the ragdoll's ("Players") or a mini player's ("MiniPlayer"),
  // wherever the scene keeps them.
  for (eng::Object* o = &other.object(); o != nullptr; o = o->parent()) {
    if (auto* mini = o->getComponent<MiniRagdollPlayer>()) {
      if (o->name() != "MiniPlayer") return;
      eng::Rigidbody* hips = pushable(mini->bons.empty() ? nullptr : mini->bons[0].get());
      if (hips == nullptr) return;
      eng::logLine("{}", stuckLine(piece, o->name(), forceDirection));
      if (col) col->setEnabled(false);
      hips->setVelocity(forceDirection * kMiniPlayerPush);
      return;
    }
    if (auto* player = o->getComponent<Player>()) {
      if (other.object().tag() != "Player" || o->name() != "Players") return;
      eng::Rigidbody* spine = pushable(player->spine.get());
      if (spine == nullptr) return;
      eng::logLine("{}", stuckLine(piece, o->name(), forceDirection));
      if (col) col->setEnabled(false);
      spine->setVelocity(forceDirection * kPlayerPush);
      return;
    }
  }
}

void PlateformTriggerScript::onTriggerExit(eng::Collider&) {
  if (col) col->setEnabled(true);
}

}  // namespace game
