/*
 * Turns each break reported by the bone tally into a short icon pop and a caption. mark() sets the
 * starting look and notes the time; update() then works out scale and fade from the time passed,
 * so the result does not depend on frame rate. Both use unscaled time and have to stay on that
 * clock.
 */
#include "game/ragdoll/BoneFigure.h"

#include <algorithm>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace game {

namespace {

constexpr float kPopSeconds = 0.35f;
constexpr float kFadeSeconds = 0.4f;

}  // namespace

void BoneFigure::onEnable() {
  if (BoneTally* tally = BoneTally::of(world()))
    tally->setBreakListener(eng::Ref<eng::Component>(this),
                            [this](const BoneTally::Break& b) { mark(b); });
  if (caption) caption->text.clear();
}

void BoneFigure::mark(const BoneTally::Break& b) {
  const double now = world().time().unscaledTime;
  for (eng::Object* icon : object().children()) {
    if (icon->name() != b.bone) continue;
    icon->transform().setLocalScale(eng::Vec3(popScale));
    pops_.push_back({eng::Ref<eng::Object>(icon), now});
    break;
  }
  if (caption) {
    caption->text = b.hazard;
    caption->color.a = 1.0f;
    captionUntil_ = now + captionSeconds;
  }
}

// Paced here rather than by tweens: the figure is only looks, and leaves the level's
// tweens as they are.
void BoneFigure::update() {
  const double now = world().time().unscaledTime;
  // Drops a pop once it has settled, or when its icon no longer exists.
  std::erase_if(pops_, [&](const Pop& p) {
    if (!p.icon) return true;
    const float t = std::clamp(static_cast<float>(now - p.since) / kPopSeconds, 0.0f, 1.0f);
    // Ease-out: fast first, then slowing. With popScale 1.7, halfway through t is 0.5, eased is
    // 0.75 and the scale is 1.175.
    const float eased = 1.0f - (1.0f - t) * (1.0f - t);
    p.icon->transform().setLocalScale(eng::Vec3(popScale + (1.0f - popScale) * eased));
    return t >= 1.0f;
  });
  // A negative captionUntil_ means no caption is waiting to fade.
  if (!caption || captionUntil_ < 0.0) return;
  const double late = now - captionUntil_;
  if (late <= 0.0) return;
  caption->color.a = std::max(0.0f, 1.0f - static_cast<float>(late) / kFadeSeconds);
  if (caption->color.a <= 0.0f) {
    caption->text.clear();
    captionUntil_ = -1.0;
  }
}

void BoneFigure::reflect(eng::FieldVisitor& v) {
  eng::field(v, "caption", caption);
  eng::field(v, "captionSeconds", captionSeconds);
  eng::field(v, "popScale", popScale);
}

}  // namespace game
