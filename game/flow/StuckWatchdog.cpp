#include "game/flow/StuckWatchdog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/log.h"
#include "engine/puppet/puppet.h"
#include "game/flow/gameManager.h"
#include "game/ragdoll/BoneDragger.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/SkeletonBreakLogic.h"
#include "game/ragdoll/controlled_character.h"
#include "game/services/interface_gate.h"
#include "game/services/level_state.h"
#include "game/services/roles.h"
#include "game/weapons/AttackPanelScript.h"
#include "game/weapons/FlameThrower.h"
#include "game/weapons/Guns.h"
#include "game/weapons/weapon_catalogue.h"

namespace game {

namespace {

// Below this the time scale is a dip (the x-ray shot's slow motion), not play.
constexpr float kFullSpeed = 0.999f;
// The free place is looked for in strides of this along the way to the room's centre.
constexpr float kSearchStride = 0.1f;

eng::Rigidbody* bodyOf(const eng::Ref<eng::ConfigurableJoint>& j) {
  return j ? j->object().getComponent<eng::Rigidbody>() : nullptr;
}

eng::Rigidbody* spineBody(const Player& p) {
  return p.spine ? p.spine->getComponent<eng::Rigidbody>() : nullptr;
}

// The bodies' centres (world), the same order as the joints; a joint without a body is
// skipped.
template <class F>
void forEachBody(const Player& p, F&& f) {
  for (const auto& j : p.configureJoints)
    if (eng::Rigidbody* rb = bodyOf(j); rb && rb->enabled()) f(*rb);
}

bool fingerDown(const eng::Input* input) {
  return input != nullptr &&
         (input->pointerPressed() || input->pointerHeld() || input->pointerReleased());
}

// The room's centre in the play plane.
eng::Vec3 roomCentre(const LevelState& level) {
  return eng::Vec3((level.xBounds.x + level.xBounds.y) * 0.5f,
                   (level.yBounds.x + level.yBounds.y) * 0.5f, 0.0f);
}

}  // namespace

StuckWatchdog* StuckWatchdog::of(const eng::World& world) {
  return world.get<StuckWatchdog>();
}

void StuckWatchdog::restartClocks() {
  wedgedFor_ = restFor_ = 0.0f;
  restAnchored_ = false;
  holdFor_ = overFor_ = blockedFor_ = dragFor_ = gunFor_ = pickedFor_ = 0.0f;
}

void StuckWatchdog::sceneUnloading(eng::World&) {
  restartClocks();
  solids_.clear();
  gathered_ = false;
}

void StuckWatchdog::gatherRoom(eng::World& world) {
  gathered_ = true;
  solids_.clear();
  const int room = world.layerFromName("Room");
  if (room < 0) return;
  // The small room of the developer's footage too: a piece counts while it is active.
  for (eng::BoxCollider* box : world.findObjectsOfType<eng::BoxCollider>(true)) {
    if (box->isTrigger || box->object().layer() != room) continue;
    if (const eng::Rigidbody* rb = box->attachedRigidbody(); rb && !rb->isKinematic) continue;
    solids_.push_back({eng::Ref<eng::BoxCollider>(box)});
  }
}

void StuckWatchdog::refreshSolids() {
  for (Solid& s : solids_) {
    const eng::BoxCollider* box = s.box.get();
    if (box == nullptr) continue;
    const eng::Mat4 m = box->transform().localToWorld();
    if (m == s.world) continue;
    s.world = m;
    s.toLocal = glm::inverse(m);
    s.scale = glm::abs(box->transform().lossyScale());
  }
}

const eng::Object* StuckWatchdog::solidAt(eng::Vec3 p, float inflate) const {
  for (const Solid& s : solids_) {
    const eng::BoxCollider* box = s.box.get();
    if (box == nullptr || !box->enabled() || !box->object().activeInHierarchy()) continue;
    const eng::Vec3 local = eng::Vec3(s.toLocal * eng::Vec4(p, 1.0f)) - box->center;
    // The inflation is in world units: measured along each axis of the piece.
    const eng::Vec3 half = box->size * 0.5f;
    bool inside = true;
    for (int a = 0; a < 3 && inside; ++a) {
      const float grow = s.scale[a] > 1e-6f ? inflate / s.scale[a] : 0.0f;
      inside = std::abs(local[a]) < half[a] + grow;
    }
    if (inside) return &box->object();
  }
  return nullptr;
}

bool StuckWatchdog::outsideRoom(const eng::World& world, eng::Vec3 p, float margin) const {
  const LevelState* level = levelState(world);
  if (level == nullptr || !level->hasRoom()) return false;
  return p.x < level->xBounds.x - margin || p.x > level->xBounds.y + margin ||
         p.y < level->yBounds.y - margin || p.y > level->yBounds.x + margin ||
         std::abs(p.z) > kOutsideDepth + margin;
}

void StuckWatchdog::lateUpdate(eng::World& world) {
  LevelState* level = levelState(world);
  const ControlledCharacter* host = role<ControlledCharacter>(world);
  Player* player = host ? host->getPlayer() : nullptr;
  const SkeletonBreakLogic* view = host ? host->activeSkeletonView() : nullptr;
  const InterfaceGate* gate = InterfaceGate::of(world);
  const eng::Time& time = world.time();
  const bool watched = level != nullptr && level->gameStarted && player != nullptr &&
                       player->object().activeInHierarchy() && !time.paused &&
                       time.timeScale >= kFullSpeed && !(view && view->isRendering) &&
                       !(gate && gate->panelShowing());
  if (!watched) {
    restartClocks();
    return;
  }
  if (!gathered_) gatherRoom(world);
  refreshSolids();
  const float dt = time.deltaTime;
  watchInput(world, *player, dt);
  // A bonus-hit level's ragdoll hangs from its gallows: where it is, is the gallows' say.
  if (level->isBonusHitLevel) {
    wedgedFor_ = restFor_ = 0.0f;
    return;
  }
  watchBody(world, *player, dt);
  watchRest(world, *player, dt);
}

// ---- Wedged ---------------------------------------------------------------------------------

void StuckWatchdog::watchBody(eng::World& world, Player& player, float dt) {
  // A drag puts the body where it is.
  if (const gameManager* flow = levelFlow(world);
      flow && flow->boneDragger && flow->boneDragger->isDragging()) {
    wedgedFor_ = 0.0f;
    return;
  }
  const eng::Object* piece = nullptr;
  const eng::Rigidbody* body = nullptr;
  bool outside = false;
  forEachBody(player, [&](eng::Rigidbody& rb) {
    if (body) return;
    const eng::Vec3 c = rb.worldCenterOfMass();
    piece = solidAt(c, 0.0f);
    outside = piece == nullptr && outsideRoom(world, c, kOutsideMargin);
    if (piece || outside) body = &rb;
  });
  if (piece == nullptr && !outside) {
    wedgedFor_ = 0.0f;
    return;
  }
  wedgedFor_ += dt;
  if (wedgedFor_ < kWedgedSeconds) return;
  const float seenFor = wedgedFor_;
  const eng::Vec3 was = player.spine ? player.spine->transform().position() : eng::Vec3(0.0f);
  const eng::Vec3 c = body->worldCenterOfMass();
  std::string seen;
  if (outside) {
    seen = fmt::format("outside the room ({} at {:.2f}, {:.2f}, {:.2f})", body->object().name(),
                       c.x, c.y, c.z);
  } else {
    // A wall's box is its child "block": the wall names it.
    const eng::Object* parent = piece->parent();
    const std::string name =
        parent && parent->name() != "room" ? parent->name() + "/" + piece->name() : piece->name();
    seen = fmt::format("inside the room's piece '{}' ({})", name, body->object().name());
  }
  const eng::Vec3 now = moveFree(world, player);
  eng::logLine(kFreedLine, seen, seenFor, was.x, was.y, was.z, now.x, now.y, now.z);
  mend(Mend::Kind::Freed, std::move(seen));
  wedgedFor_ = 0.0f;
  restAnchored_ = false;
}

eng::Vec3 StuckWatchdog::moveFree(eng::World& world, Player& player) {
  const LevelState* level = levelState(world);
  eng::Rigidbody* spine = spineBody(player);
  const eng::Vec3 from =
      spine ? spine->position()
            : (player.spine ? player.spine->transform().position() : player.transform().position());
  const eng::Vec3 centre = level && level->hasRoom() ? roomCentre(*level) : eng::Vec3(0.0f);
  const auto clearAt = [&](eng::Vec3 offset) {
    bool clear = true;
    forEachBody(player, [&](eng::Rigidbody& rb) {
      if (!clear) return;
      const eng::Vec3 c = rb.worldCenterOfMass() + offset;
      clear = solidAt(c, kClearance) == nullptr && !outsideRoom(world, c, -kClearance);
    });
    return clear;
  };
  // The first clear place on the way to the centre (the depth back to the play plane);
  // the centre itself when nothing before it is.
  const eng::Vec3 way = centre - from;
  const float length = glm::length(way);
  eng::Vec3 offset = way;
  for (float d = 0.0f; d < length; d += kSearchStride) {
    const eng::Vec3 o = way * (d / length);
    if (clearAt(eng::Vec3(o.x, o.y, -from.z))) {
      offset = eng::Vec3(o.x, o.y, -from.z);
      break;
    }
  }
  // Limp, so no pin pulls it back to where it stood; free of the dragger; every body
  // stopped where it is put (a teleport at the next step).
  player.setPuppetState(eng::PuppetMaster::kDead);
  if (gameManager* flow = levelFlow(world); flow && flow->boneDragger)
    if (flow->boneDragger->isDragging()) flow->boneDragger->release();
  forEachBody(player, [&](eng::Rigidbody& rb) {
    rb.movePosition(rb.position() + offset);
    rb.setVelocity(eng::Vec3(0.0f));
    rb.setAngularVelocity(eng::Vec3(0.0f));
    rb.wakeUp();
  });
  return from + offset;
}

// ---- Dead rest --------------------------------------------------------------------------------

std::string StuckWatchdog::whyNoFlingMoves(Player& player) const {
  // Every bone kinematic, holding its pose: the impulse moves nothing.
  if (player.puppet && player.puppet->state == eng::PuppetMaster::kFrozen)
    return "its puppet frozen";
  return {};
}

void StuckWatchdog::watchRest(eng::World& world, Player& player, float dt) {
  const LevelState* level = levelState(world);
  eng::Rigidbody* hips =
      player.configureJoints.empty() ? nullptr : bodyOf(player.configureJoints[0]);
  const eng::Object* spineObject = player.spine.get();
  if (level == nullptr || level->BoneCount() < 1 || hips == nullptr || spineObject == nullptr) {
    restFor_ = 0.0f;
    restAnchored_ = false;
    return;
  }
  const eng::Vec3 h = hips->position();
  const eng::Vec3 s = spineObject->transform().position();
  if (!restAnchored_ || glm::distance(h, restHips_) > kRestDrift ||
      glm::distance(s, restSpine_) > kRestDrift) {
    restHips_ = h;
    restSpine_ = s;
    restAnchored_ = true;
    restFor_ = 0.0f;
    return;
  }
  restFor_ += dt;
  if (restFor_ < kRestSeconds) return;
  std::string why = whyNoFlingMoves(player);
  if (why.empty()) return;  // a fling moves it: the player's move, however long it lies
  const float seenFor = restFor_;
  const eng::Vec3 now = moveFree(world, player);
  eng::logLine(kLiftedLine, seenFor, level->BoneCount(), why, now.x, now.y, now.z);
  mend(Mend::Kind::Lifted, std::move(why));
  restFor_ = 0.0f;
  restAnchored_ = false;
}

// ---- Dead input ---------------------------------------------------------------------------------

void StuckWatchdog::watchInput(eng::World& world, Player& player, float dt) {
  eng::Input* input = world.get<eng::Input>();
  InterfaceGate* gate = InterfaceGate::of(world);
  LevelState* level = levelState(world);
  gameManager* flow = levelFlow(world);
  WeaponCatalogue* weapons = WeaponCatalogue::of(world);
  // A drag or a gun held while a finger is down is that finger's; the other claims are
  // stale whatever the finger does (a player stuck taps all the more).
  const bool touching = fingerDown(input);
  const auto lasting = [dt](bool on, float& clock) {
    clock = on ? clock + dt : 0.0f;
    return on && clock >= kClaimSeconds;
  };
  const auto restored = [&](float seconds, std::string seen) {
    eng::logLine(kRestoredLine, seconds, seen);
    mend(Mend::Kind::Restored, std::move(seen));
  };

  if (gate != nullptr) {
    // No panel shows (the watchdog is not watching otherwise): any hold is stale.
    if (lasting(!gate->heldReasons().empty(), holdFor_)) {
      const float seconds = holdFor_;
      std::string seen = "the interface gate held";
      for (const std::string& r : gate->heldReasons()) seen += fmt::format(" '{}'", r);
      gate->releaseHolds();
      if (flow) flow->onUI = false;
      restored(seconds, std::move(seen));
      holdFor_ = 0.0f;
    }
    const bool overNothing = input == nullptr || !input->pointerOverUi;
    if (lasting(gate->pointerOverElement() && overNothing, overFor_)) {
      const float seconds = overFor_;
      gate->setPointerOverElement(false);
      if (flow) flow->onUI = false;
      restored(seconds, "the pointer counted over an element it had left");
      overFor_ = 0.0f;
    }
  }

  const AttackPanelScript* powers = nullptr;
  if (flow && flow->attackPanel) powers = flow->attackPanel->getComponent<AttackPanelScript>();
  if (lasting(player.blockControl && !(powers && powers->powerRunning()), blockedFor_)) {
    const float seconds = blockedFor_;
    player.blockControl = false;
    restored(seconds, "the fling blocked with no attack power running");
    blockedFor_ = 0.0f;
  }

  BoneDragger* dragger = flow ? flow->boneDragger.get() : nullptr;
  if (lasting(!touching && dragger && dragger->isDragging(), dragFor_)) {
    const float seconds = dragFor_;
    // As the finger's lift would: the body stands again (limp on a bonus-hit level).
    dragger->letGo();
    restored(seconds, "a drag that never ended");
    dragFor_ = 0.0f;
  }

  Guns* gun = nullptr;
  FlameThrower* flame = nullptr;
  if (weapons && weapons->currentWeapone) {
    gun = weapons->currentWeapone->getComponent<Guns>();
    flame = weapons->currentWeapone->getComponent<FlameThrower>();
  }
  // A flame thrower is held like a gun: by the finger, until its lift.
  const bool weaponHeld = (gun && gun->isFire) || (flame && flame->isFlame);
  if (lasting(!touching && weaponHeld, gunFor_)) {
    const float seconds = gunFor_;
    const char* seen = gun && gun->isFire ? "a gun still held with no finger down"
                                          : "a flame thrower still held with no finger down";
    if (gun) gun->letGo();
    if (flame) flame->letGo();
    restored(seconds, seen);
    gunFor_ = 0.0f;
  }

  const bool held = weaponHeld || (dragger && dragger->isDragging());
  if (lasting(level && level->isWeaponPicked && !held, pickedFor_)) {
    const float seconds = pickedFor_;
    level->isWeaponPicked = false;
    restored(seconds, "the held-weapon flag left set with nothing held");
    pickedFor_ = 0.0f;
  }
}

void StuckWatchdog::mend(Mend::Kind kind, std::string seen) {
  mends_.push_back({kind, std::move(seen)});
}

}  // namespace game
