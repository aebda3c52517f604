/*
 * Watches the level state each frame, but reads the saved progress only when the level number or
 * its kind differs from what was last shown. refresh() stores that pair for the next comparison,
 * then sets the text and the visibility together.
 */
#include "game/ragdoll/BestFlingsLabel.h"

#include <optional>

#include <fmt/format.h>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/ragdoll/BoneTally.h"
#include "game/services/level_state.h"
#include "game/services/saved_progress.h"

namespace game {

std::string BestFlingsLabel::textFor(int flings) {
  return fmt::format("BEST: {} {}", flings, flings == 1 ? "FLING" : "FLINGS");
}

// Reads again even if the level is unchanged, so a best saved while this was disabled shows up.
void BestFlingsLabel::onEnable() {
  shownLevel_ = -1;
  refresh();
}

void BestFlingsLabel::update() {
  const LevelState* level = levelState(world());
  if (level && (level->level != shownLevel_ || level->isNormalLevel() != shownNormal_)) refresh();
}

void BestFlingsLabel::refresh() {
  const LevelState* level = levelState(world());
  // Level 0 stands for no level state, and the test below then skips the lookup.
  shownLevel_ = level ? level->level : 0;
  shownNormal_ = level && level->isNormalLevel();
  std::optional<int> best;
  if (shownNormal_ && shownLevel_ > 0)
    best = BoneTally::bestFlings(SavedProgress::of(world()), shownLevel_);
  if (label) {
    label->text = best ? textFor(*best) : std::string();
    label->object().setActive(best.has_value());
  }
  if (backing) backing->setActive(best.has_value());
}

void BestFlingsLabel::reflect(eng::FieldVisitor& v) {
  eng::field(v, "label", label);
  eng::field(v, "backing", backing);
}

}  // namespace game
