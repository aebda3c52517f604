// Saved progress: every preference key the game uses, declared once with its type, the
// value read when it is absent and the range a sound value lies in; the SavedProgress
// world service that reads and writes them; and the two id-list formats.
//
// Keys, types and encodings are those of the players' saved files: never rename a key or
// change its type. A stored value outside its range or of another type is read as the
// nearest sound value (one warning per key and value), and is left in the store as it is:
// reading never writes. Writes are clamped into the range, so the game never stores a
// value it would refuse to read.
#pragma once

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class MemoryPreferenceStore;
class PreferenceStore;
struct PreferenceKeys;
class World;
}  // namespace eng

namespace game {

/// What a key does with a stored value outside its range.
enum class Outside {
  Nearest,   ///< clamp to the range
  Fallback,  ///< read the absent value (ids, where the nearest id is some other thing)
};

/// An int key; `min` and `max` are both valid. `rosterBound`: the last valid value is
/// also the last character id (SavedProgress::setRosterSize).
struct IntKey {
  std::string_view name;
  int fallback;
  int min;
  int max;
  Outside outside = Outside::Nearest;
  bool rosterBound = false;
};
struct FloatKey {
  std::string_view name;
  float fallback;
  float min;
  float max;
  Outside outside = Outside::Nearest;
};
struct StringKey {
  std::string_view name;
  std::string_view fallback;
};
/// A flag stored as an int 0 or 1. `exactlyOne`: true only when the stored value is 1;
/// otherwise any non-zero value is true.
struct FlagKey {
  std::string_view name;
  bool exactlyOne = false;
};

namespace prefs {

/// Far more than anyone plays, and far enough from INT_MAX that the level arithmetic
/// (the next level, the progress strip's group of five) cannot overflow.
inline constexpr int kMaxLevel = 1'000'000;
/// Upper bound of coins and counters: room for any reward added to it.
inline constexpr int kMaxCount = 1'000'000'000;

// clang-format off
// ---- Level and kinds --------------------------------------------------------------------
/// The 1-based level to play next.
inline constexpr IntKey kLevel{"level", 1, 1, kMaxLevel};
/// Bonus levels loaded so far; picks the bonus table entry.
inline constexpr IntKey kBonusId{"_bonusId", 0, 0, kMaxCount};
/// The level number at which the last special level was played.
inline constexpr IntKey kLastBonusPlayed{"lastBonusPlayed", 0, 0, kMaxLevel};
/// Index into the boss table.
inline constexpr IntKey kBossLevelIndex{"bossLevelIndex", 0, 0, kMaxCount};
/// The next special level is boss-type (1) or bonus-type (anything else).
inline constexpr FlagKey kIsMasterLevelBoss{"_isMasterLevelBOSS", true};
/// An enemy character joins the next level (1).
inline constexpr FlagKey kSpawnEnemy{"_spawnEnemy", true};
/// The platform the enemy character stands on; -1 not chosen yet.
inline constexpr IntKey kEnemyPlateformName{"enemy_plateform_name", -1, -1, kMaxCount};
/// Completion counters: each completion stores the read value plus 1.
inline constexpr IntKey kCountBoss{"_countBoss", 1, 1, kMaxCount};
inline constexpr IntKey kCountMultiplier{"_countMultiplier", 1, 1, kMaxCount};
inline constexpr IntKey kCountBonusHit{"_countBonusHit", 1, 1, kMaxCount};
inline constexpr IntKey kCountBonus{"_countBonus", 1, 1, kMaxCount};

// ---- Coins and characters ---------------------------------------------------------------
inline constexpr IntKey kCoins{"_coins", 0, 0, kMaxCount};
/// The selected character; one past the roster reads as character 0, owned by everyone.
inline constexpr IntKey kCharId{"_charId", 0, 0, INT_MAX, Outside::Fallback, true};
/// A character to restore at the next start-up; -1 none.
inline constexpr IntKey kTempCharId{"temp_charId", -1, -1, INT_MAX, Outside::Fallback, true};
/// Runs in a row started with the same character, cycling 2, 3, 1.
inline constexpr IntKey kCharChoosenCount{"_charChoosenCount", 1, 1, 3};
/// The character of the previous run start.
inline constexpr IntKey kLastCharId{"_lastCharId", 0, 0, INT_MAX, Outside::Fallback, true};
/// The "New" badges of the character and weapon buttons.
inline constexpr FlagKey kIsNewChar{"_isNewChar"};
inline constexpr FlagKey kIsNewWeapon{"_isNewWeapon"};
/// Written by the character progression; nothing reads it.
inline constexpr IntKey kCharProgressionIndex{"_CharProgressionIndex", 0, 0, kMaxCount};
/// Index into unlockCharacterByLevel of the next character level progress unlocks.
inline constexpr IntKey kNextUnlockCharacter{"_nextUnlockCharacter", 0, 0, kMaxCount};
/// Progress toward that character.
inline constexpr FloatKey kCharProgress{"_charProgress", 0.0f, 0.0f, 1.0f};
/// Id lists (characterIdListContains, weaponIdListContains).
inline constexpr StringKey kUnlockedCharIds{"_unlockedCharIds", ",0"};
inline constexpr StringKey kUnlockedWeapon{"_unlocked_Weapon", ",0"};
/// Rewarded ads still to watch before a character unlocks: one key per character, "Skin_"
/// and the id in decimal, an int from 0 to 3, absent until the character panel seeds it.
inline constexpr std::string_view kSkinPrefix = "Skin_";
inline constexpr int kSkinAdsMax = 3;
/// The fewest flings each normal level was won in: one key per level, "bestFlings_" and
/// the level number in decimal, an int from 0 (won without a fling) up; absent until the
/// level is first won (BoneTally).
inline constexpr std::string_view kBestFlingsPrefix = "bestFlings_";

// ---- Daily bonus, rating, tracking ------------------------------------------------------
/// The daily bonus's reference date-time (absent until the first level load).
inline constexpr StringKey kDay{"day", ""};
/// Whole days since "day".
inline constexpr IntKey kDayCount{"dayCount", 0, 0, kMaxCount};
/// The day (1 to 7) whose gift was last claimed; 0 none.
inline constexpr IntKey kDailyBonus{"dailyBonus", 0, 0, 7};
/// Level loads toward the next rating prompt.
inline constexpr IntKey kSessionCount{"sessionCount", 0, 0, 4};
/// Presence only: the rating prompt never shows again.
inline constexpr IntKey kRatingGiven{"ratingGiven", 0, INT_MIN, INT_MAX};
/// Tracking consent: 1 when the player authorised tracking.
inline constexpr FlagKey kIdfa{"idfa", true};

// ---- Player settings --------------------------------------------------------------------
// A stored setting out of range reads as its default: the nearest value of a broken
// switch would be a guess at what the player chose. Switches are ints 0 or 1.
inline constexpr IntKey kSettingSound{"setting_sound", 1, 0, 1, Outside::Fallback};
inline constexpr IntKey kSettingMusic{"setting_music", 1, 0, 1, Outside::Fallback};
inline constexpr FloatKey kSettingVolume{"setting_volume", 0.8f, 0.0f, 1.0f, Outside::Fallback};
inline constexpr IntKey kSettingHaptics{"setting_haptics", 1, 0, 1, Outside::Fallback};
inline constexpr IntKey kSettingBlood{"setting_blood", 1, 0, 1, Outside::Fallback};
inline constexpr IntKey kSettingReduceFlashing{"setting_reduceFlashing", 0, 0, 1, Outside::Fallback};
inline constexpr IntKey kSettingReduceShaking{"setting_reduceShaking", 0, 0, 1, Outside::Fallback};
inline constexpr IntKey kSettingSlowMotion{"setting_slowMotion", 1, 0, 1, Outside::Fallback};
inline constexpr IntKey kSettingBatterySaver{"setting_batterySaver", 0, 0, 1, Outside::Fallback};
inline constexpr IntKey kSettingFullscreen{"setting_fullscreen", 0, 0, 1, Outside::Fallback};
/// The window's size in pixels; 0: the game's own default size.
inline constexpr IntKey kSettingWindowWidth{"setting_windowWidth", 0, 0, 16384, Outside::Fallback};
inline constexpr IntKey kSettingWindowHeight{"setting_windowHeight", 0, 0, 16384, Outside::Fallback};
/// The window's top-left corner on the desktop, in screen coordinates (a display left
/// of or above the first has negative ones); kWindowPlacedBySystem: where the window
/// system puts a new window.
inline constexpr int kWindowPlacedBySystem = -32768;
inline constexpr IntKey kSettingWindowX{"setting_windowX", kWindowPlacedBySystem, kWindowPlacedBySystem, 32767, Outside::Fallback};
inline constexpr IntKey kSettingWindowY{"setting_windowY", kWindowPlacedBySystem, kWindowPlacedBySystem, 32767, Outside::Fallback};
// clang-format on

/// Every key above by name, and the families by prefix: what a salvage of a damaged store
/// carries forward (a key missing here is dropped from a damaged file). Add each new key.
eng::PreferenceKeys declaredKeys();

}  // namespace prefs

/// The game's saved progress, a world service over the world's PreferenceStore. Every
/// read goes to the store (nothing is cached), so a value written elsewhere shows at once.
/// Main thread only.
class SavedProgress {
 public:
  /// Writes gathered to be saved as one change (PreferenceStore::writeAll): a reward and
  /// what it comes with (the next level, the day marked as claimed) are saved together or
  /// not at all. Values are clamped like set's; an add is worked out when the batch is
  /// committed, from the value stored then plus any earlier write of the batch. A batch
  /// may be kept and committed later, on the progress that made it.
  class Batch {
   public:
    Batch& set(const IntKey& key, int value);
    Batch& set(const FlagKey& key, bool value);
    Batch& set(const FloatKey& key, float value);
    Batch& set(const StringKey& key, std::string_view value);
    Batch& add(const IntKey& key, int delta);
    /// Appends `id` to the id list under `key` (idListAppend), worked out when the batch
    /// is committed like an add.
    Batch& appendId(const StringKey& key, int id);
    /// Appends every write of `other` after this batch's own.
    Batch& append(const Batch& other);
    bool empty() const { return writes_.empty(); }
    /// Saves every write as one change and empties the batch.
    void commit(SavedProgress& progress);

