// The character the player flings around the room: a ragdoll driven by a puppet, with
// an animated body inside it, skin pieces over its eleven bones and a speech bubble.
//
// Lifecycle:
//   awake    reads the shared piece material and the current skin colours.
//   start    sets up the eleven joints (surface material, continuous collision, tag
//            "Player", a "bone" child with a boneScript), restores skin colour 1, makes
//            the speech bubble and picks an idle pose.
//   update   the fling input: press, hold (aiming line), release (impulse on the spine),
//            on play's touches that no held weapon or body-part drag took.
//   fixedUpdate keeps the limp ragdoll and its loose pieces near the play plane.
//   onDisable puts the skin colours and the skeleton material back.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/time/routine.h"
#include "game/constants.h"
#include "game/ragdoll/bodyParts.h"

namespace eng {
class PuppetMaster;
class Animator;
}  // namespace eng

namespace game {

class MiniRagdollPlayer;
class ControlledCharacter;
class HitReactions;
class WeaponHold;
class SkeletonBreakLogic;

class Player : public eng::Component {
  ENG_COMPONENT(Player)
 public:
  Player();
  Player(const Player&) = default;
  ~Player() override;

  // ---- Designer fields (set on the character template) -----------------------------
  /// The spine bone; its body takes the fling impulse and the camera follows it.
  eng::Ref<eng::Object> spine;
  /// The ragdoll puppet; state 0 alive, 1 dead (limp), 2 frozen.
  eng::Ref<eng::PuppetMaster> puppet;
  /// The animated body; parameters "terrified" (bool) and "idleValue" (float).
  eng::Ref<eng::Animator> puppetAnimator;
  /// Idle pose 0..5; -1 picks a random one each time.
  int IdleAnimationIndex = -1;
  /// The eleven ragdoll joints, bone-table order.
  std::vector<eng::Ref<eng::ConfigurableJoint>> configureJoints;
  /// The eleven skin pieces, bone-table order.
  std::vector<eng::Ref<eng::SkinnedMeshRenderer>> bones;
  /// Surface material given to every joint's collider.
  std::shared_ptr<eng::PhysicMaterial> material;
  /// The skin material: "_Color" overall tint, "_Color1".."_Color3" skin colours.
  std::shared_ptr<eng::Material> characterMaterial;
  /// Colour of blood effects; kept equal to skin colour 1.
  eng::Color bloodColor{1.0f};
  /// Per bone: the loose-piece object and its reference point on the ragdoll.
  std::vector<bodyParts> _bodyParts;
  /// Shared material of the first loose piece; recoloured with the skin (at creation).
  std::shared_ptr<eng::Material> boneMaterial;
  /// Fling strength: impulse = direction * force * min(drag length, 6).
  float force = 100.0f;
  /// The hint hand.
  eng::Ref<eng::Object> tutorial;
  /// The aiming line (two points).
  eng::Ref<eng::LineRenderer> lineRenderer;
  /// The bone table, index 0..10.
  std::vector<std::string> boneNames;
  /// This character's speech bubble (first frame, a copy of the host's speech bubble).
  eng::Ref<eng::Object> chatObject;
  /// Height of the bubble above the spine, local units.
  float chatYPos = 1.0f;
  /// A copy of the host's shared skeleton material taken on the first frame, to restore
  /// it.
  std::shared_ptr<eng::Material> copySkeletonMat;
  /// Current skin colours 1..3.
  eng::Color myColor1{1.0f}, myColor2{1.0f}, myColor3{1.0f};
  /// Normal local scales of the character and the hint hand before an enlargement;
  /// zero until recorded.
  eng::Vec3 playerScale{0.0f}, tutorialScale{0.0f};
  /// How much bigger the character plays boss and bonus-hit levels (the hint hand
  /// shrinks by as much, keeping its size on screen).
  float enlargeFactor = 2.0f;

