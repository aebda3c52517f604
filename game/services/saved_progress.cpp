/*
 * Turns raw rows of the preference store into values the game can use, and game values into rows.
 * A read fetches the row, checks its type and range, and yields either the value or a sound
 * replacement with a warning, leaving the row untouched. Single writes clamp and go straight to
 * the store, while a Batch queues its writes and works out adds and list appends only in commit(),
 * which hands the store one list of final values. The id-list helpers at the end serve both the
 * batch and callers that test ownership.
 */
#include "game/services/saved_progress.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/platform/preference_store.h"
#include "engine/platform/sqlite_preference_store.h"

namespace game {

namespace {

// What a stored value is, for the warning: "-4", "0.5", "\"abc\"".
std::string describe(std::string_view key, const eng::PreferenceValue& value) {
  // Builds a temporary entry only to borrow its text form of the value.
  return eng::PreferenceEntry{std::string(key), value}.valueText();
}

}  // namespace

namespace prefs {

eng::PreferenceKeys declaredKeys() {
  eng::PreferenceKeys keys;
  for (std::string_view name : {
           kLevel.name,
           kBonusId.name,
           kLastBonusPlayed.name,
           kBossLevelIndex.name,
           kIsMasterLevelBoss.name,
           kSpawnEnemy.name,
           kEnemyPlateformName.name,
           kCountBoss.name,
           kCountMultiplier.name,
           kCountBonusHit.name,
           kCountBonus.name,
           kCoins.name,
           kCharId.name,
           kTempCharId.name,
           kCharChoosenCount.name,
           kLastCharId.name,
           kIsNewChar.name,
           kIsNewWeapon.name,
           kCharProgressionIndex.name,
           kNextUnlockCharacter.name,
           kCharProgress.name,
           kUnlockedCharIds.name,
           kUnlockedWeapon.name,
           kDay.name,
           kDayCount.name,
           kDailyBonus.name,
           kSessionCount.name,
           kRatingGiven.name,
           kIdfa.name,
           kSettingSound.name,
           kSettingMusic.name,
           kSettingVolume.name,
           kSettingHaptics.name,
           kSettingBlood.name,
           kSettingReduceFlashing.name,
           kSettingReduceShaking.name,
           kSettingSlowMotion.name,
           kSettingBatterySaver.name,
           kSettingFullscreen.name,
           kSettingWindowWidth.name,
           kSettingWindowHeight.name,
           kSettingWindowX.name,
           kSettingWindowY.name,
       })
    keys.names.emplace_back(name);
  // These families end in a character id or a level number, so their keys can be declared only by
  // prefix.
  keys.prefixes.emplace_back(kSkinPrefix);
  keys.prefixes.emplace_back(kBestFlingsPrefix);
  return keys;
}

}  // namespace prefs

SavedProgress::SavedProgress(eng::PreferenceStore& store) : store_(&store) {}

// own_ is declared before store_ in the class, so it is built first and own_.get() is already
// valid here. Swapping the two members would break this.
SavedProgress::SavedProgress()
    : own_(std::make_unique<eng::MemoryPreferenceStore>()), store_(own_.get()) {}

// Defined here because the header only forward-declares MemoryPreferenceStore, and unique_ptr
// needs the complete type to delete it.
SavedProgress::~SavedProgress() = default;

// Worlds without the service all share the one static instance, so a value saved through one of
// them is seen by the others.
SavedProgress& SavedProgress::of(eng::World& world) {
  if (auto* progress = world.get<SavedProgress>()) return *progress;
  // A world put together without installServices (a bare engine test); nothing in it
  // outlives the process.
  static SavedProgress inMemory;
  return inMemory;
}

// Keeps the last text found for each key. A bad value read over and over logs once, and a
// different bad value under the same key logs again.
void SavedProgress::warnOnce(std::string_view name, const std::string& found,
                             const std::string& readAs) const {
  auto it = warned_.find(name);
  if (it != warned_.end() && it->second == found) return;
  warned_[std::string(name)] = found;
  eng::logWarning("Saved progress: '{}' holds {}; read as {}", name, found, readAs);
}

// Takes a long long so that numbers too wide for an int can be judged by the same rule. A level of
// 5000000 reads as kMaxLevel, the nearest valid one. With 10 characters the upper limit of a
// roster-bound key becomes 9, so a selected id of 12 reads as its fallback, 0.
int SavedProgress::resolve(const IntKey& key, long long value, const std::string& found) const {
  long long hi = key.max;
  if (key.rosterBound && rosterSize_ > 0) hi = std::min<long long>(hi, rosterSize_ - 1);
  if (value >= key.min && value <= hi) return static_cast<int>(value);
  int out = key.fallback;
  if (key.outside == Outside::Nearest)
    out = static_cast<int>(std::clamp<long long>(value, key.min, hi));
  warnOnce(key.name, fmt::format("{}, outside {} to {}", found, key.min, hi), std::to_string(out));
  return out;
}

// Called after a read gave no value, to tell a key that is absent, which is normal and stays
// silent, from a row the store holds but reports as unfit.
bool SavedProgress::unfitRow(std::string_view name, const char* expected,
                             const std::string& readAs) const {
  std::optional<eng::UnfitPreference> row = store_->unfit(name);
  if (!row) return false;
  warnOnce(name, fmt::format("{}, not {}", row->found, expected), readAs);
  return true;
}

int SavedProgress::get(const IntKey& key) const {
  std::optional<eng::PreferenceValue> value = store_->read(key.name);
  if (!value) {
    // An integer too wide for an int is still a number: its nearest sound value.
    std::optional<eng::UnfitPreference> row = store_->unfit(key.name);
    if (row && row->integer) return resolve(key, *row->integer, row->found);
    // The result is ignored because the fallback is returned either way; the call is made for its
    // warning.
    unfitRow(key.name, "an int", std::to_string(key.fallback));
    return key.fallback;
  }
  if (const int* i = std::get_if<int>(&*value)) return resolve(key, *i, std::to_string(*i));
  warnOnce(key.name, fmt::format("{}, not an int", describe(key.name, *value)),
           std::to_string(key.fallback));
  return key.fallback;
}

float SavedProgress::get(const FloatKey& key) const {
  std::optional<eng::PreferenceValue> value = store_->read(key.name);
  if (!value) {
    unfitRow(key.name, "a float", fmt::format("{}", key.fallback));
    return key.fallback;
  }
  const float* f = std::get_if<float>(&*value);
  if (f == nullptr) {
    warnOnce(key.name, fmt::format("{}, not a float", describe(key.name, *value)),
             fmt::format("{}", key.fallback));
    return key.fallback;
  }
  // NaN fails both comparisons and so goes on to the replacement below.
  if (*f >= key.min && *f <= key.max) return *f;
  // NaN has no nearest value, and std::clamp would hand it back unchanged, so it takes the
  // fallback whatever the key asks for. A stored 1.5 reads as 1 for kCharProgress but as 0.8 for
  // kSettingVolume, which uses Outside::Fallback.
  const float out = std::isnan(*f) || key.outside == Outside::Fallback
                        ? key.fallback
                        : std::clamp(*f, key.min, key.max);
  warnOnce(key.name, fmt::format("{}, outside {} to {}", *f, key.min, key.max),
           fmt::format("{}", out));
  return out;
}

std::string SavedProgress::get(const StringKey& key) const {
  std::optional<eng::PreferenceValue> value = store_->read(key.name);
  if (!value) {
    unfitRow(key.name, "a string", fmt::format("\"{}\"", key.fallback));
    return std::string(key.fallback);
  }
  // The optional is a local copy, so its string can be moved out without touching the store.
  if (std::string* s = std::get_if<std::string>(&*value)) return std::move(*s);
  warnOnce(key.name, fmt::format("{}, not a string", describe(key.name, *value)),
           fmt::format("\"{}\"", key.fallback));
  return std::string(key.fallback);
}

bool SavedProgress::get(const FlagKey& key) const {
  std::optional<eng::PreferenceValue> value = store_->read(key.name);
  if (!value) {
    unfitRow(key.name, "an int", "0");
    return false;
  }
  // A stored 2 is true for kIsNewChar but false for kIsMasterLevelBoss, which asks for exactly 1.
  // No int is out of range for a flag, so none is warned about.
  if (const int* i = std::get_if<int>(&*value)) return key.exactlyOne ? *i == 1 : *i != 0;
  warnOnce(key.name, fmt::format("{}, not an int", describe(key.name, *value)), "0");
  return false;
}

void SavedProgress::set(const IntKey& key, int value) {
  store_->setInt(key.name, std::clamp(value, key.min, key.max));
}

void SavedProgress::set(const FloatKey& key, float value) {
  // NaN is replaced before clamping, because std::clamp would let it through to the store.
  store_->setFloat(key.name,
                   std::isnan(value) ? key.fallback : std::clamp(value, key.min, key.max));
}

void SavedProgress::set(const StringKey& key, std::string_view value) {
  store_->setString(key.name, value);
}

void SavedProgress::set(const FlagKey& key, bool value) {
  store_->setInt(key.name, value ? 1 : 0);
}

// Starts from get(), so an unsound stored value is first read as a sound one and then overwritten
// by the sum. Adding in long long avoids int overflow: 999999990 coins plus 50 stores kMaxCount.
void SavedProgress::add(const IntKey& key, int delta) {
  const long long sum = static_cast<long long>(get(key)) + delta;
  store_->setInt(key.name, static_cast<int>(std::clamp<long long>(sum, key.min, key.max)));
}

bool SavedProgress::has(std::string_view name) const {
  return store_->hasKey(name);
}

void SavedProgress::remove(std::string_view name) {
  store_->deleteKey(name);
}

void SavedProgress::clearAll() {
  store_->deleteAll();
  // Forgets past warnings too, so a bad value that turns up after the wipe is logged again.
  warned_.clear();
}

// ---- Batches -----------------------------------------------------------------------------

SavedProgress::Batch& SavedProgress::Batch::set(const IntKey& key, int value) {
  // op keeps its default, SetInt; the flag overload below relies on the same default.
  Write w;
  w.name = std::string(key.name);
  w.value = std::clamp(value, key.min, key.max);
  writes_.push_back(std::move(w));
  return *this;
}

SavedProgress::Batch& SavedProgress::Batch::set(const FlagKey& key, bool value) {
  Write w;
  w.name = std::string(key.name);
  w.value = value ? 1 : 0;
  writes_.push_back(std::move(w));
  return *this;
}

SavedProgress::Batch& SavedProgress::Batch::set(const FloatKey& key, float value) {
  Write w;
  w.name = std::string(key.name);
  w.op = Op::SetFloat;
  w.number = std::isnan(value) ? key.fallback : std::clamp(value, key.min, key.max);
  writes_.push_back(std::move(w));
  return *this;
}

SavedProgress::Batch& SavedProgress::Batch::set(const StringKey& key, std::string_view value) {
  Write w;
  w.name = std::string(key.name);
  w.op = Op::SetString;
  w.text = std::string(value);
  writes_.push_back(std::move(w));
  return *this;
}

SavedProgress::Batch& SavedProgress::Batch::add(const IntKey& key, int delta) {
  Write w;
  // commit() needs the key's range and fallback, so the pointer is kept, not a copy. The key must
  // outlive the batch, as the constants in prefs do.
  w.key = &key;
  w.name = std::string(key.name);
  w.value = delta;
  w.op = Op::AddInt;
  writes_.push_back(std::move(w));
  return *this;
}

SavedProgress::Batch& SavedProgress::Batch::appendId(const StringKey& key, int id) {
  Write w;
  w.name = std::string(key.name);
  w.value = id;
  w.op = Op::AppendId;
  // This is a view, so the text behind the key's fallback must live until commit().
  w.fallback = key.fallback;
  writes_.push_back(std::move(w));
  return *this;
}

// Copies the writes and leaves the other batch as it was. Its adds are still unresolved, so at
// commit they build on the earlier writes of this batch.
SavedProgress::Batch& SavedProgress::Batch::append(const Batch& other) {
  writes_.insert(writes_.end(), other.writes_.begin(), other.writes_.end());
  return *this;
}

// Walks the writes in order and resolves each to a plain value. The store does not change during
// the walk, so the two maps carry the results that later writes of the batch must build on. With
// 100 coins stored, adding 50 and then 25 gives 150 and then 175, not 125.
void SavedProgress::Batch::commit(SavedProgress& progress) {
  std::vector<std::pair<std::string, eng::PreferenceValue>> values;
  std::map<std::string, int, std::less<>> now;            // this batch's ints so far
  std::map<std::string, std::string, std::less<>> lists;  // and its id lists
  for (const Write& w : writes_) {
    switch (w.op) {
      case Op::SetInt:
      case Op::AddInt: {
        int value = w.value;
        if (w.op == Op::AddInt) {
          auto it = now.find(w.name);
          const long long base = it != now.end() ? it->second : progress.get(*w.key);
          value = static_cast<int>(std::clamp<long long>(base + w.value, w.key->min, w.key->max));
        }
        // Plain sets are recorded too, so an add after a set starts from the value just set.
        now[w.name] = value;
        values.emplace_back(w.name, eng::PreferenceValue(value));
        break;
      }
      case Op::SetFloat:
        values.emplace_back(w.name, eng::PreferenceValue(w.number));
        break;
      case Op::SetString:
        // Lets a later appendId extend this text instead of the stored list.
        lists[w.name] = w.text;
        values.emplace_back(w.name, eng::PreferenceValue(w.text));
        break;
      case Op::AppendId: {
        auto it = lists.find(w.name);
        // The first append to a list reads the store, and later ones read the map: from ",0",
        // appending 3 and 5 gives ",0,3" and then ",0,3,5". The temporary key only views w.name,
        // which outlives the call.
        const std::string base =
            it != lists.end() ? it->second : progress.get(StringKey{w.name, w.fallback});
        const std::string list = idListAppend(base, w.value);
        lists[w.name] = list;
        values.emplace_back(w.name, eng::PreferenceValue(list));
        break;
      }
    }
  }
  // The values are copies, so the queue can be emptied before the store is called. Committing the
  // same batch again writes nothing unless new writes were queued.
  writes_.clear();
  if (!values.empty()) progress.store_->writeAll(values);
}

// ---- Id lists ----------------------------------------------------------------------------

bool characterIdListContains(std::string_view list, int id) {
  const std::string text = std::to_string(id);
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view element = list.substr(start, end - start);
    if (!element.empty() && element == text) return true;
    start = end + 1;
  }
  return false;
}

// Searches for the start of an element only, so no closing comma is needed after the last id. An
// id without a comma before it is not found: "3" does not contain 3, but ",3" does.
bool weaponIdListContains(std::string_view list, int id) {
  std::string needle = ",";
  needle += std::to_string(id);
  return list.find(needle) != std::string_view::npos;
}

// Puts the comma first even when the list is empty, which gives the leading comma that
// weaponIdListContains depends on.
std::string idListAppend(std::string_view list, int id) {
  return std::string(list) + "," + std::to_string(id);
}

}  // namespace game
