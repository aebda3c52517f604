/*
 * Keeps the value in force of each setting as a float, next to a second array of what the saved
 * progress holds. A constant table, built from the saved-progress keys, gives the type, range and
 * default that reading, clamping, parsing and reporting all follow. Installing fills both arrays
 * from the store; after that, set() changes both while override() changes only the value in force.
 * Both end in apply(), which pushes the values to the mixer, haptics, frame pacing, x-ray texture
 * and window, while the flash and shake queries read them on demand.
 */
#include "game/settings/Settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/platform/haptics.h"
#include "engine/platform/log.h"
#include "engine/render/draw2d.h"
#include "game/services/content_access.h"
#include "game/services/saved_progress.h"

namespace game {

namespace {

// What the skeleton cameras draw into; its size is the x-ray view's resolution.
constexpr std::string_view kXrayTexture = "Characters/Skeletons/ViewTexture";

constexpr float kReducedFlashStrength = 0.5f;
constexpr float kReducedShake = 0.25f;
// Three flashes a second at most, the usual photosensitivity limit.
constexpr double kMinFlashInterval = 1.0 / 3.0;

constexpr SettingInfo switchSetting(Setting id, std::string_view name, const IntKey& k) {
  return {id,
          name,
          &k,
          nullptr,
          k.name,
          true,
          false,
          static_cast<float>(k.fallback),
          static_cast<float>(k.min),
          static_cast<float>(k.max)};
}
// Shares the switch's int key and range but clears isSwitch, so clampTo() rounds the value into
// its range instead of reducing it to 0 or 1.
constexpr SettingInfo wholeSetting(Setting id, std::string_view name, const IntKey& k) {
  SettingInfo s = switchSetting(id, name, k);
  s.isSwitch = false;
  return s;
}
// The non-null floatKey is what makes readStored() and store() take the float path; the int rows
// leave it null.
constexpr SettingInfo numberSetting(Setting id, std::string_view name, const FloatKey& k) {
  return {id, name, nullptr, &k, k.name, false, true, k.fallback, k.min, k.max};
}

// Rows must stay in the order of the Setting enum, because info() uses the enum value as an index.
// A new setting needs its enum entry, its row at the same place and a larger kSettingCount.
constexpr std::array<SettingInfo, kSettingCount> kTable = {{
    switchSetting(Setting::Sound, "sound", prefs::kSettingSound),
    switchSetting(Setting::Music, "music", prefs::kSettingMusic),
    numberSetting(Setting::Volume, "volume", prefs::kSettingVolume),
    switchSetting(Setting::Haptics, "haptics", prefs::kSettingHaptics),
    switchSetting(Setting::Blood, "blood", prefs::kSettingBlood),
    switchSetting(Setting::ReduceFlashing, "reduceFlashing", prefs::kSettingReduceFlashing),
    switchSetting(Setting::ReduceShaking, "reduceShaking", prefs::kSettingReduceShaking),
    switchSetting(Setting::SlowMotion, "slowMotion", prefs::kSettingSlowMotion),
    switchSetting(Setting::BatterySaver, "batterySaver", prefs::kSettingBatterySaver),
    switchSetting(Setting::Fullscreen, "fullscreen", prefs::kSettingFullscreen),
    wholeSetting(Setting::WindowWidth, "windowWidth", prefs::kSettingWindowWidth),
    wholeSetting(Setting::WindowHeight, "windowHeight", prefs::kSettingWindowHeight),
    wholeSetting(Setting::WindowX, "windowX", prefs::kSettingWindowX),
    wholeSetting(Setting::WindowY, "windowY", prefs::kSettingWindowY),
}};

}  // namespace

const std::array<SettingInfo, kSettingCount>& Settings::table() {
  return kTable;
}

const SettingInfo* Settings::find(std::string_view name) {
  for (const SettingInfo& s : kTable)
    if (s.name == name) return &s;
  return nullptr;
}

const SettingInfo& Settings::info(Setting s) {
  return kTable[static_cast<size_t>(s)];
}

Settings& Settings::install(eng::World& world) {
  // A second call hands back the existing settings without reading the store again, so overrides
  // already in force survive it.
  if (Settings* existing = of(world)) return *existing;
  Settings* s = world.emplace<Settings>(world);
  for (const SettingInfo& info : kTable)
    s->values_[static_cast<size_t>(info.id)] = s->readStored(info);
  // Both arrays start equal, so set() can tell from stored_ alone whether a value differs from the
  // store.
  s->stored_ = s->values_;
  s->apply();
  return *s;
}

Settings* Settings::of(const eng::World& world) {
  return world.get<Settings>();
}

Settings::Settings(eng::World& world) : world_(world) {
  for (const SettingInfo& info : kTable) values_[static_cast<size_t>(info.id)] = info.defaultValue;
  stored_ = values_;
}

// A NaN or infinity becomes the default, since clamping cannot repair a NaN. Switches split at
// 0.5, and whole numbers are rounded after clamping, so 640.4 becomes 640 if the range allows it.
float Settings::clampTo(const SettingInfo& s, float v) {
  if (!std::isfinite(v)) return s.defaultValue;
  if (s.isSwitch) return v >= 0.5f ? 1.0f : 0.0f;
  v = std::clamp(v, s.minValue, s.maxValue);
  return s.isFloat ? v : std::round(v);
}

float Settings::readStored(const SettingInfo& s) const {
  // SavedProgress reads an unsound value as the default and says so in the log.
  const SavedProgress& saved = SavedProgress::of(world_);
  if (s.floatKey) return saved.get(*s.floatKey);
  return static_cast<float>(saved.get(*s.intKey));
}

// Expects a value already passed through clampTo(), so the int cast drops no fraction. Updating
// stored_ here keeps it in step with the store.
void Settings::store(const SettingInfo& s, float v) {
  SavedProgress& saved = SavedProgress::of(world_);
  if (s.floatKey)
    saved.set(*s.floatKey, v);
  else
    saved.set(*s.intKey, static_cast<int>(v));
  stored_[static_cast<size_t>(s.id)] = v;
}

void Settings::set(Setting id, float v) {
  const SettingInfo& s = info(id);
  v = clampTo(s, v);
  // Compared with stored_, not values_: if the store holds 0.8 and a drag has put 0.3 in force,
  // set(0.3) must still write.
  const bool changed = v != stored_[static_cast<size_t>(id)];
  values_[static_cast<size_t>(id)] = v;
  // Written even when unchanged when nothing is stored yet, so what the player chose
  // is what the next run reads whatever the defaults become.
  if (changed || !SavedProgress::of(world_).has(s.key)) store(s, v);
  apply();
}

bool Settings::parseOverride(std::string_view assignment, Setting* id, float* value,
                             std::string* error) {
  const size_t eq = assignment.find('=');
  const SettingInfo* s = find(assignment.substr(0, eq));
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  // Without an '=', substr(0, npos) is the whole text, so "sound" alone would find a setting; the
  // npos test is what rejects it.
  if (eq == std::string_view::npos || s == nullptr) {
    std::string names;
    for (const SettingInfo& i : kTable) names += (names.empty() ? "" : ", ") + std::string(i.name);
    return fail(fmt::format("--setting expects NAME=VALUE with NAME one of {}, got '{}'", names,
                            assignment));
  }
  const std::string_view text = assignment.substr(eq + 1);
  float v = 0.0f;
  if (s->isSwitch) {
    if (text == "1" || text == "on" || text == "true")
      v = 1.0f;
    else if (text == "0" || text == "off" || text == "false")
      v = 0.0f;
    else
      return fail(fmt::format("--setting {}: a switch, expects on or off (1 or 0), got '{}'",
                              s->name, text));
  } else {
    // The whole text must be consumed, so "0.5x" fails. The finite test is needed because
    // from_chars accepts "inf" and "nan", and a NaN would pass both range comparisons.
    // Out-of-range numbers are refused here, not clamped as in set().
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) ||
        v < s->minValue || v > s->maxValue || (!s->isFloat && v != std::round(v)))
      return fail(fmt::format("--setting {}: expects a {} from {} to {}, got '{}'", s->name,
                              s->isFloat ? "number" : "whole number", s->minValue, s->maxValue,
                              text));
  }
  // Both outputs are written only on success, and either pointer may be null.
  if (id) *id = s->id;
  if (value) *value = v;
  return true;
}

