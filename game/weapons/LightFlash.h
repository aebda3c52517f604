// A blast's light: brightens the scene's light for a moment when its effect appears,
// rising fast and fading out. Goes through the player's flash settings: with reduced
// flashing it is paler, slower, and skipped when another flash started less than a
// third of a second ago. Several flashes add up and each takes back only its own share.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/render/camera.h"

namespace game {

class LightFlash : public eng::Component {
  ENG_COMPONENT(LightFlash)
 public:
  /// Added to the light's intensity at the peak.
  float boost = 2.0f;
  /// Seconds from the start to the end of the fade.
  float seconds = 0.35f;

  /// The intensity added `t` seconds into a flash of `length` seconds peaking at `peak`.
  static float curve(float t, float length, float peak);

  void start() override;
  void update() override;
  void onDisable() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  void apply(float added);

  eng::Ref<eng::Light> light_;
  float added_ = 0.0f;
  float elapsed_ = 0.0f;
  float length_ = 0.0f;
  float peak_ = 0.0f;
};

}  // namespace game
