#include "game/rewards/shine.h"

#include <algorithm>
#include <functional>
#include <string>

#include "engine/core/world.h"
#include "engine/platform/random.h"

namespace game {

void shine::start() {
  // Seeded by its name: the same pauses every run, different ones on different buttons.
  pauses_.seed(static_cast<int>(std::hash<std::string>{}(object().name())));
  sweep();
}

void shine::sweep() {
  auto* tweens = world().get<eng::TweenSystem>();
  if (!shineT || tweens == nullptr) return;
  eng::Transform& t = shineT->transform();
  eng::Vec3 p = t.localPosition();
  p.x = -offset;
  t.setLocalPosition(p);
  const float lo = std::min(minDelay, maxDelay), hi = std::max(minDelay, maxDelay);
  const float pause = hi > lo ? pauses_.range(lo, hi) : std::max(lo, 0.0f);
  ++sweeps_;
  const eng::Ref<shine> self(this);
  // Each sweep starts from the edge again when the last one lands (the next frame's
  // tween pass, so even a sweep of no length never loops within a frame).
  tween_ = tweens->moveLocalX(t, offset, std::max(speed, 0.0f))
               .setEase(eng::Ease::Linear)
               .setDelay(pause)
               .bind(self)
               .onComplete([self] {
                 if (self) self->sweep();
               });
}

void shine::reflect(eng::FieldVisitor& v) {
  eng::field(v, "shineT", shineT);
  eng::field(v, "offset", offset);
  eng::field(v, "speed", speed);
  eng::field(v, "minDelay", minDelay);
  eng::field(v, "maxDelay", maxDelay);
}

}  // namespace game
