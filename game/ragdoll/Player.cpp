#include "game/ragdoll/Player.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/random.h"
#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "game/defs/weapon_def.h"
#include "game/ragdoll/BoneTally.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "game/ragdoll/boneScript.h"
#include "game/ragdoll/controlled_character.h"
#include "game/ragdoll/hit_reactions.h"
#include "game/ragdoll/weapon_hold.h"
#include "game/services/interface_gate.h"
#include "game/services/level_state.h"
#include "game/services/roles.h"

namespace game {

namespace {

// A drag longer than this many world units adds nothing to the fling.
constexpr float kMaxDrag = 6.0f;
// A release closer than this to the press is a tap, not a fling.
constexpr float kFlingThreshold = 1.0f;
// Scale the speech bubble pops up to, and how long it takes.
constexpr float kChatScale = 0.3f;
constexpr float kChatPopSeconds = 1.0f;
// The pull back to the play plane: a spring of about 6 rad/s, critically damped.
constexpr float kPlaneStiffness = 36.0f;  // 1/s^2
// Critical damping is 2 * sqrt(stiffness) = 2 * sqrt(36) = 12, so a change to the stiffness needs
// a matching change here or the pull overshoots or drags.
constexpr float kPlaneDamping = 12.0f;    // 1/s

constexpr int kAlive = eng::PuppetMaster::kAlive;
constexpr int kDead = eng::PuppetMaster::kDead;

std::string colorProperty(int index) {
  return "_Color" + std::to_string(index);
}

eng::Rigidbody* bodyOf(eng::Object& o) {
  return o.getComponent<eng::Rigidbody>();
}

// A world without a level state counts as normal, so the speech bubble may still show there.
bool isSpecialLevel(const eng::World& world) {
  const LevelState* level = levelState(world);
  return level != nullptr && !level->isNormalLevel();
}

}  // namespace

Player::Player() : boneNames(kBoneNames.begin(), kBoneNames.end()) {}

Player::~Player() = default;

void Player::reflect(eng::FieldVisitor& v) {
  eng::field(v, "spine", spine);
  eng::field(v, "puppet", puppet);
  eng::field(v, "puppetAnimator", puppetAnimator);
  eng::field(v, "IdleAnimationIndex", IdleAnimationIndex);
  eng::field(v, "configureJoints", configureJoints);
  eng::field(v, "bones", bones);
  eng::field(v, "material", material);
  eng::field(v, "characterMaterial", characterMaterial);
  eng::field(v, "_bodyParts", _bodyParts);
  eng::field(v, "force", force);
  eng::field(v, "tutorial", tutorial);
  eng::field(v, "lineRenderer", lineRenderer);
  eng::field(v, "chatYPos", chatYPos);
  eng::field(v, "playerYPos", playerYPos);
  eng::field(v, "enlargeFactor", enlargeFactor);
}

const eng::MethodTable* Player::methods() const {
  // invoke and cancelInvoke use these methods by string; renaming one means changing its strings
  // too.
  static const eng::MethodTable t = {ENG_METHOD(Player, EnableChat),
                                     ENG_METHOD(Player, AllowSecondImpact),
                                     ENG_METHOD(Player, resetFlag)};
  return &t;
}

// ---- Creation and first frame -----------------------------------------------------------

void Player::awake() {
  if (!_bodyParts.empty() && _bodyParts[0].bodyPart) {
    if (auto* mr = _bodyParts[0].bodyPart->getComponent<eng::MeshRenderer>())
      boneMaterial = mr->sharedMaterial();
  }
  // Without these reads the myColor fields would stay white, and start and onDisable would write
  // white into the materials.
  myColor1 = getMaterialColor(1);
  myColor2 = getMaterialColor(2);
  myColor3 = getMaterialColor(3);
}

ControlledCharacter* Player::host() const {
  return role<ControlledCharacter>(world());
}

HitReactions* Player::reactions() const {
  return role<HitReactions>(world());
}

WeaponHold* Player::hold() const {
  return role<WeaponHold>(world());
}

Player* Player::controlled() const {
  if (ControlledCharacter* h = host()) return h->getPlayer();
  return const_cast<Player*>(this);
}

void Player::start() {
  ControlledCharacter* h = host();
  sharedSkeletonMat_ = h ? h->skeletonMaterial() : nullptr;
  if (!copySkeletonMat && sharedSkeletonMat_) copySkeletonMat = sharedSkeletonMat_->instantiate();

  setUpJoints();

  SetMaterialColor(1, myColor1);
  if (characterMaterial) characterMaterial->setColor("_Color", eng::Color(1.0f));

  if (eng::Object* speech = h ? h->speechBubble() : nullptr; speech && spine) {
    eng::Object* bubble = world().instantiate(*speech, spine.get());
    bubble->transform().setLocalPosition(eng::Vec3(-0.2f, chatYPos, 0.0f));
    bubble->transform().setLocalRotation(eng::eulerDegrees(0.0f, 180.0f, 0.0f));
    bubble->setActive(false);
    chatObject = bubble;
  }
  EnableChat();

  PlayIdelAnimation(IdleAnimationIndex);
  bloodColor = getMaterialColor(1);
}

void Player::setUpJoints() {
  // Joints here have no projection setting: the solver keeps the ragdoll's joints
  // together on its own, so that step has nothing to set.
  for (size_t i = 0; i < configureJoints.size(); ++i) {
    eng::ConfigurableJoint* joint = configureJoints[i].get();
    if (!joint) continue;
    eng::Object& o = joint->object();
    if (auto* c = o.getComponent<eng::Collider>()) c->material = material;
    if (auto* rb = o.getComponent<eng::Rigidbody>())
      rb->collisionDetection = eng::CollisionDetection::Continuous;
    o.setTag("Player");
    // The marker's active flag records whether the bone is still there: pickBone::onCollisionEnter
    // finds this child by the name "bone", switches it off and lowers the bone count.
    eng::Object* marker = world().createObject("bone", &o);
    marker->addComponent<boneScript>()->boneName = i < boneNames.size() ? boneNames[i] : "";
    marker->setActive(true);
  }
  // The skin pieces take their names from the bone table, so they can be looked up by bone name.
  // This relies on bones and boneNames having the same order.
  for (size_t i = 0; i < bones.size() && i < boneNames.size(); ++i)
    if (bones[i]) bones[i]->object().setName(boneNames[i]);
}

void Player::onDisable() {
  // These are the current myColor values, which SetMaterialColor keeps up to date, so a skin
  // chosen during play is kept rather than undone.
  SetMaterialColor(1, myColor1);
  SetMaterialColor(2, myColor2);
  SetMaterialColor(3, myColor3);
  // Electric breaks change the shared skeleton material during play; put it back.
  if (copySkeletonMat && sharedSkeletonMat_) {
    sharedSkeletonMat_->copyPropertiesFromMaterial(*copySkeletonMat);
    sharedSkeletonMat_->setShader(copySkeletonMat->shader());
  }
}

// ---- Fling input --------------------------------------------------------------------------

eng::Vec3 Player::pointerWorldPoint(eng::Vec2 screen) const {
  eng::Camera* cam = eng::Camera::main(world());
  if (!cam) return eng::Vec3(0.0f);
  // The depth comes from the last press, so points taken during one drag share a depth and can be
  // subtracted. screenPoint must be set before the first call of a drag.
  return cam->screenToWorldPoint(eng::Vec3(screen, screenPoint.z));
}

void Player::update() {
  flingInput();
}

// The room is 4 units deep but the play is a vertical plane at z = 0, and the hazards
// are much thinner than the room: a body that drifts in depth (a glancing bounce, a
// tumble) passes beside a blade it seems to cross. A damped spring pulls it back to
// the plane within a few tenths of a second, never in one jump. The limp ragdoll is
// pulled as a whole, by its centre of mass, so its pose is kept: flattened into the
// plane its limbs would pile onto each other.
void Player::keepInPlayPlane() {
  // Acceleration toward z = 0, less the damping. At z = 0.5 and at rest it is -18; once the body
  // moves back at vz = -1.5 the damping adds +18 and the two cancel.
  const auto pullOf = [](float z, float vz) {
    return eng::Vec3(0.0f, 0.0f, -kPlaneStiffness * z - kPlaneDamping * vz);
  };
  const auto free = [](const eng::Rigidbody* body) {
    return body != nullptr && !body->isKinematic && body->enabled();
  };
  // Standing, the animated body holds the ragdoll; only a limp one drifts.
  if (puppet && puppet->state == kDead) {
    // Mass-weighted sums give the centre of mass and its velocity: a mass of 3 at z = 1 and a mass
    // of 1 at z = 0 give z = 0.75, so a pull of -27 when at rest.
    float mass = 0.0f, z = 0.0f, vz = 0.0f;
    for (auto& joint : configureJoints) {
      const eng::Rigidbody* body = joint ? bodyOf(joint->object()) : nullptr;
      if (!free(body)) continue;
      mass += body->mass;
      z += body->mass * body->worldCenterOfMass().z;
      vz += body->mass * body->velocity().z;
    }
    if (mass > 0.0f) {
      const eng::Vec3 a = pullOf(z / mass, vz / mass);
      // Every free body gets the same acceleration whatever its mass, so the pull adds no relative
      // motion between the limbs.
      for (auto& joint : configureJoints)
        if (eng::Rigidbody* body = joint ? bodyOf(joint->object()) : nullptr; free(body))
          body->addForce(a, eng::ForceMode::Acceleration);
    }
  }
  // References to destroyed pieces are dropped first, so the loop below can use each entry without
  // a null test of its own.
  std::erase_if(loosePieces, [](const eng::Ref<eng::Rigidbody>& r) { return !r; });
  // Loose pieces are not jointed together here, so each is pulled by its own depth. One that has a
  // parent is left to follow that parent.
  for (auto& piece : loosePieces)
    if (free(piece.get()) && piece->object().parent() == nullptr)
      piece->addForce(pullOf(piece->worldCenterOfMass().z, piece->velocity().z),
                      eng::ForceMode::Acceleration);
}

void Player::fixedUpdate() {
  keepInPlayPlane();
}

// Only a press the fling saw on play's touch flings, and only when nothing else took that
// touch: a released gun, the end of a swing or of a body-part drag is not a fling.
void Player::flingInput() {
  eng::Input* input = world().get<eng::Input>();
  if (!input) return;
  eng::Camera* cam = eng::Camera::main(world());

  const LevelState* level = levelState(world());
  const WeaponHold* h = hold();
  const InterfaceGate* gate = InterfaceGate::of(world());
  if (level && level->gameStarted && cam) {
    if (blockControl) return;
    const eng::Vec2 pointer = input->pointerPosition();
    const bool play = gate == nullptr || gate->playTouch();
    const bool taken = gate != nullptr && gate->taker() != InterfaceGate::Taker::None;

    if (input->pointerPressed()) {
      // A press on the interface is none of the fling's business, to its release.
      pressSeen = play;
      if (play) {
        screenPoint = cam->worldToScreenPoint(transform().position());
        mouseDownPoint = pointerWorldPoint(pointer);
        offset = transform().position() - mouseDownPoint;
        if (isTutorial) {
          isTutorial = false;
          disableTutorial();
        }
      }
    }

    // A release whose press came before the run (the start tap itself) is not a fling.
    if (input->pointerReleased() && std::exchange(pressSeen, false)) {
      if (!play) return;
      if (taken) {
        if (lineRenderer) lineRenderer->setEnabled(false);
        return;
      }
      if (chatObject) chatObject->setActive(false);
      if (lineRenderer) lineRenderer->setEnabled(false);
      if (tutorial) tutorial->setActive(false);

      curScreenPoint = eng::Vec3(pointer, screenPoint.z);
      const eng::Vec3 d = pointerWorldPoint(pointer) - mouseDownPoint;
      const float length = glm::length(d);
      dirForce = length > 0.0f ? d / length * force * std::min(length, kMaxDrag) : eng::Vec3(0.0f);
      dirForce.z = 0.0f;

      if (length > kFlingThreshold) {
        if (BoneTally* tally = BoneTally::of(world())) tally->countFling();
        if (LevelState* counted = levelState(world())) ++counted->flings;
        setPuppetState(kDead);
        if (eng::Rigidbody* rb = spine ? spine->getComponent<eng::Rigidbody>() : nullptr) {
          rb->setVelocity(eng::Vec3(0.0f));
          rb->addForce(dirForce, eng::ForceMode::Impulse);
        }
        // A copy of the list: a fling can kill nothing now, but it is the level's.
        for (const auto& mini : std::vector(miniPlayer_list())) {
          if (!mini) continue;
          mini->isDestroyable = true;
          mini->ApplyForceToMiniPlayer(dirForce);
        }
      } else {
        const WeaponDef* w = h ? h->weaponDef(h->selectedWeapon()) : nullptr;
        if (w && w->thrown() && !h->draggerHolds()) ThrowWeapons();
      }
    }

    if (input->pointerHeld() && pressSeen) {
      if (!play) return;
      // A held weapon or a dragged body part has the touch: no aim line beside it.
      if (taken) {
        if (lineRenderer) lineRenderer->setEnabled(false);
        return;
      }
      curScreenPoint = eng::Vec3(pointer, screenPoint.z);
      if (lineRenderer) {
        lineRenderer->setEnabled(true);
        lineRenderer->setPositionCount(2);
        lineRenderer->setPosition(0, mouseDownPoint);
        lineRenderer->setPosition(1, pointerWorldPoint(pointer));
      }
    }
  }

  if (isTutorial) {
    if (level && level->schedule().isWeaponHintLevel(level->level))
      disableTutorial();
    else
      simulateTutorial();
  }
}

// ---- Puppet, poses and the speech bubble ----------------------------------------------------

bool Player::puppetAlive() const {
  return puppet && puppet->state == kAlive;
}

int Player::puppetState() const {
  return puppet ? puppet->state : kDead;
}

void Player::setPuppetState(int state) {
  if (puppet) puppet->state = state;
}

void Player::WeakUpPuppet(eng::Vec3 pos) {
  const LevelState* level = levelState(world());
  if (!level || level->isBonusHitLevel) return;
  // With no bones left the character stays down.
  if (!level->gameStarted || level->BoneCount() < 1) return;

  eng::Physics* physics = world().get<eng::Physics>();
  const int room = world().layerFromName("Room");
  eng::RaycastHit hit;
  // The ray starts 0.2 above pos and is 1 long, so it finds a floor down to 0.8 below pos. The
  // room >= 0 test comes first because a negative layer cannot be shifted into a mask.
  const bool grounded = physics && room >= 0 &&
                        physics->raycast(pos + eng::Vec3(0.0f, 0.2f, 0.0f), eng::Vec3(0, -1, 0),
                                         1.0f, eng::LayerMask(1u) << room, hit);
  if (grounded) {
    if (puppetAnimator) {
      eng::Transform& body = puppetAnimator->transform();
      // The animated body is moved to the landing spot before the puppet turns alive, so the
      // ragdoll is not drawn to where the body stood earlier. It then glides to standing height,
      // -2 + 0.15 = -1.85 by default.
      body.setPosition(pos);
      if (auto* tweens = world().get<eng::TweenSystem>())
        tweens->moveY(body, playerYPos + 0.15f, 0.5f);
    }
    setPuppetState(kAlive);
    // EnableChat tests the puppet again when the 2 s are over, so a fling in the meantime keeps
    // the bubble hidden.
    if (chatObject && !chatObject->activeSelf()) invoke("EnableChat", 2.0f);
  }
  PlayIdelAnimation(IdleAnimationIndex);
}

void Player::PlayIdelAnimation(int animId) {
  if (!puppetAnimator) return;
  puppetAnimator->setBool("terrified", false);
  // Only the parameter is replaced; IdleAnimationIndex stays -1, so the next call draws a new
  // pose.
  if (animId == -1) animId = eng::Random::shared().range(0, 6);
  puppetAnimator->setFloat("idleValue", static_cast<float>(animId));
}

void Player::EnableChat() {
  if (!puppetAlive()) {
    // Drops calls still pending from WeakUpPuppet, so an old one cannot pop the bubble up early
    // after the character stands again.
    cancelInvoke("EnableChat");
    if (chatObject) chatObject->setActive(false);
    return;
  }
  if (!chatObject) return;
  eng::Transform& t = chatObject->transform();
  // Scaled to zero before it is activated, so the bubble grows from nothing instead of flashing at
  // its old size.
  t.setLocalScale(eng::Vec3(0.0f));
  if (isSpecialLevel(world())) {
    chatObject->setActive(false);
    return;
  }
  chatObject->setActive(true);
  if (auto* tweens = world().get<eng::TweenSystem>()) tweens->scale(t, kChatScale, kChatPopSeconds);
}

void Player::resetScale() {
  // Zero means no enlargement was recorded. Only playerScale is tested, so tutorialScale has to be
  // recorded along with it.
  if (playerScale == eng::Vec3(0.0f)) return;
  if (Player* active = controlled()) active->setPuppetState(kAlive);
  transform().setLocalScale(playerScale);
  if (tutorial) tutorial->transform().setLocalScale(tutorialScale);
}

// ---- Skin colours ---------------------------------------------------------------------------

eng::Color Player::getMaterialColor(int index) const {
  return characterMaterial ? characterMaterial->getColor(colorProperty(index)) : eng::Color(1.0f);
}

void Player::SetMaterialColor(int index, eng::Color clr) {
  const std::string name = colorProperty(index);
  if (characterMaterial) characterMaterial->setColor(name, clr);
  if (boneMaterial) boneMaterial->setColor(name, clr);
  // Other indices reach the materials only; no field remembers them and onDisable does not write
  // them again.
  switch (index) {
    case 1:
      myColor1 = clr;
      bloodColor = clr;
      break;
    case 2:
      myColor2 = clr;
      break;
    case 3:
      myColor3 = clr;
      break;
    default:
      break;
  }
}

}  // namespace game
