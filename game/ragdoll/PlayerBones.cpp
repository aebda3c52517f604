// Player: bone impacts, damage and the broken-bone pieces.
#include <string>

#include "game/ragdoll/Player.h"

namespace game {

void Player::CollideBone(const eng::Collision& collision, eng::Vec3 attackerPos,
                         const std::string& breakBy) {
  if (collision.collider) CollideBone(*collision.collider, attackerPos, breakBy);
}

void Player::CollideBone(eng::Collider& hit, eng::Vec3 attackerPos, const std::string& breakBy) {
  (void)hit;
  (void)attackerPos;
  (void)breakBy;
}

void Player::DisableBonesByLength(int breakCount, const std::string& breakBy) {
  (void)breakCount;
  (void)breakBy;
}

int Player::getDamage() {
  return 1;
}
void Player::getWeaponImpact(float t) {
  (void)t;
}
void Player::AllowSecondImpact() {
  getSecondImpact = true;
}
void Player::resetFlag() {
  isSpawn = true;
}
void Player::DisableBoneRenderer(const std::string& _boneName) {
  (void)_boneName;
}
void Player::spawnDumyBone(const std::string& _boneName, const std::string& breakBy) {
  (void)_boneName;
  (void)breakBy;
}
void Player::spawnMiniPlayers(eng::Ref<eng::Object> boneRef, eng::Vec3 force, int cnt,
                              bool applyForce) {
  (void)boneRef;
  (void)force;
  (void)cnt;
  (void)applyForce;
}
void Player::electrocute(int electrocutCount) {
  (void)electrocutCount;
}
void Player::ElectricBoneBreak(eng::Object& t) {
  (void)t;
}
void Player::FireBoneBreak(eng::Object& t) {
  (void)t;
}

}  // namespace game
