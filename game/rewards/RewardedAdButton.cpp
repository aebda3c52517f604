#include "game/rewards/RewardedAdButton.h"

#include <cmath>
#include <string>

#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/services/advert.h"
#include "game/services/tunables.h"

namespace game {

namespace {

constexpr const char* kOverlayName = "AdLoading";
// Opaque: what the button will give shows once it can give it, not through the label.
const eng::Color kVeil{0.17f, 0.11f, 0.29f, 1.0f};
const eng::Color kInk{1.0f, 1.0f, 1.0f, 1.0f};
// The dots step this often, seconds of real time (an ad pauses the game's).
constexpr double kDotSeconds = 0.35;

}  // namespace

RewardedAdButton& RewardedAdButton::on(eng::Object& button) {
  if (auto* existing = button.getComponent<RewardedAdButton>()) return *existing;
  return *button.addComponent<RewardedAdButton>();
}

void RewardedAdButton::build() {
  if (built_) return;
  built_ = true;
  group_ = object().getComponent<eng::CanvasGroup>();
  if (!group_) group_ = object().addComponent<eng::CanvasGroup>();
  eng::RectTransform* rect = eng::createUiObject(world(), kOverlayName, &object());
  rect->set({0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {0.0f, 0.0f});
  overlay_ = &rect->object();
  auto* veil = overlay_->addComponent<eng::Image>();
  veil->color = kVeil;
  veil->raycastTarget = false;
  // The button's own shape, so the veil covers it and nothing around it.
  if (const auto* shape = object().getComponent<eng::Image>()) {
    veil->sprite = shape->sprite;
    veil->type = shape->type;
    veil->pixelsPerUnitMultiplier = shape->pixelsPerUnitMultiplier;
  }
  eng::RectTransform* textRect = eng::createUiObject(world(), "Label", overlay_.get());
  textRect->set({0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {-16.0f, -8.0f});
  label_ = textRect->object().addComponent<eng::Text>();
  label_->text = "LOADING";
  label_->fontSize = 44.0f;
  label_->fontStyle = eng::FontStyle::Bold;
  label_->hAlign = eng::HAlign::Center;
  label_->vAlign = eng::VAlign::Middle;
  label_->wordWrap = false;
  label_->bestFit = true;
  label_->minSize = 14.0f;
  label_->maxSize = 44.0f;
  label_->color = kInk;
  label_->raycastTarget = false;
  label_->outline = true;
  overlay_->setActive(false);
}

void RewardedAdButton::start() {
  build();
  update();
}

void RewardedAdButton::update() {
  build();
  const bool asking = !adBadge || adBadge->activeInHierarchy();
  const bool ready = tunables(world()).isUaBuild || advert::rewardedAdReady(world());
  show(asking && !ready);
  if (loading_ && label_) {
    // Running dots, so the wait reads as a wait and not as a dead button.
    const int dots = static_cast<int>(std::fmod(time().unscaledTime / kDotSeconds, 4.0));
    std::string text = "LOADING";
    text.append(static_cast<size_t>(dots), '.');
    text.append(static_cast<size_t>(3 - dots), ' ');
    label_->text = std::move(text);
  }
}

void RewardedAdButton::show(bool loading) {
  loading_ = loading;
  if (group_) group_->interactable = !loading;
  if (overlay_ && overlay_->activeSelf() != loading) overlay_->setActive(loading);
}

void RewardedAdButton::reflect(eng::FieldVisitor& v) {
  eng::field(v, "adBadge", adBadge);
}

}  // namespace game
