#include "game/weapons/weapon_catalogue.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/template.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/controlled_character.h"
#include "game/rewards/RewardedAdButton.h"
#include "game/services/ad_services.h"
#include "game/services/advert.h"
#include "game/services/economy.h"
#include "game/services/level_state.h"
#include "game/services/roles.h"
#include "game/services/saved_progress.h"
#include "game/services/tunables.h"
#include "game/weapons/FlameThrower.h"
#include "game/weapons/Guns.h"
#include "game/weapons/bomb.h"
#include "game/weapons/pickWeapone.h"

namespace game {

namespace {

// The closing call clears what a content binding may have held this long after.
constexpr float kUiReleaseDelay = 0.05f;

void setChildActive(eng::Object* parent, const char* path, bool active) {
  if (parent == nullptr) return;
  if (eng::Object* o = parent->find(path)) o->setActive(active);
}

void setChildText(eng::Object* parent, const char* path, const std::string& text) {
  if (parent == nullptr) return;
  if (eng::Object* o = parent->find(path))
    if (auto* t = o->getComponent<eng::Text>()) t->text = text;
}

void setChildInteractable(eng::Object* parent, const char* path, bool on) {
  if (parent == nullptr) return;
  if (eng::Object* o = parent->find(path))
    if (auto* b = o->getComponent<eng::Button>()) b->interactable = on;
}

// A strip label's text read as a whole number; false when it is not one.
bool labelNumber(const eng::Text& label, int& out) {
  const std::string& s = label.text;
  if (s.empty()) return false;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > 1'000'000'000) return false;
  }
  out = static_cast<int>(v);
  return true;
}

}  // namespace

WeaponCatalogue* WeaponCatalogue::of(const eng::World& world) {
  return world.get<WeaponCatalogue>();
}

void WeaponCatalogue::show(Views views) {
  views_ = std::move(views);
  fillViews();
}

void WeaponCatalogue::fillViews() {
  weaponTemplates.clear();
  weaponPrice.clear();
  weaponUnlockAt.clear();
  weaponName.clear();
  if (!views_.defs) return;
  for (const WeaponDef& d : views_.defs->weapons) {
    weaponTemplates.push_back(d.tmpl);
    weaponPrice.push_back(d.price);
    weaponUnlockAt.push_back(d.unlockAt);
    weaponName.push_back(d.name);
  }
}

bool WeaponCatalogue::isThrownWeapon(int id) const {
  const WeaponDef* d = def(id);
  return d && d->thrown();
}

bool WeaponCatalogue::isAnnouncedWeapon(int id) const {
  const WeaponDef* d = def(id);
  return d == nullptr || d->announced;
}

void WeaponCatalogue::wireEntries() {
  for (size_t i = 0; i < views_.entries.size(); ++i) {
    eng::Object* entry = views_.entries[i].get();
    if (entry == nullptr) continue;
    const int id = static_cast<int>(i);
    // The listeners live with the entries, in the scene; the catalogue outlives them.
    if (eng::Object* coin = entry->find("coin"))
      if (auto* b = coin->getComponent<eng::Button>())
        b->onClick.addListener([this, id] { SelectWeapon(id); });
    if (eng::Object* ad = entry->find("AdButton"))
      if (auto* b = ad->getComponent<eng::Button>()) {
        b->onClick.addListener([this, id] { requestWeaponAd(id); });
        RewardedAdButton::on(*ad);
      }
  }
  AdServices* services = AdServices::of(world_);
  if (services == nullptr || !views_.owner) return;
  // A reward on its way across a scene reload waits for the next scene's owner: granted
  // on the one going away, it would be lost with it.
  constexpr bool kAwaited = true;
  services->handle(
      reward::kWeaponUnlock, *views_.owner,
      [this](int index, eng::Vec3) {
        giveWeaponForAd(index);
        return true;
      },
      kAwaited);
}

void WeaponCatalogue::requestWeaponAd(int id) {
  if (tunables(world_).isUaBuild) {
    const eng::Vec3 at = views_.owner ? views_.owner->transform().position() : eng::Vec3(0.0f);
    grantReward(world_, reward::kWeaponUnlock, id, at);
    return;
  }
  advert* ads = adService(world_);
  if (ads == nullptr || !ads->rewardedAd) return;
  ads->showRewardedAd(reward::kWeaponUnlock, id);
}

