/*
 * Loads the level schedule document into a LevelSchedule and answers the lookups that search its
 * lists. The loader fills a fresh schedule while one DocChecks gathers the faults, and gives the
 * schedule out only when there are none. That check matters to the lookups too: earlyBreakBones
 * depends on the rising order the loader enforces.
 */
#include "game/defs/level_schedule.h"

#include <algorithm>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "engine/content/library.h"
#include "game/defs/doc_checks.h"

namespace game {

namespace {

constexpr int kMaxLevel = 10'000;
// The highest bone count an early hit may ask for. It is defined apart from kBoneCount in
// game/constants.h, also 11, so a change to one does not reach the other.
constexpr int kMaxBones = 11;

// Reads one run of levels. The member must be there even for a feature that is off, which is
// written as a `from` of 0.
void readRun(DocChecks& r, const nlohmann::json& root, const char* key, LevelRun& out) {
  const std::string at = DocChecks::at("", key);
  auto it = root.find(key);
  if (it == root.end()) {
    r.fail(at, fmt::format("missing '{}': expected {{\"from\": level, \"levels\": \"all\", "
                           "\"odd\" or \"even\"}}",
                           key));
    return;
  }
  if (!it->is_object()) {
    r.fail(at, "expected {\"from\": level, \"levels\": \"all\", \"odd\" or \"even\"}");
    return;
  }
  r.checkKeys(*it, at, {"from", "levels"});
  r.requireInt(*it, at, "from", out.from, 0, kMaxLevel);
  // If "levels" is left out, the block below is skipped and `out` keeps its parity, which is All
  // in a fresh schedule.
  std::string levels = "all";
  if (r.optionalString(*it, at, "levels", levels)) {
    if (levels == "all")
      out.parity = LevelRun::Parity::All;
    else if (levels == "odd")
      out.parity = LevelRun::Parity::Odd;
    else if (levels == "even")
      out.parity = LevelRun::Parity::Even;
    else
      r.fail(DocChecks::at(at, "levels"),
             fmt::format("'{}': expected \"all\", \"odd\" or \"even\"", levels));
  }
}

std::shared_ptr<LevelSchedule> loadLevelSchedule(eng::ContentLibrary& lib, const std::string& path,
                                                 std::string& error) {
  const eng::Document* doc = lib.documentOfKind(path, "LevelSchedule", &error);
  if (!doc) return nullptr;
  DocChecks r(*doc);
  const nlohmann::json& root = doc->json;
  r.checkKeys(root, "",
              {"tutorialLevels", "lowTutorialTextLevels", "cameraRiseLevels", "weaponHintLevel",
               "weaponButtonHintLevel", "timerFrom", "specialFrom", "specialEvery", "attackPanel",
               "characterBubble", "earlyProgressUpTo", "earlyProgress", "earlyBreaks"});
  auto out = std::make_shared<LevelSchedule>();
  // Makes the list itself required, as optionalIntList would let it be absent. An empty list is
  // fine and means no such levels. The result can be ignored because a fault stays in `r`.
  auto list = [&](const char* key, std::vector<int>& v) {
    if (!root.contains(key))
      r.fail(DocChecks::at("", key), fmt::format("missing '{}': expected a list of levels", key));
    else
      r.optionalIntList(root, "", key, v, 1, kMaxLevel);
  };
  list("tutorialLevels", out->tutorialLevels);
  list("lowTutorialTextLevels", out->lowTutorialTextLevels);
  list("cameraRiseLevels", out->cameraRiseLevels);
  // 0 is let through here and for the other level numbers below, where it switches the feature
  // off.
  r.requireInt(root, "", "weaponHintLevel", out->weaponHintLevel, 0, kMaxLevel);
  // The only optional level number: absent, it stays 0 and no level shows this hint.
  r.optionalInt(root, "", "weaponButtonHintLevel", out->weaponButtonHintLevel, 0, kMaxLevel);
  r.requireInt(root, "", "timerFrom", out->timerFrom, 0, kMaxLevel);
  // Together with specialEvery this sets the rhythm: from 5 and every 4 makes levels 5, 9 and 13
  // special.
  r.requireInt(root, "", "specialFrom", out->specialFrom, 0, kMaxLevel);
  // A special level every level would leave no normal one after the first.
  r.requireInt(root, "", "specialEvery", out->specialEvery, 2, kMaxLevel);
  readRun(r, root, "attackPanel", out->attackPanel);
  readRun(r, root, "characterBubble", out->characterBubble);
  r.requireInt(root, "", "earlyProgressUpTo", out->earlyProgressUpTo, 0, kMaxLevel);
  double share = 0.0;
  if (r.requireNumber(root, "", "earlyProgress", share)) {
    // Both ends are allowed: 0 adds nothing to the bar and 1 fills it in one win.
    if (share < 0.0 || share > 1.0)
      r.fail("/earlyProgress",
             fmt::format("expected a share of the progress bar from 0 to 1, got {}", share));
    else
      out->earlyProgress = static_cast<float>(share);
  }
  auto breaks = root.find("earlyBreaks");
  if (breaks == root.end() || !breaks->is_array()) {
    r.fail("/earlyBreaks",
           "expected a list of {\"upTo\": level, \"bones\": count} in rising levels");
  } else {
    // A faulty entry is reported and skipped, and the rest are still read, so the load names every
    // bad entry.
    for (size_t i = 0; i < breaks->size(); ++i) {
      const std::string at = fmt::format("/earlyBreaks/{}", i);
      const nlohmann::json& b = (*breaks)[i];
      if (!b.is_object()) {
        r.fail(at, "expected {\"upTo\": level, \"bones\": count}");
        continue;
      }
      r.checkKeys(b, at, {"upTo", "bones"});
      EarlyBreak e;
      // The single & is deliberate: it evaluates both sides, so an entry with two bad members gets
      // both faults. With && the second would go unread after the first failed.
      const bool good = r.requireInt(b, at, "upTo", e.upTo, 0, kMaxLevel) &
                        r.requireInt(b, at, "bones", e.bones, 1, kMaxBones);
      if (!good) continue;
      // Equal levels are refused as well, since the second entry could never be reached. With upTo
      // 3, 6, 6 the fault is at /earlyBreaks/2/upTo. Entries skipped above take no part in the
      // comparison.
      if (!out->earlyBreaks.empty() && e.upTo <= out->earlyBreaks.back().upTo)
        r.fail(DocChecks::at(at, "upTo"),
               fmt::format("{} is not above the level before it ({}): list them in rising levels",
                           e.upTo, out->earlyBreaks.back().upTo));
      out->earlyBreaks.push_back(e);
    }
  }
  // Nothing is returned from a document with any fault, even if most of it was read.
  if (!r.ok()) {
    error = r.message();
    return nullptr;
  }
  return out;
}

}  // namespace

bool LevelSchedule::in(const std::vector<int>& levels, int level) {
  return std::find(levels.begin(), levels.end(), level) != levels.end();
}

// The first entry whose upTo reaches the level wins, which is right only while the entries rise.
// With {upTo 2, bones 3} and {upTo 5, bones 2}, level 2 gives 3, level 4 gives 2 and level 6 gives
// 0, leaving it to the difficulty.
int LevelSchedule::earlyBreakBones(int level) const {
  for (const EarlyBreak& e : earlyBreaks)
    if (level <= e.upTo) return e.bones;
  return 0;
}

// The kind given here is the same text the loader asks documentOfKind for; the two must change
// together.
void registerLevelSchedule(eng::ContentLibrary& content) {
  content.registerAssetType<LevelSchedule>("LevelSchedule", loadLevelSchedule);
}

}  // namespace game
