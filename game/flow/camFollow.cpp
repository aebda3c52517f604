#include "game/flow/camFollow.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "engine/render/render_tweens.h"
#include "engine/tween/tween.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/controlled_character.h"
#include "game/services/roles.h"

namespace game {

namespace {
// A standing character closer than this to the rig does not pull the camera.
constexpr float kStandingReach = 10.0f;
// Without x-following the rig stays this close to the room's centre line.
constexpr float kCentreSlack = 0.15f;
constexpr float kZoomDegrees = 15.0f;
}  // namespace

void camFollow::awake() {
  playRole<BreakShotCamera>(world(), *this, *this);
}

void camFollow::start() {
  calculateOffset();
  // The rig moves in physics steps, after the spine: drawn between them as the spine
  // is, the picture follows the drawn spine instead of stepping under it.
  world().drawBetweenSteps(object(), true);
}

void camFollow::calculateOffset() {
  const eng::Vec3 rig = transform().position();
  if (target) {
    offset = target->transform().position() - rig;
    // A zero y makes the rig aim for the target's own height.
    offset.y = 0.0f;
  }
  defaultPos = rig;
}

void camFollow::recalculateOffset() {
  const eng::Vec3 rig = transform().position();
  // Here the height difference is kept: with the target at 2 and the rig at 3, offset y is -1 and
  // the rig aims 1 above the target.
  if (target) offset = target->transform().position() - rig;
  defaultPos = rig;
}

void camFollow::fixedUpdate() {
  const ControlledCharacter* controlled = role<ControlledCharacter>(world());
  Player* player = controlled ? controlled->getPlayer() : nullptr;
  if (!target || player == nullptr) return;
  eng::Transform& rig = transform();
  const eng::Vec3 targetPos = target->transform().position();
  const float y = (targetPos - offset).y;
  if (player->puppetState() == eng::PuppetMaster::kAlive &&
      glm::distance(rig.position(), targetPos) < kStandingReach)
    return;
  float x;
  if (isFollowInx) {
    x = std::clamp(targetPos.x, xClamp.x, xClamp.y);
    if (auto* tweens = world().get<eng::TweenSystem>()) tweens->moveX(rig, x, 0.5f).setUnscaled();
  } else {
    x = std::clamp(targetPos.x, -kCentreSlack, kCentreSlack);
  }
  const float t = followSpeed * time().deltaTime;
  eng::Vec3 p = glm::mix(rig.position(), eng::Vec3(x, y, defaultPos.z), t);
  p.y = std::clamp(p.y, yClamp.x, yClamp.y);
  rig.setPosition(p);
}

void camFollow::ZoomInCamera() {
  auto* tweens = world().get<eng::TweenSystem>();
  // The main camera the level found at its start is the one under this rig.
  eng::Camera* camera = eng::Camera::main(world());
  if (tweens == nullptr || camera == nullptr) return;
  const float from = defaultView;
  const float to = defaultView - kZoomDegrees;
  eng::Ref<eng::Camera> ref(camera);
  auto setFov = [ref](const float& v) {
    if (ref) ref->fieldOfView = v;
  };
  tweens->fromTo<float>(setFov, from, to, 0.1f)
      .setUnscaled()
      .bind(eng::Ref<eng::Component>(camera))
      .onComplete([tweens, setFov, from, to, camera] {
        tweens->fromTo<float>(setFov, to, from, 1.0f)
            .setDelay(2.0f)
            .setUnscaled()
            .bind(eng::Ref<eng::Component>(camera));
      });
}

void camFollow::enableMiniGameCamera() {
  // The follow height is target minus offset, so y of -2 puts the rig 2 above the target.
  offset = eng::Vec3(0.0f, -2.0f, 3.56f);
}

void camFollow::reflect(eng::FieldVisitor& v) {
  eng::field(v, "target", target);
  eng::field(v, "followSpeed", followSpeed);
  eng::field(v, "offset", offset);
  eng::field(v, "defaultPos", defaultPos);
  eng::field(v, "yClamp", yClamp);
  eng::field(v, "xClamp", xClamp);
  eng::field(v, "defaultView", defaultView);
  eng::field(v, "isFollowInx", isFollowInx);
}

}  // namespace game
