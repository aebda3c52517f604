// Lets a corner button step aside while the controlled character lies behind it: the
// button's canvas group fades and lets touches through to the body, so the player sees
// and can grab what landed there (the weapon button sits where flings often end). It
// comes back once the body has left. A touch that is down keeps the button as it is until
// it lifts, so a press on the button is never taken from it halfway.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/ui/canvas.h"

namespace game {

class FadeOverBody : public eng::Component {
  ENG_COMPONENT(FadeOverBody)
 public:
  /// The group's alpha while the body is behind it.
  float fadedAlpha = 0.25f;
  /// Seconds for a full fade either way (unscaled: it keeps its pace in slow motion).
  float fadeSeconds = 0.15f;
  /// How near the button a body part's centre counts as behind it, as a share of the
  /// screen height (a limb is about this thick on screen).
  float margin = 0.03f;

  void awake() override;
  void lateUpdate() override;
  /// The body lies behind the button (as of the last frame).
  bool bodyBehind() const { return behind_; }
  void reflect(eng::FieldVisitor& v) override;

 private:
  bool findBodyBehind() const;
  eng::CanvasGroup* group_ = nullptr;
  float rest_ = 1.0f;
  bool behind_ = false;
};

}  // namespace game
