// The character the player controls and the looks the level's content gives every
// character: a role the level plays for its ragdolls (game/services/roles.h). The game
// scene's gameManager plays it, as it holds the roster; a ragdoll nobody controls (a
// test room) is the controlled character itself and breaks with no x-ray shot, speech
// bubble, crack sound or electric and fire looks.
#pragma once

#include <memory>
#include <vector>

namespace eng {
class AudioClip;
class Material;
class Object;
class Template;
}  // namespace eng

namespace game {

class Player;
class SkeletonBreakLogic;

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

class ControlledCharacter {
 public:
  virtual ~ControlledCharacter() = default;

  /// The character under the player's control, or null.
  virtual Player* getPlayer() const = 0;
  /// Its x-ray view, or null.
  virtual SkeletonBreakLogic* activeSkeletonView() const = 0;
  /// The template of its mini players (boss and multiplier levels), or null.
  virtual std::shared_ptr<eng::Template> miniPlayerTemplate() const = 0;
  /// The character whose row of the effect size table applies: its id, or -1 for a
  /// creative character.
  virtual int effectSizeCharacter() const = 0;

  // ---- Shared looks (may be empty) ------------------------------------------------------
  /// The speech bubble every character copies.
  virtual eng::Object* speechBubble() const = 0;
  /// The shared x-ray material that electric breaks change during play.
  virtual std::shared_ptr<eng::Material> skeletonMaterial() const = 0;
  /// The looks of electric and fire breaks.
  virtual BreakLooks breakLooks() const = 0;
  /// The crack sounds of a break shot, one drawn at random.
  virtual const std::vector<std::shared_ptr<eng::AudioClip>>& boneBreakClips() const = 0;
};

}  // namespace game
