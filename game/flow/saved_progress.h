// Saved progress: every preference key the game uses, and the two id-list formats.
//
// Keys are case-sensitive. Where a key is read with a default, the default sits
// beside its name here; gameManager's typed properties read and write through these.
#pragma once

#include <string>
#include <string_view>

namespace game::prefs {

// ---- Level and kinds ----------------------------------------------------------------
/// int, 1-based level to play next; read only after a presence test (absent: 1).
inline constexpr std::string_view kLevel = "level";
inline constexpr int kLevelDefault = 1;
/// int, number of bonus levels loaded so far (absent: 0).
inline constexpr std::string_view kBonusId = "_bonusId";
/// int, level number at which the last special level was played (absent: 0).
inline constexpr std::string_view kLastBonusPlayed = "lastBonusPlayed";
/// int, index into the boss table (absent: 0).
inline constexpr std::string_view kBossLevelIndex = "bossLevelIndex";
/// int, 1: the next special level is boss-type; anything else: bonus-type (absent: 0).
inline constexpr std::string_view kIsMasterLevelBoss = "_isMasterLevelBOSS";
/// int, 1: an enemy character joins the next level (absent: 0).
inline constexpr std::string_view kSpawnEnemy = "_spawnEnemy";
/// int, platform index of the enemy character; -1 not chosen (absent: -1).
inline constexpr std::string_view kEnemyPlateformName = "enemy_plateform_name";
inline constexpr int kEnemyPlateformDefault = -1;
/// int completion counters; each completion stores the read value plus 1 (absent: 1).
inline constexpr std::string_view kCountBoss = "_countBoss";
inline constexpr std::string_view kCountMultiplier = "_countMultiplier";
inline constexpr std::string_view kCountBonusHit = "_countBonusHit";
inline constexpr std::string_view kCountBonus = "_countBonus";
inline constexpr int kCountDefault = 1;

// ---- Coins and characters -------------------------------------------------------------
/// int, coin balance (absent: 0).
inline constexpr std::string_view kCoins = "_coins";
/// int, selected character id (absent: 0).
inline constexpr std::string_view kCharId = "_charId";
/// int, character to restore at the next start-up; -1 none (absent: -1).
inline constexpr std::string_view kTempCharId = "temp_charId";
inline constexpr int kTempCharIdDefault = -1;
/// int, runs in a row started with the same character, cycling 2, 3, 1 (absent: 1).
inline constexpr std::string_view kCharChoosenCount = "_charChoosenCount";
inline constexpr int kCharChoosenCountDefault = 1;
/// int, character of the previous run start (absent: 0).
inline constexpr std::string_view kLastCharId = "_lastCharId";
/// flags (int, non-zero is true; absent: 0).
inline constexpr std::string_view kIsNewChar = "_isNewChar";
inline constexpr std::string_view kIsNewWeapon = "_isNewWeapon";
/// int, written by the character progression, never read (absent: 0).
inline constexpr std::string_view kCharProgressionIndex = "_CharProgressionIndex";
/// int, index into unlockCharacterByLevel of the next level-progress character (absent: 0).
inline constexpr std::string_view kNextUnlockCharacter = "_nextUnlockCharacter";
/// float, progress toward that character, 0..1 (absent: 0).
inline constexpr std::string_view kCharProgress = "_charProgress";
/// string id lists (absent: ",0").
inline constexpr std::string_view kUnlockedCharIds = "_unlockedCharIds";
inline constexpr std::string_view kUnlockedWeapon = "_unlocked_Weapon";
inline constexpr std::string_view kIdListDefault = ",0";
/// int, rewarded ads still to watch for a character: "Skin_" + id (absent: no entry).
inline constexpr std::string_view kSkinPrefix = "Skin_";

// ---- Daily bonus, rating, tracking ---------------------------------------------------------
/// string, reference date-time of the daily bonus (absent until the first level load).
inline constexpr std::string_view kDay = "day";
/// int, whole days since "day" (absent: 0).
inline constexpr std::string_view kDayCount = "dayCount";
/// int, day number (1..7) whose panel was last shown (absent: no entry).
inline constexpr std::string_view kDailyBonus = "dailyBonus";
/// int, level loads toward the next rating prompt, 0..4 (absent: 0).
inline constexpr std::string_view kSessionCount = "sessionCount";
/// int, presence only: the rating prompt never shows again.
inline constexpr std::string_view kRatingGiven = "ratingGiven";
/// int, 1 when tracking was authorised (absent: 0).
inline constexpr std::string_view kIdfa = "idfa";

}  // namespace game::prefs

namespace game {

/// Character list membership: the list split at ',' holds an element equal to the id's
/// decimal text (empty elements never match).
bool characterIdListContains(std::string_view list, int id);

/// Weapon list membership: "," followed by the id's decimal text occurs anywhere in the
/// list (so ",12" also counts 1 as present; that is the stored format's rule).
bool weaponIdListContains(std::string_view list, int id);

/// The list with "," and the id appended (no duplicate check).
std::string idListAppend(std::string_view list, int id);

}  // namespace game
