/*
 * Pays coins into the economy and flies copies of a template object to the counter, either from a
 * point in the room or as a burst from the flight parent's origin. The credit comes before the
 * flight, so the tweens only decide when coins are shown, not whether they are paid. Each flight
 * is announced through beginShowing and settled through landed, be it by arriving copies, an early
 * exit or onDisable, and inFlight_ holds what is still unsettled.
 */
#include "game/rewards/GemMagnetEffect.h"

#include <algorithm>
#include <string>

#include "engine/content/template.h"
#include "engine/core/world.h"
#include "engine/platform/haptics.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/services/economy.h"

namespace game {

namespace {

// Gem flight: the first copy starts at this scale and each later one a little smaller.
constexpr float kGemStartScale = 100.0f;
// The copy at index 3 grows to 100 - 3 * 5 = 85.
constexpr float kGemScaleStep = 5.0f;
constexpr float kGemGrowSeconds = 0.1f;
constexpr float kGemSpread = 100.0f;
constexpr float kGemArrivalScale = 50.0f;
// Counted from the start of the second leg, not of the whole flight.
constexpr float kGemShrinkDelay = 0.2f;
// Copies aim a little below the icon's origin, into the middle of the counter.
constexpr float kGemCollectorDrop = 50.0f;
constexpr float kLegMin = 0.3f;
constexpr float kLegMax = 0.6f;
// Panel burst.
constexpr float kBurstSpread = 150.0f;
// The counter's pulse on a gem arrival.
constexpr float kPunch = 0.2f;
constexpr float kPunchSeconds = 0.3f;
constexpr int kPunchVibrato = 10;
constexpr float kSettleSeconds = 0.4f;

}  // namespace

// Gives an active, unrotated copy under the flight parent, or null when the template or parent is
// unset or instantiation fails. On null the caller must land the coins it has already announced.
eng::Object* GemMagnetEffect::makeCopy() {
  if (!gemTemplate || !_gemparent) {
    eng::logLine("GemMagnetEffect on '{}': no {} to fly coins with", object().path(),
                 gemTemplate ? "_gemparent" : "gemTemplate");
    return nullptr;
  }
  eng::Object* copy = gemTemplate->instantiate(world(), _gemparent.get());
  if (copy == nullptr) return nullptr;
  copy->transform().setPositionAndRotation(transform().position(),
                                           eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  copy->setActive(true);
  return copy;
}

// Keeps inFlight_ in step with what the economy was told, so each coin announced here has to reach
// landed once.
void GemMagnetEffect::beginShowing(int coins) {
  inFlight_ += coins;
  if (Economy* economy = Economy::of(world())) economy->flightStarts(coins);
}

void GemMagnetEffect::landed(int coins) {
  // A copy that lands after its flight stopped was shown already.
  coins = std::min(coins, inFlight_);
  if (coins <= 0) return;
  inFlight_ -= coins;
  if (Economy* economy = Economy::of(world())) economy->flightLanded(coins);
}

// Settles every coin still flying, so none stays pending in the economy. With 3 in flight all 3
// land here, and a copy arriving later finds inFlight_ at 0 and is clamped to nothing.
void GemMagnetEffect::onDisable() {
  landed(inFlight_);
}

void GemMagnetEffect::spawnDiamond(eng::Vec3 pos, int coinAmount) {
  if (coinAmount <= 0) return;
  Economy* economy = Economy::of(world());
  if (economy != nullptr) economy->credit(coinAmount);
  eng::logLine("Coins: +{} (flown from the room)", coinAmount);
  auto* tweens = world().get<eng::TweenSystem>();
  if (tweens == nullptr) return;
  beginShowing(coinAmount);
  eng::Random& rng = eng::Random::shared();
  eng::Camera* cam = eng::Camera::main(world());
  auto* parentRect = _gemparent ? _gemparent->getComponent<eng::RectTransform>() : nullptr;
  // A local position, used as it is by moveLocal below, so the collector has to share the copies'
  // parent space. spawnCoinOnUI's flight uses world positions instead.
  const eng::Vec3 target =
      Gemcollector ? Gemcollector->transform().localPosition() : eng::Vec3(0.0f);
  eng::Ref<GemMagnetEffect> self(this);
  eng::Ref<eng::Object> counter = MoneyUIParent;

  for (int i = 0; i < coinAmount; ++i) {
    eng::Object* copy = makeCopy();
    if (copy == nullptr) {
      // If copy 2 of 5 fails, the 3 coins without a copy land now, while copies 0 and 1 land on
      // their own.
      landed(coinAmount - i);
      return;
    }
    eng::Transform& t = copy->transform();
    eng::Vec2 local(0.0f);
    // The room point goes from world to screen to the parent's local space; without a camera or
    // parent rectangle the copy starts at the parent's origin.
    if (cam && parentRect) {
      const eng::Vec3 screen = cam->worldToScreenPoint(pos);
      eng::screenPointToLocalPointInRectangle(*parentRect, eng::Vec2(screen.x, screen.y), local);
    }
    t.setLocalPosition(eng::Vec3(local, 0.0f));
    t.setLocalScale(eng::Vec3(kGemStartScale));
    tweens->scale(t, kGemStartScale - kGemScaleStep * static_cast<float>(i), kGemGrowSeconds);

    const eng::Vec3 lp = t.localPosition();
    const eng::Vec3 burst(rng.range(lp.x - kGemSpread, lp.x + kGemSpread),
                          rng.range(lp.y - kGemSpread, lp.y + kGemSpread), 0.0f);
    // One duration serves the spin, the leg to the counter and the shrink. With out 0.4 and d 0.5
    // the second leg spans 0.4 to 0.9 s and the shrink 0.6 to 1.1 s.
    const float d = rng.range(kLegMin, kLegMax);
    const eng::Vec3 spin(static_cast<float>(rng.range(0, 360)),
                         static_cast<float>(rng.range(0, 360)),
                         static_cast<float>(rng.range(0, 360)));
    tweens->rotateLocal(t, spin, d).setEase(eng::Ease::Linear);

    const float out = rng.range(kLegMin, kLegMax);
    eng::Ref<eng::Object> coin(copy);
    tweens->sequence()
        .bind(coin)
        .append(tweens->moveLocal(t, burst, out).setEase(eng::Ease::Linear))
        .append(tweens->moveLocal(t, target - eng::Vec3(0.0f, kGemCollectorDrop, 0.0f), d)
                    .setEase(eng::Ease::Linear))
        .insert(out + kGemShrinkDelay, tweens->scale(t, kGemArrivalScale, d))
        .onComplete([self, coin, counter, tweens] {
          // The copy is removed before the test of self, so it goes even when this component no
          // longer exists.
          if (coin) coin->world().destroy(coin.get());
          if (!self) return;
          self->landed(1);
          if (!counter) return;
          tweens->punchScale(counter->transform(), eng::Vec3(kPunch), kPunchSeconds, kPunchVibrato,
                             1.0f);
          // Lasts 0.1 s longer than the punch, so the counter settles at scale 1.
          tweens->scale(counter->transform(), 1.0f, kSettleSeconds);
        });
  }
}

void GemMagnetEffect::spawnCoinOnUI(eng::Vec3 pos, int coinAmount) {
  (void)pos;  // a panel burst always starts at the flight parent's origin
  if (coinAmount <= 0) return;
  if (Economy* economy = Economy::of(world())) economy->credit(coinAmount);
  eng::logLine("Coins: +{} (flown to the counter)", coinAmount);
  showCoinsOnUI(coinAmount);
}

// Credits nothing itself: call it directly only for coins already paid in. Above kMaxCopies each
// copy stands for several coins; with a cap of 100, 250 coins fly as 100 copies worth 2 each, and
// the other 50 are never announced as in flight.
void GemMagnetEffect::showCoinsOnUI(int coinAmount) {
  if (coinAmount <= 0) return;
  auto* tweens = world().get<eng::TweenSystem>();
  int worth = 1;
  int copies = coinAmount;
  if (coinAmount > kMaxCopies) {
    worth = coinAmount / kMaxCopies;
    copies = kMaxCopies;
  }
  // What does not fly (the part above whole hundreds) shows at once.
  beginShowing(worth * copies);
  if (tweens == nullptr) {
    // Settles what was just announced, as no copy will arrive to do it.
    landed(worth * copies);
    return;
  }
  eng::Random& rng = eng::Random::shared();
  eng::Ref<GemMagnetEffect> self(this);
  const eng::Vec3 target =
      Gemcollector ? Gemcollector->transform().position() : transform().position();

  for (int i = 0; i < copies; ++i) {
    eng::Object* copy = makeCopy();
    if (copy == nullptr) {
      landed(worth * (copies - i));
      return;
    }
    eng::Transform& t = copy->transform();
    const eng::Vec3 restScale = t.localScale();
    // Replaces the position makeCopy gave, so the burst spreads from the parent's origin.
    t.setLocalPosition(eng::Vec3(0.0f));
    t.setLocalScale(restScale);
    t.setLocalRotation(eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    const eng::Vec3 burst(rng.range(-kBurstSpread, kBurstSpread),
                          rng.range(-kBurstSpread, kBurstSpread), 0.0f);
    eng::Ref<eng::Object> coin(copy);
    // The burst leg is local to the parent, but the second leg uses move because its target is a
    // world position.
    tweens->sequence()
        .bind(coin)
        .append(
            tweens->moveLocal(t, burst, rng.range(kLegMin, kLegMax)).setEase(eng::Ease::OutBack))
        .append(tweens->move(t, target, rng.range(kLegMin, kLegMax)).setEase(eng::Ease::Linear))
        .onComplete([self, coin, worth] {
          if (coin) coin->world().destroy(coin.get());
          if (!self) return;
          if (auto* haptics = self->world().get<eng::Haptics>()) haptics->lightImpact();
          // Each copy lands its full worth, so all of them together add up to the worth * copies
          // announced above.
          self->landed(worth);
        });
  }
}

void GemMagnetEffect::reflect(eng::FieldVisitor& v) {
  eng::field(v, "gemTemplate", gemTemplate);
  eng::field(v, "_gemparent", _gemparent);
  eng::field(v, "Gemcollector", Gemcollector);
  eng::field(v, "MoneyUIParent", MoneyUIParent);
}

}  // namespace game
