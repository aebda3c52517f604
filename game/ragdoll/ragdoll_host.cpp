/*
 * Looks up the world's RagdollHostSlot in such a way that a world without a slot reads the same as
 * one whose slot is empty.
 */
#include "game/ragdoll/ragdoll_host.h"

#include "engine/core/component.h"
#include "engine/core/world.h"

namespace game {

void RagdollHostSlot::set(eng::Component& owner, RagdollHost& host) {
  // The host pointer is handed out only while this reference to its owner holds.
  owner_ = eng::Ref<eng::Component>(&owner);
  host_ = &host;
}

RagdollHost* ragdollHost(const eng::World& world) {
  const RagdollHostSlot* slot = world.get<RagdollHostSlot>();
  return slot != nullptr ? slot->get() : nullptr;
}

RagdollHostSlot hostSlot(const eng::World& world) {
  const RagdollHostSlot* slot = world.get<RagdollHostSlot>();
  return slot != nullptr ? *slot : RagdollHostSlot();
}

}  // namespace game
