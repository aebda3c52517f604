/*
 * Places things on a platform's top face and gets a limp ragdoll back on its feet. top() is the
 * common anchor, to which the diamond, the enemy and the standing ragdoll each add their own
 * height. SpawnEnemy sets hasPlateformEnemyChar, which turns the stand-up watch off; count is
 * raised by onCollisionStay and cleared by onCollisionExit.
 */
#include "game/level_objects/PlateformScript.h"

#include "engine/content/template.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/puppet/animator.h"
#include "engine/puppet/puppet.h"
#include "game/level_objects/level_looks.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/controlled_character.h"
#include "game/services/level_state.h"
#include "game/services/roles.h"

namespace game {

void PlateformScript::reflect(eng::FieldVisitor& v) {
  eng::field(v, "spawnDiamond", spawnDiamond);
  eng::field(v, "isSpawnEnemyChar", isSpawnEnemyChar);
  eng::field(v, "hasPlateformEnemyChar", hasPlateformEnemyChar);
  eng::field(v, "count", count);
}

eng::Vec3 PlateformScript::top() const {
  const eng::Transform& t = transform();
  const auto* box = object().getComponent<eng::BoxCollider>();
  if (box == nullptr) return t.position();
  // Worked out in local space, then transformed: a centred box 0.4 high has its top at local y
  // 0.2.
  const eng::Vec3 local = box->center + eng::Vec3(0.0f, box->size.y * 0.5f, 0.0f);
  return t.transformPoint(local);
}

void PlateformScript::start() {
  const LevelState* level = levelState(world());
  if (!spawnDiamond || level == nullptr || level->level == 1) return;
  LevelLooks* host = role<LevelLooks>(world());
  std::shared_ptr<eng::Template> diamond = host ? host->diamondTemplate() : nullptr;
  if (!diamond) return;
  eng::Object* copy = diamond->instantiate(world());
  if (copy == nullptr) return;
  const eng::Vec3 above = top() + eng::Vec3(0.0f, kDiamondHeight, 0.0f);
  // Only x and height follow the platform; depth is a fixed world z.
  copy->transform().setPosition(eng::Vec3(above.x, above.y, kDiamondDepth));
  copy->setActive(true);
}

eng::Object* PlateformScript::SpawnEnemy(int enemyIndex) {
  LevelLooks* host = role<LevelLooks>(world());
  std::shared_ptr<eng::Template> figure = host ? host->enemyTemplate(enemyIndex) : nullptr;
  if (!figure) return nullptr;
  hasPlateformEnemyChar = true;
  eng::Object* parent = world().createObject(kEnemyParent);
  parent->transform().setPosition(top() + eng::Vec3(0.0f, kEnemyHeight, 0.0f));
  eng::Object* enemy = figure->instantiate(world(), parent);
  if (enemy == nullptr) return nullptr;
  enemy->setActive(true);
  // Cancels any offset the template carries, so the figure stands exactly at its parent.
  enemy->transform().setLocalPosition(eng::Vec3(0.0f));
  return enemy;
}

void PlateformScript::onCollisionStay(const eng::Collision& collision) {
  if (hasPlateformEnemyChar) return;
  // Counts contacts, not time: two colliders resting here pass 100 in about half the steps one
  // would need.
  ++count;
  if (collision.object == nullptr || collision.object->tag() != "Player" || count <= kStandAfter)
    return;
  const ControlledCharacter* host = role<ControlledCharacter>(world());
  Player* player = host ? host->getPlayer() : nullptr;
  // Without a controlled character, the ragdoll that owns the touching collider is used.
  for (eng::Object* o = collision.object; player == nullptr && o != nullptr; o = o->parent())
    player = o->getComponent<Player>();
  if (player == nullptr || !player->spine) return;
  // Reset only once a usable character is found; until then the next contact tries again at once.
  count = 0;
  // A character already standing (or frozen) has nothing to get up from: waking it again
  // would jerk it to the platform and draw a new idle pose every second or so.
  if (player->puppetState() != eng::PuppetMaster::kDead) return;
  const eng::Vec3 surface = top();
  player->playerYPos = surface.y;
  const float depth = player->puppetAnimator ? player->puppetAnimator->transform().position().z
                                             : player->spine->transform().position().z;
  // x comes from where the spine lies, height from the platform: a top face at 2.0 stands the
  // ragdoll at 2.05.
  player->WeakUpPuppet(
      eng::Vec3(player->spine->transform().position().x, surface.y + kStandHeight, depth));
}

void PlateformScript::onCollisionExit(const eng::Collision&) {
  // Any collider leaving restarts the wait, even one that is not the ragdoll's.
  count = 0;
}

}  // namespace game