   private:
    enum class Op { SetInt, AddInt, SetFloat, SetString, AppendId };
    struct Write {
      const IntKey* key = nullptr;  // for an add; other writes keep only the name
      std::string name;
      int value = 0;
      Op op = Op::SetInt;
      float number = 0.0f;
      std::string text;
      std::string_view fallback;  // an id list's value when absent
    };
    std::vector<Write> writes_;
  };

  /// Reads and writes `store`, which must outlive this service.
  explicit SavedProgress(eng::PreferenceStore& store);
  /// Keeps its values in memory only (a world without a store).
  SavedProgress();
  ~SavedProgress();
  SavedProgress(const SavedProgress&) = delete;
  SavedProgress& operator=(const SavedProgress&) = delete;

  /// The world's service (installServices adds it); a process-wide one in memory when
  /// the world has none.
  static SavedProgress& of(eng::World& world);

  int get(const IntKey& key) const;
  float get(const FloatKey& key) const;
  std::string get(const StringKey& key) const;
  bool get(const FlagKey& key) const;

  /// Writes the value clamped into the key's range (roster bounds are not applied).
  void set(const IntKey& key, int value);
  void set(const FloatKey& key, float value);
  void set(const StringKey& key, std::string_view value);
  void set(const FlagKey& key, bool value);
  /// The read value plus `delta`, clamped into the range, without overflow.
  void add(const IntKey& key, int delta);