void Settings::override(Setting s, float v) {
  // stored_ is left alone, so a later set() of the same value still counts as a change.
  values_[static_cast<size_t>(s)] = clampTo(info(s), v);
  apply();
}

// Runs after every set() and override(), so also on each step of a slider drag. The audio, haptics
// and content services are each skipped when the world has none.
void Settings::apply() {
  if (auto* audio = world_.get<eng::Audio>()) {
    audio->setBusEnabled(eng::AudioBus::Effects, on(Setting::Sound));
    audio->setBusEnabled(eng::AudioBus::Music, on(Setting::Music));
    audio->setMasterVolume(value(Setting::Volume));
  }
  if (auto* haptics = world_.get<eng::Haptics>()) haptics->setEnabled(on(Setting::Haptics));
  world_.time().targetFrameRate = frameRate();
  if (auto* access = world_.get<ContentAccess>()) {
    // The texture is shared by every skeleton camera; the renderer remakes its target
    // when the size changes.
    if (auto tex = access->library().load<eng::Texture>(kXrayTexture)) {
      const int size = xrayTextureSize();
      // The version rises only on a real size change, such as 512 to 256 when the battery saver
      // goes on; repeated calls leave the render target as it is.
      if (tex->width != size || tex->height != size) {
        tex->width = tex->height = size;
        ++tex->version;
      }
    }
  }
  const bool fullscreen = on(Setting::Fullscreen);
  // Compared with the last state requested, so changing another setting does not call the window
  // again.
  if (display_.setFullscreen && fullscreen != appliedFullscreen_) {
    display_.setFullscreen(fullscreen);
    appliedFullscreen_ = fullscreen;
  }
}

