// The fling hint: a hand that glides away from the character, trailing a line, until the
// player's first touch of the level.
#include "engine/core/world.h"
#include "engine/render/line_renderer.h"
#include "engine/tween/tween.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/register.h"
#include "game/services/interface_gate.h"
#include "game/services/level_state.h"
#include "game/services/tutorial_hints.h"

namespace game {

namespace {

// One glide waits this long, then takes as long again; the next starts the frame after.
constexpr float kGlideDelay = 1.0f;
constexpr float kGlideSeconds = 1.0f;
// Every glide ends at this height, in world units.
constexpr float kGlideHeight = 1.0f;
// The glide's tween id: one glide at a time, and a dismissal kills it by name.
constexpr const char* kGlideId = "tut_1";

eng::TrailRenderer* trailOf(eng::Object* tutorial) {
  eng::Object* trail = tutorial ? tutorial->find("hand/trail") : nullptr;
  return trail ? trail->getComponent<eng::TrailRenderer>() : nullptr;
}

}  // namespace

void Player::simulateTutorial() {
  if (!isTutorial || startTutorial) return;
  auto* tweens = world().get<eng::TweenSystem>();
  if (!tutorial || tweens == nullptr) return;
  startTutorial = true;
  ++tutorialGlides;

  eng::Transform& hint = tutorial->transform();
  const eng::Vec3 target(static_cast<float>(t_xPOs[static_cast<size_t>(t_id)]), kGlideHeight,
                         hint.position().z);
  t_id = (t_id + 1) % static_cast<int>(t_xPOs.size());

  const eng::Ref<eng::Object> hintRef = tutorial;
  const eng::Ref<Player> self(this);
  tweens->move(hint, target, kGlideSeconds)
      .setDelay(kGlideDelay)
      .setId(kGlideId)
      .onStart([hintRef] {
        if (!hintRef) return;
        hintRef->setActive(true);
        if (eng::TrailRenderer* trail = trailOf(hintRef.get())) trail->emitting = true;
      })
      .onUpdate([hintRef] {
        if (!hintRef) return;
        // An open panel hides the hint; the glide goes on unseen.
        const InterfaceGate* gate = InterfaceGate::of(hintRef->world());
        const bool uiClosed = gate == nullptr || !gate->panelOpen();
        if (eng::Object* hand = hintRef->find("hand"))
          hand->transform().setLocalScale(eng::Vec3(uiClosed ? 1.0f : 0.0f));
        if (!uiClosed)
          if (eng::TrailRenderer* trail = trailOf(hintRef.get())) trail->emitting = false;
      })
      .onComplete([hintRef, self] {
        if (!hintRef) return;
        if (eng::TrailRenderer* trail = trailOf(hintRef.get())) trail->emitting = false;
        hintRef->setActive(false);
        hintRef->transform().setLocalPosition(eng::Vec3(0.0f));
        if (self) self->startTutorial = false;
      });
}

void Player::disableTutorial() {
  if (!weaponTutorialDone) {
    weaponTutorialDone = true;
    const LevelState* level = levelState(world());
    if (level && level->schedule().isWeaponButtonHintLevel(level->level))
      if (const TutorialHints* hints = tutorialHints(world()))
        eng::setActive(hints->weaponButtonHand, true);
  }
  isTutorial = false;
  if (tutorial)
    if (eng::Object* hand = tutorial->find("hand")) hand->setActive(false);
  if (auto* tweens = world().get<eng::TweenSystem>()) tweens->kill(kGlideId);
}

bool Player::tutorialHandShowing() const {
  if (!tutorial || !tutorial->activeInHierarchy()) return false;
  const eng::Object* hand = tutorial->find("hand");
  return hand != nullptr && hand->activeInHierarchy() &&
         hand->transform().localScale() != eng::Vec3(0.0f);
}

nlohmann::json tutorialReport(const Player& p, const eng::World& world) {
  nlohmann::json r = nlohmann::json::object();
  const Player* player = &p;
  r["hinting"] = player->isTutorial;
  r["handShowing"] = player->tutorialHandShowing();
  r["gliding"] = player->startTutorial;
  r["glides"] = player->tutorialGlides;
  r["nextX"] = player->t_xPOs[static_cast<size_t>(player->t_id)];
  if (player->tutorial) {
    const eng::Vec3 at = player->tutorial->transform().position();
    r["handAt"] = {at.x, at.y, at.z};
  }
  const TutorialHints* hints = tutorialHints(world);
  r["weaponHint"] =
      hints != nullptr && hints->weaponButtonHand && hints->weaponButtonHand->activeInHierarchy();
  return r;
}

}  // namespace game
