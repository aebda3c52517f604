/*
 * Hangs the controlled player by the head from a joint, pulses the level's outline material and
 * draws the rope. The hanging is done once at start, which keeps the player in hung_; each update
 * then reads it to find the rope's lower end.
 */
#include "game/level_objects/BonusLevelHanger.h"

#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/puppet/puppet.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material.h"
#include "game/level_objects/level_looks.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/controlled_character.h"
#include "game/services/roles.h"
#include "game/services/saved_progress.h"

namespace game {

namespace {

constexpr size_t kHeadJoint = 8;  // "mixamorig:Head" in the bone table
constexpr const char* kOutline = "_Outline";

// Goes down through all descendants; o itself keeps its layer.
void moveToLayer(eng::Object& o, int layer) {
  for (eng::Object* child : o.children()) {
    child->setLayer(layer);
    moveToLayer(*child, layer);
  }
}

}  // namespace

void BonusLevelHanger::reflect(eng::FieldVisitor& v) {
  eng::field(v, "joint", joint);
  eng::field(v, "rope", rope);
  eng::field(v, "glowTime", glowTime);
}

void BonusLevelHanger::start() {
  setCharacterstastitics();
}

void BonusLevelHanger::setCharacterstastitics() {
  const ControlledCharacter* host = role<ControlledCharacter>(world());
  Player* player = host ? host->getPlayer() : nullptr;
  // Everything needed is tested before anything is changed, so a missing part leaves the player as
  // it was and hung_ unset.
  if (player == nullptr || !joint || player->configureJoints.size() <= kHeadJoint) return;
  eng::ConfigurableJoint* head = player->configureJoints[kHeadJoint].get();
  auto* headBody = head ? head->object().getComponent<eng::Rigidbody>() : nullptr;
  if (headBody == nullptr) return;

  // Raised before the body is connected, so the joint takes hold of the player in its lifted
  // place.
  eng::Transform& root = player->object().transform();
  root.setPosition(root.position() + eng::Vec3(0.0f, kLift, 0.0f));
  joint->setConnectedBody(headBody);
  // One character uses a fixed anchor; automatic placing is turned off for it first, or the joint
  // would work out its own.
  const bool ownAnchor = SavedProgress::of(world()).get(prefs::kCharId) == kOwnAnchorCharacter;
  joint->autoConfigureConnectedAnchor = !ownAnchor;
  if (ownAnchor) joint->connectedAnchor = kOwnAnchor;
  if (player->tutorial)
    if (const int layer = world().layerFromName("Weapon"); layer >= 0)
      moveToLayer(*player->tutorial, layer);
  player->setPuppetState(eng::PuppetMaster::kDead);
  if (LevelLooks* level = role<LevelLooks>(world()))
    if (auto material = level->outlineMaterial()) material->setFloat(kOutline, kHungOutline);
  hung_ = eng::Ref<Player>(player);
}

void BonusLevelHanger::update() {
  glowTime += time().deltaTime;
  if (LevelLooks* level = role<LevelLooks>(world()))
    if (auto material = level->outlineMaterial()) material->setFloat(kOutline, glowTime);
  // The reset follows the write, so the value that passes the top is still shown for one frame.
  // With a top of 1 and steps of 0.4, the outline runs 0.4, 0.8, 1.2, 0.4.
  if (glowTime > kPulseTop) glowTime = 0.0f;

  if (!rope) return;
  Player* player = hung_.get();
  eng::ConfigurableJoint* head = player && player->configureJoints.size() > kHeadJoint
                                     ? player->configureJoints[kHeadJoint].get()
                                     : nullptr;
  if (head == nullptr || !joint || joint->connectedBody.get() == nullptr) {
    // Zero points clear the line, which would otherwise keep its last shape.
    rope->setPositionCount(0);
    return;
  }
  rope->useWorldSpace = true;
  rope->setPositions({joint->transform().position(), head->transform().position()});
}

}  // namespace game
