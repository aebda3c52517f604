// The player's settings: sound, haptics, comfort and the battery saver. Each lives under
// its own key in the saved progress, is read when the world is built and is in force
// the moment it changes; what it drives (the mixer, the haptics, the frame rate, the
// x-ray view, the window) is pushed from here, and game code asks the rest (flash, shake,
// slow motion, blood) when it acts.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace eng {
class World;
}

namespace game {

enum class Setting {
  Sound,
  Music,
  Volume,
  Haptics,
  Blood,
  ReduceFlashing,
  ReduceShaking,
  SlowMotion,
  BatterySaver,
  Fullscreen,
  WindowWidth,
  WindowHeight,
  WindowX,
  WindowY,
};
inline constexpr int kSettingCount = 14;

struct IntKey;
struct FloatKey;

struct SettingInfo {
  Setting id;
  /// As `--setting NAME=VALUE`, the panel's controls and the report name it.
  std::string_view name;
  /// The saved-progress key: `intKey` for switches and whole numbers, `floatKey`
  /// otherwise. The range and default below are the key's.
  const IntKey* intKey;
  const FloatKey* floatKey;
  std::string_view key;
  /// A switch is stored as an int 0 or 1; otherwise the value is a number in
  /// [minValue, maxValue], stored as a float when `isFloat`, else as an int.
  bool isSwitch;
  bool isFloat;
  float defaultValue;
  float minValue;
  float maxValue;
};

class Settings {
 public:
  /// What the window does for us (the desktop host fills these in; a headless world
  /// leaves them empty and the window settings are only stored).
  struct Display {
    std::function<void(bool fullscreen)> setFullscreen;
  };

  /// Every setting, in panel order.
  static const std::array<SettingInfo, kSettingCount>& table();
  /// nullptr when no setting has that name.
  static const SettingInfo* find(std::string_view name);
  static const SettingInfo& info(Setting s);

  /// Reads every setting from the world's saved progress and puts them in force. A
  /// stored value of the wrong type or out of range is read as the default, with a log
  /// line naming the key, the value and the fallback; the store is not written.
  static Settings& install(eng::World& world);
  static Settings* of(const eng::World& world);

  explicit Settings(eng::World& world);

  float value(Setting s) const { return values_[static_cast<size_t>(s)]; }
  bool on(Setting s) const { return value(s) >= 0.5f; }
  /// The player changed a setting: clamped to its range, stored at once (one committed
  /// write, so a crash right after keeps it) and put in force. Nothing is written when
  /// the store already holds that value.
  void set(Setting s, float v);
  /// Reads a command-line override "NAME=VALUE" (a switch takes on/off, 1/0 or
  /// true/false; a number must lie in the setting's range). False with `error` set when
  /// the name is unknown or the value is not one the setting takes.
  static bool parseOverride(std::string_view assignment, Setting* id, float* value,
                            std::string* error);
  /// Puts a value in force for this run without storing it: the command line's
  /// overrides (a test run leaves the player's settings as they were), and a slider
  /// while it is dragged (set() stores where the drag ended).
  void override(Setting s, float v);
  /// Pushes every value to what it drives (mixer buses and volume, haptics, frame rate,
  /// x-ray view size, the window). Cheap; safe to call again after a scene load.
  void apply();

  void setDisplay(Display display);
  /// The host saw the player resize the window: remembered for the next run.
  void windowResized(int width, int height);
  /// The host saw the player move the window (its top-left corner, screen
  /// coordinates): remembered for the next run.
  void windowMoved(int x, int y);

  // ---- What game code asks when it acts -------------------------------------------
  /// 1, or 0.5 while flashing is reduced.
  float flashStrength() const;
  /// Whether a flash may start now. With reduced flashing, flash starts keep at least a
  /// third of a second apart on the real clock (at most three a second); otherwise
  /// always true.
  bool takeFlash();
  /// Shortest seconds a to-and-fro flash may take (a third of a second while reduced).
  float minFlashPeriod() const;
  /// Camera-shake amplitude factor: 1, or 0.25 while shaking is reduced.
  float shakeScale() const;
  bool slowMotion() const { return on(Setting::SlowMotion); }
  bool blood() const { return on(Setting::Blood); }
  /// Frames per second the window is paced at.
  int frameRate() const { return on(Setting::BatterySaver) ? 30 : 60; }
  /// Pixel size of the x-ray view's render target (full: 512).
  int xrayTextureSize() const { return on(Setting::BatterySaver) ? 256 : 512; }

  /// { name: value } of every setting in force, for the exit report.
  nlohmann::json report() const;

 private:
  float readStored(const SettingInfo& s) const;
  void store(const SettingInfo& s, float v);
  static float clampTo(const SettingInfo& s, float v);

  eng::World& world_;
  std::array<float, kSettingCount> values_{};
  /// What the store holds (as read at start-up or last written), so a value put in
  /// force without storing is still stored when the player then chooses it.
  std::array<float, kSettingCount> stored_{};
  Display display_;
  double lastFlash_ = -1e9;
  bool appliedFullscreen_ = false;
};

}  // namespace game
