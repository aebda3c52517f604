#include "game/settings/Settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/platform/haptics.h"
#include "engine/platform/log.h"
#include "engine/platform/preference_store.h"
#include "engine/render/draw2d.h"
#include "game/services/content_access.h"

namespace game {

namespace {

// What the skeleton cameras draw into; its size is the x-ray view's resolution.
constexpr std::string_view kXrayTexture = "Characters/Skeletons/ViewTexture";

constexpr float kReducedFlashStrength = 0.5f;
constexpr float kReducedShake = 0.25f;
// Three flashes a second at most, the usual photosensitivity limit.
constexpr double kMinFlashInterval = 1.0 / 3.0;

constexpr std::array<SettingInfo, kSettingCount> kTable = {{
    {Setting::Sound, "sound", "setting_sound", true, false, 1, 0, 1},
    {Setting::Music, "music", "setting_music", true, false, 1, 0, 1},
    {Setting::Volume, "volume", "setting_volume", false, true, 0.8f, 0, 1},
    {Setting::Haptics, "haptics", "setting_haptics", true, false, 1, 0, 1},
    {Setting::Blood, "blood", "setting_blood", true, false, 1, 0, 1},
    {Setting::ReduceFlashing, "reduceFlashing", "setting_reduceFlashing", true, false, 0, 0, 1},
    {Setting::ReduceShaking, "reduceShaking", "setting_reduceShaking", true, false, 0, 0, 1},
    {Setting::SlowMotion, "slowMotion", "setting_slowMotion", true, false, 1, 0, 1},
    {Setting::BatterySaver, "batterySaver", "setting_batterySaver", true, false, 0, 0, 1},
    {Setting::Fullscreen, "fullscreen", "setting_fullscreen", true, false, 0, 0, 1},
    // 0: the game's own default size.
    {Setting::WindowWidth, "windowWidth", "setting_windowWidth", false, false, 0, 0, 16384},
    {Setting::WindowHeight, "windowHeight", "setting_windowHeight", false, false, 0, 0, 16384},
}};

std::string valueText(const eng::PreferenceValue& v) {
  return eng::PreferenceEntry{"", v}.valueText();
}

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
  if (Settings* existing = of(world)) return *existing;
  Settings* s = world.emplace<Settings>(world);
  for (const SettingInfo& info : kTable)
    s->values_[static_cast<size_t>(info.id)] = s->readStored(info);
  s->apply();
  return *s;
}

Settings* Settings::of(const eng::World& world) {
  return world.get<Settings>();
}

Settings::Settings(eng::World& world) : world_(world) {
  for (const SettingInfo& info : kTable) values_[static_cast<size_t>(info.id)] = info.defaultValue;
}

float Settings::clampTo(const SettingInfo& s, float v) {
  if (!std::isfinite(v)) return s.defaultValue;
  if (s.isSwitch) return v >= 0.5f ? 1.0f : 0.0f;
  v = std::clamp(v, s.minValue, s.maxValue);
  return s.isFloat ? v : std::round(v);
}

float Settings::readStored(const SettingInfo& s) const {
  auto* prefs = world_.get<eng::PreferenceStore>();
  if (prefs == nullptr) return s.defaultValue;
  const std::optional<eng::PreferenceValue> stored = prefs->read(s.key);
  if (!stored) return s.defaultValue;
  float v = 0.0f;
  bool sound = false;
  if (s.isFloat && std::holds_alternative<float>(*stored)) {
    v = std::get<float>(*stored);
    sound = std::isfinite(v) && v >= s.minValue && v <= s.maxValue;
  } else if (!s.isFloat && std::holds_alternative<int>(*stored)) {
    const int i = std::get<int>(*stored);
    v = static_cast<float>(i);
    sound = s.isSwitch ? (i == 0 || i == 1) : (v >= s.minValue && v <= s.maxValue);
  }
  if (sound) return v;
  eng::logLine("Settings: \"{}\" holds {}, not a {}; using {}", s.key, valueText(*stored),
               s.isSwitch  ? "switch (0 or 1)"
               : s.isFloat ? fmt::format("number from {} to {}", s.minValue, s.maxValue)
                           : fmt::format("whole number from {} to {}", s.minValue, s.maxValue),
               s.defaultValue);
  return s.defaultValue;
}

void Settings::store(const SettingInfo& s, float v) {
  auto* prefs = world_.get<eng::PreferenceStore>();
  if (prefs == nullptr) return;
  if (s.isFloat)
    prefs->setFloat(s.key, v);
  else
    prefs->setInt(s.key, static_cast<int>(v));
}

void Settings::set(Setting id, float v) {
  const SettingInfo& s = info(id);
  v = clampTo(s, v);
  const bool changed = v != value(id);
  values_[static_cast<size_t>(id)] = v;
  // Written even when unchanged when nothing is stored yet, so what the player chose
  // is what the next run reads whatever the defaults become.
  auto* prefs = world_.get<eng::PreferenceStore>();
  if (changed || (prefs && !prefs->hasKey(s.key))) store(s, v);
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
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) ||
        v < s->minValue || v > s->maxValue || (!s->isFloat && v != std::round(v)))
      return fail(fmt::format("--setting {}: expects a {} from {} to {}, got '{}'", s->name,
                              s->isFloat ? "number" : "whole number", s->minValue, s->maxValue,
                              text));
  }
  if (id) *id = s->id;
  if (value) *value = v;
  return true;
}

void Settings::override(Setting s, float v) {
  values_[static_cast<size_t>(s)] = clampTo(info(s), v);
  apply();
}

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
      if (tex->width != size || tex->height != size) {
        tex->width = tex->height = size;
        ++tex->version;
      }
    }
  }
  const bool fullscreen = on(Setting::Fullscreen);
  if (display_.setFullscreen && fullscreen != appliedFullscreen_) {
    display_.setFullscreen(fullscreen);
    appliedFullscreen_ = fullscreen;
  }
}

void Settings::setDisplay(Display display) {
  display_ = std::move(display);
  appliedFullscreen_ = false;
  apply();
}

void Settings::windowResized(int width, int height) {
  // A full-screen window's size is the screen's, not a choice to remember.
  if (on(Setting::Fullscreen) || width <= 0 || height <= 0) return;
  if (static_cast<int>(value(Setting::WindowWidth)) == width &&
      static_cast<int>(value(Setting::WindowHeight)) == height)
    return;
  set(Setting::WindowWidth, static_cast<float>(width));
  set(Setting::WindowHeight, static_cast<float>(height));
}

float Settings::flashStrength() const {
  return on(Setting::ReduceFlashing) ? kReducedFlashStrength : 1.0f;
}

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
