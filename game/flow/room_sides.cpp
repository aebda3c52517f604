#include "game/flow/room_sides.h"

#include <string>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"

namespace game {

namespace {

// The shell of a room, by the names every room template gives it.
constexpr const char* kShell[] = {"wall-Left", "wall-right", "wall-Back", "CEIL-Floor_07",
                                  "Floor-Plateform"};

// Outer width of a side wall (its block's scale across), 0 when it has none.
float wallThickness(const eng::Object& wall) {
  const eng::Object* block = wall.find("block");
  return block != nullptr ? block->transform().localScale().x : 0.0f;
}

}  // namespace

void fillRoomSides(eng::Object& level) {
  // A level nests its room; the small room is one.
  eng::Object* room = level.find("room");
  if (room == nullptr) room = &level;
  if (room->find(kRoomSidesName) != nullptr) return;
  eng::Object* left = room->find("wall-Left");
  eng::Object* right = room->find("wall-right");
  if (left == nullptr || right == nullptr) return;
  // One room's outer width: its copies stand wall to wall.
  const float period = right->transform().localPosition().x - left->transform().localPosition().x +
                       wallThickness(*left) + wallThickness(*right);
  if (!(period > 0.0f)) return;

  eng::World& world = level.world();
  eng::Object* sides = world.createObject(kRoomSidesName, room);
  sides->setLayer(room->layer());
  for (int k = 1; k <= kRoomSideCopies; ++k) {
    for (const float side : {-1.0f, 1.0f}) {
      for (const char* name : kShell) {
        const eng::Object* piece = room->find(name);
        if (piece == nullptr) continue;
        eng::Object* copy = world.instantiate(*piece, sides);
        copy->setName(std::string(name) + (side < 0.0f ? " left " : " right ") + std::to_string(k));
        eng::Vec3 p = piece->transform().localPosition();
        p.x += side * period * static_cast<float>(k);
        copy->transform().setLocalPosition(p);
        // Seen, never touched: nothing in play reaches past the walls, and a query or
        // an explosion must not find a second room.
        for (eng::Collider* c : copy->getComponentsInChildren<eng::Collider>(true))
          c->setEnabled(false);
      }
    }
  }
}

}  // namespace game
