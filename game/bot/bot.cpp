#include "game/bot/bot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine/content/template.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "engine/sdk/local_ads.h"
#include "engine/sdk/sdk.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/characters/CharacterSelectionPanel.h"
#include "game/characters/characterBubble.h"
#include "game/flow/ButtonCall.h"
#include "game/flow/gameManager.h"
#include "game/level_objects/BossMultiplier.h"
#include "game/level_objects/diamondScript.h"
#include "game/ragdoll/BoneTally.h"
#include "game/ragdoll/Player.h"
#include "game/replay/ReplayButton.h"
#include "game/services/advert.h"
#include "game/services/level_state.h"
#include "game/services/roster.h"
#include "game/weapons/FlameThrower.h"
#include "game/weapons/Guns.h"
#include "game/weapons/pickWeapone.h"
#include "game/weapons/weapon_catalogue.h"

namespace bot {

namespace {

constexpr double kSettleSpeed = 0.6;       // m/s: the ragdoll counts as at rest below this
constexpr double kMaxFlightSeconds = 2.5;  // fling again after this even if still moving
constexpr int kDragFrames = 8;
constexpr float kDragLength = 6.5f;     // world units: a full-strength fling
constexpr float kMinDrag = 1.6f;        // world units: a shorter drag does not fling
constexpr double kAdWaitSeconds = 8.0;  // game seconds to wait for a paid power's ad
constexpr int kFewBones = 6;            // from here the bot aims the whole bones, not the spine

// Weapon kinds, in the order the bot takes them.
enum class WeaponKind { Gun, Melee, Thrown, Flame, None };
constexpr int kWeaponKinds = static_cast<int>(WeaponKind::None);

WeaponKind weaponKind(const game::gameManager& gm, int id) {
  const game::WeaponDef* def = gm.weaponDef(id);
  if (def == nullptr) return WeaponKind::None;
  if (def->thrown()) return WeaponKind::Thrown;
  if (def->kind == game::WeaponKind::Gun) return WeaponKind::Gun;
  if (def->kind == game::WeaponKind::Melee) return WeaponKind::Melee;
  if (def->kind == game::WeaponKind::Flame) return WeaponKind::Flame;
  return WeaponKind::None;
}

std::string levelKind(const game::LevelState& level) {
  if (level.isBonusHitLevel) return "bonus-hit";
  if (level.isBonusLevel) return "bonus";
  if (level.isBossLevel) return "boss";
  if (level.isMultiplierLevel) return "multiplier";
  return "normal";
}

eng::Input* input(eng::World& w) {
  return w.get<eng::Input>();
}

}  // namespace

Bot::Bot(int normalWins, std::FILE* out) : target_(normalWins), out_(out) {}

void Bot::tap(eng::World& world, eng::Vec2 p) {
  eng::Input* in = input(world);
  if (!in) return;
  eng::InputEvent e;
  e.position = p;
  e.type = eng::InputEvent::Type::PointerDown;
  in->push(e);
  e.type = eng::InputEvent::Type::PointerUp;
  in->push(e);
}

bool Bot::tapButtonUnder(eng::World& world, eng::Object* panel, bool avoidAds) {
  if (!panel || !panel->activeInHierarchy()) return false;
  eng::Button* best = nullptr;
  int bestScore = -1;
  for (eng::Button* b : panel->getComponentsInChildren<eng::Button>()) {
    if (!b->isActiveAndEnabled() || !b->isInteractable()) continue;
    // A replay holds the game while it plays: a player who plays on never opens one.
    if (b->object().getComponent<game::ReplayButton>() != nullptr) continue;
    // Prefer the buttons a player who skips ads presses: next, retry, no thanks.
    std::string what = b->object().name();
    if (auto* call = b->object().getComponent<game::ButtonCall>()) what += " " + call->method;
    std::string lower;
    for (char c : what) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool ad = lower.find("revive") != std::string::npos || lower.find("ad") == 0 ||
                    lower.find("rv") != std::string::npos ||
                    lower.find("watch") != std::string::npos ||
                    lower.find("rate") != std::string::npos;
    if (avoidAds && ad) continue;
    int score = 0;
    for (const char* good : {"next", "retry", "restart", "nothanks", "no thanks", "continue",
                             "claim", "later", "close"})
      if (lower.find(good) != std::string::npos) score = 2;
    // Asked to watch ads: the rewarded offers first (never the store page).
    if (!avoidAds && lower.find("rate") == std::string::npos &&
        (ad || lower.find("multiplier") != std::string::npos))
      score = 3;
    if (score > bestScore) {
      best = b;
      bestScore = score;
    }
  }
  if (!best) return false;
  auto* rt = best->object().getComponent<eng::RectTransform>();
  if (!rt) return false;
  const eng::Rect r = rt->screenRect();
  tap(world, (r.min + r.max) * 0.5f);
  return true;
}

bool Bot::handleAdCard(eng::World& world) {
  eng::Sdks* sdks = eng::Sdks::of(world);
  auto* ads = sdks ? dynamic_cast<eng::LocalAdNetwork*>(&sdks->ads()) : nullptr;
  if (!ads || !ads->cardOpen()) return false;
  // The card covers the game and holds game time. A player who skips ads closes it as
  // soon as it lets them; one who wants the reward watches a rewarded ad to its end.
  const double now = world.time().unscaledTime;
  const bool watching =
      (watchAds || watchPowerAd_) && ads->cardIsRewarded() && ads->cardSecondsLeft() > 0.0f;
  const auto close = ads->closeTarget();
  if (!watching && close && now >= nextAdTapAt_) {
    if (ads->cardIsRewarded()) watchPowerAd_ = false;
    if (ads->cardIsRewarded() && ads->cardSecondsLeft() <= 0.0f) ++rewardedWatched_;
    tap(world, close->center());
    ++adsClosed_;
    nextAdTapAt_ = now + 0.5;
  }
  return true;
}

void Bot::beginLevel(eng::World& world, game::gameManager& gm) {
  gm_ = eng::Ref<game::gameManager>(&gm);
  current_ = LevelResult{};
  levelStart_ = world.time().time;
  nextActionAt_ = world.time().time + 0.6;  // the opening wipe
  skins_ = Skins::Idle;
  skinsStep_ = 0;
  bubbleTried_ = false;
  lastFlingAt_ = -100.0;
  flingsSent_ = 0;
  quietSince_ = -1.0;
  lastBones_ = -1;
  lastBreakAt_ = -100.0;
  dragFramesLeft_ = 0;
  slidesHere_ = 0;
  dailyAdTried_ = false;
  phase_ = Phase::Starting;
  adTapsHere_ = 0;
  powerTried_ = false;
  watchPowerAd_ = false;
  shop_ = useWeapons ? Shop::Idle : Shop::Done;
  wantWeapon_ = -1;
  boughtKind_ = -1;
  weaponUses_ = 0;
}

Bot::PowerTap Bot::tapAttackPower(eng::World& world, game::gameManager& gm) {
  eng::Object* content = gm.attackPanel ? gm.attackPanel->find("content") : nullptr;
  if (!content || !content->activeInHierarchy()) return PowerTap::None;
  std::vector<eng::Object*> offered;
  for (eng::Object* power : content->children()) {
    auto* b = power->getComponent<eng::Button>();
    if (power->activeSelf() && b && b->isInteractable() &&
        power->getComponent<eng::RectTransform>())
      offered.push_back(power);
  }
  if (offered.empty()) return PowerTap::None;
  // Level by level the bot takes the offered powers in turn, so each gets played.
  eng::Object* power = offered[static_cast<size_t>(gm.state().level / 2) % offered.size()];
  // From level 7 the power costs a rewarded ad: watch it, or the power never comes. A
  // player waits for the ad to be ready rather than tap a button that does nothing; the
  // bot waits a few seconds, then starts without the power.
  const eng::Object* badge = power->find("Rv-Icon");
  const bool paid = badge && badge->activeSelf();
  const game::advert* ads = game::adService(world);
  if (paid && !(ads && ads->rewardedAd && ads->rewardedAd->isLoaded()))
    return world.time().time - levelStart_ < kAdWaitSeconds ? PowerTap::Wait : PowerTap::None;
  current_.power = std::atoi(power->name().c_str());
  watchPowerAd_ = paid;
  tap(world, power->getComponent<eng::RectTransform>()->screenRect().center());
  return PowerTap::Tapped;
}

void Bot::endLevel(eng::World& world, bool won) {
  current_.won = won;
  current_.seconds = world.time().time - levelStart_;
  if (won && current_.kind == "normal") ++normalWins_;
  if (won && !current_.weapon.empty()) ++weaponWins_;
  if (won && boughtKind_ >= 0 && boughtKind_ < kWeaponKinds) ++kindWins_[boughtKind_];
  results_.push_back(current_);
  flingsBefore_ = won ? 0 : flingsBefore_ + current_.flings;
  // The reward meter pays after this screen: the line waits for the coins to land.
  pending_ = true;
  phase_ = Phase::Ended;
  nextActionAt_ = world.time().time + 1.0;
}

void Bot::reportLevel(int coinsNow) {
  if (!pending_ || results_.empty()) return;
  pending_ = false;
  LevelResult& r = results_.back();
  r.coins = coinsNow - coinsAtStart_;
  static const char* const kPowers[] = {"zap", "burn", "bombs"};
  const std::string power =
      r.power >= 0 && r.power < 3
          ? fmt::format("  power {}{}", kPowers[r.power], r.powerRan ? "" : " (not granted)")
          : std::string();
  const std::string weapon = r.weapon.empty() ? std::string() : "  with " + r.weapon;
  const std::string gems =
      r.gems > 0 || r.kind.rfind("bonus", 0) == 0
          ? fmt::format("  {} of {} gem{}", r.gems, r.gemsInLevel, r.gemsInLevel == 1 ? "" : "s")
          : std::string();
  const std::string character =
      r.characterId < 0
          ? std::string()
          : fmt::format("  as {} ({}){}", r.character, r.characterId, r.trial ? " on trial" : "");
  const std::string minis = r.kind == "boss" || r.kind == "multiplier"
                                ? fmt::format("  {} mini players killed", r.minisKilled)
                                : std::string();
  std::fprintf(
      out_, "level %3d  %-10s  %-4s  %6.1f s  %3d flings  %2d bones left  %+5d coins%s%s%s%s%s%s\n",
      r.level, r.kind.c_str(), r.won ? "won" : "lost", r.seconds, r.flings, r.bonesLeft, r.coins,
      gems.c_str(), r.revives > 0 ? "  revived" : "", power.c_str(), weapon.c_str(), minis.c_str(),
      character.c_str());
  std::fflush(out_);
}

bool Bot::clearStartPanels(eng::World& world, game::gameManager& gm) {
  // The plain claim (with --bot-ads the doubled one first, once: an ad that earns nothing
  // leaves the plain claim); "later", never the store page. The claimed panel stays up
  // while its coins fly: wait for it, so they count for no level.
  const bool avoidAds = !watchAds || dailyAdTried_;
  if (tapButtonUnder(world, gm.dailyBonusPanel.get(), avoidAds)) {
    dailyAdTried_ = dailyAdTried_ || !avoidAds;
    return true;
  }
  return tapButtonUnder(world, gm.ratingPanel.get(), true) ||
         eng::activeInHierarchy(gm.dailyBonusPanel);
}

void Bot::play(eng::World& world, game::gameManager& gm) {
  eng::Input* in = input(world);
  game::Player* player = gm.getPlayer();
  eng::Camera* cam = eng::Camera::main(world);
  if (!in || !player || !player->spine || !cam) return;
  // An attack power is breaking bones on its own and the fling is blocked: watch.
  if (player->blockControl && dragFramesLeft_ == 0) return;
  const double now = world.time().time;

  if (framesSinceAimed_ >= 0 && ++framesSinceAimed_ == 3) {
    // A few frames after an aimed fling's release (the game reads it a frame later):
    // what the body took of it.
    aim_.observe(measureBody(player->object(), player->spine.get()),
                 2.0f * static_cast<float>(world.time().deltaTime));
    framesSinceAimed_ = -1;
  }
  if (dragFramesLeft_ > 0) {
    --dragFramesLeft_;
    eng::InputEvent e;
    const float t = 1.0f - static_cast<float>(dragFramesLeft_) / static_cast<float>(dragTotal_);
    // Each leg runs from one end to the other; the odd ones come back.
    const float legs = static_cast<float>(dragLegs_) * t;
    const float leg = std::min(std::floor(legs), static_cast<float>(dragLegs_ - 1));
    const float along = legs - leg;
    const float k = static_cast<int>(leg) % 2 == 0 ? along : 1.0f - along;
    if (dragAroundBody_)
      e.position = eng::Vec2(cam->worldToScreenPoint(player->spine->transform().position() +
                                                     glm::mix(swingFrom_, swingTo_, k)));
    else
      e.position = glm::mix(dragFrom_, dragTo_, k);
    e.type = eng::InputEvent::Type::PointerMove;
    in->push(e);
    if (dragFramesLeft_ == 0) {
      e.type = eng::InputEvent::Type::PointerUp;
      in->push(e);
      lastFlingAt_ = now;
      if (dragFlings_) ++flingsSent_;
      if (std::exchange(aimPending_, false)) framesSinceAimed_ = 0;
    }
    return;
  }
  if (shop_ != Shop::Done && shopWeapon(world, gm)) return;
  if (capSpent()) return;

  // Wait for the ragdoll to come to rest (or give up waiting).
  const eng::Vec3 spine = player->spine->transform().position();
  float speed = 0.0f;
  if (auto* rb = player->spine->getComponent<eng::Rigidbody>()) speed = glm::length(rb->velocity());
  if (speed < kSettleSpeed) {
    if (quietSince_ < 0) quietSince_ = now;
  } else {
    quietSince_ = -1.0;
  }
  const bool settled = quietSince_ >= 0 && now - quietSince_ > 0.25;
  // Lying on a hazard keeps breaking bones (it re-arms every 0.3 s): stay while it does.
  if (gm.BoneCount() != lastBones_) {
    lastBones_ = gm.BoneCount();
    lastBreakAt_ = now;
  }
  const bool stillBreaking = now - lastBreakAt_ < 1.2;
  // A bonus level is won by its gems: flings aimed at them, in the air too.
  if (gm.state().isBonusLevel && !gm.state().isBonusHitLevel && now >= nextActionAt_ &&
      playGems(world, gm, *player, settled))
    return;
  if (now < nextActionAt_ || stillBreaking || (!settled && now - lastFlingAt_ < kMaxFlightSeconds))
    return;

  if (useWeapon(world, gm)) return;

  // Aim at an obstacle it can see, taking each in turn (nearest first) and varying the
  // arc, the angle and the strength from one fling to the next, so a miss is not
  // repeated; without an obstacle, across the room.
  struct Target {
    float score;
    eng::Vec3 at;
    bool low;
  };
  std::vector<Target> targets;
  for (eng::Object* o : world.findObjectsWithTag("obstacle")) {
    const eng::Vec3 p = o->transform().position();
    if (cam->worldToScreenPoint(p).z <= 0) continue;
    // Hazards near the floor count as nearer: landing on one keeps breaking bones.
    const bool low = p.y < spine.y + 1.0f;
    targets.push_back({glm::distance(p, spine) * (low ? 0.6f : 1.0f), p, low});
  }
  std::sort(targets.begin(), targets.end(),
            [](const Target& a, const Target& b) { return a.score < b.score; });
  static constexpr float kLift[] = {0.3f, 0.15f, 0.5f};
  static constexpr float kTurn[] = {0.0f, 12.0f, -12.0f, 24.0f, -24.0f};
  static constexpr float kStrength[] = {1.0f, 0.7f, 0.85f, 0.55f};
  const int n = flingIndex_++;
  eng::Vec3 dir;
  float strength = 1.0f;
  FlingAim::Fling ballistic;
  // Lying on a low hazard that has stopped breaking bones: a short push along it drags
  // the limbs still whole over its spikes, the way a player slides the body across.
  const Target* under = nullptr;
  for (const Target& t : targets)
    if (t.low && std::abs(t.at.x - spine.x) < 1.6f && spine.y - t.at.y < 1.4f) under = &t;
  // A multiplier room is won through its gates: fly through the nearest one first.
  const game::LevelState& level = gm.state();
  const game::BossMultiplier* gate = nullptr;
  if (level.isMultiplierLevel && level.miniPlayersAlive() == 0 && level.miniPlayersKilled() == 0)
    for (const game::BossMultiplier* g : world.findObjectsOfType<game::BossMultiplier>())
      if (!gate || glm::distance(g->transform().position(), spine) <
                       glm::distance(gate->transform().position(), spine))
        gate = g;
  if (gate) {
    slidesHere_ = 0;
    // Through its middle, a little high so the body is still rising there; harder the
    // farther it is, and varied from one try to the next.
    dir = gate->transform().position() - spine;
    dir.z = 0.0f;
    dir.y += 0.3f + 0.25f * static_cast<float>(n % 3);
    dir.x += 0.3f * static_cast<float>(n % 5 - 2);
    strength = std::clamp(glm::length(dir) / 3.5f, 0.6f, 1.0f);
  } else if (gm.BoneCount() <= 0 && level.miniPlayersAlive() > 0) {
    slidesHere_ = 0;
    // Every bone is broken and copies are left: every fling flings them too. Down into
    // the floor, a copy lying there cannot move, and a fling that does not move it is a
    // hit; now and then across the room, to knock the ones on ledges down.
    const float side = (n % 2) ? 1.0f : -1.0f;
    dir = n % 4 == 3 ? eng::Vec3(side, 0.4f, 0.0f) : eng::Vec3(0.2f * side, -1.0f, 0.0f);
    strength = 0.6f;
  } else if (under && slidesHere_ < 2) {
    ++slidesHere_;
    const float side = (under->at.x - spine.x) >= 0.0f ? 1.0f : -1.0f;
    dir = eng::Vec3(side * (slidesHere_ == 1 ? 1.0f : -1.0f), 0.35f, 0.0f);
    strength = 0.3f;
  } else if (!targets.empty()) {
    slidesHere_ = 0;
    // Mostly the nearest few; now and then any of them.
    const size_t pick = (n % 4 == 3)
                            ? static_cast<size_t>(n / 4) % targets.size()
                            : static_cast<size_t>(n % 4) % std::min<size_t>(3, targets.size());
    // With few bones left, the ones still whole must be the ones that meet the hazard:
    // aim one of them, not the spine, at it (taking them in turn). A hit breaks the bone
    // that touched, and the last ones are often the upper arms and legs, which the
    // spine's own flight carries past a hazard in the shadow of the rest.
    eng::Vec3 from = spine;
    if (gm.BoneCount() > 0 && gm.BoneCount() <= kFewBones) {
      std::vector<eng::Vec3> whole;
      for (const auto& j : player->configureJoints)
        if (j)
          if (eng::Object* b = j->object().find("bone"); b && b->activeSelf())
            whole.push_back(j->object().transform().position());
      if (!whole.empty()) from = whole[static_cast<size_t>(n) % whole.size()];
    }
    dir = targets[pick].at - from;
    dir.z = 0.0f;
    const float distance = glm::length(dir);
    // Gravity pulls the flight down: aim above the target, more for distant ones.
    dir.y += kLift[(n / 3) % 3] * distance + 0.4f;
    const float turn = glm::radians(kTurn[(n / 9) % 5]);
    dir = eng::Vec3(dir.x * std::cos(turn) - dir.y * std::sin(turn),
                    dir.x * std::sin(turn) + dir.y * std::cos(turn), 0.0f);
    // A near hazard wants a softer fling than a far one, or the body sails past it.
    strength = kStrength[(n / 2) % 4] * std::clamp(0.45f + distance / 9.0f, 0.5f, 1.0f);
    // Every other fling flies the body's centre of mass there as a thrown stone flies
    // (with the whole bone's offset), topping out a little, more or much above it in
    // turn; the others keep the looser aim above, which tumbles the body into what a
    // clean throw passes by.
    if (n % 2 == 0) {
      static constexpr float kTops[] = {0.3f, 0.8f, 1.5f};
      aim_.setForce(player->force);
      const BodyState body = measureBody(player->object(), player->spine.get());
      const eng::Vec3 goal = targets[pick].at - (from - body.centre);
      ballistic = aim_.through(body, goal, kTops[(n / 2) % 3]);
    }
  } else {
    slidesHere_ = 0;
    const float side = (n % 2) ? 1.0f : -1.0f;
    dir = eng::Vec3(side, 1.2f, 0.0f);
  }
  if (glm::length(dir) < 1e-3f) dir = eng::Vec3(0, 1, 0);
  dir = glm::normalize(dir);
  float dragLength = std::max(kMinDrag, kDragLength * strength);
  if (ballistic.dragLength > 0.0f) {
    dir = ballistic.dir;
    dragLength = ballistic.dragLength;
  }

  // Press on the character, drag along the fling direction at the character's depth.
  const eng::Vec3 s0 = cam->worldToScreenPoint(spine);
  const eng::Vec3 s1 = cam->worldToScreenPoint(spine + dir * dragLength);
  eng::Vec2 from(s0.x, s0.y), to(s1.x, s1.y);
  // Keep the press off the interface; shift it (and the drag) until it is clear.
  if (auto* ui = world.get<eng::UiSystem>()) {
    for (int tries = 0; tries < 6 && ui->handlerObjectAt(world, from); ++tries) {
      const eng::Vec2 shift(0.0f, -60.0f);
      from += shift;
      to += shift;
    }
  }
  drag(world, from, to, kDragFrames, true);
}

bool Bot::playGems(eng::World& world, game::gameManager& gm, game::Player& player, bool settled) {
  std::vector<const eng::Object*> gems;
  for (game::diamondScript* g : world.findObjectsOfType<game::diamondScript>())
    if (!g->isCollected()) gems.push_back(&g->object());
  eng::Camera* cam = eng::Camera::main(world);
  if (gems.empty() || cam == nullptr) return false;
  const double now = world.time().time;
  const BodyState body = measureBody(player.object(), player.spine.get());
  // High up and about to fall: a fling there climbs on from the top of the last one, as
  // a player flings again before the body comes down.
  const bool flying = !settled && now - lastFlingAt_ > 0.3;
  const bool high = gm.state().hasRoom() && body.centre.y > gm.state().yBounds.y + 1.6f;
  const bool atTop = flying && high && body.velocity.y < 0.8f && body.velocity.y > -2.5f;
  if (!settled && !atTop && now - lastFlingAt_ < kMaxFlightSeconds) return true;
  // A short drag in the air, so the body has not fallen far when it lets go.
  const int frames = atTop ? 3 : kDragFrames;
  const float dt = static_cast<float>(frames) * static_cast<float>(world.time().deltaTime);
  FlingAim::Fling fling;
  if (!aimAtGems(gems, body.after(dt, 9.81f), atTop, player.force, fling)) return true;
  const eng::Vec3 spine = player.spine->transform().position();
  const eng::Vec3 s0 = cam->worldToScreenPoint(spine);
  const eng::Vec3 s1 = cam->worldToScreenPoint(spine + fling.dir * fling.dragLength);
  eng::Vec2 from(s0.x, s0.y), to(s1.x, s1.y);
  if (auto* ui = world.get<eng::UiSystem>()) {
    for (int tries = 0; tries < 6 && ui->handlerObjectAt(world, from); ++tries) {
      from.y -= 60.0f;
      to.y -= 60.0f;
    }
  }
  aim_.flung(fling);
  aimPending_ = true;
  drag(world, from, to, frames, true);
  return true;
}

bool Bot::aimAtGems(const std::vector<const eng::Object*>& allGems, const BodyState& body,
                    bool inFlight, float force, FlingAim::Fling& fling) {
  aim_.setForce(force);
  // From the air only the gems above: the body falls to the others on its own.
  std::vector<const eng::Object*> gems;
  for (const eng::Object* g : allGems)
    if (!inFlight || g->transform().position().y > body.centre.y - 0.5f) gems.push_back(g);
  if (gems.empty()) return false;
  // Tries at the same gem vary how high the flight tops out, so a miss is not repeated;
  // after three the next gem in reach has its turn.
  auto keepAt = [&](const eng::Object* o) {
    if (o != aimedAt_) {
      aimedAt_ = o;
      triesAtAim_ = 0;
    }
    return triesAtAim_++;
  };
  static constexpr float kAbove[] = {0.4f, 0.9f, 0.2f, 1.4f};
  // A gem just above a ledge is met coming down onto it: from below the ledge is in the
  // way.
  auto onLedge = [](const eng::Object* g) {
    const eng::Vec3 p = g->transform().position();
    if (g->parent() == nullptr) return false;
    for (const eng::Object* piece : g->parent()->children()) {
      const auto* c = piece->getComponent<eng::Collider>();
      if (c == nullptr || c->isTrigger) continue;
      eng::Vec3 lo, hi;
      c->bounds(lo, hi);
      if (p.x > lo.x - 0.3f && p.x < hi.x + 0.3f && hi.y < p.y && hi.y > p.y - 1.5f) return true;
    }
    return false;
  };
  std::vector<std::pair<float, const eng::Object*>> inReach;
  for (const eng::Object* g : gems) {
    const eng::Vec3 p = g->transform().position();
    if (aim_.canReach(body, p, 0.4f, onLedge(g)))
      inReach.emplace_back(glm::distance(p, body.centre), g);
  }
  std::sort(inReach.begin(), inReach.end());
  if (!inReach.empty()) {
    size_t pick = 0;
    if (aimedAt_ != nullptr && triesAtAim_ >= 3)
      for (size_t i = 0; i < inReach.size(); ++i)
        if (inReach[i].second == aimedAt_) pick = (i + 1) % inReach.size();
    const eng::Object* g = inReach[pick].second;
    const int tries = keepAt(g);
    fling = aim_.through(body, g->transform().position(), kAbove[tries % 4], onLedge(g));
    return true;
  }
  // No gem in reach: onto the ledge in reach that lands the body nearest one. The
  // ledges are what the gems are laid out among: their group's other solid pieces.
  const eng::Object* bestLedge = nullptr;
  eng::Vec3 bestLanding(0.0f);
  float bestScore = 1e9f;
  for (const eng::Object* g : inFlight ? std::vector<const eng::Object*>() : gems) {
    const eng::Object* group = g->parent();
    if (group == nullptr) continue;
    for (const eng::Object* piece : group->children()) {
      if (piece->getComponent<game::diamondScript>() != nullptr) continue;
      const auto* c = piece->getComponent<eng::Collider>();
      if (c == nullptr || c->isTrigger) continue;
      eng::Vec3 lo, hi;
      c->bounds(lo, hi);
      const eng::Vec3 landing((lo.x + hi.x) * 0.5f, hi.y + 0.6f, 0.0f);
      if (landing.y < body.centre.y + 0.3f) continue;  // not a climb
      if (!aim_.canReach(body, landing, 0.8f, true)) continue;
      float nearest = 1e9f;
      for (const eng::Object* other : gems)
        nearest = std::min(nearest, glm::distance(other->transform().position(), landing));
      if (nearest < bestScore) {
        bestScore = nearest;
        bestLedge = piece;
        bestLanding = landing;
      }
    }
  }
  if (bestLedge != nullptr) {
    const int tries = keepAt(bestLedge);
    fling = aim_.through(body, bestLanding, 0.8f + 0.3f * static_cast<float>(tries % 3), true);
    return true;
  }
  // Nothing in reach: the strongest fling toward the nearest gem, to fling on from its
  // top.
  const eng::Object* nearest = gems.front();
  for (const eng::Object* g : gems)
    if (glm::distance(g->transform().position(), body.centre) <
        glm::distance(nearest->transform().position(), body.centre))
      nearest = g;
  keepAt(nearest);
  fling = aim_.through(body, nearest->transform().position(), 0.4f);
  return true;
}

void Bot::drag(eng::World& world, eng::Vec2 from, eng::Vec2 to, int frames, bool fling, int legs) {
  eng::Input* in = input(world);
  if (!in) return;
  eng::InputEvent e;
  e.type = eng::InputEvent::Type::PointerDown;
  e.position = from;
  in->push(e);
  dragFrom_ = from;
  dragTo_ = to;
  dragTotal_ = dragFramesLeft_ = std::max(1, frames);
  dragFlings_ = fling;
  dragLegs_ = std::max(1, legs);
  dragAroundBody_ = false;
}

void Bot::swing(eng::World& world, eng::Vec3 from, eng::Vec3 to, int frames, int legs) {
  game::gameManager* gm = gm_.get();
  game::Player* player = gm ? gm->getPlayer() : nullptr;
  eng::Camera* cam = eng::Camera::main(world);
  if (!player || !player->spine || !cam) return;
  const eng::Vec3 spine = player->spine->transform().position();
  const eng::Vec2 at(cam->worldToScreenPoint(spine + from));
  drag(world, at, at, frames, false, legs);
  dragAroundBody_ = true;
  swingFrom_ = from;
  swingTo_ = to;
}

int Bot::chooseWeapon(const game::gameManager& gm) const {
  const int level = gm.state().level;
  // The kinds in turn, the ones won with least first: a kind that lost its level (a hard
  // room, or too few coins for it) comes again before one that has already won.
  int order[kWeaponKinds];
  for (int turn = 0; turn < kWeaponKinds; ++turn) order[turn] = (weaponWins_ + turn) % kWeaponKinds;
  std::stable_sort(std::begin(order), std::end(order),
                   [&](int a, int b) { return kindWins_[a] < kindWins_[b]; });
  for (int turn = 0; turn < kWeaponKinds; ++turn) {
    const auto kind = static_cast<WeaponKind>(order[turn]);
    int best = -1;
    for (size_t i = 0;
         i < gm.weapons().weaponPrice.size() && i < gm.weapons().weaponUnlockAt.size(); ++i) {
      const int id = static_cast<int>(i);
      if (weaponKind(gm, id) != kind || gm.weapons().weaponUnlockAt[i] > level) continue;
      if (gm.weapons().weaponPrice[i] > gm.COINS()) continue;
      if (best < 0 ||
          gm.weapons().weaponPrice[i] > gm.weapons().weaponPrice[static_cast<size_t>(best)])
        best = id;
    }
    if (best >= 0) return best;
  }
  return -1;
}

bool Bot::shopWeapon(eng::World& world, game::gameManager& gm) {
  const double now = world.time().time;
  if (now < nextActionAt_) return true;
  if (!gm.state().isNormalLevel()) {
    shop_ = Shop::Done;
    return false;
  }
  // The weapon button does not come on every level (not on level 2): give up on it.
  if (shop_ == Shop::Idle && now - levelStart_ > 6.0) {
    shop_ = Shop::Done;
    return false;
  }
  nextActionAt_ = now + 0.4;
  // Announcements first: each page's button closes it.
  if (eng::activeInHierarchy(gm.weaponUnlockPanel)) {
    for (eng::Object* page : gm.weaponUnlockPanel->children())
      if (page->activeSelf())
        if (eng::Object* ok = page->find("Ok"))
          if (auto* rt = ok->getComponent<eng::RectTransform>()) {
            tap(world, rt->screenRect().center());
            return true;
          }
  }
  if (shop_ == Shop::Idle) {
    wantWeapon_ = chooseWeapon(gm);
    eng::Object* button = gm.weaponeCenterButton ? &gm.weaponeCenterButton->object() : nullptr;
    if (wantWeapon_ < 0 || button == nullptr || !button->activeInHierarchy() ||
        button->transform().localScale().x < 0.99f) {
      if (wantWeapon_ < 0) shop_ = Shop::Done;
      return shop_ != Shop::Done;
    }
    tap(world, button->getComponent<eng::RectTransform>()->screenRect().center());
    shop_ = Shop::Open;
    return true;
  }
  // The panel is up: bring the entry into view, then buy it.
  if (!eng::activeInHierarchy(gm.weaponePanel)) {
    shop_ = Shop::Done;
    return false;
  }
  eng::Object* entry = gm.weapon_list[static_cast<size_t>(wantWeapon_)].get();
  eng::Object* coin = entry ? entry->find("coin") : nullptr;
  eng::ScrollView* scroll = nullptr;
  for (eng::Object* o = entry; o && !scroll; o = o->parent())
    scroll = o->getComponent<eng::ScrollView>();
  if (coin == nullptr || scroll == nullptr) {
    shop_ = Shop::Done;
    return false;
  }
  const eng::Rect view = scroll->object().getComponent<eng::RectTransform>()->screenRect();
  const eng::Rect button = coin->getComponent<eng::RectTransform>()->screenRect();
  const float margin = 20.0f;
  if (button.min.y < view.min.y + margin || button.max.y > view.max.y - margin) {
    // Screen y runs down: an entry below the view needs the finger to move up.
    const float need = button.center().y - view.center().y;
    const float step = std::clamp(need, -view.height() * 0.4f, view.height() * 0.4f);
    const eng::Vec2 from(view.center().x, view.center().y + step * 0.5f);
    drag(world, from, from - eng::Vec2(0.0f, step), 6, false);
    return true;
  }
  // Pressed and let go a frame later, as a finger taps: a press and release in one frame
  // would also be the first touch the new weapon sees, and a waiting melee weapon is
  // grabbed by the first touch.
  drag(world, button.center(), button.center(), 2, false);
  current_.weapon = gm.weapons().weaponName[static_cast<size_t>(wantWeapon_)];
  boughtKind_ = static_cast<int>(weaponKind(gm, wantWeapon_));
  shop_ = Shop::Done;
  nextActionAt_ = now + 0.5;
  return true;
}

bool Bot::useWeapon(eng::World& world, game::gameManager& gm) {
  game::Player* player = gm.getPlayer();
  eng::Camera* cam = eng::Camera::main(world);
  if (!player || !player->spine || !cam || current_.weapon.empty()) return false;
  const eng::Vec3 spine = player->spine->transform().position();
  auto screen = [&](eng::Vec3 p) { return eng::Vec2(cam->worldToScreenPoint(p)); };
  eng::Object* held = gm.weapons().currentWeapone.get();
  const int n = weaponUses_++;
  const float side = (n % 2) ? 1.0f : -1.0f;
  if (held && held->getComponent<game::Guns>()) {
    // Hold the gun up beside the ragdoll for five seconds, carried over the body to its
    // other side: it fires at whichever bone is nearest, and a broken one breaks no more.
    swing(world, eng::Vec3(-side * 2.2f, 1.2f, 0.0f), eng::Vec3(side * 2.2f, 1.4f, 0.0f), 300, 1);
    return true;
  }
  if (auto* flame = held ? held->getComponent<game::FlameThrower>() : nullptr;
      flame && !flame->isFlame) {
    // Hold the flame on the body from a little off its side for four seconds, rising
    // over it to the other side: the flame follows the spine wherever the body goes.
    swing(world, eng::Vec3(-side * 2.4f, 0.4f, 0.0f), eng::Vec3(side * 2.4f, 1.6f, 0.0f), 240, 1);
    return true;
  }
  if (auto* melee = held ? held->getComponent<game::pickWeapone>() : nullptr;
      melee && !melee->isPickWeapon) {
    // Grab it and swing it through the body, from one side to the other and back, for
    // five seconds: it serves that one touch.
    swing(world, eng::Vec3(side * 2.0f, 1.2f, 0.0f), eng::Vec3(-side * 2.0f, 0.2f, 0.0f), 300, 11);
    return true;
  }
  if (weaponKind(gm, gm.weapons().selectedWeaponeId) == WeaponKind::Thrown && n % 4 != 3 &&
      n < 24) {
    // A short tap throws one at the ragdoll: three from around its top in turn (a copy
    // flies at the bone nearest it, and one already broken breaks no more), then a fling
    // to turn the body over.
    static constexpr float kAngles[] = {25.0f, 155.0f, 70.0f, 110.0f, 45.0f, 135.0f, 90.0f};
    const float a = glm::radians(kAngles[static_cast<size_t>(n) % 7]);
    eng::Vec2 at = screen(spine + 2.6f * eng::Vec3(std::cos(a), std::sin(a), 0.0f));
    if (auto* ui = world.get<eng::UiSystem>())
      for (int tries = 0; tries < 6 && ui->handlerObjectAt(world, at); ++tries) at.y += 60.0f;
    tap(world, at);
    nextActionAt_ = world.time().time + 0.4;
    return true;
  }
  return false;
}

bool Bot::tick(eng::World& world) {
  if (done_) return false;
  const double now = world.time().time;
  if (now > giveUpAfter) {
    if (game::gameManager* gm = world.findObjectOfType<game::gameManager>(true))
      reportLevel(gm->COINS());
    std::fprintf(out_, "bot: gave up after %.0f s of play\n", now);
    printSummary();
    done_ = true;
    return false;
  }
  if (handleAdCard(world)) return true;
  game::gameManager* gm = world.findObjectOfType<game::gameManager>(true);
  if (!gm) return true;
  if (gm != gm_.get()) {
    // A new scene while a run was on: the level ended without the bot seeing its
    // outcome screen (a developer jump, say); it counts as not won.
    if (phase_ == Phase::Playing) endLevel(world, false);
    reportLevel(gm->COINS());
    beginLevel(world, *gm);
  }

  switch (phase_) {
    case Phase::Loading:
      break;
    case Phase::Starting:
      // The normal levels are won: a special level the schedule puts before the next
      // one is still played (its rules are the game's too), then the bot stops.
      if (normalWins_ >= target_ && now >= nextActionAt_ && gm->state().isNormalLevel()) {
        printSummary();
        done_ = true;
        return false;
      }
      if (gm->state().gameStarted) {
        current_.level = gm->state().level;
        current_.kind = levelKind(gm->state());
        current_.characterId = gm->creativeCharIndex != -1 ? -1 : gm->characterId();
        if (current_.characterId >= 0 &&
            current_.characterId < static_cast<int>(gm->player_name.size()))
          current_.character = gm->player_name[static_cast<size_t>(current_.characterId)];
        if (const game::Roster* roster = game::Roster::of(world))
          current_.trial = roster->trialRestores() != -1;
        coinsAtStart_ = gm->COINS();
        if (current_.level != capLevel_ || current_.kind != capKind_) {
          capLevel_ = current_.level;
          capKind_ = current_.kind;
          flingsBefore_ = 0;
        }
        phase_ = Phase::Playing;
        nextActionAt_ = now + 0.3;
        break;
      }
      if (now >= nextActionAt_ && clearStartPanels(world, *gm)) {
        nextActionAt_ = now + 0.7;
      } else if (now >= nextActionAt_ && rosterBeforeRun(world, *gm)) {
        nextActionAt_ = now + 0.7;
      } else if (now >= nextActionAt_ && usePowers && !powerTried_) {
        // A free power starts the run at once; a paid one once its ad is watched (the
        // card holds game time). With no power to take, the start control follows.
        const PowerTap t = tapAttackPower(world, *gm);
        powerTried_ = t != PowerTap::Wait;
        nextActionAt_ = now + (t == PowerTap::Tapped ? 1.5 : 0.25);
      } else if (now >= nextActionAt_) {
        // The start control: any active button that calls startGame.
        for (game::ButtonCall* call : world.findObjectsOfType<game::ButtonCall>()) {
          if (call->method != "startGame") continue;
          auto* rt = call->object().getComponent<eng::RectTransform>();
          auto* b = call->object().getComponent<eng::Button>();
          if (!rt || !b || !b->isInteractable()) continue;
          const eng::Rect r = rt->screenRect();
          tap(world, (r.min + r.max) * 0.5f);
          break;
        }
        nextActionAt_ = now + 0.5;
      }
      break;
    case Phase::Playing:
      current_.bonesLeft = gm->BoneCount();
      current_.gems = gm->state().gemsCollected;
      current_.gemsInLevel = gm->state().gemsCollected + gm->state().totalCoinsInLevel;
      current_.minisKilled = gm->state().miniPlayersKilled();
      // The game's own count of the level's flings, where it keeps one; else the drags
      // the bot made to fling.
      if (const game::BoneTally* tally = game::BoneTally::of(world))
        current_.flings = tally->flings();
      else
        current_.flings = flingsSent_;
      if (game::Player* p = gm->getPlayer(); p && p->blockControl) current_.powerRan = true;
      if (eng::activeInHierarchy(gm->levelCompletePanel) ||
          (gm->BoneCount() <= 0 && !gm->state().gameStarted)) {
        endLevel(world, true);
      } else if (eng::activeInHierarchy(gm->gameOverPanel)) {
        eng::Button* revive = gm->reviveButton.get();
        if (watchAds && current_.revives == 0 && revive && revive->isActiveAndEnabled() &&
            revive->isInteractable()) {
          // Take the offer once: the rewarded ad, watched to the end, revives the run.
          if (auto* rt = revive->object().getComponent<eng::RectTransform>()) {
            tap(world, rt->screenRect().center());
            ++current_.revives;
            phase_ = Phase::Reviving;
            reviveDeadline_ = now + 4.0;
            break;
          }
        }
        endLevel(world, false);
      } else if (capSpent() && dragFramesLeft_ == 0 &&
                 now - lastFlingAt_ > kMaxFlightSeconds + 1.5) {
        // The cap is spent and the last fling has had its time: the level is not won.
        endLevel(world, false);
        reportLevel(gm->COINS());
        std::fprintf(out_, "bot: gave up on level %d (%s) after %d flings\n", current_.level,
                     current_.kind.c_str(), flingsBefore_);
        printSummary();
        done_ = true;
        return false;
      } else if (gm->state().gameStarted) {
        play(world, *gm);
      }
      break;
    case Phase::Reviving:
      // No ad came (none loaded) or it was not granted: the loss stands.
      if (gm->state().gameStarted && !eng::activeInHierarchy(gm->gameOverPanel)) {
        phase_ = Phase::Playing;
        nextActionAt_ = now + 0.3;
      } else if (now >= reviveDeadline_) {
        endLevel(world, false);
      }
      break;
    case Phase::Ended:
      if (now >= nextActionAt_ && takeReveal(world, *gm)) {
        nextActionAt_ = now + 0.7;
      } else if (now >= nextActionAt_) {
        eng::Object* panel = current_.won ? gm->levelCompletePanel.get() : gm->gameOverPanel.get();
        // A reward button is worth two tries per screen; then the plain way on.
        const bool wantAd = watchAds && current_.won && adTapsHere_ < 2;
        if (tapButtonUnder(world, panel, !wantAd) && wantAd) ++adTapsHere_;
        nextActionAt_ = now + 0.7;
      }
      break;
  }
  return true;
}

bool Bot::capSpent() const {
  // A bonus level ends with its clock, won either way: it has no cap.
  return flingCap > 0 && current_.kind.rfind("bonus", 0) != 0 &&
         flingsBefore_ + current_.flings >= flingCap;
}

bool Bot::tapObject(eng::World& world, eng::Object* o) {
  auto* b = o ? o->getComponent<eng::Button>() : nullptr;
  auto* rt = o ? o->getComponent<eng::RectTransform>() : nullptr;
  if (!b || !rt || !b->isActiveAndEnabled() || !b->isInteractable()) return false;
  tap(world, rt->screenRect().center());
  return true;
}

bool Bot::takeReveal(eng::World& world, game::gameManager& gm) {
  eng::Object* reveal = gm.unlockCharacterUI.get();
  if (!reveal || !reveal->activeInHierarchy()) return false;
  // The claim is a rewarded ad: taken when watching ads; otherwise the plain way on,
  // which keeps the character too.
  if (watchAds && adTapsHere_ < 2 && tapObject(world, reveal->findDeep("Button-Claim"))) {
    ++adTapsHere_;
    return true;
  }
  return tapObject(world, reveal->findDeep("Button-ok")) ||
         tapObject(world, reveal->findDeep("Button-NoThanks"));
}

bool Bot::rosterBeforeRun(eng::World& world, game::gameManager& gm) {
  const game::Roster* roster = game::Roster::of(world);
  if (!roster) return false;
  eng::Object* panel = gm.characterPanel.get();
  auto* shop = panel ? panel->getComponent<game::CharacterSelectionPanel>() : nullptr;
  const std::vector<int> owned = roster->owned();
  const int newest = owned.empty() ? -1 : owned.back();
  // A trial plays its level as it is; so does a special level.
  const bool wants = shop && newest >= 0 && roster->selected() != newest &&
                     roster->trialRestores() == -1 && gm.state().isNormalLevel();
  if (skins_ == Skins::Idle && wants) {
    if (!tapObject(world, gm.skinSelectionButton.get())) return false;
    skins_ = Skins::Open;
    skinsStep_ = 0;
    return true;
  }
  if (skins_ == Skins::Open) {
    if (!panel->activeInHierarchy()) {
      skins_ = Skins::Done;
      return false;
    }
    eng::Object* card = newest < static_cast<int>(shop->characters.size())
                            ? shop->characters[static_cast<size_t>(newest)].get()
                            : nullptr;
    ++skinsStep_;
    // Its tab, then its card's select button, then the close button.
    if (card && !card->activeInHierarchy() && skinsStep_ < 6) {
      for (size_t t = 0; t < shop->tabs.size(); ++t)
        if (shop->tabs[t] && card->isChildOf(shop->tabs[t].get()) && t < shop->tabButtons.size() &&
            shop->tabButtons[t] && tapObject(world, &shop->tabButtons[t]->object()))
          return true;
    }
    if (card && roster->selected() != newest && skinsStep_ < 8 &&
        tapObject(world, card->find("SelectButton")))
      return true;
    if (tapObject(world, panel->findDeep("Close"))) {
      skins_ = Skins::Done;
      return true;
    }
    return true;
  }
  if (panel && panel->activeInHierarchy()) return true;  // still sliding away
  // The bubble: free, or for an ad when watching them.
  game::characterBubble* bubble = gm.characterBubble.get();
  if (!bubbleTried_ && bubble && bubble->object().activeInHierarchy() && bubble->offered >= 0 &&
      (bubble->free || watchAds) && trialLevel_ != gm.state().level) {
    bubbleTried_ = true;
    trialLevel_ = gm.state().level;
    return tapObject(world, &bubble->object());
  }
  return false;
}

void Bot::printSummary() {
  int won = 0, lost = 0, special = 0, flings = 0, powers = 0;
  double seconds = 0;
  for (const LevelResult& r : results_) {
    powers += r.powerRan ? 1 : 0;
    (r.won ? won : lost)++;
    if (r.kind != "normal") ++special;
    flings += r.flings;
    seconds += r.seconds;
  }
  std::fprintf(out_,
               "bot: %s: %d of %d normal levels won; %zu levels played (%d won, %d lost, %d "
               "special), %d flings, %.1f s, %d ads closed (%d rewarded watched)%s\n",
               normalWins_ >= target_ ? "done" : "stopped", normalWins_, target_, results_.size(),
               won, lost, special, flings, seconds, adsClosed_, rewardedWatched_,
               usePowers ? fmt::format(", {} attack powers used", powers).c_str() : "");
  std::fflush(out_);
}

}  // namespace bot
