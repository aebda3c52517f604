// The bone figure of the HUD (the bone counter's icons, one child per bone named after
// it) marks each bone as it breaks: the icon pops, and the caption under the figure
// names what broke it for a moment. The icon's red is the level's (HitReactions).
//
// Lifecycle:
//   onEnable  listens to the level's bone tally.
//   update    settles the popped icons and fades the caption out.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/ui/text.h"
#include "game/ragdoll/BoneTally.h"

namespace game {

class BoneFigure : public eng::Component {
  ENG_COMPONENT(BoneFigure)
 public:
  /// Shows the latest hazard under the figure; may be empty.
  eng::Ref<eng::Text> caption;
  /// Seconds the caption stays before it fades (unscaled: a break shot slows time down).
  float captionSeconds = 1.5f;
  /// How big a breaking bone's icon pops before it settles back.
  float popScale = 1.7f;

  /// Marks one break: pops its icon and names its hazard.
  void mark(const BoneTally::Break& b);

  void onEnable() override;
  void update() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  struct Pop {
    eng::Ref<eng::Object> icon;
    double since = 0.0;  // unscaled
  };
  std::vector<Pop> pops_;
  double captionUntil_ = -1.0;
};

}  // namespace game
