// The replay's registrations (game.cpp calls them with every other folder's).
#pragma once

namespace eng {
class ComponentRegistry;
}

namespace game {

void registerReplay(eng::ComponentRegistry& registry);

}  // namespace game
