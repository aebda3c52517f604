// Which levels get what, by level number: the tutorial and hint levels, the weapon-hint
// level, where the timer and the difficulty start, which levels are special, and the
// levels of the attack panel and the character bubble. Read once from the content
// document Levels/Schedule; the world's LevelState holds it (game/services/level_state.h).
#pragma once

#include <string>
#include <vector>

namespace eng {
class ContentLibrary;
}

namespace game {

/// Levels from `from` on, all of them or only the odd or even numbers.
struct LevelRun {
  enum class Parity { All, Odd, Even };
  int from = 0;  // 0: never
  Parity parity = Parity::All;

  bool covers(int level) const {
    if (from <= 0 || level < from) return false;
    if (parity == Parity::Odd) return level % 2 == 1;
    if (parity == Parity::Even) return level % 2 == 0;
    return true;
  }
};

/// What a counted hit breaks on the early levels: `bones` bones up to level `upTo`.
struct EarlyBreak {
  int upTo = 0;
  int bones = 1;
};

struct LevelSchedule {
  /// Normal levels that show the fling tutorial before the run.
  std::vector<int> tutorialLevels;
  /// Levels whose tutorial text sits lower (clear of the room's top).
  std::vector<int> lowTutorialTextLevels;
  /// Levels whose camera rises from the room's top at the start.
  std::vector<int> cameraRiseLevels;
  /// The level that teaches the weapons: the first entry's hand shows, the weapon
  /// button does not grow in at the start and the fling tutorial stands aside. 0: none.
  int weaponHintLevel = 0;
  /// The level where the first touch, dismissing the fling hint, shows the hand on the
  /// weapon button. 0: none.
  int weaponButtonHintLevel = 0;
  /// The first level with the timer (when the timer is on). 0: never.
  int timerFrom = 0;
  /// Special (boss, multiplier or bonus) levels: `specialFrom`, then every
  /// `specialEvery` levels. 0: none.
  int specialFrom = 0;
  int specialEvery = 0;
  /// Normal levels that show the attack panel, and those that show the character bubble
  /// (the attack panel wins where both would).
  LevelRun attackPanel;
  LevelRun characterBubble;
  /// Up to this level a win fills the character progress by `earlyProgress` (a share
  /// of the bar); later wins by the tunable. 0: never.
  int earlyProgressUpTo = 0;
  float earlyProgress = 0.0f;
  /// The early levels' counted hits, in rising `upTo`; after the last, the difficulty
  /// decides.
  std::vector<EarlyBreak> earlyBreaks;

  static bool in(const std::vector<int>& levels, int level);
  bool isTutorialLevel(int level) const { return in(tutorialLevels, level); }
  bool isWeaponHintLevel(int level) const {
    return weaponHintLevel > 0 && level == weaponHintLevel;
  }
  bool isWeaponButtonHintLevel(int level) const {
    return weaponButtonHintLevel > 0 && level == weaponButtonHintLevel;
  }
  bool hasTimer(int level) const { return timerFrom > 0 && level >= timerFrom; }
  bool isSpecial(int level) const {
    return specialFrom > 0 && specialEvery > 0 && level >= specialFrom &&
           (level - specialFrom) % specialEvery == 0;
  }
  /// The bones a counted hit breaks on `level`, or 0 when the difficulty decides.
  int earlyBreakBones(int level) const;
};

/// The resource path of the game's schedule.
inline constexpr const char* kLevelSchedulePath = "Levels/Schedule";

/// Registers the "LevelSchedule" asset kind. A schedule with a fault does not load; the
/// message names the file, line, JSON pointer and what was expected.
void registerLevelSchedule(eng::ContentLibrary& content);

}  // namespace game
