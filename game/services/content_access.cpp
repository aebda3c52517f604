/*
 * Records the levels that cannot be played, with the first error as the reason, and gives a world
 * its ContentAccess at most once.
 */
#include "game/services/content_access.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/platform/log.h"

namespace game {

void ContentAccess::reportUnplayable(int level, const std::string& path,
                                     const eng::ContentErrors& errors) {
  // Keyed by path, not level: two levels with one path leave a single entry and warning, under the
  // first level's number.
  if (std::any_of(unplayable_.begin(), unplayable_.end(),
                  [&](const UnplayableLevel& u) { return u.path == path; }))
    return;
  UnplayableLevel u{level, path,
                    errors.empty() ? path + ": cannot be loaded" : errors.front().toString()};
  eng::logWarning("Level {} cannot be played and is skipped: {}", level, u.why);
  unplayable_.push_back(std::move(u));
}

void installContentAccess(eng::World& world, eng::ContentLibrary& library) {
  if (world.get<ContentAccess>() == nullptr) world.emplace<ContentAccess>(library);
}

}  // namespace game
