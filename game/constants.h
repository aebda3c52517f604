// Numbers several subsystems share, each said once.
#pragma once

#include <array>
#include <string_view>

namespace game {

/// Bones of every character. Index i of a Player's configureJoints, bones and _bodyParts
/// is bone i of kBoneNames; a level starts with this many to break.
inline constexpr int kBoneCount = 11;

/// The bone table, index 0..10. A bone is known by its name everywhere (contacts carry
/// it on the joint's "bone" child, the bone counter icons and skeleton markers are named
/// after it).
inline constexpr std::array<std::string_view, kBoneCount> kBoneNames = {
    "mixamorig:Hips",     "mixamorig:LeftUpLeg", "mixamorig:LeftLeg",     "mixamorig:RightUpLeg",
    "mixamorig:RightLeg", "mixamorig:Spine1",    "mixamorig:LeftArm",     "mixamorig:LeftForeArm",
    "mixamorig:Head",     "mixamorig:RightArm",  "mixamorig:RightForeArm"};

/// Build index of the game scene: the start scene moves on to it, and every level is a
/// fresh load of it.
inline constexpr int kGameSceneIndex = 2;

}  // namespace game
