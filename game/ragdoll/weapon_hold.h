// The weapon the fling and the bone pick defer to: a role the level plays for its
// ragdolls (game/services/roles.h), by the selection the game scene's gameManager holds.
// Whether a touch is the interface's is the interface gate's answer
// (game/services/interface_gate.h), not this role's.
#pragma once

namespace eng {
class Object;
}

namespace game {

struct WeaponDef;

class WeaponHold {
 public:
  virtual ~WeaponHold() = default;

  /// The selected weapon id, -1 for none.
  virtual int selectedWeapon() const = 0;
  /// The catalogue's definition of weapon `id` (its kind, and the template a throw
  /// copies), or null.
  virtual const WeaponDef* weaponDef(int id) const = 0;
  /// A held weapon waits beside the ragdoll for the next touch, which it takes: a body
  /// part under that press is not picked.
  virtual bool weaponWaits() const = 0;
  /// The bone dragger holds a body: a tap throws nothing.
  virtual bool draggerHolds() const = 0;
  /// A thrown copy of weapon `id`, before it is placed: an explosive learns its kind.
  virtual void prepareThrown(eng::Object& copy, int id) const = 0;
};

}  // namespace game
