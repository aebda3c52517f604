/*
 * Adds a short pulse on top of whatever intensity a light already has. The brightest enabled light
 * is chosen once at the start, together with the peak and length; each frame then turns elapsed
 * time into a share of the peak and writes just the change since the last frame.
 */
#include "game/weapons/LightFlash.h"

#include <algorithm>

#include "engine/core/world.h"
#include "game/settings/Settings.h"

namespace game {

namespace {
// Share of the flash spent rising; the rest fades.
constexpr float kRise = 0.15f;
}  // namespace

float LightFlash::curve(float t, float length, float peak) {
  if (length <= 0.0f || t < 0.0f || t >= length) return 0.0f;
  const float rise = length * kRise;
  if (t < rise) return peak * t / rise;
  // With length 1 and peak 2 the rise ends at 0.15; at t = 0.575 f is 0.5, so 0.5 is added.
  const float f = 1.0f - (t - rise) / (length - rise);
  return peak * f * f;
}

void LightFlash::start() {
  eng::Light* brightest = nullptr;
  for (eng::Light* l : world().findObjectsOfType<eng::Light>())
    if (l->enabled() && (!brightest || l->intensity > brightest->intensity)) brightest = l;
  if (!brightest) return;
  Settings* settings = Settings::of(world());
  if (settings && !settings->takeFlash()) return;
  light_ = eng::Ref<eng::Light>(brightest);
  peak_ = boost * (settings ? settings->flashStrength() : 1.0f);
  length_ = std::max(seconds, settings ? settings->minFlashPeriod() : 0.0f);
  elapsed_ = 0.0f;
}

void LightFlash::update() {
  if (!light_ || length_ <= 0.0f) return;
  elapsed_ += world().time().unscaledDeltaTime;
  apply(curve(elapsed_, length_, peak_));
  // The curve is already zero here, so the share was taken back before updates stop.
  if (elapsed_ >= length_) length_ = 0.0f;
}

void LightFlash::onDisable() {
  apply(0.0f);
  length_ = 0.0f;
}

void LightFlash::apply(float added) {
  eng::Light* l = light_.get();
  if (!l) return;
  l->intensity += added - added_;
  added_ = added;
}

void LightFlash::reflect(eng::FieldVisitor& v) {
  eng::field(v, "boost", boost);
  eng::field(v, "seconds", seconds);
}

}  // namespace game
