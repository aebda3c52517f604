// The character shop: one tab per category of cards. A card selects an owned character
// or, for an epic or legendary one, counts the rewarded ads that unlock it; each tab with
// purchase options sells a random unlock of one of its locked characters for coins, a
// highlight flickering over the candidates before it settles.
//
// Lifecycle: the scene's controller fills the category lists and the three calls below
// when it wakes; the panel's first frame stores each card's pose; each enabling (the
// SKINS button opens the panel) restores them, refreshes every card and shows tab 0.
//
// Card children by name: "loked" (the lock, an Image), "character" (the figure; its first
// child's Image shows the portrait), "Ad-Button" (its "Ad-Text" label and that label's first
// child read "n/2" or "n/3"), "SelectButton" (its first child marks the selected one),
// "yellow-frame" and "characterNameText"; optionally "Buy-Coins". A tab page's children 2
// and 3 are its purchase options (the random unlock; coins for an ad, whose first child
// and that child's first child show "+" and the amount).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "engine/time/routine.h"

namespace eng {
class Button;
class Template;
}  // namespace eng

namespace game {

class CharacterSelectionPanel : public eng::Component {
  ENG_COMPONENT(CharacterSelectionPanel)
 public:
  /// One card per character id (editor).
  std::vector<eng::Ref<eng::Object>> characters;
  // The ids of each category, in order: views of the character catalogue, filled when
  // the game scene wakes. The epic ones are also the order in which level progress
  // unlocks characters.
  std::vector<int> commonCharId;
  std::vector<int> rareCharId;
  std::vector<int> epicCharId;
  std::vector<int> legendaryCharId;
  std::vector<eng::Vec3> defaultCharacterPositions;
  std::vector<eng::Quat> defaultCharacterRotation;
  /// One page per tab index and its selector (editor). Tab 0 sells commons, 2 rares and
  /// 3 epics; other tabs have no purchase options.
  std::vector<eng::Ref<eng::Object>> tabs;
  std::vector<eng::Ref<eng::Button>> tabButtons;
  /// The coins a random unlock costs on each tab (editor; the tab's random-unlock button).
  std::vector<int> randomUnlockPrice;
  std::shared_ptr<eng::Template> characterUnlockParticle;
  bool commonCategoryUnlocked = true;
  bool rareCategoryUnlocked = true;
  bool epicCategoryUnlocked = true;
  bool legendaryCategoryUnlocked = true;
  int selectedTab = 0;
  std::vector<int> randomCharacters;
  bool isRandomUnlocking = false;
  /// The card the flicker frames now (-1 outside a random unlock).
  int flickerOn = -1;

  /// Set by the scene's controller: make a character the selected, active one; ask for
  /// a rewarded ad toward a character. Coins are paid through the world's Economy.
  std::function<void(int)> selectCharacter;
  std::function<void(int)> requestAdUnlock;

  void InitCharacterPanel();
  void selectTab(int tabId);
  void RandomUnlock(int coins);
  void buyCharacter(int cId, int coins);
  void UnlockCharacter(int cId);
  void SelectCharacter(int id);
  /// One rewarded ad was watched for character `id`.
  void OnAdButtonClick(int id);
  void DisableAllButtons(int cId);
  void setOutline(int cId);
  void removeOutline(int cId);
  void disableBuyOptions(int tabId);
  void setUnlockedStastitics(int cId);
  void Set_Name_Animation_Image(int cId);

  /// Registers the characterUnlock reward with the ad service; wires the tabs.
  void awake() override;
  void onEnable() override;
  void start() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  eng::Object* card(int cId) const;
  eng::Object* cardPart(int cId, const char* name) const;
  eng::Routine randomUnlockSequence(int loopLength);
  void refreshCategory(const std::vector<int>& ids, bool& unlockedFlag, int adsNeeded);
  bool posesStored_ = false;
};

}  // namespace game
