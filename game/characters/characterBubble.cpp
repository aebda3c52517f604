/*
 * Offers a random unowned character in a bubble that drifts about its starting place. start()
 * records that place and launches choose(), which waits for a character it can offer, shows the
 * portrait and wires the button for either a free or an ad claim. Meanwhile update() sends the
 * bubble to a new random point whenever the last drift has ended. A free claim blasts the bubble
 * here, while an ad claim is handed to the onAdClaim callback.
 */
#include "game/characters/characterBubble.h"

#include <algorithm>
#include <string>

#include "engine/content/library.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tween.h"
#include "engine/ui/widgets.h"
#include "game/services/content_access.h"
#include "game/services/level_state.h"
#include "game/services/roster.h"

namespace game {

namespace {

constexpr float kBlastSeconds = 0.3f;
// Both kinds of drift tween carry this id, which is how update() knows that one is still running.
constexpr const char* kDriftId = "bubble";

// Below this level the trial is free (the catalogue's adClaimFrom when there is one).
constexpr int kAdFrom = 5;

}  // namespace

void characterBubble::start() {
  // On the interface the bubble's place is its anchored position: a world position is
  // laid out again by its rectangle.
  if (auto* rect = object().getComponent<eng::RectTransform>())
    bubbleDefaultPos = eng::Vec3(rect->anchoredPosition(), 0.0f);
  else
    bubbleDefaultPos = transform().position();
  startRoutine(choose());
}

eng::Routine characterBubble::choose() {
  Roster* roster = Roster::of(world());
  const int size = roster ? roster->size() : 0;
  if (size < 2) co_return;  // no character to offer but the first
  eng::Random& random = eng::Random::shared();
  // The first draw leaves out character 0; the later draws include it, though the checks below
  // still apply.
  int candidate = random.range(1, size);
  for (;;) {
    const CharacterDef* def = roster->def(candidate);
    if (def && def->inBubble && !roster->isUnlocked(candidate)) break;
    // Every character it may offer is owned: it keeps looking, a try a frame, and
    // offers nothing.
    co_await eng::nextFrame();
    candidate = random.range(0, size);
  }
  // Stored before onOffer runs, so the callback can already read it.
  offered = candidate;
  if (onOffer) onOffer(candidate);
  if (charImage)
    if (auto* access = world().get<ContentAccess>()) {
      std::string why;
      charImage->sprite =
          access->library().load<eng::Sprite>(roster->def(candidate)->portrait, &why);
      if (!charImage->sprite) eng::logLine("characterBubble: no portrait: {}", why);
    }
  co_await eng::nextFrame();

  auto* button = object().getComponent<eng::Button>();
  const LevelState* level = world().get<LevelState>();
  const int claimFrom = roster->defs() ? roster->defs()->adClaimFrom : kAdFrom;
  // With a claimFrom of 5, level 4 is free and level 5 takes an ad. Without a LevelState the claim
  // takes an ad.
  free = level != nullptr && level->level < claimFrom;
  if (button) button->onClick.removeAllListeners();
  eng::Ref<characterBubble> self(this);
  if (free) {
    eng::setActive(object().find("Rv-Icon"), false);
    if (button)
      button->onClick.addListener([self] {
        if (self) self->onFreeBubbleClick();
      });
  } else {
    eng::setActive(object().find("free-text"), false);
    if (button)
      button->onClick.addListener([self] {
        if (self && self->onAdClaim) self->onAdClaim();
      });
  }
}

void characterBubble::update() {
  auto* tweens = world().get<eng::TweenSystem>();
  if (tweens == nullptr || tweens->isTweening(kDriftId)) return;
  eng::Random& random = eng::Random::shared();
  // A point in a square reaching bubbleArea to each side of the home position, so the drift never
  // wanders off however long it runs.
  const eng::Vec3 target(
      random.range(bubbleDefaultPos.x - bubbleArea, bubbleDefaultPos.x + bubbleArea),
      random.range(bubbleDefaultPos.y - bubbleArea, bubbleDefaultPos.y + bubbleArea),
      bubbleDefaultPos.z);
  if (auto* rect = object().getComponent<eng::RectTransform>()) {
    const eng::Vec2 to(target.x, target.y);
    // This tween takes a duration, so the speed is converted: 120 units at speed 60 take 2 s. The
    // 0.05 s floor covers a target almost underfoot and a speed of 0 or less.
    const float seconds = speed > 0.0f ? glm::length(to - rect->anchoredPosition()) / speed : 0.0f;
    eng::tweenAnchorPos(*tweens, *rect, to, std::max(seconds, 0.05f))
        .setEase(eng::Ease::Linear)
        .setId(kDriftId);
    return;
  }
  tweens->move(transform(), target, speed)
      .setSpeedBased()
      .setEase(eng::Ease::Linear)
      .setId(kDriftId);
}

// Swaps the glow for the blast, fades the bubble out and then deactivates it. With no tween system
// or canvas group to fade with, it deactivates at once.
void characterBubble::BlastBubble() {
  eng::setActive(bubbleGlow, false);
  eng::setActive(bubbleBlast, true);
  auto* tweens = world().get<eng::TweenSystem>();
  if (tweens == nullptr || !bubbleCanvasGroup) {
    object().setActive(false);
    return;
  }
  // The bubble may be destroyed before the fade ends, so the callback tests a Ref.
  eng::Ref<characterBubble> self(this);
  eng::tweenAlpha(*tweens, *bubbleCanvasGroup, 0.0f, kBlastSeconds).onComplete([self] {
    if (self) self->object().setActive(false);
  });
}

void characterBubble::DisableButtons() {
  if (auto* button = object().getComponent<eng::Button>()) button->onClick.removeAllListeners();
}

void characterBubble::onFreeBubbleClick() {
  eng::Log::get().line("Free Rv");
  // The claim is reported before the blast, which may deactivate this object immediately.
  if (onFreeClaim) onFreeClaim();
  BlastBubble();
}

void characterBubble::reflect(eng::FieldVisitor& v) {
  eng::field(v, "bubbleArea", bubbleArea);
  // start() overwrites this value with the bubble's actual place.
  eng::field(v, "bubbleDefaultPos", bubbleDefaultPos);
  eng::field(v, "speed", speed);
  eng::field(v, "charImage", charImage);
  eng::field(v, "bubbleGlow", bubbleGlow);
  eng::field(v, "bubbleBlast", bubbleBlast);
  eng::field(v, "bubbleCanvasGroup", bubbleCanvasGroup);
}

}  // namespace game