  /// True when the store holds anything under the key's name.
  bool has(std::string_view name) const;
  void remove(std::string_view name);
  /// Deletes every saved key.
  void clearAll();

  /// The number of characters; ids from it on are outside the roster. 0 (the start):
  /// the roster is not known and no id is refused for it.
  void setRosterSize(int size) { rosterSize_ = size; }

  eng::PreferenceStore& store() const { return *store_; }

 private:
  // Logs once for each key and each unsound value found under it.
  void warnOnce(std::string_view name, const std::string& found, const std::string& readAs) const;
  int resolve(const IntKey& key, long long value, const std::string& found) const;
  // Warns about an unfit row under `name`; false when there is none.
  bool unfitRow(std::string_view name, const char* expected, const std::string& readAs) const;

  std::unique_ptr<eng::MemoryPreferenceStore> own_;
  eng::PreferenceStore* store_ = nullptr;
  int rosterSize_ = 0;
  mutable std::map<std::string, std::string, std::less<>> warned_;
};

/// Character list membership: the list split at ',' holds an element equal to the id's
/// decimal text (empty elements never match).
bool characterIdListContains(std::string_view list, int id);

/// Weapon list membership: "," followed by the id's decimal text occurs anywhere in the
/// list (so ",12" also counts 1 as present; that is the stored format's rule).
bool weaponIdListContains(std::string_view list, int id);

/// The list with "," and the id appended (no duplicate check).
std::string idListAppend(std::string_view list, int id);

}  // namespace game