  // ---- Run state --------------------------------------------------------------------
  /// Screen position of the character at the press; its z is the depth of every
  /// pointer conversion.
  eng::Vec3 screenPoint{0.0f};
  /// Character position minus the pressed world point (not read).
  eng::Vec3 offset{0.0f};
  /// Current pointer position at depth screenPoint.z.
  eng::Vec3 curScreenPoint{0.0f};
  /// World point of the press.
  eng::Vec3 mouseDownPoint{0.0f};
  /// The fling input saw the press of the pointer now held, during the run, on a touch
  /// that is play's (the interface gate).
  bool pressSeen = false;
  /// The fling hint is wanted (set at every level load, cleared when dismissed).
  bool isTutorial = false;
  /// A glide of the hint hand is under way (it stays set after a dismissal mid-glide).
  bool startTutorial = false;
  /// The last fling impulse (never has a z component).
  eng::Vec3 dirForce{0.0f};
  /// True while an attack power runs: the fling input is ignored.
  bool blockControl = false;
  /// The first dismissal of the fling hint has happened (this level).
  bool weaponTutorialDone = false;
  /// The next glide's target, an index into t_xPOs: the x the hand glides to, at y = 1.
  int t_id = 0;
  std::array<int, 5> t_xPOs{0, 1, -1, 2, -2};
  /// Glides begun this level.
  int tutorialGlides = 0;
  /// The y at which a woken character stands, minus 0.15.
  float playerYPos = -2.0f;
  eng::Vec3 startPos{0.0f};
  int bombCount = 0;
  /// Names of the bones already broken.
  std::vector<std::string> alreadyBreaked;
  bool getSecondImpact = true;
  bool isSpawn = true;
  /// The loose pieces spawned so far (empty once destroyed).
  std::vector<eng::Ref<eng::Rigidbody>> loosePieces;
  int alternator = 0;

  // ---- Operations -------------------------------------------------------------------
  /// The puppet's state (eng::PuppetMaster::kAlive, kDead, kFrozen); kDead without one.
  int puppetState() const;
  /// Sets the puppet's state, when there is a puppet.
  void setPuppetState(int state);
  /// Stands the character up at `pos` when the "Room" layer lies just below it.
  void WeakUpPuppet(eng::Vec3 pos);
  /// Sets an idle pose 0..5 (-1: a random one) and clears "terrified".
  void PlayIdelAnimation(int animId);
  /// Shows the speech bubble (popping in), or hides it when the puppet is not alive or
  /// the level is special. Also callable by name, "EnableChat".
  void EnableChat();
  /// Undoes an enlargement recorded in playerScale / tutorialScale.
  void resetScale();
  /// Skin colour "_Color<index>" of characterMaterial.
  eng::Color getMaterialColor(int index) const;
  /// Writes "_Color<index>" on characterMaterial and boneMaterial; for 1..3 also keeps
  /// it in myColor<index> (and index 1 in bloodColor).
  void SetMaterialColor(int index, eng::Color clr);

  // ---- Bone breaks -------------------------------------------------------------------
  /// A hit on the ragdoll. `collision.collider` is the ragdoll's collider that was hit
  /// (a joint's collider); `attackerPos` the world position of what hit it; `breakBy`
  /// the break kind ("", "default", "fire", "electric"). Decides by level kind, level
  /// number and difficulty how many bones break, plays the impact effects and lowers
  /// the bone count. Call it on the controlled character (ControlledCharacter::getPlayer).
  void CollideBone(const eng::Collision& collision, eng::Vec3 attackerPos,
                   const std::string& breakBy);
  /// The same with the hit collider itself.
  void CollideBone(eng::Collider& hit, eng::Vec3 attackerPos, const std::string& breakBy);
  /// Breaks the first `breakCount` bones not broken yet, in bone-table order (a count
  /// above the number left breaks them all), each with its break shot and loose piece.
  void DisableBonesByLength(int breakCount, const std::string& breakBy);
  /// Bones a counted hit breaks at difficulty 2 or more (2 alternates 1, 2, 1, ...).
  int getDamage();
  /// Red hit flash, `t` seconds to red and `t` back, on unscaled time; ignored while a
  /// flash runs.
  void getWeaponImpact(float t);
  /// Re-arms counted hits; scheduled by name, "AllowSecondImpact".
  void AllowSecondImpact();
  /// Re-arms bonus-hit diamonds; scheduled by name, "resetFlag".
  void resetFlag();
  /// Hides every skin piece named `_boneName`.
  void DisableBoneRenderer(const std::string& _boneName);
  /// Spawns the loose piece of the named bone (on boss levels, mini players instead).
  void spawnDumyBone(const std::string& _boneName, const std::string& breakBy);
  /// Releases `cnt` copies of the level host's mini-player template at `boneRef`'s x
  /// and y, in the play plane (z = 0), each moving at `force` when `applyForce`, and
  /// lists them in the level state. Nothing without a host or a template.
  void spawnMiniPlayers(eng::Ref<eng::Object> boneRef, eng::Vec3 force, int cnt, bool applyForce);
  /// A gate's burst: `cnt` mini players from `t`, one a frame, each sprayed upward and
  /// sideways on top of the spine's velocity. Runs on this player.
  void spawnMultiplierPlayer(int cnt, eng::Ref<eng::Object> t);
  /// The mini players alive, from the level state (empty without one).
  const std::vector<eng::Ref<MiniRagdollPlayer>>& miniPlayer_list() const;
  // ---- Electric and fire breaks (PlayerBreakEffects.cpp) ------------------------------
  /// The electrocution: the x-ray skeleton turns unlit, the whole skin (hidden pieces
  /// too) flashes see-through for 0.1 s and back for 0.1 s, `electrocutCount` times, on
  /// scaled time, then the skeleton's look comes back. A routine for the caller to start
  /// on this player; with a count of 0 it restyles and restores at once.
  eng::Routine electrocute(int electrocutCount);
  /// The electric effect on the loose piece `t` (2 s) and a spark on the body (shrinks
  /// away from 2 s to 5 s).
  void ElectricBoneBreak(eng::Object& t);
  /// Fire on the loose piece `t`, rising from its own mesh and shrinking away over 6 s,
  /// and a fire on the body (shrinks away from 2 s to 5 s).
  void FireBoneBreak(eng::Object& t);
  /// The size of the break effects on a loose piece for a character of the roster (-1:
  /// a creative character): the electric effect's uniform scale and the multiplier of
  /// the fire's own scale.
  struct EffectSize {
    float electricScale;
    float fireMultiplier;
  };
  static EffectSize effectSizeFor(int character);

