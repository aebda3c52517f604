// The weapon catalogue on gameManager: selection, the weapon panel, announcements of
// newly reached weapons and their pictures on the progress strip.
//
// The catalogue is the weapon definitions (game/defs/weapon_def.h, Weapons/Catalogue),
// one per id; the arrays the panel's refresh and the selection read by name
// (weaponTemplates, weaponPrice, weaponUnlockAt, weaponName) are filled from them when
// the scene wakes, and each id's entry in the panel is weapon_list's. A thrown weapon
// places nothing; a weapon not announced is left off the panel's news and the strip. A
// weapon is bought for one level: every level is a fresh scene, so the selection starts
// empty each time, and the price is charged again on every selection.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/template.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/render/material.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/flow/gameManager.h"
#include "game/ragdoll/Player.h"
#include "game/rewards/RewardedAdButton.h"
#include "game/services/economy.h"
#include "game/services/level_state.h"
#include "game/services/saved_progress.h"
#include "game/weapons/Guns.h"
#include "game/weapons/bomb.h"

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

void gameManager::fillWeaponViews() {
  weaponTemplates.clear();
  weaponPrice.clear();
  weaponUnlockAt.clear();
  weaponName.clear();
  if (!weaponCatalogue) return;
  for (const WeaponDef& d : weaponCatalogue->weapons) {
    weaponTemplates.push_back(d.tmpl);
    weaponPrice.push_back(d.price);
    weaponUnlockAt.push_back(d.unlockAt);
    weaponName.push_back(d.name);
  }
}

bool gameManager::isThrownWeapon(int id) const {
  const WeaponDef* d = weaponDef(id);
  return d && d->thrown();
}

bool gameManager::isAnnouncedWeapon(int id) const {
  const WeaponDef* d = weaponDef(id);
  return d == nullptr || d->announced;
}

void gameManager::wireWeaponEntries() {
  eng::Ref<gameManager> self(this);
  for (size_t i = 0; i < weapon_list.size(); ++i) {
    eng::Object* entry = weapon_list[i].get();
    if (entry == nullptr) continue;
    const int id = static_cast<int>(i);
    if (eng::Object* coin = entry->find("coin"))
      if (auto* b = coin->getComponent<eng::Button>())
        b->onClick.addListener([self, id] {
          if (self) self->SelectWeapon(id);
        });
    if (eng::Object* ad = entry->find("AdButton"))
      if (auto* b = ad->getComponent<eng::Button>()) {
        b->onClick.addListener([self, id] {
          if (self) self->showWeaponUnlockRV(id);
        });
        RewardedAdButton::on(*ad);
      }
  }
}

// Puts a copy of the held weapon's template beside the player. The template's own local
// transform is the placement; a player right of the room's middle gets it mirrored, so
// the weapon lies on the open side.
static void placeHeldWeapon(gameManager& gm, int id) {
  if (id < 0 || id >= static_cast<int>(gm.weaponTemplates.size())) return;
  const auto& tmpl = gm.weaponTemplates[static_cast<size_t>(id)];
  if (!tmpl) return;
  eng::Object* instance = tmpl->instantiate(gm.world(), gm.weaponeParent.get());
  if (instance == nullptr) return;
  instance->setActive(true);
  eng::Vec3 local = instance->transform().localPosition();
  const Player* player = gm.getPlayer();
  if (player && player->spine && player->spine->transform().position().x > 0.0f) local.x = -local.x;
  instance->transform().setLocalPosition(local);
  // The catalogue is where a gun's pace is tuned.
  if (const WeaponDef* def = gm.weaponDef(id); def && def->fireInterval > 0.0f)
    if (auto* gun = instance->getComponent<Guns>()) gun->bulleteFireTime = def->fireInterval;
  gm.currentWeapone = instance;
}

void gameManager::SelectWeapon(int id) {
  selectWeapon(id, true);
}

void gameManager::giveWeaponForAd(int id) {
  // The ad was the price: charging the coins too would take the weapon twice over, and
  // with too few coins the watched ad would give nothing at all.
  selectWeapon(id, false);
}