// Puts a copy of the held weapon's template beside the player. The template's own local
// transform is the placement; a player right of the room's middle gets it mirrored, so
// the weapon lies on the open side.
void WeaponCatalogue::placeHeldWeapon(int id) {
  if (id < 0 || id >= static_cast<int>(weaponTemplates.size())) return;
  const auto& tmpl = weaponTemplates[static_cast<size_t>(id)];
  if (!tmpl) return;
  eng::Object* instance = tmpl->instantiate(world_, views_.weaponeParent.get());
  if (instance == nullptr) return;
  instance->setActive(true);
  eng::Vec3 local = instance->transform().localPosition();
  const ControlledCharacter* host = role<ControlledCharacter>(world_);
  const Player* player = host ? host->getPlayer() : nullptr;
  if (player && player->spine && player->spine->transform().position().x > 0.0f) local.x = -local.x;
  instance->transform().setLocalPosition(local);
  // The catalogue is where a gun's pace is tuned.
  if (const WeaponDef* d = def(id); d && d->fireInterval > 0.0f)
    if (auto* gun = instance->getComponent<Guns>()) gun->bulleteFireTime = d->fireInterval;
  currentWeapone = instance;
}

bool WeaponCatalogue::weaponWaits() const {
  if (!currentWeapone || !currentWeapone->activeInHierarchy()) return false;
  if (const auto* gun = currentWeapone->getComponent<Guns>()) return !gun->isFire;
  if (const auto* flame = currentWeapone->getComponent<FlameThrower>()) return !flame->isFlame;
  if (const auto* melee = currentWeapone->getComponent<pickWeapone>()) return !melee->isPickWeapon;
  return false;
}

void WeaponCatalogue::SelectWeapon(int id) {
  selectWeapon(id, true);
}

void WeaponCatalogue::giveWeaponForAd(int id) {
  // The ad was the price: charging the coins too would take the weapon twice over, and
  // with too few coins the watched ad would give nothing at all.
  selectWeapon(id, false);
}

void WeaponCatalogue::selectWeapon(int id, bool charge) {
  if (views_.weaponMaterial) views_.weaponMaterial->setFloat("_Outline", 0.0f);
  if (id < 0 || id >= static_cast<int>(weaponPrice.size())) return;
  const int price = charge ? weaponPrice[static_cast<size_t>(id)] : 0;
  Economy* economy = Economy::of(world_);
  if (economy == nullptr || !economy->affords(price)) return;
  if (currentWeapone) world_.destroy(currentWeapone.get());
  currentWeapone.reset();
  selectedWeaponeId = id;
  if (!isThrownWeapon(id)) placeHeldWeapon(id);
  economy->spend(price, "weapon " + std::to_string(id));
  economy->showBalance();
  OpenCloseWeaponeMenu();
}

void WeaponCatalogue::DEV_SelectWeapon(int id) {
  if (views_.weaponMaterial) views_.weaponMaterial->setFloat("_Outline", 0.0f);
  if (id < 0 || id >= static_cast<int>(weaponPrice.size())) return;
  if (currentWeapone) world_.destroy(currentWeapone.get());
  currentWeapone.reset();
  selectedWeaponeId = id;
  if (!isThrownWeapon(id)) placeHeldWeapon(id);
  if (views_.owner) views_.owner->callMethod("exited");
}

void WeaponCatalogue::OpenCloseWeaponeMenu() {
  eng::Object* panel = views_.weaponePanel.get();
  if (panel == nullptr) return;
  eng::Object* button =
      views_.weaponeCenterButton ? &views_.weaponeCenterButton->object() : nullptr;
  if (panel->activeSelf()) {
    if (button) button->setActive(true);
    panel->setActive(false);
    if (views_.owner) views_.owner->invoke("uiOpenFlag", kUiReleaseDelay);
  } else {
    if (button) button->setActive(false);
    panel->setActive(true);  // the interface gate watches it: play waits
    UpdateWeaponStastitics();
  }
}

