/*
 * Keeps the record of one run: its flings, its broken bones with what broke them, and how the win
 * compares with the saved best. The ragdoll feeds it through countFling() and recordBreak(), while
 * a Striker in scope names the hazard for breaks recorded meanwhile. levelWon() freezes the record
 * and keeps a copy, which report() can still give after the scene unloads and current_ is cleared.
 */
#include "game/ragdoll/BoneTally.h"

#include <array>
#include <cctype>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/services/level_state.h"

namespace game {

namespace {

// Absent, out of range or not an int: no best (the next win sets one).
constexpr int kNoBest = -1;

// The fallback of -1 lies below the accepted range, which starts at 0, so it cannot be mistaken
// for a stored best.
IntKey bestKey(const std::string& name) {
  return IntKey{name, kNoBest, 0, prefs::kMaxCount, Outside::Fallback};
}

struct BoneLabel {
  std::string_view bone;
  std::string_view label;
};
constexpr std::array<BoneLabel, kBoneCount> kBoneLabels{{
    {"mixamorig:Hips", "Hips"},
    {"mixamorig:LeftUpLeg", "Left thigh"},
    {"mixamorig:LeftLeg", "Left shin"},
    {"mixamorig:RightUpLeg", "Right thigh"},
    {"mixamorig:RightLeg", "Right shin"},
    {"mixamorig:Spine1", "Spine"},
    {"mixamorig:LeftArm", "Left arm"},
    {"mixamorig:LeftForeArm", "Left forearm"},
    {"mixamorig:Head", "Head"},
    {"mixamorig:RightArm", "Right arm"},
    {"mixamorig:RightForeArm", "Right forearm"},
}};

nlohmann::json recordJson(const BoneTally::Record& r) {
  nlohmann::json bones = nlohmann::json::array();
  for (const BoneTally::Break& b : r.breaks)
    bones.push_back({{"bone", b.bone}, {"hazard", b.hazard}, {"fling", b.fling}});
  // bestBefore starts as null so the key is present even when there was no earlier best.
  nlohmann::json j{{"level", r.level},     {"normal", r.normal}, {"complete", r.complete},
                   {"flings", r.flings},   {"bones", bones},     {"newBest", r.newBest},
                   {"bestBefore", nullptr}};
  if (r.bestBefore) j["bestBefore"] = *r.bestBefore;
  return j;
}

}  // namespace

// ---- Striker ----------------------------------------------------------------------------

BoneTally::Striker::Striker(const eng::World& world, std::string hazard)
    : tally_(BoneTally::of(world)) {
  // The previous name is kept and put back by the destructor, so strikers can nest: the inner one
  // names the breaks during its life, then the outer one applies again. They must end in the
  // reverse order they began.
  if (tally_ == nullptr) return;
  outer_ = std::exchange(tally_->striker_, std::move(hazard));
}

BoneTally::Striker::~Striker() {
  if (tally_ != nullptr) tally_->striker_ = std::move(outer_);
}

// ---- Fed by the ragdoll -------------------------------------------------------------------

void BoneTally::countFling() {
  if (counting_) ++current_.flings;
}

void BoneTally::recordBreak(const std::string& bone, const std::string& breakBy) {
  if (!counting_) return;
  // An active striker's name wins over breakBy, which is why a caller holding a Striker may pass
  // an empty breakBy. The break also carries the flings counted so far, so one after the third
  // fling gets 3.
  Break b{bone, striker_.empty() ? hazardOfKind(breakBy) : striker_, current_.flings};
  current_.breaks.push_back(b);
  // The owner is checked as well because the callback may capture it, and must not run once the
  // owner is gone.
  if (listener_ && listenerOwner_) listener_(b);
}

// There is a single listener; a later call replaces the earlier one.
void BoneTally::setBreakListener(eng::Ref<eng::Component> owner,
                                 std::function<void(const Break&)> fn) {
  listenerOwner_ = std::move(owner);
  listener_ = std::move(fn);
}

// ---- Read ----------------------------------------------------------------------------------

BoneTally::Record BoneTally::current() const {
  Record r = current_;
  if (const LevelState* level = levelState(world_)) {
    // A completed record keeps the level it was won on, even if the level state has since moved to
    // another.
    if (!r.complete) {
      r.level = level->level;
      r.normal = level->isNormalLevel();
    }
  }
  return r;
}

// Until the new run has a fling, a break or a win, the last won record is reported, provided there
// is one.
nlohmann::json BoneTally::report() const {
  const bool begun = current_.flings > 0 || !current_.breaks.empty() || current_.complete;
  return recordJson(begun || lastWon_.level == 0 ? current() : lastWon_);
}

// ---- The win ---------------------------------------------------------------------------------

void BoneTally::levelWon(SavedProgress& progress, SavedProgress::Batch& win) {
  if (current_.complete) return;  // a second completion of the same run changes nothing
  // Has to come before complete is set, since current() fills in the level and its kind only for
  // an unfinished record.
  current_ = current();
  current_.complete = true;
  if (current_.normal && counting_) {
    current_.bestBefore = bestFlings(progress, current_.level);
    // Only fewer flings beat an earlier best: with 4 saved, winning in 3 is a new best and winning
    // in 4 is not. The new value goes into the caller's batch, not directly into progress.
    current_.newBest = !current_.bestBefore || current_.flings < *current_.bestBefore;
    if (current_.newBest) win.set(bestKey(bestFlingsKey(current_.level)), current_.flings);
  }
  lastWon_ = current_;
}

std::string BoneTally::bestFlingsKey(int level) {
  return std::string(prefs::kBestFlingsPrefix) + std::to_string(level);
}

std::optional<int> BoneTally::bestFlings(const SavedProgress& progress, int level) {
  const int v = progress.get(bestKey(bestFlingsKey(level)));
  return v == kNoBest ? std::nullopt : std::optional<int>(v);
}

// lastWon_ is left alone on purpose, as report() falls back to it in the next scene.
void BoneTally::sceneUnloading(eng::World&) {
  current_ = Record{};
  striker_.clear();
}

// ---- Names --------------------------------------------------------------------------------------

std::string BoneTally::boneLabel(std::string_view bone) {
  for (const BoneLabel& l : kBoneLabels)
    if (l.bone == bone) return std::string(l.label);
  return std::string(bone);
}

// Makes a readable label from an object name: "FireTrap (2)" loses its ending and becomes "Fire
// Trap", and "left-saw_1" becomes "Left Saw".
std::string BoneTally::displayName(std::string_view name) {
  // A placed copy's number ("saw-0", "Spikes (2)") is not part of what it is.
  const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  while (!name.empty() && (isDigit(name.back()) || name.back() == '-' || name.back() == ' ' ||
                           name.back() == '(' || name.back() == ')' || name.back() == '_'))
    name.remove_suffix(1);
  std::string out;
  bool wordStart = true;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '-' || c == '_' || c == ' ') {
      if (!out.empty() && out.back() != ' ') out += ' ';
      wordStart = true;
      continue;
    }
    const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
    const bool afterLower = i > 0 && std::islower(static_cast<unsigned char>(name[i - 1])) != 0;
    // A space goes in only where a capital follows a lowercase letter, so a run of capitals such
    // as "TNT" stays together.
    if (upper && afterLower && !out.empty() && out.back() != ' ') out += ' ';
    out += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    wordStart = false;
  }
  // A name made only of digits and separators, such as "42", is stripped to nothing and ends up
  // here.
  return out.empty() ? std::string("Hit") : out;
}

std::string BoneTally::hazardOfKind(std::string_view breakBy) {
  if (breakBy == "fire") return "Fire";
  if (breakBy == "electric") return "Electric";
  return "Hit";
}

// A Hazard found through the object or its parents gives the name; otherwise the object's own name
// is tidied up.
std::string BoneTally::hazardNameOf(const eng::Object& o) {
  if (const auto* h = o.getComponentInParent<Hazard>()) return h->hazardName();
  return displayName(o.name());
}

}  // namespace game
