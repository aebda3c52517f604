/*
 * Drives the shop's cards from the Roster, which holds who is owned, who is selected and how many
 * ads are left. Clicks and ad rewards change the Roster or the Economy first, then
 * InitCharacterPanel redraws the cards from scratch, so a card keeps no ownership state of its
 * own. The category lists must be filled before the panel is enabled, because the redraw walks
 * them. A random unlock runs as a routine over several frames, and isRandomUnlocking holds off tab
 * changes and further random purchases until it ends.
 */
#include "game/characters/CharacterSelectionPanel.h"

#include <string>

#include <fmt/format.h>

#include "engine/content/library.h"
#include "engine/content/template.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/services/ad_services.h"
#include "game/services/content_access.h"
#include "game/services/economy.h"
#include "game/services/roster.h"
#include "game/services/tunables.h"

namespace game {

namespace {

constexpr float kBurstSeconds = 2.0f;
constexpr float kFirstDelay = 0.1f;
// Added to the wait after each flicker step: ten steps wait 0.1, 0.105 and so on up to 0.145 s,
// about 1.23 s in all before the settle.
constexpr float kDelayStep = 0.005f;
constexpr float kSettle = 0.1f;
constexpr float kAfterUnlock = 0.05f;
constexpr int kFlickerLoops = 10;
constexpr float kLockHeight = 25.0f;

eng::Text* label(eng::Object* o) {
  return o ? o->getComponent<eng::Text>() : nullptr;
}

}  // namespace

// An id outside the card list gives null, so catalogue ids without a card are tolerated by the
// callers that go through cardPart.
eng::Object* CharacterSelectionPanel::card(int cId) const {
  if (cId < 0 || cId >= static_cast<int>(characters.size())) return nullptr;
  return characters[static_cast<size_t>(cId)].get();
}

eng::Object* CharacterSelectionPanel::cardPart(int cId, const char* name) const {
  eng::Object* c = card(cId);
  return c ? c->find(name) : nullptr;
}

void CharacterSelectionPanel::awake() {
  if (AdServices* services = AdServices::of(world()))
    services->handle(reward::kCharacterUnlock, *this, [this](int index, eng::Vec3) {
      OnAdButtonClick(index);
      return true;
    });
  // The listeners hold a Ref and test it on each click, since a button may outlive this panel.
  eng::Ref<CharacterSelectionPanel> self(this);
  for (size_t i = 0; i < tabButtons.size(); ++i)
    if (tabButtons[i])
      tabButtons[i]->onClick.addListener([self, i] {
        if (self) self->selectTab(static_cast<int>(i));
      });
  // Stops at the shorter list, so a page without a price entry keeps its button unwired, as does
  // one priced at 0 or less.
  for (size_t i = 0; i < tabs.size() && i < randomUnlockPrice.size(); ++i) {
    eng::Object* page = tabs[i].get();
    eng::Object* buy = page && page->childCount() > 2 ? page->child(2) : nullptr;
    auto* button = buy ? buy->getComponent<eng::Button>() : nullptr;
    if (button == nullptr || randomUnlockPrice[i] <= 0) continue;
    // The listener keeps its own copy of the price, so the amount charged stays the one written on
    // the button here even if randomUnlockPrice changes later.
    const int price = randomUnlockPrice[i];
    button->onClick.addListener([self, price] {
      if (self) self->RandomUnlock(price);
    });
    if (eng::Text* t = label(buy->find("Price"))) t->text = std::to_string(price);
  }
}

// Both pose lists get one entry per card, with zero and identity standing in where a card has no
// model, so that onEnable can index them by card. The characters list must not grow after this.
void CharacterSelectionPanel::start() {
  defaultCharacterPositions.assign(characters.size(), eng::Vec3(0.0f));
  defaultCharacterRotation.assign(characters.size(), eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  for (size_t i = 0; i < characters.size(); ++i) {
    eng::Object* c = characters[i].get();
    // The model is the first child of the card's first child; onEnable walks the same path.
    eng::Object* model =
        c && c->childCount() > 0 && c->child(0)->childCount() > 0 ? c->child(0)->child(0) : nullptr;
    if (model == nullptr) continue;
    defaultCharacterPositions[i] = model->transform().localPosition();
    defaultCharacterRotation[i] = model->transform().localRotation();
  }
  posesStored_ = true;
}

void CharacterSelectionPanel::onEnable() {
  // False on an enabling that comes before start(), when there are no poses to restore yet.
  if (posesStored_)
    for (size_t i = 0; i < characters.size(); ++i) {
      eng::Object* c = characters[i].get();
      if (c == nullptr || c->childCount() == 0 || c->child(0)->childCount() == 0) continue;
      eng::Transform& model = c->child(0)->child(0)->transform();
      model.setLocalPosition(defaultCharacterPositions[i]);
      model.setLocalRotation(defaultCharacterRotation[i]);
    }
  // selectTab refreshes too, but it returns early during a random unlock or when there are no
  // tabs; this call redraws the cards in those cases as well.
  InitCharacterPanel();
  selectTab(0);
}

// Rebuilds the cards of one category. The flag is only ever cleared here, on the first locked id,
// so the caller must set it true beforehand. An adsNeeded of 0 means the category is not unlocked
// by ads. Without a Roster each card is drawn as locked.
void CharacterSelectionPanel::refreshCategory(const std::vector<int>& ids, bool& unlockedFlag,
                                              int adsNeeded) {
  Roster* roster = Roster::of(world());
  for (int id : ids) {
    // Must come first: the steps below mostly switch parts on and rely on the rest being off. It
    // also removes the yellow frame, so a refresh wipes a highlight.
    DisableAllButtons(id);
    setUnlockedStastitics(id);
    const bool owned = roster && roster->isUnlocked(id);
    // Seeded before adsLeft is read for the counter below.
    if (adsNeeded > 0 && roster) roster->seedAds(id, adsNeeded);
    eng::Object* lock = cardPart(id, "loked");
    if (owned) {
      eng::setActive(lock, false);
      eng::setActive(cardPart(id, "character"), true);
    } else {
      unlockedFlag = false;
      eng::setActive(lock, true);
      eng::setActive(cardPart(id, "character"), false);
      if (adsNeeded > 0) {
        if (lock) {
          eng::Vec3 p = lock->transform().localPosition();
          p.y = kLockHeight;
          lock->transform().setLocalPosition(p);
        }
        eng::Object* adButton = cardPart(id, "Ad-Button");
        eng::setActive(adButton, true);
        // The counter shows ads watched, not ads left: with 3 needed and 2 left it reads "1/3".
        const int left = roster ? roster->adsLeft(id) : adsNeeded;
        const std::string counter = fmt::format("{}/{}", adsNeeded - left, adsNeeded);
        eng::Object* adText = adButton ? adButton->find("Ad-Text") : nullptr;
        if (eng::Text* t = label(adText)) t->text = counter;
        if (eng::Text* t = label(adText && adText->childCount() > 0 ? adText->child(0) : nullptr))
          t->text = counter;
        if (auto* button = adButton ? adButton->getComponent<eng::Button>() : nullptr) {
          // Refreshes repeat, so the old listener goes first; otherwise one click would ask for
          // several ads.
          button->onClick.removeAllListeners();
          eng::Ref<CharacterSelectionPanel> self(this);
          button->onClick.addListener([self, id] {
            if (self && self->requestAdUnlock) self->requestAdUnlock(id);
          });
        }
      }
    }
    Set_Name_Animation_Image(id);
  }
}

// Redraws all four categories and the open tab's purchase options. Call it after any change to
// ownership, selection or ad counts.
void CharacterSelectionPanel::InitCharacterPanel() {
  // refreshCategory can only lower these flags, so they are raised again before each pass.
  commonCategoryUnlocked = rareCategoryUnlocked = epicCategoryUnlocked = legendaryCategoryUnlocked =
      true;
  refreshCategory(commonCharId, commonCategoryUnlocked, 0);
  refreshCategory(rareCharId, rareCategoryUnlocked, 0);
  refreshCategory(epicCharId, epicCategoryUnlocked, 2);
  refreshCategory(legendaryCharId, legendaryCategoryUnlocked, 3);
  if (selectedTab == 0 || selectedTab == 2 || selectedTab == 3) {
    eng::Object* page = selectedTab < static_cast<int>(tabs.size())
                            ? tabs[static_cast<size_t>(selectedTab)].get()
                            : nullptr;
    eng::Object* shop = page && page->childCount() > 3 ? page->child(3) : nullptr;
    eng::Object* first = shop && shop->childCount() > 0 ? shop->child(0) : nullptr;
    const std::string amount = fmt::format("+{}", tunables(world()).shop_rv_coin_value);
    if (eng::Text* t = label(first)) t->text = amount;
    if (eng::Text* t = label(first && first->childCount() > 0 ? first->child(0) : nullptr))
      t->text = amount;
  }
  // Once a category is fully owned its tab has nothing left to sell. An empty id list also leaves
  // its flag true and hides the options, and nothing in this class shows them again, which is why
  // the lists must be filled first.
  if (selectedTab == 0 && commonCategoryUnlocked) disableBuyOptions(0);
  if (selectedTab == 2 && rareCategoryUnlocked) disableBuyOptions(2);
  if (selectedTab == 3 && epicCategoryUnlocked) disableBuyOptions(3);
}

void CharacterSelectionPanel::selectTab(int tabId) {
  // A refresh during the flicker would switch off the highlighted frame, and RandomUnlock picked
  // its candidates from the tab that is open now.
  if (isRandomUnlocking) return;
  if (tabId < 0 || tabId >= static_cast<int>(tabs.size())) return;
  // Set before InitCharacterPanel, which reads it to decide which page's options to update.
  selectedTab = tabId;
  for (auto& page : tabs) eng::setActive(page, false);
  eng::setActive(tabs[static_cast<size_t>(tabId)], true);
  // The open tab's own button is disabled and the others enabled.
  for (size_t i = 0; i < tabButtons.size(); ++i)
    if (tabButtons[i]) tabButtons[i]->interactable = static_cast<int>(i) != tabId;
  InitCharacterPanel();
}

// Sets up the select button of an owned card; a locked one keeps it hidden, as DisableAllButtons
// left it. The selected card shows the mark and cannot be clicked, while the others show the plain
// label and select on click.
void CharacterSelectionPanel::setUnlockedStastitics(int cId) {
  Roster* roster = Roster::of(world());
  if (roster == nullptr || !roster->isUnlocked(cId)) return;
  eng::Object* select = cardPart(cId, "SelectButton");
  if (select == nullptr) return;
  select->setActive(true);
  auto* button = select->getComponent<eng::Button>();
  eng::Object* mark = select->childCount() > 0 ? select->child(0) : nullptr;
  // The button's own label gives way to the mark.
  eng::Object* plain = select->find("Label");
  if (roster->selected() == cId) {
    if (button) button->interactable = false;
    eng::setActive(mark, true);
    eng::setActive(plain, false);
    return;
  }
  eng::setActive(plain, true);
  if (button) {
    button->interactable = true;
    button->onClick.removeAllListeners();
    eng::Ref<CharacterSelectionPanel> self(this);
    button->onClick.addListener([self, cId] {
      if (self) self->SelectCharacter(cId);
    });
  }
  eng::setActive(mark, false);
}

void CharacterSelectionPanel::Set_Name_Animation_Image(int cId) {
  Roster* roster = Roster::of(world());
  const CharacterDef* def = roster ? roster->def(cId) : nullptr;
  if (def == nullptr) return;
  // Written before the content lookup, so a card gets its name even when no pictures can be
  // loaded.
  if (eng::Text* t = label(cardPart(cId, "characterNameText"))) t->text = def->name;
  auto* access = world().get<ContentAccess>();
  if (access == nullptr) return;
  auto picture = [&](const std::string& path) -> std::shared_ptr<eng::Sprite> {
    std::string why;
    return access->library().load<eng::Sprite>(path, &why);
  };
  // The background goes on the lock and the portrait on the figure, so whichever of the two is
  // showing has its picture.
  if (eng::Object* lock = cardPart(cId, "loked"))
    if (auto* image = lock->getComponent<eng::Image>()) image->sprite = picture(def->background);
  eng::Object* figure = cardPart(cId, "character");
  if (figure && figure->childCount() > 0)
    if (auto* image = figure->child(0)->getComponent<eng::Image>())
      image->sprite = picture(def->portrait);
}

void CharacterSelectionPanel::DisableAllButtons(int cId) {
  for (const char* part : {"loked", "Ad-Button", "SelectButton", "yellow-frame", "Buy-Coins"})
    eng::setActive(cardPart(cId, part), false);
}

void CharacterSelectionPanel::setOutline(int cId) {
  eng::setActive(cardPart(cId, "yellow-frame"), true);
}

void CharacterSelectionPanel::removeOutline(int cId) {
  eng::setActive(cardPart(cId, "yellow-frame"), false);
}

void CharacterSelectionPanel::disableBuyOptions(int tabId) {
  if (tabId < 0 || tabId >= static_cast<int>(tabs.size())) return;
  eng::Object* page = tabs[static_cast<size_t>(tabId)].get();
  if (page == nullptr) return;
  if (page->childCount() > 2) page->child(2)->setActive(false);
  if (page->childCount() > 3) page->child(3)->setActive(false);
}

void CharacterSelectionPanel::UnlockCharacter(int cId) {
  // Ownership is recorded first, because the refresh at the end would otherwise draw the card as
  // locked again.
  if (Roster* roster = Roster::of(world())) roster->unlock(cId);
  eng::setActive(cardPart(cId, "character"), true);
  eng::setActive(cardPart(cId, "loked"), false);
  // The burst is parented to the figure, which was switched on above, and is destroyed after
  // kBurstSeconds.
  if (characterUnlockParticle)
    if (eng::Object* figure = cardPart(cId, "character"))
      if (eng::Object* burst = characterUnlockParticle->instantiate(world(), figure)) {
        burst->setActive(true);
        world().destroy(burst, kBurstSeconds);
      }
  InitCharacterPanel();
}

void CharacterSelectionPanel::SelectCharacter(int id) {
  // The controller's callback replaces the direct Roster change rather than adding to it; the
  // Roster is written here only when no callback is set.
  if (selectCharacter)
    selectCharacter(id);
  else if (Roster* roster = Roster::of(world()))
    roster->select(id);
  InitCharacterPanel();
}

void CharacterSelectionPanel::buyCharacter(int cId, int coins) {
  Economy* economy = Economy::of(world());
  // A failed payment leaves everything as it was. Once paid, the character is unlocked before it
  // is selected.
  if (economy == nullptr || !economy->spend(coins, "a character")) return;
  UnlockCharacter(cId);
  SelectCharacter(cId);
}

void CharacterSelectionPanel::OnAdButtonClick(int id) {
  Roster* roster = Roster::of(world());
  if (roster == nullptr) return;
  const int left = roster->adsLeft(id);
  // Counts one ad off. From 3 left, the first two rewards store 2 and 1 and just refresh the
  // counter; the third stores 0, unlocks the character and selects it. A negative count skips the
  // countdown and the burst.
  if (left >= 0) {
    const int remaining = left - 1;
    roster->setAdsLeft(id, remaining);
    if (remaining > 0) {
      InitCharacterPanel();
      return;
    }
    UnlockCharacter(id);
  } else {
    roster->unlock(id);
  }
  SelectCharacter(id);
}

void CharacterSelectionPanel::RandomUnlock(int coins) {
  Economy* economy = Economy::of(world());
  Roster* roster = Roster::of(world());
  if (roster == nullptr || economy == nullptr || !economy->affords(coins) || isRandomUnlocking)
    return;
  randomCharacters.clear();
  // Tab indexes do not follow category order: 2 is rare and 3 is epic. Another tab leaves the list
  // empty, and the call ends before any coins are spent.
  const std::vector<int>* ids = selectedTab == 0   ? &commonCharId
                                : selectedTab == 2 ? &rareCharId
                                : selectedTab == 3 ? &epicCharId
                                                   : nullptr;
  if (ids)
    for (int id : *ids)
      if (!roster->isUnlocked(id)) randomCharacters.push_back(id);
  if (randomCharacters.empty()) return;
  // Coins are taken only once a locked candidate is known to exist.
  if (!economy->spend(coins, "a random character")) return;
  // Raised before the routine starts, so a second click is refused from here on.
  isRandomUnlocking = true;
  startRoutine(randomUnlockSequence(kFlickerLoops));
}

// Needs at least one candidate, which RandomUnlock ensures. The card framed last is the one
// unlocked. Unlike a direct purchase, the character is not selected afterwards.
eng::Routine CharacterSelectionPanel::randomUnlockSequence(int loopLength) {
  isRandomUnlocking = true;
  size_t chosen = 0;
  float delay = kFirstDelay;
  // A copy, because the routine spans many frames and randomCharacters is a public member that can
  // change between them.
  const std::vector<int> candidates = randomCharacters;
  // A single candidate needs no flicker: chosen stays 0 and only the settle wait runs.
  if (candidates.size() < 2) {
    co_await eng::wait(kSettle);
  } else {
    eng::Random& random = eng::Random::shared();
    for (int i = 0; i < loopLength; ++i) {
      chosen = static_cast<size_t>(random.range(0, static_cast<int>(candidates.size())));
      // Clears the frame from all candidates so that one card at most is framed per step; the same
      // card may be drawn twice running.
      for (int id : candidates) removeOutline(id);
      setOutline(candidates[chosen]);
      flickerOn = candidates[chosen];
      co_await eng::wait(delay);
      delay += kDelayStep;
    }
    co_await eng::wait(kSettle);
  }
  flickerOn = -1;
  // The refresh inside also removes the last yellow frame.
  UnlockCharacter(candidates[chosen]);
  co_await eng::wait(kAfterUnlock);
  isRandomUnlocking = false;
}

// Run-time state such as the selected tab, the stored poses and the controller's callbacks is left
// out.
void CharacterSelectionPanel::reflect(eng::FieldVisitor& v) {
  eng::field(v, "characters", characters);
  eng::field(v, "commonCharId", commonCharId);
  eng::field(v, "rareCharId", rareCharId);
  eng::field(v, "epicCharId", epicCharId);
  eng::field(v, "legendaryCharId", legendaryCharId);
  eng::field(v, "tabs", tabs);
  eng::field(v, "tabButtons", tabButtons);
  eng::field(v, "randomUnlockPrice", randomUnlockPrice);
  eng::field(v, "characterUnlockParticle", characterUnlockParticle);
}

}  // namespace game
