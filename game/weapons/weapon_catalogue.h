// The weapon catalogue and the selection: which weapons there are (the definitions of
// Weapons/Catalogue, game/defs/weapon_def.h), which one the player chose for this level
// and the live held weapon, the weapon panel, the announcements of newly reached weapons
// and their pictures on the progress strip.
//
// The arrays the panel's refresh and the selection read by name (weaponTemplates,
// weaponPrice, weaponUnlockAt, weaponName) are views filled from the definitions when the
// scene wakes, and each id's entry in the panel is the scene's weapon_list entry. A thrown
// weapon places nothing; a weapon not announced is left off the panel's news and the
// strip. A weapon is bought for one level: the selection goes with the scene, and the
// price is charged again on every selection, through the Economy.
//
// A world service (installServices). The level's controller hands it the definitions and
// the scene's pieces when the scene wakes; components read the selection through
// WeaponCatalogue::of(world).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "game/defs/weapon_def.h"

namespace eng {
class Button;
class Component;
class Material;
class Object;
class Template;
class Text;
}  // namespace eng

namespace game {

class WeaponCatalogue : public eng::System {
 public:
  /// The world's catalogue, or null in a world built without the game's services.
  static WeaponCatalogue* of(const eng::World& world);

  /// The scene's pieces, each of which may be missing.
  struct Views {
    /// The component whose scheduled call "uiOpenFlag" gives play back after the panel
    /// closes, whose "exited" ends the pointer's stay over the interface, and whose life
    /// the weapon-unlock reward handler shares (the level's controller).
    eng::Ref<eng::Component> owner;
    /// The weapon definitions, one per id.
    std::shared_ptr<WeaponDefs> defs;
    /// The weapon panel's entry of each weapon id.
    std::vector<eng::Ref<eng::Object>> entries;
    /// Where a held weapon is placed.
    eng::Ref<eng::Object> weaponeParent;
    /// While it is up, held weapons ignore new touches.
    eng::Ref<eng::Object> weaponePanel;
    /// The weapon button, with children "New" and "Hand".
    eng::Ref<eng::Button> weaponeCenterButton;
    /// One child per weapon id, named by the id.
    eng::Ref<eng::Object> weaponUnlockPanel;
    /// Its float "_Outline" goes to 0 at a selection.
    std::shared_ptr<eng::Material> weaponMaterial;
    /// The progress strip's level labels; each label's parent holds an "unlockItem".
    std::vector<eng::Ref<eng::Text>> stripLabels;
    /// When false, the first entry's "Get/Hand" shows on the weapon-hint level.
    bool isWeaponTutorialDone = false;
  };

  explicit WeaponCatalogue(eng::World& world) : world_(world) {}

  /// Takes the definitions and the scene's pieces and fills the views (the scene wakes).
  void show(Views views);
  /// Ties each entry's "coin" and "AdButton" to its weapon id and registers the
  /// weapon-unlock reward with the ad service (start-up).
  void wireEntries();

  // ---- The catalogue --------------------------------------------------------------------
  /// The definition of weapon `id`, or null.
  const WeaponDef* def(int id) const { return views_.defs ? views_.defs->find(id) : nullptr; }
  /// Weapon `id` is a thrown kind (selecting it places nothing).
  bool isThrownWeapon(int id) const;
  /// Weapon `id` is announced when reached and shown on the progress strip.
  bool isAnnouncedWeapon(int id) const;
  // Views of the catalogue by id.
  std::vector<std::shared_ptr<eng::Template>> weaponTemplates;
  std::vector<int> weaponPrice;
  std::vector<int> weaponUnlockAt;
  std::vector<std::string> weaponName;

  // ---- The selection ------------------------------------------------------------------------
  /// -1: none selected.
  int selectedWeaponeId = -1;
  /// The live held weapon, or empty.
  eng::Ref<eng::Object> currentWeapone;
  /// A held weapon waits beside the ragdoll for the next touch, which it takes.
  bool weaponWaits() const;
  /// Pays weaponPrice[id] and selects weapon `id`; a held weapon is placed beside the
  /// player (mirrored when the spine is right of the origin), a thrown one arms the tap.
  /// Nothing at all happens with too few coins. Closes the panel.
  void SelectWeapon(int id);
  /// The grant of a watched weapon ad: selects weapon `id` like SelectWeapon, for this
  /// use, without charging its price (whatever the balance).
  void giveWeaponForAd(int id);
  /// Developer selection: placement without the coin check, payment or closing.
  void DEV_SelectWeapon(int id);
  /// The rewarded-ad request for weapon `id` (a UA build grants it at once).
  void requestWeaponAd(int id);
  /// A thrown copy of weapon `id`, before it is placed: an explosive learns its kind.
  void prepareThrown(eng::Object& copy, int id) const;

  // ---- The panel -------------------------------------------------------------------------------
  void OpenCloseWeaponeMenu();
  /// Refreshes every weapon entry and the progress strip, and announces the first
  /// newly reached weapon (then refreshes again, until none is left to announce).
  void UpdateWeaponStastitics();
  /// Puts the pictures of the weapons still to come on the progress strip, at the levels
  /// they come at, as the panel's refresh leaves them (the strip shows before the panel
  /// can be opened). Run when the strip is laid out.
  void showStripWeaponPictures();
  void DisableNewLableWeapon();

  void sceneUnloading(eng::World&) override;

 private:
  void fillViews();
  void selectWeapon(int id, bool charge);
  void placeHeldWeapon(int id);
  /// The strip step of a refresh for weapon entry `i`: its picture replaces each strip
  /// label showing its unlock level (unless recorded or never announced); `marked` holds
  /// the labels already replaced in this pass.
  void markStripPicture(size_t i, bool isRecorded, std::vector<size_t>& marked);

  eng::World& world_;
  Views views_;
};

}  // namespace game
