/*
 * After each frame's updates the controlled character's joints are projected to the screen and
 * tested against the button's widened rectangle. The result stays in behind_, which decides both
 * whether touches pass through and which alpha the canvas group moves toward. Without a group
 * found in awake, nothing runs.
 */
#include "game/rewards/FadeOverBody.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/controlled_character.h"
#include "game/services/roles.h"

namespace game {

void FadeOverBody::awake() {
  group_ = object().getComponent<eng::CanvasGroup>();
  // The alpha found here counts as full strength: a group resting at 0.8 fades to 0.8 * 0.25 = 0.2
  // with the default fadedAlpha.
  if (group_ != nullptr) rest_ = group_->alpha;
}

bool FadeOverBody::findBodyBehind() const {
  const ControlledCharacter* host = role<ControlledCharacter>(world());
  Player* player = host != nullptr ? host->getPlayer() : nullptr;
  const eng::Camera* cam = eng::Camera::main(world());
  const auto* rt = object().getComponent<eng::RectTransform>();
  const auto* ui = world().get<eng::UiSystem>();
  if (player == nullptr || cam == nullptr || rt == nullptr || ui == nullptr) return false;
  eng::Rect box = rt->screenRect();
  const float m = margin * ui->screenSize().y;
  box.min -= eng::Vec2(m);
  box.max += eng::Vec2(m);
  for (const auto& joint : player->configureJoints) {
    if (!joint) continue;
    const eng::Vec3 s = cam->worldToScreenPoint(joint->object().transform().position());
    // A point behind the camera can still project inside the box, hence the depth test.
    if (s.z > 0.0f && s.x >= box.min.x && s.x <= box.max.x && s.y >= box.min.y && s.y <= box.max.y)
      return true;
  }
  return false;
}

void FadeOverBody::lateUpdate() {
  if (group_ == nullptr) return;
  const auto* input = world().get<eng::Input>();
  const bool fingerDown = input != nullptr && (input->pointerHeld() || input->pointerPressed());
  if (!fingerDown) behind_ = findBodyBehind();
  group_->blocksRaycasts = !behind_;
  const float target = behind_ ? rest_ * fadedAlpha : rest_;
  // A 1/60 s frame over 0.15 s steps alpha by about 0.11, and min or max stops it at the target; a
  // fadeSeconds of 0 steps by 1 and finishes at once.
  const float stepBy = fadeSeconds > 0.0f ? time().unscaledDeltaTime / fadeSeconds : 1.0f;
  const float a = group_->alpha;
  group_->alpha = a < target ? std::min(target, a + stepBy) : std::max(target, a - stepBy);
}

void FadeOverBody::reflect(eng::FieldVisitor& v) {
  eng::field(v, "fadedAlpha", fadedAlpha);
  eng::field(v, "fadeSeconds", fadeSeconds);
  eng::field(v, "margin", margin);
}

}  // namespace game
