// A role one component of the level plays for the others: the controlled character, a
// level's reactions to a hit, the weapon hold, the run's control, the break shot's
// camera. Each role is a narrow interface declared beside those who ask it; the world
// holds one slot per role, which the component doing the work fills when it wakes and
// which empties when that component goes (with its scene). Asking a role nobody plays
// gives null: a ragdoll in a test room plays alone, a weapon there shows no effect.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"

namespace game {

template <class Role>
class RoleSlot {
 public:
  /// `owner` is the component whose work `role` is; the slot empties when it goes.
  void set(eng::Component& owner, Role& role) {
    owner_ = eng::Ref<eng::Component>(&owner);
    role_ = &role;
  }
  Role* get() const { return owner_ ? role_ : nullptr; }
  /// The component playing the role, or null.
  eng::Component* owner() const { return owner_.get(); }

 private:
  eng::Ref<eng::Component> owner_;
  Role* role_ = nullptr;
};

/// `owner` plays `role` in `world` from now on, in place of whoever played it.
template <class Role>
void playRole(eng::World& world, eng::Component& owner, Role& role) {
  auto* slot = world.get<RoleSlot<Role>>();
  if (slot == nullptr) slot = world.emplace<RoleSlot<Role>>();
  slot->set(owner, role);
}

/// Who plays `Role` in `world`, or null.
template <class Role>
Role* role(const eng::World& world) {
  const auto* slot = world.get<RoleSlot<Role>>();
  return slot != nullptr ? slot->get() : nullptr;
}

/// A copy of the world's slot: it keeps pointing at the one playing the role now, and
/// empties when that one goes, even when another level's takes the role meanwhile.
template <class Role>
RoleSlot<Role> roleSlot(const eng::World& world) {
  const auto* slot = world.get<RoleSlot<Role>>();
  return slot != nullptr ? *slot : RoleSlot<Role>();
}

}  // namespace game
