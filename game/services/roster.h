// The roster's state: which characters are owned, which one is selected, a character
// tried for one level, the progress toward the next character level progress unlocks,
// the shop's ad counters and the "New" badge; with the character definitions.
//
// A world service (installServices), found with Roster::of(world). Everything it keeps
// is saved progress: each read goes to the world's SavedProgress and nothing is cached,
// so a value written elsewhere shows at once. gameManager's typed properties over the
// same keys (characterId, unlocked_char_IDS, ...) stay for the content that uses those
// names. The definitions are the game scene's (gameManager hands them over when it
// wakes); until then the roster knows no character but the first.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/defs/character_def.h"
#include "game/services/saved_progress.h"

namespace eng {
class World;
}

namespace game {

class Roster {
 public:
  explicit Roster(SavedProgress& progress) : progress_(progress) {}

  /// The world's roster, or null in a world built without the game's services.
  static Roster* of(const eng::World& world);

  // ---- Definitions ------------------------------------------------------------------------
  void setDefs(std::shared_ptr<const CharacterDefs> defs) { defs_ = std::move(defs); }
  /// Null until a game scene handed its catalogue over.
  const CharacterDefs* defs() const { return defs_.get(); }
  const CharacterDef* def(int id) const { return defs_ ? defs_->find(id) : nullptr; }
  /// The number of characters (0 while no catalogue is known).
  int size() const { return defs_ ? static_cast<int>(defs_->size()) : 0; }
  /// The order level progress unlocks characters in (the epic ones).
  std::vector<int> progression() const { return defs_ ? defs_->progression() : std::vector<int>{}; }

  // ---- Owned and selected -----------------------------------------------------------------
  /// The unlocked ids as saved: comma-led decimal ids in unlock order (",0" when fresh).
  std::string unlockedIds() const { return progress_.get(prefs::kUnlockedCharIds); }
  /// The saved list holds an element equal to the id's decimal text.
  bool isUnlocked(int id) const { return characterIdListContains(unlockedIds(), id); }
  /// Appends the id (no duplicate check: the saved format allows them).
  void unlock(int id) { progress_.set(prefs::kUnlockedCharIds, idListAppend(unlockedIds(), id)); }
  /// The unlocked ids in unlock order, each once.
  std::vector<int> owned() const;
  int selected() const { return progress_.get(prefs::kCharId); }
  void select(int id) { progress_.set(prefs::kCharId, id); }

  // ---- The one-level trial -------------------------------------------------------------------
  /// The selection to restore at the next start-up, or -1 when no trial runs.
  int trialRestores() const { return progress_.get(prefs::kTempCharId); }
  /// Keeps the current selection for the next start-up and selects `id`, without owning it.
  void beginTrial(int id);
  /// At start-up: the kept selection becomes the selection again. True when one was kept.
  bool endTrial();

  // ---- Progress toward the next character ----------------------------------------------------
  /// Position in the progression order of the character the bar fills for.
  int nextUnlock() const { return progress_.get(prefs::kNextUnlockCharacter); }
  float progress() const { return progress_.get(prefs::kCharProgress); }
  /// The character the bar fills for now, or -1 once the order is done.
  int nextUnlockId() const;
  /// Moves past characters of the order owned already (bought, won in the shop): each
  /// one skipped moves the position on and clears the progress. True when any was.
  bool skipOwned();

  // ---- The shop's ad counters and the badge ---------------------------------------------------
  /// Rewarded ads still to watch for `id`, or -1 when no counter was seeded.
  int adsLeft(int id) const;
  /// Seeds the counter with `count` unless it exists.
  void seedAds(int id, int count);
  void setAdsLeft(int id, int count);
  bool isNew() const { return progress_.get(prefs::kIsNewChar); }
  void setNew(bool on) { progress_.set(prefs::kIsNewChar, on); }

  /// {"unlocked": [...], "selected", "trial" (-1 or the character tried), "restores",
  ///  "nextUnlock" (-1 when done), "progress", "isNew"}.
  nlohmann::json report() const;

  SavedProgress& saved() const { return progress_; }

 private:
  SavedProgress& progress_;
  std::shared_ptr<const CharacterDefs> defs_;
};

/// The ad counter's key of character `id`: "Skin_" and the id in decimal.
std::string skinAdsKey(int id);

}  // namespace game