void Settings::setDisplay(Display display) {
  display_ = std::move(display);
  // A new display is taken to start windowed: apply() calls it at once if fullscreen is on and
  // leaves it alone otherwise.
  appliedFullscreen_ = false;
  apply();
}

void Settings::windowResized(int width, int height) {
  // A full-screen window's size is the screen's, not a choice to remember.
  if (on(Setting::Fullscreen) || width <= 0 || height <= 0) return;
  // A size equal to the one in force is dropped before set(), which would otherwise run apply()
  // for each repeated report.
  if (static_cast<int>(value(Setting::WindowWidth)) == width &&
      static_cast<int>(value(Setting::WindowHeight)) == height)
    return;
  set(Setting::WindowWidth, static_cast<float>(width));
  set(Setting::WindowHeight, static_cast<float>(height));
}

void Settings::windowMoved(int x, int y) {
  // A full-screen window sits where the screen is, which is no choice either.
  if (on(Setting::Fullscreen)) return;
  // A coordinate at or below this limit on either axis drops the whole position, so the remembered
  // one stays.
  if (x <= prefs::kWindowPlacedBySystem || y <= prefs::kWindowPlacedBySystem) return;
  if (static_cast<int>(value(Setting::WindowX)) == x &&
      static_cast<int>(value(Setting::WindowY)) == y)
    return;
  set(Setting::WindowX, static_cast<float>(x));
  set(Setting::WindowY, static_cast<float>(y));
}

float Settings::flashStrength() const {
  return on(Setting::ReduceFlashing) ? kReducedFlashStrength : 1.0f;
}

// A true answer uses up the slot, so ask only when a flash is about to start. After a flash at
// 10.0 s, a request at 10.2 is refused without moving the time, and one at 10.4 is granted.
// Unscaled time keeps slow motion from stretching the gap, and the small tolerance admits a gap
// that rounding leaves just under a third of a second.
bool Settings::takeFlash() {
  if (!on(Setting::ReduceFlashing)) return true;
  const double now = world_.time().unscaledTime;
  if (now - lastFlash_ < kMinFlashInterval - 1e-6) return false;
  lastFlash_ = now;
  return true;
}

float Settings::minFlashPeriod() const {
  return on(Setting::ReduceFlashing) ? static_cast<float>(kMinFlashInterval) : 0.0f;
}

float Settings::shakeScale() const {
  return on(Setting::ReduceShaking) ? kReducedShake : 1.0f;
}

// Gives switches as booleans and whole numbers as integers. Values come from those in force, so
// command-line overrides show up even though they are not stored.
nlohmann::json Settings::report() const {
  nlohmann::json r = nlohmann::json::object();
  for (const SettingInfo& s : kTable) {
    const float v = value(s.id);
    if (s.isSwitch)
      r[std::string(s.name)] = v >= 0.5f;
    else if (s.isFloat)
      r[std::string(s.name)] = v;
    else
      r[std::string(s.name)] = static_cast<int>(v);
  }
  return r;
}

}  // namespace game
