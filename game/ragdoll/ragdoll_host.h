// What a ragdoll asks of the level it plays in, beyond the level state: which character
// the player controls, the shared looks the level's content sets, the weapon the fling
// and the bone pick defer to, and the reactions to a hit that belong to the level (blood,
// the bone icon, the camera). The game scene's gameManager is the host; it registers
// itself when it wakes and is gone with its scene.
//
// A ragdoll with no host (a test room) plays alone: it is the controlled character
// itself, only the level state and the interface gate stand in its fling's way, and a
// hit breaks its bones with no x-ray shot, speech bubble, blood, icons or camera moves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class AudioClip;
class Component;
class Material;
class Object;
class Template;
class World;
}  // namespace eng

namespace game {

class GemMagnetEffect;
class Player;
class SkeletonBreakLogic;
struct WeaponDef;

/// The looks of electric and fire breaks, set on the level's content (any may be empty).
struct BreakLooks {
  /// The unlit look the x-ray skeleton takes while the character is electrocuted.
  std::shared_ptr<eng::Material> unliteSkeletonMat;
  /// The see-through skin of the electrocution's flashes.
  std::shared_ptr<eng::Material> seeThroughMat;
  /// On the loose piece: the electric effect, and the fire whose children emit from its
  /// mesh.
  std::shared_ptr<eng::Template> electricParticle;
  std::shared_ptr<eng::Template> fireParticle;
  /// On the body: the spark and the fire.
  std::shared_ptr<eng::Template> bodySpark;
  std::shared_ptr<eng::Template> bodyFire;
};

class RagdollHost {
 public:
  virtual ~RagdollHost() = default;

  // ---- The roster ---------------------------------------------------------------------
  /// The character under the player's control, or null.
  virtual Player* getPlayer() const = 0;
  /// Its x-ray view, or null.
  virtual SkeletonBreakLogic* activeSkeletonView() const = 0;
  /// The template of its mini players (boss and multiplier levels), or null.
  virtual std::shared_ptr<eng::Template> miniPlayerTemplate() const = 0;

  // ---- What the fling input and the bone pick ask -------------------------------------------
  // Whether a touch is the interface's is the interface gate's answer
  // (game/services/interface_gate.h), not the host's.
  /// The selected weapon id, -1 for none.
  virtual int selectedWeapon() const = 0;
  /// A held weapon waits beside the ragdoll for the next touch, which it takes: a body
  /// part under that press is not picked.
  virtual bool weaponWaits() const = 0;
  /// The catalogue's definition of weapon `id` (its kind, and the template a throw
  /// copies), or null.
  virtual const WeaponDef* weaponDef(int id) const = 0;
  /// The bone dragger holds a body: a tap throws nothing.
  virtual bool draggerHolds() const = 0;
  /// A thrown copy of weapon `id`, before it is placed: an explosive learns its kind.
  virtual void prepareThrown(eng::Object& copy, int id) const = 0;

  // ---- Shared looks (may be empty) ------------------------------------------------------
  /// The speech bubble every character copies.
  virtual eng::Object* speechBubble() const = 0;
  /// The shared x-ray material that electric breaks change during play.
  virtual std::shared_ptr<eng::Material> skeletonMaterial() const = 0;
  /// The looks of electric and fire breaks.
  virtual BreakLooks breakLooks() const = 0;
  /// The character whose row of the effect size table applies: its id, or -1 for a
  /// creative character.
  virtual int effectSizeCharacter() const = 0;
  /// The crack sounds of a break shot, one drawn at random.
  virtual const std::vector<std::shared_ptr<eng::AudioClip>>& boneBreakClips() const = 0;

  // ---- Reactions to a hit -------------------------------------------------------------------
  /// Blood where a hit landed (when the tunable allows it), and a body slam after a
  /// weapon hit.
  virtual void PlayCartoonyAndBodySlam(eng::Vec3 pos, eng::Quat rot, eng::Color bloodColor) = 0;
  /// Turns the broken bone's icon in the bone counter red.
  virtual void markBoneIcon(const std::string& boneName) = 0;
  /// The coin flight that shows diamonds on a bonus-hit level, or null.
  virtual GemMagnetEffect* gemMagnet() const = 0;
  /// Shakes the main camera during a run.
  virtual void ShakeCamera(float seconds) = 0;
  /// The camera rig during the last bone's shot: it follows the body in x while `on`
  /// and zooms in at the shot.
  virtual void followInX(bool on) = 0;
  virtual void zoomInCamera() = 0;
};

/// The world's slot for the current host (installed with the game's services).
class RagdollHostSlot {
 public:
  /// `owner` is the component that implements `host`; the slot empties when it goes.
  void set(eng::Component& owner, RagdollHost& host);
  RagdollHost* get() const { return owner_ ? host_ : nullptr; }

 private:
  eng::Ref<eng::Component> owner_;
  RagdollHost* host_ = nullptr;
};

/// The host of `world`'s level, or null when there is none.
RagdollHost* ragdollHost(const eng::World& world);
/// A copy of the world's slot: it keeps pointing at this level's host, and empties when
/// that goes (an empty slot when the world has none).
RagdollHostSlot hostSlot(const eng::World& world);

}  // namespace game
