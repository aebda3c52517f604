// Shows on a rewarded-ad button whether its ad can be watched yet. While no ad is ready
// the button is greyed (a canvas group of its own, so the button's own interactable flag
// stays the game's) and a "LOADING" label with running dots lies over it; once an ad has
// loaded the button is live again. A tap on it meanwhile is answered by what it shows,
// not swallowed unseen.
//
// `adBadge`, when set, is the button's ad mark: while that is hidden the button costs no
// ad (a free power) and is never shown as loading. A UA build never waits for an ad.
//
// Lifecycle: start makes the group and the label; update follows the ad service.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace eng {
class CanvasGroup;
class Text;
}  // namespace eng

namespace game {

class RewardedAdButton : public eng::Component {
  ENG_COMPONENT(RewardedAdButton)
 public:
  /// The button's ad mark; unset: the button always asks for an ad.
  eng::Ref<eng::Object> adBadge;

  /// Puts a RewardedAdButton on `button` unless it has one (buttons wired in code).
  static RewardedAdButton& on(eng::Object& button);

  /// The button is waiting for an ad to load.
  bool loading() const { return loading_; }

  void start() override;
  void update() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  void build();
  void show(bool loading);

  eng::Ref<eng::CanvasGroup> group_;
  eng::Ref<eng::Object> overlay_;
  eng::Ref<eng::Text> label_;
  bool loading_ = false;
  bool built_ = false;
};

}  // namespace game