void gameManager::selectWeapon(int id, bool charge) {
  if (weaponMaterial) weaponMaterial->setFloat("_Outline", 0.0f);
  if (id < 0 || id >= static_cast<int>(weaponPrice.size())) return;
  const int price = charge ? weaponPrice[static_cast<size_t>(id)] : 0;
  if (!economy().affords(price)) return;
  if (currentWeapone) world().destroy(currentWeapone.get());
  currentWeapone.reset();
  selectedWeaponeId = id;
  if (!isThrownWeapon(id)) placeHeldWeapon(*this, id);
  economy().spend(price, "weapon " + std::to_string(id));
  economy().showBalance();
  OpenCloseWeaponeMenu();
}

void gameManager::DEV_SelectWeapon(int id) {
  if (weaponMaterial) weaponMaterial->setFloat("_Outline", 0.0f);
  if (id < 0 || id >= static_cast<int>(weaponPrice.size())) return;
  if (currentWeapone) world().destroy(currentWeapone.get());
  currentWeapone.reset();
  selectedWeaponeId = id;
  if (!isThrownWeapon(id)) placeHeldWeapon(*this, id);
  exited();
}

void gameManager::OpenCloseWeaponeMenu() {
  if (!weaponePanel) return;
  eng::Object* button = weaponeCenterButton ? &weaponeCenterButton->object() : nullptr;
  if (weaponePanel->activeSelf()) {
    if (button) button->setActive(true);
    weaponePanel->setActive(false);
    invoke("uiOpenFlag", kUiReleaseDelay);
  } else {
    if (button) button->setActive(false);
    weaponePanel->setActive(true);  // the interface gate watches it: play waits
    UpdateWeaponStastitics();
  }
}

void gameManager::UpdateWeaponStastitics() {
  // Each announcement records one weapon and starts a new pass; the loop replaces the
  // recursion, so the passes run in the same order. A store that cannot keep the list
  // (read-only data) would announce the same weapon forever: each is announced once.
  std::vector<int> announced;
  for (;;) {
    const int level = state().level;
    if (!weapon_list.empty() && weapon_list[0])
      setChildActive(weapon_list[0].get(), "Get/Hand",
                     state().schedule().isWeaponHintLevel(level) && !isWeaponTutorialDone);
    if (isNewInWeapon() && weaponeCenterButton)
      setChildActive(&weaponeCenterButton->object(), "New", true);

    std::vector<size_t> marked;
    int announce = -1;
    const std::string recorded = unlocked_Weapon_IDS();
    for (size_t i = 0; i < weapon_list.size() && announce < 0; ++i) {
      eng::Object* entry = weapon_list[i].get();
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

    if (weaponUnlockPanel) {
      weaponUnlockPanel->setActive(true);
      setChildActive(weaponUnlockPanel.get(), std::to_string(announce).c_str(), true);
    }
    setunlocked_Weapon_IDS(idListAppend(unlocked_Weapon_IDS(), announce));
    setisNewInWeapon(true);
  }
}

void gameManager::markStripPicture(size_t i, bool isRecorded, std::vector<size_t>& marked) {
  eng::Object* entry = weapon_list[i].get();
  const int unlockAt = i < weaponUnlockAt.size() ? weaponUnlockAt[i] : 0;
  const bool shown = isAnnouncedWeapon(static_cast<int>(i)) && !isRecorded;
  for (size_t j = 0; j < levelNumberLabels.size(); ++j) {
    eng::Text* label = levelNumberLabels[j].get();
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

void gameManager::showStripWeaponPictures() {
  // What the panel's refresh leaves on the strip once every weapon reached is announced:
  // the pictures of the weapons still to come. The strip shows before the run, when the
  // panel cannot be opened yet.
  const int level = state().level;
  const std::string recorded = unlocked_Weapon_IDS();
  std::vector<size_t> marked;
  for (size_t i = 0; i < weapon_list.size(); ++i) {
    const int unlockAt = i < weaponUnlockAt.size() ? weaponUnlockAt[i] : 0;
    if (level < unlockAt)
      markStripPicture(i, weaponIdListContains(recorded, static_cast<int>(i)), marked);
  }
}

void gameManager::prepareThrown(eng::Object& copy, int id) const {
  auto* b = copy.getComponent<bomb>();
  const WeaponDef* def = weaponDef(id);
  if (b == nullptr || def == nullptr) return;
  // The bomb knows its kind by the number its content uses for it.
  switch (def->kind) {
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

void gameManager::DisableNewLableWeapon() {
  if (!isNewInWeapon()) return;
  if (weaponeCenterButton) setChildActive(&weaponeCenterButton->object(), "New", false);
  setisNewInWeapon(false);
}

}  // namespace game
