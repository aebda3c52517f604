#include "game/level_objects/PlateformTriggerScript.h"

#include <fmt/format.h>

#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/log.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/ragdoll_host.h"
#include "game/services/level_state.h"

namespace game {

namespace {

void throwOut(eng::Object* bone, eng::Vec3 velocity) {
  auto* rb = bone ? bone->getComponent<eng::Rigidbody>() : nullptr;
  if (rb == nullptr) return;
  rb->setVelocity(velocity);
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
  eng::Object* root = other.object().root();
  if (root == nullptr) return;
  const std::string piece = object().parent() ? object().parent()->name() : object().name();

  if (root->name() == "MiniPlayer") {
    auto* mini = root->getComponent<MiniRagdollPlayer>();
    if (mini == nullptr) return;
    eng::logLine("{}", stuckLine(piece, root->name(), forceDirection));
    if (col) col->setEnabled(false);
    throwOut(mini->bons.empty() ? nullptr : mini->bons[0].get(), forceDirection * kMiniPlayerPush);
    return;
  }
  if (other.object().tag() != "Player" || root->name() != "Players") return;
  RagdollHost* host = ragdollHost(world());
  Player* player = host ? host->getPlayer() : nullptr;
  // Without a level's host, the ragdoll stuck here is the one to free.
  for (eng::Object* o = &other.object(); player == nullptr && o != nullptr; o = o->parent())
    player = o->getComponent<Player>();
  if (player == nullptr) return;
  eng::logLine("{}", stuckLine(piece, root->name(), forceDirection));
  if (col) col->setEnabled(false);
  throwOut(player->spine.get(), forceDirection * kPlayerPush);
}

void PlateformTriggerScript::onTriggerExit(eng::Collider&) {
  if (col) col->setEnabled(true);
}

}  // namespace game