void WeaponCatalogue::UpdateWeaponStastitics() {
  SavedProgress& saved = SavedProgress::of(world_);
  const LevelState* state = levelState(world_);
  // Each announcement records one weapon and starts a new pass; the loop replaces the
  // recursion, so the passes run in the same order. A store that cannot keep the list
  // (read-only data) would announce the same weapon forever: each is announced once.
  std::vector<int> announced;
  for (;;) {
    const int level = state ? state->level : 0;
    const auto& entries = views_.entries;
    if (!entries.empty() && entries[0])
      setChildActive(
          entries[0].get(), "Get/Hand",
          state && state->schedule().isWeaponHintLevel(level) && !views_.isWeaponTutorialDone);
    if (saved.get(prefs::kIsNewWeapon) && views_.weaponeCenterButton)
      setChildActive(&views_.weaponeCenterButton->object(), "New", true);

    std::vector<size_t> marked;
    int announce = -1;
    const std::string recorded = saved.get(prefs::kUnlockedWeapon);
    for (size_t i = 0; i < entries.size() && announce < 0; ++i) {
      eng::Object* entry = entries[i].get();
      const int id = static_cast<int>(i);
      const int unlockAt = i < weaponUnlockAt.size() ? weaponUnlockAt[i] : 0;
      const int price = i < weaponPrice.size() ? weaponPrice[i] : 0;
      setChildText(entry, "weaponName", i < weaponName.size() ? weaponName[i] : std::string());
      setChildActive(entry, "coin", true);
      setChildActive(entry, "AdButton", true);
      const bool isRecorded = weaponIdListContains(recorded, id);
      if (level < unlockAt) {
        setChildActive(entry, "Lock", true);
        setChildText(entry, "Lock/lock-text", "LVL " + std::to_string(unlockAt));
      } else {
        setChildInteractable(entry, "coin", true);
        setChildInteractable(entry, "AdButton", true);
        setChildActive(entry, "Lock", false);
        if (isAnnouncedWeapon(id) && !isRecorded) {
          announce = id;
          break;
        }
      }
      setChildText(entry, "coin/price", std::to_string(price));
      if (price == 0) {
        setChildActive(entry, "coin", false);
        setChildActive(entry, "AdButton", false);
      }
      markStripPicture(i, isRecorded, marked);
    }
    if (announce < 0) return;
    if (std::find(announced.begin(), announced.end(), announce) != announced.end()) return;
    announced.push_back(announce);

    if (eng::Object* pages = views_.weaponUnlockPanel.get()) {
      pages->setActive(true);
      setChildActive(pages, std::to_string(announce).c_str(), true);
    }
    saved.set(prefs::kUnlockedWeapon, idListAppend(saved.get(prefs::kUnlockedWeapon), announce));
    saved.set(prefs::kIsNewWeapon, true);
  }
}

void WeaponCatalogue::markStripPicture(size_t i, bool isRecorded, std::vector<size_t>& marked) {
  eng::Object* entry = views_.entries[i].get();
  const int unlockAt = i < weaponUnlockAt.size() ? weaponUnlockAt[i] : 0;
  const bool shown = isAnnouncedWeapon(static_cast<int>(i)) && !isRecorded;
  const auto& labels = views_.stripLabels;
  for (size_t j = 0; j < labels.size(); ++j) {
    eng::Text* label = labels[j].get();
    if (label == nullptr || label->object().parent() == nullptr) continue;
    eng::Object* item = label->object().parent()->find("unlockItem");
    if (item == nullptr) continue;
    if (std::find(marked.begin(), marked.end(), j) == marked.end()) item->setActive(false);
    int n = 0;
    if (shown && labelNumber(*label, n) && n == unlockAt) {
      item->setActive(true);
      if (auto* img = item->getComponent<eng::Image>()) {
        eng::Object* picture = entry ? entry->find("weaponImage") : nullptr;
        if (auto* src = picture ? picture->getComponent<eng::Image>() : nullptr)
          img->sprite = src->sprite;
      }
      label->object().setActive(false);
      marked.push_back(j);
    }
  }
}

void WeaponCatalogue::showStripWeaponPictures() {
  // What the panel's refresh leaves on the strip once every weapon reached is announced:
  // the pictures of the weapons still to come. The strip shows before the run, when the
  // panel cannot be opened yet.
  const LevelState* state = levelState(world_);
  const int level = state ? state->level : 0;
  const std::string recorded = SavedProgress::of(world_).get(prefs::kUnlockedWeapon);
  std::vector<size_t> marked;
  for (size_t i = 0; i < views_.entries.size(); ++i) {
    const int unlockAt = i < weaponUnlockAt.size() ? weaponUnlockAt[i] : 0;
    if (level < unlockAt)
      markStripPicture(i, weaponIdListContains(recorded, static_cast<int>(i)), marked);
  }
}

void WeaponCatalogue::prepareThrown(eng::Object& copy, int id) const {
  auto* b = copy.getComponent<bomb>();
  const WeaponDef* d = def(id);
  if (b == nullptr || d == nullptr) return;
  // The bomb knows its kind by the number its content uses for it.
  switch (d->kind) {
    case WeaponKind::Grenade:
      b->bombIndex = bomb::kGrenade;
      break;
    case WeaponKind::Nuke:
      b->bombIndex = bomb::kNuke;
      break;
    case WeaponKind::Molotov:
      b->bombIndex = bomb::kMolotov;
      break;
    default:  // a bomb on another kind keeps its content's number
      break;
  }
}

void WeaponCatalogue::DisableNewLableWeapon() {
  SavedProgress& saved = SavedProgress::of(world_);
  if (!saved.get(prefs::kIsNewWeapon)) return;
  if (views_.weaponeCenterButton)
    setChildActive(&views_.weaponeCenterButton->object(), "New", false);
  saved.set(prefs::kIsNewWeapon, false);
}

void WeaponCatalogue::sceneUnloading(eng::World&) {
  // A weapon is bought for one level.
  views_ = Views();
  fillViews();
  selectedWeaponeId = -1;
  currentWeapone.reset();
}

}  // namespace game
