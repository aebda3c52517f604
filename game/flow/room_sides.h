// What a window wider than the play area shows beside the room: more of the same
// building rather than the empty sky. The rooms are composed for a portrait phone, so
// a tablet or a landscape window sees past the side walls; there, copies of the room's
// shell (walls, back wall, ceiling and floor, without their colliders or anything in
// the room) stand side by side, drawn with the room's own materials.
#pragma once

namespace eng {
class Object;
}

namespace game {

/// Name of the object under "room" that holds the copies.
inline constexpr const char* kRoomSidesName = "sides";
/// Copies on each side of the room.
inline constexpr int kRoomSideCopies = 2;

/// Adds the shell copies under `level`'s "room" (or `level` itself when it is a room);
/// nothing when it has no side walls, or has its copies already.
void fillRoomSides(eng::Object& level);

}  // namespace game
