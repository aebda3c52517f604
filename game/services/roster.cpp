/*
 * Answers questions about the characters by reading saved progress afresh on each call. Changes
 * that touch several keys go through one SavedProgress::Batch, so a trial's two ids, or the three
 * values of a skipped unlock, are saved together. The ad counters have a key name built per
 * character, so they go to the store directly and do their own clamping.
 */
#include "game/services/roster.h"

#include <algorithm>
#include <optional>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "engine/platform/preference_store.h"

namespace game {

Roster* Roster::of(const eng::World& world) {
  return world.get<Roster>();
}

std::string skinAdsKey(int id) {
  return std::string(prefs::kSkinPrefix) + std::to_string(id);
}

std::vector<int> Roster::owned() const {
  std::vector<int> out;
  const std::string list = unlockedIds();
  size_t start = 0;
  // With <= the piece after the last comma is still visited: ",0" gives an empty piece, then "0".
  // After the last piece start is size + 1, which ends the loop.
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string piece = list.substr(start, end - start);
    start = end + 1;
    // Nine digits at most keep std::stoi inside an int, so it cannot throw here; signs and spaces
    // are refused too.
    if (piece.empty() || piece.size() > 9 ||
        !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const int id = std::stoi(piece);
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  }
  return out;
}

// selected() is read before anything is written, so the old id is the one kept. With 3 selected,
// beginTrial(7) saves 3 as the id to restore and 7 as the selection; endTrial() then selects 3 and
// stores -1.
void Roster::beginTrial(int id) {
  SavedProgress::Batch()
      .set(prefs::kTempCharId, selected())
      .set(prefs::kCharId, id)
      .commit(progress_);
}

bool Roster::endTrial() {
  const int kept = trialRestores();
  if (kept == -1) return false;
  SavedProgress::Batch().set(prefs::kCharId, kept).set(prefs::kTempCharId, -1).commit(progress_);
  return true;
}

int Roster::nextUnlockId() const {
  const std::vector<int> order = progression();
  const int i = nextUnlock();
  return i >= 0 && i < static_cast<int>(order.size()) ? order[static_cast<size_t>(i)] : -1;
}

bool Roster::skipOwned() {
  const std::vector<int> order = progression();
  bool skipped = false;
  int i = nextUnlock();
  // The position is read back after each commit. With the order {4, 6, 9}, position 0 and 4 and 6
  // owned, it moves to 1, then 2, and stops at 9.
  while (i < static_cast<int>(order.size()) && isUnlocked(order[static_cast<size_t>(i)])) {
    SavedProgress::Batch()
        .set(prefs::kNextUnlockCharacter, i + 1)
        .set(prefs::kCharProgressionIndex, 1)
        .set(prefs::kCharProgress, 0.0f)
        .commit(progress_);
    skipped = true;
    i = nextUnlock();
  }
  return skipped;
}

int Roster::adsLeft(int id) const {
  const std::string key = skinAdsKey(id);
  if (!progress_.has(key)) return -1;
  const std::optional<eng::PreferenceValue> v = progress_.store().read(key);
  const int* n = v ? std::get_if<int>(&*v) : nullptr;
  // A counter that is no count reads as its last ad still to watch: the card stays
  // lockable and one more ad unlocks it.
  if (n == nullptr) return 1;
  // A stored 7 reads as kSkinAdsMax and a stored -2 as 0, so -1 keeps its one meaning of no
  // counter.
  return std::clamp(*n, 0, prefs::kSkinAdsMax);
}

void Roster::seedAds(int id, int count) {
  if (!progress_.has(skinAdsKey(id))) setAdsLeft(id, count);
}

void Roster::setAdsLeft(int id, int count) {
  progress_.store().setInt(skinAdsKey(id), std::clamp(count, 0, prefs::kSkinAdsMax));
}

nlohmann::json Roster::report() const {
  nlohmann::json r;
  r["unlocked"] = owned();
  r["selected"] = selected();
  const int restores = trialRestores();
  r["trial"] = restores == -1 ? -1 : selected();
  r["restores"] = restores;
  r["nextUnlock"] = nextUnlockId();
  r["progress"] = progress();
  r["isNew"] = isNew();
  return r;
}

}  // namespace game