  /// Throws a fresh copy of the selected thrown weapon's template from the tapped point
  /// toward the spine (the nuke falls from above the screen instead).
  void ThrowWeapons();

  // ---- Aiming, shared by the weapons ---------------------------------------------------
  /// The transform of the joint nearest to `pos` among those with a "bone" child (active
  /// or not); the first joint when none has one, the earlier one on a tie.
  eng::Transform* getNearestPoint(eng::Vec3 pos) const;
  /// The world position of bons[5] of the nearest mini player; zero with none.
  eng::Vec3 getNearestMiniPlayer(eng::Vec3 pos) const;
  /// Hides the fling's aim line and the hint hand.
  void DisableAiming();
  // ---- The fling hint (PlayerTutorial.cpp) ---------------------------------------------
  /// Dismisses the fling hint for the rest of the level: the hand goes where it is, a
  /// glide under way stops without finishing, and the first dismissal on the
  /// weapon-button hint level shows the hand on the weapon button.
  void disableTutorial();
  /// Starts one glide of the hint hand, unless the hint is dismissed or a glide is under
  /// way: after 1 s the hand appears and glides to the next of t_xPOs at y = 1 over 1 s,
  /// trailing a line, then hides and goes back to the character. While a panel is open
  /// (the interface gate) the hand is scaled to nothing and leaves no trail.
  void simulateTutorial();
  /// The hint hand is on screen: gliding, not dismissed, not hidden by a panel.
  bool tutorialHandShowing() const;

  /// The world point under a screen point at the press depth (screenPoint.z).
  eng::Vec3 pointerWorldPoint(eng::Vec2 screen) const;

  // ---- Hooks ------------------------------------------------------------------------
  void awake() override;
  void start() override;
  void update() override;
  void fixedUpdate() override;
  void onDisable() override;
  void reflect(eng::FieldVisitor& v) override;
  const eng::MethodTable* methods() const override;

 private:
  // The level's roles (game/services/roles.h), each null when the ragdoll plays alone.
  ControlledCharacter* host() const;
  HitReactions* reactions() const;
  WeaponHold* hold() const;
  /// The character under the player's control: the level's, or this one alone.
  Player* controlled() const;
  /// The break shot, the hidden skin piece and the loose piece of one broken bone.
  void showBreak(const std::string& boneName, const std::string& breakBy);
  /// Blood (and a body slam after a weapon hit) where `hit` is, and a haptic pulse.
  void impactEffects(const eng::Collider& hit, eng::Vec3 attackerPos);
  bool isBroken(const std::string& boneName) const;
  /// Gives every skin piece, and the skin of each piece's direct children, `material`.
  void setSkin(const std::shared_ptr<eng::Material>& material);
  /// The object the body effects cling to: the parent of the spine's reference point.
  eng::Object* bodyEffectAnchor() const;
  /// Glides the limp ragdoll and its free loose pieces back to the play plane, z = 0.
  void keepInPlayPlane();
  void setUpJoints();
  void flingInput();
  eng::Routine multiplierBurst(int cnt, eng::Ref<eng::Object> t);
  bool puppetAlive() const;

  /// The shared skeleton material copySkeletonMat restores.
  std::shared_ptr<eng::Material> sharedSkeletonMat_;
};

}  // namespace game
